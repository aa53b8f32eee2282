/*
 * Fetches web addresses with libcurl's multi interface on a thread of its own, while the calling
 * thread runs an event loop. FetchAll builds a Batch shared with that thread, and runBatch there
 * starts up to atOnce Transfers, drives them, and turns each ended one into a FetchResult at its
 * request's index through resultOf. The callbacks onBody, onHeader and onProgress run on the
 * fetching thread and keep each Transfer's byte counts, redirect hops and cuts. The waiting side
 * only raises Batch::stop and wakes the multi handle. FetchBeside wraps FetchAll with a progress
 * box on the window's thread, and FetchUrl is one request of it.
 */
#include "records/html/HttpFetch.h"

#include "platform/WaitBeside.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace vnk {

namespace {

// The limits each new batch copies when it begins, so a change affects only later batches.
// FetchFailureText also reads it to word time-outs and sizes.
FetchLimits g_limits;

using Clock = std::chrono::steady_clock;

// Given to the library as its bound on followed redirects and also shown in the TooManyRedirects
// text, so the two agree.
constexpr int kMaxRedirects = 10;

bool isWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// An address the batch will try at all: valid, with a host, and http or https in any letter case.
// Any other ends as NotWebAddress without a transfer.
bool isFetchable(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty() && isWebScheme(url);
}

// A function-local static, so even two batches beginning together run the set-up once. A failed
// set-up is remembered, and every later batch then ends all its requests as Network.
bool curlReady()
{
    // Once for the program, before any thread uses the library.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

// What the fetching thread and the waiting one share. The thread alone
// touches the transfers; the waiting side only raises `stop` and wakes it.
struct Batch {
    // Copied from the caller, so the thread never reads the caller's list.
    QList<FetchRequest> requests;
    // At most this many transfers run together; runBatch counts values below 1 as 1.
    int atOnce = 1;
    FetchLimits limits;
    // Sized to the request count before the thread starts. runBatch writes each result at its
    // request's index, and the waiting side reads them only after joining the thread.
    QList<FetchResult> results;
    std::atomic<bool> stop{false};
    // Requests ended so far, fetched or not; the waiting side polls it to report progress.
    std::atomic<int> done{0};
    std::mutex multiLock; // `multi` is woken from the waiting side
    // Made before the thread starts, then cleaned up and set to null under multiLock when the
    // thread ends, so wake() never reaches a freed handle.
    CURLM* multi = nullptr;

    // Makes a curl_multi_poll under way on the fetching thread return early, so a stop is seen
    // without waiting out the poll interval.
    void wake()
    {
        const std::lock_guard<std::mutex> hold(multiLock);
        if (multi)
            curl_multi_wakeup(multi);
    }
};

// One fetch under way on the fetching thread.
struct Transfer {
    int index = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    QByteArray body;
    // Copied from the batch; onBody gives up once the body would pass it.
    qint64 maxBytes = 0;
    qint64 headerBytes = 0; // of the answer being read
    // Whether the answer being read named a content coding other than identity. It is reset at
    // each status line, so only the last answer's header counts.
    bool packed = false;
    // Set by a callback or by giveUp. resultOf reports it ahead of whatever code the transfer
    // ended with.
    FetchFailure cut = FetchFailure::None;
    // Every address asked, the first and then each redirect's, resolved;
    // `redirecting` while the answer being read is a redirect.
    QList<QUrl> hops;
    bool redirecting = false;
    // started bounds the whole fetch against totalMs. lastByte, moved by every body and header
    // callback, bounds the silence against idleMs.
    Clock::time_point started;
    Clock::time_point lastByte;
    // Batch::stop, read by onProgress so the library ends the transfer itself once it is raised.
    const std::atomic<bool>* stop = nullptr;

    // Runs when a Transfer leaves running, after endTransfer has removed its handle from the multi
    // handle, or when startTransfer gives up on it. Freeing a null header list does nothing.
    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy); // its connection closes with it
        curl_slist_free_all(headers);
    }
};

// Body callback: it appends each piece until the next would take the body past maxBytes. Example:
// with maxBytes 100 and 90 bytes kept, a piece of 20 sets TooLarge, drops the 90 and ends the
// transfer.
size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    t->lastByte = Clock::now();
    if (t->body.size() + qint64(bytes) > t->maxBytes) {
        t->cut = FetchFailure::TooLarge;
        t->body = QByteArray();
        return 0; // anything short of `bytes` ends the transfer
    }
    t->body.append(data, qsizetype(bytes));
    return bytes;
}

