#include "records/page/BlockRuns.h"

#include "records/html/HtmlScan.h"

#include <QStringList>

namespace vnk {

namespace {

bool isOneOf(QStringView name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

bool isVoid(QStringView name)
{
    return isOneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "keygen", "link", "meta",
                          "param", "source", "track", "wbr"});
}

// Elements laid out as blocks: a line ends before and after them.
bool isBlock(QStringView name)
{
    return isOneOf(name, {"address", "article", "aside", "blockquote", "center", "details", "dialog", "dd", "dir",
                          "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3",
                          "h4", "h5", "h6", "header", "hgroup", "hr", "li", "main", "menu", "nav", "ol", "p", "pre",
                          "section", "summary", "table", "ul"});
}

// Their text is not markup, up to their own end tag.
bool isRawText(QStringView name)
{
    return isOneOf(name, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript"});
}

// Tags the browser drops inside a body: they open and close nothing.
bool isDropped(QStringView name)
{
    return isOneOf(name, {"html", "head", "body"});
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
           || c == QLatin1Char('\f');
}

struct Tag {
    QString name;          // lower case
    qsizetype end = -1;    // just past its '>'; -1 when it never ends
    bool selfClosing = false;
};

// The tag whose name starts at `at` (just past "<" or "</"), read as the
// browser reads it: attribute values in quotes may hold '>'.
Tag readTag(const QString& html, qsizetype at)
{
    Tag tag;
    qsizetype i = at;
    while (i < html.size() && !isSpace(html[i]) && html[i] != QLatin1Char('/') && html[i] != QLatin1Char('>'))
        ++i;
    tag.name = html.mid(at, i - at).toLower();
    tag.end = readTagRest(html, i, nullptr, &tag.selfClosing);
    return tag;
}

// Just past the end tag of the raw-text element `name` whose text starts at
// `from`; -1 without one.
qsizetype rawTextEnd(const QString& html, const QString& name, qsizetype from)
{
    const QString close = QStringLiteral("</") + name;
    for (qsizetype at = html.indexOf(close, from, Qt::CaseInsensitive); at >= 0;
         at = html.indexOf(close, at + 1, Qt::CaseInsensitive)) {
        const qsizetype after = at + close.size();
        if (after < html.size() && !isSpace(html[after]) && html[after] != QLatin1Char('/')
            && html[after] != QLatin1Char('>'))
            continue;
        return readTag(html, at + 2).end;
    }
    return -1;
}

} // namespace

QList<BlockRun> findBlockRuns(const QString& html, qsizetype runChars)
{
    QList<BlockRun> runs;
    QStringList open;     // the elements open where the scan stands
    BlockRun run;         // the run being gathered, from the last cut
    const qsizetype n = html.size();
    // A place where the markup stands at the top level and a line ends.
    auto mayCut = [&](qsizetype at) {
        if (!open.isEmpty() || at - run.from < runChars)
            return;
        run.to = at;
        runs.append(run);
        run = BlockRun{at, at, 0, 0};
    };
    bool sure = true;
    qsizetype i = 0;
    while (i < n && sure) {
        if (html[i] != QLatin1Char('<')) {
            ++run.textChars;
            ++i;
            continue;
        }
        const QChar next = i + 1 < n ? html[i + 1] : QChar();
        if (QStringView(html).mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            sure = end >= 0;
            i = end + 3;
        } else if (next == QLatin1Char('!') || next == QLatin1Char('?')) {
            const qsizetype end = html.indexOf(QLatin1Char('>'), i);
            sure = end >= 0;
            i = end + 1;
        } else if (next == QLatin1Char('/')) {
            const QChar first = i + 2 < n ? html[i + 2] : QChar();
            const Tag tag = isAsciiLetter(first) ? readTag(html, i + 2) : Tag{};
            if (tag.end < 0) {
                sure = false;
            } else if (!isDropped(tag.name)) {
                // Only an end tag that closes the innermost open element
                // is sure to close what it names.
                sure = !open.isEmpty() && open.last() == tag.name;
                if (sure)
                    open.removeLast();
            }
            i = tag.end;
            if (sure && isBlock(tag.name))
                mayCut(i);
        } else if (isAsciiLetter(next)) {
            const Tag tag = readTag(html, i + 1);
            if (tag.end < 0) {
                sure = false;
                break;
            }
            if (isBlock(tag.name))
                mayCut(i);
            if (open.isEmpty() && !isDropped(tag.name))
                ++run.blocks;
            i = tag.end;
            if (isDropped(tag.name)) {
                continue;
            } else if (isVoid(tag.name)) {
                if (tag.name == QLatin1String("br") || isBlock(tag.name))
                    mayCut(i);
            } else if (tag.name == QLatin1String("plaintext")) {
                sure = false;
            } else if (isRawText(tag.name)) {
                i = rawTextEnd(html, tag.name, i);
                sure = i >= 0;
            } else if (tag.selfClosing) {
                // Closed at once only inside drawings and formulas.
                sure = open.contains(QLatin1String("svg")) || open.contains(QLatin1String("math"));
            } else {
                open.append(tag.name);
            }
        } else {
            ++run.textChars;
            ++i;
        }
    }
    if (sure && open.isEmpty() && run.from < n) {
        run.to = n;
        runs.append(run);
    }
    if (runs.size() < 2)
        runs.clear();
    return runs;
}

QString gatherBlockRuns(const QString& html, qsizetype runChars)
{
    const QList<BlockRun> runs = findBlockRuns(html, runChars);
    if (runs.isEmpty())
        return html;
    QString out;
    out.reserve(html.size() + runs.size() * 96);
    for (const BlockRun& r : runs) {
        // What it holds, for the page's guess at its height until laid out.
        out += QStringLiteral("<div %1 style=\"--vnk-run-text:%2;--vnk-run-blocks:%3\">")
                   .arg(QLatin1String(kBlockRunAttribute)).arg(r.textChars).arg(r.blocks);
        out += QStringView(html).mid(r.from, r.to - r.from);
        out += QStringLiteral("</div>");
    }
    out += QStringView(html).mid(runs.last().to);
    return out;
}

} // namespace vnk
