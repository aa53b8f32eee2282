#pragma once
#include <QByteArray>
#include <QString>
#include <QList>
#include <QUrl>
#include <functional>

class QWidget;

namespace vnk {

// How long a download may take: it is given up when no byte arrives for
// `idleMs`, or when it is not over after `totalMs` in all; a body larger than
// `maxBytes` (unpacked) is refused, and so is an answer whose header lines
// pass kMaxHeaderBytes. A fetch given up, refused or stopped closes its
// connection at once, whatever it is reading, and keeps nothing of it.
struct FetchLimits {
    int idleMs = 10000;
    int totalMs = 60000;
    qint64 maxBytes = 100LL * 1024 * 1024;
};

// All the header lines of one answer together (as much as a browser takes).
inline constexpr qint64 kMaxHeaderBytes = 256 * 1024;

// Why a fetch gave nothing.
enum class FetchFailure {
    None,
    NotWebAddress,    // not an http or https address
    Stopped,          // the user stopped it
    TimedOut,         // nothing came for a while, or it took too long in all
    TooLarge,         // the body is, or says it is, larger than allowed
    HeaderTooLarge,   // the answer's header lines go on past kMaxHeaderBytes, or one line past the library's bound
    NotPage,          // a page was asked for and the answer is of another type
    TooManyRedirects, // a chain of redirects longer than followed
    RedirectLoop,     // a redirect back to an address already asked
    InsecureRedirect, // from https to http
    NotWebRedirect,   // to an address of another scheme (file, ftp, …): finalUrl
    HostNotFound,
    Refused,          // the server refused the connection
    HttpStatus,       // an answer other than 2xx
    Empty,            // a 2xx answer without a body
    Network,          // any other network error
};

struct FetchResult {
    bool ok = false;      // a 2xx answer with a body
    int status = 0;       // the HTTP status of the last answer (after redirects)
    QByteArray body;
    QString contentType;  // without parameters, lower case
    QString charset;      // the charset parameter of the type, lower case ("" without one)
    bool packed = false;  // the server sent the body compressed (gzip, deflate, …)
    QUrl finalUrl;        // after redirects
    FetchFailure failure = FetchFailure::None;
    QString error;        // the network's own words, for the log
};

// Why a fetch failed, in the user's words (one sentence; "" when it did not).
QString FetchFailureText(const FetchResult& result);

// Fetches an http or https address and waits for the answer, as
// FetchBeside() does (a box saying `text`). Redirects are followed unless
// they go from https to http.
FetchResult FetchUrl(const QUrl& url, const QByteArray& referer = {}, QWidget* owner = nullptr,
                     const QString& text = QString(), bool* stopped = nullptr);

struct FetchRequest {
    QUrl url;
    QByteArray referer;
};

// Fetches several addresses, up to `atOnce` at a time, on a thread of its
// own, and waits for them all while the event loop runs every event: what
// the user may touch meanwhile is the caller's choice. `stopped` is asked a few times a second; once it
// answers true the fetches under way are given up and the rest are not
// begun (their failure is Stopped). `ended` hears how many have ended.
// The results come in the order of the requests.
QList<FetchResult> FetchAll(const QList<FetchRequest>& requests, int atOnce, const std::function<bool()>& stopped = {},
                            const std::function<void(int ended)>& ended = {});

// FetchAll() on the window's thread, as the program's other long jobs wait:
// the window keeps painting under the busy pointer, and a fetch that takes
// longer than a moment shows a box saying `text` over `owner`'s window (the
// active window when none) with a bar and 取消. Only the box takes clicks
// and keys meanwhile, so no other command starts in the middle. 取消 gives
// up the fetches under way (Stopped), and `stopped` is set then.
QList<FetchResult> FetchBeside(const QList<FetchRequest>& requests, int atOnce, QWidget* owner, const QString& text,
                               bool* stopped = nullptr);

// The limits every fetch uses (tests shorten them).
FetchLimits fetchLimits();
void setFetchLimits(const FetchLimits& limits);

} // namespace vnk