// Header callback, called once per header line including each status line. It counts the current
// answer's bytes, tracks whether that answer is a redirect, records where each redirect leads and
// notes the content coding. Returning 0 ends the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    t->lastByte = Clock::now();
    const QByteArray raw = QByteArray(data, qsizetype(bytes)).trimmed();
    const QByteArray line = raw.toLower();
    if (line.startsWith("http/")) {
        // A new answer: after a redirect, or after "100 Continue".
        t->headerBytes = 0;
        t->packed = false;
        // Example: "http/1.1 301 moved permanently" gives "301", a redirect; "http/2 200" gives
        // "200", not one.
        const QByteArray status = line.split(' ').value(1);
        t->redirecting = status.size() == 3 && status.startsWith('3');
    }
    // Counted after the reset, so a status line opens its own answer's total, and a 100 Continue
    // answer's lines do not count against the final one.
    t->headerBytes += qint64(bytes);
    if (t->headerBytes > kMaxHeaderBytes) {
        t->cut = FetchFailure::HeaderTooLarge;
        return 0;
    }
    if (t->redirecting && line.startsWith("location:") && !t->hops.isEmpty()) {
        const QUrl next = QUrl::fromEncoded(raw.mid(9).trimmed());
        if (next.isValid()) {
            const QUrl hop = t->hops.last().resolved(next);
            // Back to an address already asked: round again for good (no
            // cookie changes the next answer), so it ends here.
            if (t->hops.contains(hop)) {
                t->cut = FetchFailure::RedirectLoop;
                return 0;
            }
            t->hops << hop;
        }
    }
    if (line.startsWith("content-encoding:")) {
        // mid(17) drops "content-encoding:". A value such as "gzip" marks the body packed; an
        // empty value or "identity" does not.
        const QByteArray coding = line.mid(17).trimmed();
        t->packed = !coding.isEmpty() && coding != "identity";
    }
    return bytes;
}

// Progress callback, called often during a transfer. A non-zero answer once stop is raised makes
// the transfer end with CURLE_ABORTED_BY_CALLBACK, which failureOf reads as Stopped.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(user)->stop->load() ? 1 : 0;
}

// A fetch that ended on a redirect it would not follow: why, by where the
// redirects led.
FetchFailure redirectFailure(CURLcode code, const QList<QUrl>& hops)
{
    if (code == CURLE_TOO_MANY_REDIRECTS)
        return FetchFailure::TooManyRedirects; // a loop ends at its first round
    // Only a redirect can lead a fetch to a scheme it may not use: from
    // https down to http, or off the web.
    if (hops.size() < 2 || !isWebScheme(hops.last()))
        return FetchFailure::NotWebRedirect;
    return FetchFailure::InsecureRedirect;
}

// Codes not listed become Network. This includes the write error a callback causes when it refuses
// data, but there the Transfer's cut is reported instead.
FetchFailure failureOf(CURLcode code)
{
    switch (code) {
    case CURLE_OK: return FetchFailure::None;
    case CURLE_COULDNT_RESOLVE_HOST: return FetchFailure::HostNotFound;
    case CURLE_COULDNT_CONNECT: return FetchFailure::Refused;
    case CURLE_OPERATION_TIMEDOUT: return FetchFailure::TimedOut;
    case CURLE_FILESIZE_EXCEEDED: return FetchFailure::TooLarge;
    case CURLE_HTTP_RETURNED_ERROR: return FetchFailure::HttpStatus;
    case CURLE_ABORTED_BY_CALLBACK: return FetchFailure::Stopped;
    // The library's own bound on one header line.
    case CURLE_OUT_OF_MEMORY: return FetchFailure::HeaderTooLarge;
    default: return FetchFailure::Network;
    }
}

