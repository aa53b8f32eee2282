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

// What a fetch holds of the body before it takes it over: the network
// reads no further ahead than this.
constexpr qint64 kReadAhead = 256 * 1024;

bool isFetchable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// One fetch under way: its answer, the body read so far, its own deadlines
// and why it was cut short.
struct Running {
    int index = 0;
    QNetworkReply* reply = nullptr;
    QByteArray body;
    std::unique_ptr<QTimer> deadline;
    std::unique_ptr<QTimer> idle;
    FetchFailure cut = FetchFailure::None;
};

// Gives a fetch up: what it read goes at once, and so does its answer.
void giveUp(Running& r, FetchFailure why)
{
    if (r.cut != FetchFailure::None || r.reply->isFinished())
        return;
    r.cut = why;
    r.body = QByteArray();
    r.reply->abort();
}

FetchFailure failureOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError: return FetchFailure::None;
    case QNetworkReply::TooManyRedirectsError: return FetchFailure::TooManyRedirects;
    case QNetworkReply::InsecureRedirectError: return FetchFailure::InsecureRedirect;
    case QNetworkReply::HostNotFoundError: return FetchFailure::HostNotFound;
    case QNetworkReply::ConnectionRefusedError: return FetchFailure::Refused;
    case QNetworkReply::TimeoutError: return FetchFailure::TimedOut;
    default: return FetchFailure::Network;
    }
}

FetchResult resultOf(Running& r, qint64 maxBytes)
{
    QNetworkReply* reply = r.reply;
    FetchResult result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.finalUrl = reply->url();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString().section(QLatin1Char(';'), 0, 0)
                             .trimmed().toLower();
    const FetchFailure byError = failureOf(reply->error());
    const bool redirects = byError == FetchFailure::TooManyRedirects || byError == FetchFailure::InsecureRedirect;
    const bool answered = result.status != 0;
    if (r.cut != FetchFailure::None) {
        result.failure = r.cut;
    } else if (answered && (result.status < 200 || result.status > 299) && !redirects) {
        // The server's own answer (404, 500, …) says more than the network's error for it.
        result.failure = FetchFailure::HttpStatus;
    } else if (reply->error() != QNetworkReply::NoError) {
        result.failure = byError;
        result.error = reply->errorString();
    } else if (!answered) {
        result.failure = FetchFailure::Network;
    } else if (r.body.size() + reply->bytesAvailable() > maxBytes) {
        result.failure = FetchFailure::TooLarge;
    } else {
        result.body = std::move(r.body) + reply->readAll();
        result.ok = !result.body.isEmpty();
        if (!result.ok)
            result.failure = FetchFailure::Empty;
    }
    return result;
}

} // namespace

QString FetchFailureText(const FetchResult& result)
{
    switch (result.failure) {
    case FetchFailure::None: return {};
    case FetchFailure::NotWebAddress: return QStringLiteral("这不是网页地址（http 或 https），请检查来源地址。");
    case FetchFailure::Stopped: return QStringLiteral("下载已取消。");
    case FetchFailure::TimedOut:
        return QStringLiteral("服务器回答超时（%1 秒没有数据，或 %2 秒内没有下载完）。")
            .arg(g_limits.idleMs / 1000.0)
            .arg(g_limits.totalMs / 1000.0);
    case FetchFailure::TooLarge:
        return QStringLiteral("内容超过 %1 MB，不能保存。").arg(double(g_limits.maxBytes) / (1024 * 1024), 0, 'g', 3);
    case FetchFailure::TooManyRedirects: return QStringLiteral("网页地址一再转向（重定向循环）。");
    case FetchFailure::InsecureRedirect: return QStringLiteral("网页从 https 地址转向了不安全的 http 地址。");
    case FetchFailure::HostNotFound: return QStringLiteral("找不到服务器，请检查来源地址。");
    case FetchFailure::Refused: return QStringLiteral("服务器拒绝连接，请检查来源地址。");
    case FetchFailure::HttpStatus:
        return QStringLiteral("服务器回答 HTTP %1，请检查来源地址。").arg(result.status);
    case FetchFailure::Empty: return QStringLiteral("服务器回答的内容是空的。");
    case FetchFailure::Network: return QStringLiteral("网络错误：%1").arg(result.error);
    }
    return {};
}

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
    // A manager of this call's own: its connections close when it goes, so
    // a fetch given up keeps no connection reading after the call.
    auto manager = std::make_unique<QNetworkAccessManager>();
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
            refused.failure = FetchFailure::NotWebAddress;
            endOne(index, refused);
            return;
        }
        QNetworkRequest request(r.url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(10);
        if (!r.referer.isEmpty())
            request.setRawHeader("Referer", r.referer);
        auto slot = std::make_unique<Running>();
        Running* s = slot.get();
        s->index = index;
        s->reply = manager->get(request);
        // The network reads ahead only as far as the body is taken from it.
        s->reply->setReadBufferSize(kReadAhead);
        s->deadline = std::make_unique<QTimer>();
        s->deadline->setSingleShot(true);
        QObject::connect(s->deadline.get(), &QTimer::timeout, s->reply, [s] { giveUp(*s, FetchFailure::TimedOut); });
        s->idle = std::make_unique<QTimer>();
        s->idle->setSingleShot(true);
        s->idle->setInterval(limits.idleMs);
        QObject::connect(s->idle.get(), &QTimer::timeout, s->reply, [s] { giveUp(*s, FetchFailure::TimedOut); });
        QObject::connect(s->reply, &QNetworkReply::metaDataChanged, s->reply, [s, limits] {
            bool known = false;
            const qint64 length = s->reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            if (known && length > limits.maxBytes)
                giveUp(*s, FetchFailure::TooLarge);
        });
        // A redirect's own page is no part of the answer.
        QObject::connect(s->reply, &QNetworkReply::redirected, s->reply, [s] { s->body.clear(); });
        QObject::connect(s->reply, &QNetworkReply::readyRead, s->reply, [s, limits] {
            if (s->cut != FetchFailure::None)
                return;
            s->idle->start();
            const QByteArray piece = s->reply->readAll();
            if (s->body.size() + piece.size() > limits.maxBytes)
                giveUp(*s, FetchFailure::TooLarge);
            else
                s->body += piece;
        });
        QObject::connect(s->reply, &QNetworkReply::downloadProgress, s->reply, [s](qint64, qint64) { s->idle->start(); });
        // The answer is taken from the loop, never inside the reply's own signal.
        QObject::connect(s->reply, &QNetworkReply::finished, &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        s->deadline->start(limits.totalMs);
        s->idle->start();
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
            endOne(r.index, resultOf(r, limits.maxBytes));
            r.deadline.reset();
            r.idle.reset();
            delete r.reply;
            it = running.erase(it);
        }
    };

    QTimer poll;
    poll.setInterval(kStopPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!stopping && stopped && stopped()) {
            stopping = true;
            for (auto& r : running)
                giveUp(*r, FetchFailure::Stopped);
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
        results[i].failure = FetchFailure::Stopped;
        ++done;
    }
    return results;
}

} // namespace vnk
