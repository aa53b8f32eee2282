#pragma once
#include <QString>
#include <QUrl>

namespace vnk {

// A page stored away from its server keeps its links only as full addresses:
// every link (a, area) and style sheet reference (link) that the page names
// relative to its own address is made a full address against `page` (or the
// page's own <base href> taken against it). A link within the page ("#part")
// and addresses that are full already stay as written. Nothing changes when
// `page` is no http or https address.
QString AbsoluteLinks(const QString& html, const QUrl& page);

} // namespace vnk