// The library's reasons are English; the user reads these.
QString curlReasonText(CURLcode code)
{
    // Only the codes a fetch commonly ends with get a sentence of their own; any other shows its
    // number.
    switch (code) {
    case CURLE_GOT_NOTHING: return QStringLiteral("服务器没有回答就断开了连接");
    case CURLE_PARTIAL_FILE: return QStringLiteral("服务器在内容传完之前断开了连接");
    case CURLE_RECV_ERROR: return QStringLiteral("接收数据时连接中断");
    case CURLE_SEND_ERROR: return QStringLiteral("发送请求时连接中断");
    case CURLE_WEIRD_SERVER_REPLY: return QStringLiteral("服务器的回答不是正常的网页回答");
    case CURLE_BAD_CONTENT_ENCODING: return QStringLiteral("服务器发来的压缩内容无法解开");
    case CURLE_SSL_CONNECT_ERROR: return QStringLiteral("无法与服务器建立安全连接");
    case CURLE_PEER_FAILED_VERIFICATION: return QStringLiteral("服务器的安全证书无法验证");
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM: return QStringLiteral("本机的安全证书文件有问题");
    case CURLE_COULDNT_RESOLVE_PROXY: return QStringLiteral("找不到代理服务器");
    case CURLE_URL_MALFORMAT: return QStringLiteral("网页地址的格式不正确");
    case CURLE_UNSUPPORTED_PROTOCOL: return QStringLiteral("只能取 http 和 https 地址的网页");
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return QStringLiteral("HTTP/2 连接出错");
    case CURLE_WRITE_ERROR: return QStringLiteral("保存收到的内容时出错");
    case CURLE_OUT_OF_MEMORY: return QStringLiteral("内存不足");
    default: return QStringLiteral("网络传输出错（代码 %1）").arg(int(code));
    }
}

// Fills in status, last address, type and charset from the finished handle whenever they are
// known. It then picks one outcome in this order: the transfer's own cut, a refused redirect, the
// library's code, no answer at all, a non-2xx status, and only when none applies the body.
FetchResult resultOf(Transfer& t, CURLcode code)
{
    FetchResult result;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    result.status = int(status);
    char* url = nullptr;
    if (curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
        result.finalUrl = QUrl(QString::fromUtf8(url));
    char* type = nullptr;
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
        const QString full = QString::fromLatin1(type);
        // Example: "text/html; Charset="UTF-8"" gives type "text/html" and charset "utf-8". With
        // several charset parameters the last one wins.
        result.contentType = full.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
        for (const QString& parameter : full.split(QLatin1Char(';')).mid(1)) {
            const QString name = parameter.section(QLatin1Char('='), 0, 0).trimmed().toLower();
            if (name == QLatin1String("charset")) {
                QString value = parameter.section(QLatin1Char('='), 1).trimmed();
                value.remove(QLatin1Char('"')).remove(QLatin1Char('\''));
                result.charset = value.trimmed().toLower();
            }
        }
    }
    result.packed = t.packed;
    // A status of 0 means no answer was read at all, as with a failed lookup or a refused
    // connection.
    const bool answered = status != 0;
    const bool failed = answered && (status < 200 || status > 299);
    if (t.cut != FetchFailure::None) {
        result.failure = t.cut;
    } else if (code == CURLE_TOO_MANY_REDIRECTS || code == CURLE_UNSUPPORTED_PROTOCOL) {
        result.failure = redirectFailure(code, t.hops);
        if (result.failure == FetchFailure::NotWebRedirect && t.hops.size() > 1)
            result.finalUrl = t.hops.last();
        result.error = curlReasonText(code);
    } else if (code != CURLE_OK) {
        result.failure = failureOf(code);
        // The server's own answer (404, 500, …) says more than the network's error for it.
        if (failed && result.failure == FetchFailure::Network)
            result.failure = FetchFailure::HttpStatus;
        result.error = curlReasonText(code);
    } else if (!answered) {
        result.failure = FetchFailure::Network;
    } else if (failed) {
        result.failure = FetchFailure::HttpStatus;
    } else {
        // Moved out, so the transfer holds no copy when it is destroyed. A 2xx answer without a
        // body ends as Empty and is never ok.
        result.body = std::move(t.body);
        result.ok = !result.body.isEmpty();
        if (!result.ok)
            result.failure = FetchFailure::Empty;
    }
    return result;
}

