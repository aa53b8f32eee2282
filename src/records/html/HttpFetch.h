#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>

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
// painting meanwhile; the user's input waits, so no other command starts in
// the middle. Redirects are followed unless they go from https to http.
FetchResult FetchUrl(const QUrl& url, const QByteArray& referer = {});

// The limits every fetch uses (tests shorten them).
FetchLimits fetchLimits();
void setFetchLimits(const FetchLimits& limits);

} // namespace vnk
