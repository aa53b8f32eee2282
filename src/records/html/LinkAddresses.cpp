/*
 * Turns relative link addresses in stored HTML into full ones, editing only href values in place.
 * It scans every tag once and takes the base from the first <base> tag that gives an href. It then
 * queues one TextEdit per a, area or link start tag whose href is relative and applies all the
 * edits together.
 */
#include "records/html/LinkAddresses.h"

#include "records/html/HtmlScan.h"

namespace vnk {

namespace {

bool isWebPage(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// The address relative links are taken against: the page's <base href>
// when it gives a web address, else the page's own.
QUrl linkBase(const QList<HtmlTag>& tags, const QUrl& page)
{
    for (const HtmlTag& tag : tags) {
        if (tag.closing || tag.name != QLatin1String("base"))
            continue;
        if (const HtmlAttribute* href = tag.attribute(QStringLiteral("href")); href && href->valueStart >= 0) {
            const QUrl base = page.resolved(QUrl(decodeEntities(href->value).trimmed()));
            return isWebPage(base) ? base : page;
        }
    }
    return page;
}

} // namespace

QString AbsoluteLinks(const QString& html, const QUrl& page)
{
    if (!isWebPage(page))
        return html;
    const QList<HtmlTag> tags = scanTags(html);
    const QUrl base = linkBase(tags, page);
    QList<TextEdit> edits;
    for (const HtmlTag& tag : tags) {
        if (tag.closing || (tag.name != QLatin1String("a") && tag.name != QLatin1String("area") && tag.name != QLatin1String("link")))
            continue;
        const HtmlAttribute* href = tag.attribute(QStringLiteral("href"));
        if (!href || href->valueStart < 0)
            continue;
        // Entities are decoded first, so href="p?a=1&amp;b=2" resolves as p?a=1&b=2.
        const QString written = decodeEntities(href->value).trimmed();
        if (written.isEmpty() || written.startsWith(QLatin1Char('#')))
            continue;
        // A scheme-less value such as //cdn.test/s.css also counts as relative and takes the
        // base's scheme.
        const QUrl url(written);
        if (!url.isValid() || !url.isRelative())
            continue; // a full address of any kind stays as the page gives it
        const QString full = base.resolved(url).toString(QUrl::FullyEncoded);
        // toHtmlEscaped covers &, <, > and ", and ' becomes &#39;, so the new value cannot end
        // either kind of quote early.
        QString escaped = full.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
        if (href->quote.isNull())
            escaped = QLatin1Char('"') + escaped + QLatin1Char('"');
        edits.append({href->valueStart, href->valueEnd, escaped});
    }
    return edits.isEmpty() ? html : applyEdits(html, edits);
}

} // namespace vnk