// Sets up one handle for requests[index] and adds it to the multi handle. It returns nullptr when
// either step fails, and the Transfer's destructor then frees what was made. The same Transfer is
// every callback's user data.
std::unique_ptr<Transfer> startTransfer(Batch& batch, int index)
{
    const FetchRequest& r = batch.requests[index];
    auto t = std::make_unique<Transfer>();
    t->index = index;
    t->maxBytes = batch.limits.maxBytes;
    t->stop = &batch.stop;
    t->started = t->lastByte = Clock::now();
    // The first hop, so a Location header is resolved against the address asked, and a redirect
    // back to that address counts as a loop.
    t->hops << r.url;
    t->easy = curl_easy_init();
    if (!t->easy)
        return nullptr;
    CURL* e = t->easy;
    // Taken from the first address only: a plain http fetch may be redirected to https, but a
    // secure one only to https.
    const bool secure = r.url.scheme().toLower() == QLatin1String("https");
    curl_easy_setopt(e, CURLOPT_URL, r.url.toString(QUrl::FullyEncoded).toUtf8().constData());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Never from https down to http.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, long(kMaxRedirects));
    // A status of 400 or more ends the transfer without its body, as CURLE_HTTP_RETURNED_ERROR,
    // which becomes HttpStatus.
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    // Each fetch its own connection, closed when it ends.
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, ""); // every packing the library unpacks
    // A Content-Length above maxBytes is refused before any body arrives, as TooLarge. A body
    // without a length is bounded by onBody.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(batch.limits.maxBytes));
    // The library's own total bound. runBatch checks this limit and the idle one itself as well.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(batch.limits.totalMs));
    curl_easy_setopt(e, CURLOPT_PROXY, ""); // as ever: straight to the server, whatever the environment says
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Mozilla/5.0 (X11; Linux x86_64) Velnomark");
    if (!r.referer.isEmpty())
        curl_easy_setopt(e, CURLOPT_REFERER, r.referer.constData());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    // Progress callbacks stay off unless this is 0, and onProgress needs them.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
    if (curl_multi_add_handle(batch.multi, e) != CURLM_OK)
        return nullptr;
    return t;
}

// The fetching thread: every transfer of the batch, a few at a time, each
// given up at its limits; a stop gives every one up at once.
void runBatch(Batch& batch)
{
    const int n = int(batch.requests.size());
    std::vector<std::unique_ptr<Transfer>> running;
    int next = 0;
    // Stores one request's result and counts it. Each request that is begun or refused passes
    // through here exactly once.
    const auto end = [&](int index, FetchResult result) {
        batch.results[index] = std::move(result);
        ++batch.done;
    };
    // Reads the result before removing the handle, because resultOf queries it. It returns the
    // iterator past the erased entry, so callers can go on walking running.
    const auto endTransfer = [&](std::vector<std::unique_ptr<Transfer>>::iterator it, CURLcode code) {
        Transfer& t = **it;
        FetchResult result = resultOf(t, code);
        // Removed from the transfers under way, a connection still reading is closed.
        curl_multi_remove_handle(batch.multi, t.easy);
        end(t.index, std::move(result));
        return running.erase(it);
    };
    // Ends a transfer from this side. The cut set here wins over the code passed in resultOf, and
    // dropping the body keeps nothing of the transfer.
    const auto giveUp = [&](std::vector<std::unique_ptr<Transfer>>::iterator it, FetchFailure why) {
        (*it)->cut = why;
        (*it)->body = QByteArray();
        return endTransfer(it, CURLE_ABORTED_BY_CALLBACK);
    };

    while (true) {
        // Checked before any new transfer starts, so no request begins after a stop; the ones
        // never begun are marked after the loop.
        if (batch.stop) {
            for (auto it = running.begin(); it != running.end();)
                it = giveUp(it, FetchFailure::Stopped);
            break;
        }
        // Fills free slots in request order. Example: atOnce 6 with 10 requests starts 0 to 5,
        // then starts more as earlier ones end.
        while (next < n && int(running.size()) < std::max(1, batch.atOnce)) {
            const int index = next++;
            if (!isFetchable(batch.requests[index].url)) {
                FetchResult refused;
                refused.failure = FetchFailure::NotWebAddress;
                end(index, refused);
                continue;
            }
            std::unique_ptr<Transfer> t = startTransfer(batch, index);
            if (!t) {
                FetchResult failed;
                failed.failure = FetchFailure::Network;
                end(index, failed);
                continue;
            }
            running.push_back(std::move(t));
        }
        // Nothing is running and nothing is left to start, so every request has ended.
        if (running.empty())
            break;
        int still = 0;
        // Drives every transfer as far as it can go without blocking; the callbacks run inside
        // this call.
        curl_multi_perform(batch.multi, &still);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(batch.multi, &queued)) {
            // Only finished transfers matter here; the message's result code is the one resultOf
            // sorts.
            if (msg->msg != CURLMSG_DONE)
                continue;
            const auto it = std::find_if(running.begin(), running.end(),
                                         [easy = msg->easy_handle](const auto& t) { return t->easy == easy; });
            if (it != running.end())
                endTransfer(it, msg->data.result);
        }
        // Our own bounds, checked every round. The idle one has no library option set here.
        // Example: with idleMs 10000, a transfer whose last byte came 10.5 s ago ends as TimedOut.
        const Clock::time_point now = Clock::now();
        for (auto it = running.begin(); it != running.end();) {
            const Transfer& t = **it;
            if (now - t.started > std::chrono::milliseconds(batch.limits.totalMs)
                || now - t.lastByte > std::chrono::milliseconds(batch.limits.idleMs))
                it = giveUp(it, FetchFailure::TimedOut);
            else
                ++it;
        }
        // Sleeps until a socket is ready, wake() is called or kStopPollMs pass, so stops and time
        // limits are checked at least that often.
        if (!running.empty())
            curl_multi_poll(batch.multi, nullptr, 0, kStopPollMs, nullptr);
    }
    // Requests never begun before a stop end as Stopped. When the loop ends because all requests
    // are done, next equals n and this does nothing.
    for (int i = next; i < n; ++i) {
        batch.results[i].failure = FetchFailure::Stopped;
        ++batch.done;
    }
}

} // namespace

