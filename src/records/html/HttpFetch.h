#pragma once
#include <QByteArray>
#include <QString>
#include <QList>
#include <QUrl>
#include <functional>

namespace vnk {

// How long a download may take: it is given up when no byte arrives for
// `idleMs`, or when it is not over after `totalMs` in all; a body larger than
// `maxBytes` is refused.
struct FetchLimits {
    int idleMs = 10000;
    int totalMs = 60000;
    qint64 maxBytes = 100LL * 1024 * 1024;
};

struct FetchResult {
    bool ok = false;      // a 2xx answer with a body
    int status = 0;       // the HTTP status of the last answer (after redirects)
    QByteArray body;
    QString contentType;  // without parameters, lower case
    QUrl finalUrl;        // after redirects
    QString error;
};

// Fetches an http or https address and waits for the answer. The window keeps
// painting meanwhile under the busy pointer; the user's clicks and keys are
// dropped, so no other command starts in the middle. Redirects are followed
// unless they go from https to http.
FetchResult FetchUrl(const QUrl& url, const QByteArray& referer = {});

struct FetchRequest {
    QUrl url;
    QByteArray referer;
};

// Fetches several addresses, up to `atOnce` at a time, and waits for them all
// while the event loop runs every event: what the user may touch meanwhile
// is the caller's choice. `stopped` is asked a few times a second; once it
// answers true the fetches under way are given up and the rest are not
// begun (their error is "stopped"). `ended` hears how many have ended.
// The results come in the order of the requests.
QList<FetchResult> FetchAll(const QList<FetchRequest>& requests, int atOnce, const std::function<bool()>& stopped = {},
                            const std::function<void(int ended)>& ended = {});

// The limits every fetch uses (tests shorten them).
FetchLimits fetchLimits();
void setFetchLimits(const FetchLimits& limits);

} // namespace vnk
