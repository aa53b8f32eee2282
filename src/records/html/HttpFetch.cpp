#include "records/html/HttpFetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace vnk {

namespace {

FetchLimits g_limits;

QNetworkAccessManager& manager()
{
    thread_local QNetworkAccessManager m;
    return m;
}

} // namespace

FetchLimits fetchLimits() { return g_limits; }
void setFetchLimits(const FetchLimits& limits) { g_limits = limits; }

FetchResult FetchUrl(const QUrl& url, const QByteArray& referer)
{
    FetchResult result;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        result.error = QStringLiteral("not a web address");
        return result;
    }
    const FetchLimits limits = g_limits;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    request.setTransferTimeout(limits.idleMs);
    if (!referer.isEmpty())
        request.setRawHeader("Referer", referer);

    QNetworkReply* reply = manager().get(request);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool tooLong = false;
    bool tooLarge = false;
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        tooLong = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        if (received > limits.maxBytes || total > limits.maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(limits.totalMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.finalUrl = reply->url();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString().section(QLatin1Char(';'), 0, 0)
                             .trimmed().toLower();
    if (tooLong)
        result.error = QStringLiteral("time-out");
    else if (tooLarge)
        result.error = QStringLiteral("too large");
    else if (reply->error() != QNetworkReply::NoError)
        result.error = reply->errorString();
    else if (result.status < 200 || result.status > 299)
        result.error = QStringLiteral("HTTP status %1").arg(result.status);
    else {
        result.body = reply->readAll();
        result.ok = !result.body.isEmpty();
        if (!result.ok)
            result.error = QStringLiteral("empty answer");
    }
    delete reply;
    return result;
}

} // namespace vnk