// Picks one sentence per failure. Some read fields of the result, and some read the current global
// limits. Example: idleMs 10000 and totalMs 60000 print 10 and 60 seconds, and a maxBytes of 100
// MiB prints 100 MB.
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
        return (result.packed ? QStringLiteral("内容解压后超过 %1 MB，不能保存。") : QStringLiteral("内容超过 %1 MB，不能保存。"))
            .arg(double(g_limits.maxBytes) / (1024 * 1024), 0, 'g', 3);
    case FetchFailure::HeaderTooLarge:
        // The library's own bound on one line is lower than ours on them all.
        return QStringLiteral("服务器回答的头部过长，不是正常的网页回答。");
    case FetchFailure::NotPage:
        return QStringLiteral("这个地址回答的是 %1 类型的内容，不是网页。")
            .arg(result.contentType.isEmpty() ? QStringLiteral("未知") : result.contentType);
    case FetchFailure::TooManyRedirects: return QStringLiteral("网页地址转向次数太多（超过 %1 次）。").arg(kMaxRedirects);
    case FetchFailure::RedirectLoop: return QStringLiteral("网页地址一再转向（重定向循环）。");
    case FetchFailure::InsecureRedirect: return QStringLiteral("网页从 https 地址转向了不安全的 http 地址。");
    case FetchFailure::NotWebRedirect:
        return result.finalUrl.isEmpty()
                   ? QStringLiteral("网页转向了另一种地址：只能取 http 和 https 地址的网页。")
                   : QStringLiteral("网页转向了 %1：只能取 http 和 https 地址的网页。")
                         .arg(result.finalUrl.toDisplayString(QUrl::RemovePassword));
    case FetchFailure::HostNotFound: return QStringLiteral("找不到服务器，请检查来源地址。");
    case FetchFailure::Refused: return QStringLiteral("服务器拒绝连接，请检查来源地址。");
    case FetchFailure::HttpStatus:
        return QStringLiteral("服务器回答 HTTP %1，请检查来源地址。").arg(result.status);
    case FetchFailure::Empty: return QStringLiteral("服务器回答的内容是空的。");
    case FetchFailure::Network:
        return result.error.isEmpty() ? QStringLiteral("网络错误。") : QStringLiteral("网络错误：%1。").arg(result.error);
    }
    // Reached only for a value outside the enum.
    return {};
}

