#include "records/html/HttpFetch.h"

#include "platform/WaitBeside.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace vnk {

namespace {

FetchLimits g_limits;

QNetworkAccessManager& manager()
{
    thread_local QNetworkAccessManager m;
    return m;
}

bool isFetchable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// One fetch under way: its answer, its own deadline and why it was cut short.
struct Running {
    int index = 0;
    QNetworkReply* reply = nullptr;
    std::unique_ptr<QTimer> deadline;
    bool tooLong = false;
    bool tooLarge = false;
    bool stopped = false;
};

FetchResult resultOf(const Running& r)
{
    QNetworkReply* reply = r.reply;
    FetchResult result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.finalUrl = reply->url();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString().section(QLatin1Char(';'), 0, 0)
                             .trimmed().toLower();
    if (r.stopped)
        result.error = QStringLiteral("stopped");
    else if (r.tooLong)
        result.error = QStringLiteral("time-out");
    else if (r.tooLarge)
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
    return result;
}

} // namespace

FetchLimits fetchLimits() { return g_limits; }
void setFetchLimits(const FetchLimits& limits) { g_limits = limits; }

FetchResult FetchUrl(const QUrl& url, const QByteArray& referer, QWidget* owner, const QString& text, bool* stopped)
{
    return FetchBeside({{url, referer}}, 1, owner, text, stopped).value(0);
}

QList<FetchResult> FetchBeside(const QList<FetchRequest>& requests, int atOnce, QWidget* owner, const QString& text,
                               bool* stopped)
{
    if (stopped)
        *stopped = false;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || QThread::currentThread() != qApp->thread())
        return FetchAll(requests, atOnce); // no window to keep painting, no box to show
    QWidget* window = owner ? owner->window() : QApplication::activeWindow();
    BusyWindow busy(window);
    const int n = int(requests.size());
    QProgressDialog box(text.isEmpty() ? QStringLiteral("正在下载，请稍候……") : text, QStringLiteral("取消"), 0, n, window);
    prepareJobBox(box, QStringLiteral("frmFetchProgress"), kJobBoxAfterMs);
    if (n == 1)
        box.setRange(0, 0); // one download: busy until it ends
    bool cancelled = false;
    const QMetaObject::Connection cancel =
        QObject::connect(&box, &QProgressDialog::canceled, &box, [&cancelled] { cancelled = true; });
    // The bar moves from a timer: a modal box's setValue() runs the events,
    // which must not happen in the middle of the fetching's bookkeeping.
    int ended = 0;
    QTimer tell;
    tell.setInterval(kStopPollMs);
    QObject::connect(&tell, &QTimer::timeout, &box, [&box, &ended, n] {
        if (n > 1 && box.value() != ended)
            box.setValue(ended);
    });
    tell.start();
    QList<FetchResult> results;
    {
        InputGate gate({&box});
        results = FetchAll(requests, atOnce, [&cancelled] { return cancelled; }, [&ended](int done) { ended = done; });
    }
    tell.stop();
    // Read before the box goes: closing it emits canceled() as well.
    QObject::disconnect(cancel);
    if (stopped)
        *stopped = cancelled;
    box.close();
    return results;
}

QList<FetchResult> FetchAll(const QList<FetchRequest>& requests, int atOnce, const std::function<bool()>& stopped,
                            const std::function<void(int ended)>& ended)
{
    const int n = int(requests.size());
    QList<FetchResult> results(n);
    const FetchLimits limits = g_limits;
    QEventLoop loop;
    std::vector<std::unique_ptr<Running>> running;
    int next = 0;
    int done = 0;
    bool stopping = false;

    const auto endOne = [&](int index, const FetchResult& result) {
        results[index] = result;
        ++done;
        if (ended)
            ended(done);
    };
    const auto start = [&](int index) {
        const FetchRequest& r = requests[index];
        if (!isFetchable(r.url)) {
            FetchResult refused;
            refused.error = QStringLiteral("not a web address");
            endOne(index, refused);
            return;
        }
        QNetworkRequest request(r.url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(10);
        request.setTransferTimeout(limits.idleMs);
        if (!r.referer.isEmpty())
            request.setRawHeader("Referer", r.referer);
        auto slot = std::make_unique<Running>();
        Running* s = slot.get();
        s->index = index;
        s->reply = manager().get(request);
        s->deadline = std::make_unique<QTimer>();
        s->deadline->setSingleShot(true);
        QObject::connect(s->deadline.get(), &QTimer::timeout, s->reply, [s] {
            s->tooLong = true;
            s->reply->abort();
        });
        QObject::connect(s->reply, &QNetworkReply::downloadProgress, s->reply, [s, limits](qint64 received, qint64 total) {
            if (received > limits.maxBytes || total > limits.maxBytes) {
                s->tooLarge = true;
                s->reply->abort();
            }
        });
        // The answer is taken from the loop, never inside the reply's own signal.
        QObject::connect(s->reply, &QNetworkReply::finished, &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        s->deadline->start(limits.totalMs);
        running.push_back(std::move(slot));
    };
    const auto fill = [&] {
        while (!stopping && next < n && int(running.size()) < std::max(1, atOnce))
            start(next++);
    };
    const auto collect = [&] {
        for (auto it = running.begin(); it != running.end();) {
            Running& r = **it;
            if (!r.reply->isFinished()) {
                ++it;
                continue;
            }
            endOne(r.index, resultOf(r));
            r.deadline.reset();
            delete r.reply;
            it = running.erase(it);
        }
    };

    QTimer poll;
    poll.setInterval(kStopPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!stopping && stopped && stopped()) {
            stopping = true;
            for (auto& r : running) {
                r->stopped = true;
                r->reply->abort();
            }
        }
        loop.quit();
    });
    if (stopped)
        poll.start();
    fill();
    collect();
    fill();
    while (!running.empty()) {
        loop.exec();
        collect();
        fill();
    }
    for (int i = next; i < n; ++i) {
        results[i].error = QStringLiteral("stopped");
        ++done;
    }
    return results;
}

} // namespace vnk