FetchLimits fetchLimits() { return g_limits; }
void setFetchLimits(const FetchLimits& limits) { g_limits = limits; }

// One request run alone; the single result is taken from the list FetchBeside returns.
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
    // The range 0 to n moves one step per ended request.
    QProgressDialog box(text.isEmpty() ? QStringLiteral("正在下载，请稍候……") : text, QStringLiteral("取消"), 0, n, window);
    prepareJobBox(box, QStringLiteral("frmFetchProgress"), kJobBoxAfterMs);
    if (n == 1)
        box.setRange(0, 0); // one download: busy until it ends
    bool cancelled = false;
    // Only sets a flag. FetchAll's poll reads it through the stopped callback and raises the
    // batch's stop.
    const QMetaObject::Connection cancel =
        QObject::connect(&box, &QProgressDialog::canceled, &box, [&cancelled] { cancelled = true; });
    // The bar moves from a timer: a modal box's setValue() runs the events,
    // which must not happen in the middle of the fetching's bookkeeping.
    int ended = 0;
    QTimer tell;
    tell.setInterval(kStopPollMs);
    // Reads ended, which FetchAll's ended callback sets from its own timer on this same thread.
    QObject::connect(&tell, &QTimer::timeout, &box, [&box, &ended, n] {
        if (n > 1 && box.value() != ended)
            box.setValue(ended);
    });
    tell.start();
    QList<FetchResult> results;
    {
        // The gate covers only the fetching and ends before the box does.
        InputGate gate({&box});
        results = FetchAll(requests, atOnce, [&cancelled] { return cancelled; }, [&ended](int done) { ended = done; });
    }
    tell.stop();
    QObject::disconnect(cancel);
    if (stopped)
        *stopped = cancelled;
    endJobBox(box);
    return results;
}

QList<FetchResult> FetchAll(const QList<FetchRequest>& requests, int atOnce, const std::function<bool()>& stopped,
                            const std::function<void(int ended)>& ended)
{
    // Shared with the thread's function, so the batch lives until whichever side finishes last.
    auto batch = std::make_shared<Batch>();
    batch->requests = requests;
    batch->atOnce = atOnce;
    batch->limits = g_limits;
    batch->results.resize(requests.size());
    // With no requests the result is an empty list, and neither a thread nor the library is set
    // up.
    if (requests.isEmpty())
        return batch->results;
    // Either failure ends every request as Network with the same reason, and no thread is started.
    if (!curlReady() || !(batch->multi = curl_multi_init())) {
        for (FetchResult& r : batch->results) {
            r.failure = FetchFailure::Network;
            r.error = QStringLiteral("网络组件无法启动");
        }
        return batch->results;
    }
    // The transfers run on a thread of their own: an answer that floods,
    // crawls or never ends its header costs that thread, never the window.
    QThread* thread = QThread::create([batch] {
        runBatch(*batch);
        // Taken under the lock, so a wake() from the waiting side sees either the live handle or
        // null.
        const std::lock_guard<std::mutex> hold(batch->multiLock);
        curl_multi_cleanup(batch->multi); // the last connections close here
        batch->multi = nullptr;
    });
    QEventLoop loop;
    // Queued, so the quit runs on this thread's loop. The poll timer also checks isFinished.
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    int told = 0;
    QTimer poll;
    poll.setInterval(kStopPollMs);
    // Runs every kStopPollMs on this thread. It reports new ended counts, quits once the thread is
    // done, and asks stopped, turning the first true answer into a stop and a wake.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ended && batch->done != told)
            ended(told = batch->done);
        if (thread->isFinished())
            loop.quit();
        if (!batch->stop && stopped && stopped()) {
            batch->stop = true;
            batch->wake();
        }
    });
    poll.start();
    thread->start();
    loop.exec();
    if (!thread->isFinished()) {
        // The loop ended early: the program is quitting. Its fetches end now.
        batch->stop = true;
        batch->wake();
    }
    // Joined before the results are read, so every write the thread made to them is seen. A stop
    // raised above keeps this wait short.
    thread->wait();
    delete thread;
    // A last report, since the thread may end between the final poll and the loop's end. Example:
    // with three requests the caller still hears 3 when the final poll saw 2.
    if (ended && batch->done != told)
        ended(batch->done);
    return batch->results;
}

} // namespace vnk
