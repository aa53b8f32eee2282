#include "records/page/BlockRuns.h"

#include "records/html/HtmlScan.h"
#include "common/html/HtmlComment.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vnk {

namespace {

// What the scan needs to know of an element, by its name.
enum Kind : unsigned {
    Block = 1,      // laid out as a block: a line ends before and after it
    Void = 2,       // has no content and no end tag
    RawText = 4,    // its text is not markup, up to its own end tag
    Dropped = 8,    // dropped inside a body: opens and closes nothing
    PlainText = 16, // the rest of the body is its text
    LineBreak = 32,
    Foreign = 64,   // a drawing or formula: "/>" closes an element there
};

struct NameKind {
    const char* name;
    unsigned kind;
};

// Sorted by name, for a binary search.
constexpr NameKind kNameKinds[] = {
    {"address", Block}, {"area", Void}, {"article", Block}, {"aside", Block}, {"base", Void},
    {"blockquote", Block}, {"body", Dropped}, {"br", Void | LineBreak}, {"center", Block}, {"col", Void},
    {"dd", Block}, {"details", Block}, {"dialog", Block}, {"dir", Block}, {"div", Block}, {"dl", Block},
    {"dt", Block}, {"embed", Void}, {"fieldset", Block}, {"figcaption", Block}, {"figure", Block},
    {"footer", Block}, {"form", Block}, {"h1", Block}, {"h2", Block}, {"h3", Block}, {"h4", Block},
    {"h5", Block}, {"h6", Block}, {"head", Dropped}, {"header", Block}, {"hgroup", Block}, {"hr", Block | Void},
    {"html", Dropped}, {"iframe", RawText}, {"img", Void}, {"input", Void}, {"keygen", Void}, {"li", Block},
    {"link", Void}, {"main", Block}, {"math", Foreign}, {"menu", Block}, {"meta", Void}, {"nav", Block},
    {"noembed", RawText}, {"noframes", RawText}, {"noscript", RawText}, {"ol", Block}, {"p", Block},
    {"param", Void}, {"plaintext", PlainText}, {"pre", Block}, {"script", RawText}, {"section", Block},
    {"source", Void}, {"style", RawText}, {"summary", Block}, {"svg", Foreign}, {"table", Block},
    {"textarea", RawText}, {"title", RawText}, {"track", Void}, {"ul", Block}, {"wbr", Void}, {"xmp", RawText},
};

// The kind of an element name, letter case ignored; 0 for any other name.
unsigned kindOf(QStringView name)
{
    char lower[12];
    if (name.size() >= qsizetype(sizeof lower))
        return 0;
    for (qsizetype k = 0; k < name.size(); ++k) {
        const char16_t c = name[k].unicode();
        if (c >= 0x80)
            return 0;
        lower[k] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    lower[name.size()] = '\0';
    const auto* end = std::end(kNameKinds);
    const auto* at = std::lower_bound(std::begin(kNameKinds), end, lower,
                                      [](const NameKind& e, const char* n) { return std::strcmp(e.name, n) < 0; });
    return at != end && std::strcmp(at->name, lower) == 0 ? at->kind : 0;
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
    QStringView name;      // as written
    unsigned kind = 0;
    qsizetype end = -1;    // just past its '>'; -1 when it never ends
    bool selfClosing = false;
};

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The tag whose name starts at `at` (just past "<" or "</"), read as the
// browser reads it: attribute values in quotes may hold '>'.
Tag readTag(const QString& html, qsizetype at)
{
    Tag tag;
    qsizetype i = at;
    while (i < html.size() && !isSpace(html[i]) && html[i] != QLatin1Char('/') && html[i] != QLatin1Char('>'))
        ++i;
    tag.name = QStringView(html).mid(at, i - at);
    tag.kind = kindOf(tag.name);
    tag.end = readTagRest(html, i, nullptr, &tag.selfClosing);
    return tag;
}

// Just past the end tag of the raw-text element `name` whose text starts at
// `from`; -1 without one.
qsizetype rawTextEnd(const QString& html, QStringView name, qsizetype from)
{
    const QString close = QStringLiteral("</") + name.toString();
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

namespace {

// The runs of the markup from `from` to `to`, at its own top level; a single
// run is kept (the caller looks inside it).
QList<BlockRun> runsBetween(const QString& html, qsizetype from, qsizetype to, qsizetype runChars)
{
    QList<BlockRun> runs;
    std::vector<Tag> open; // the elements open where the scan stands
    BlockRun run{from, from, 0, 0}; // the run being gathered, from the last cut
    const qsizetype n = to;
    // A place where the markup stands at the top level and a line ends.
    auto mayCut = [&](qsizetype at) {
        if (!open.empty() || at - run.from < runChars)
            return;
        run.to = at;
        runs.append(run);
        run = BlockRun{at, at, 0, 0};
    };
    bool sure = true;
    qsizetype i = from;
    while (i < n && sure) {
        if (html[i] != QLatin1Char('<')) {
            const qsizetype lt = html.indexOf(QLatin1Char('<'), i);
            const qsizetype textEnd = lt < 0 ? n : lt;
            run.textChars += textEnd - i;
            i = textEnd;
            continue;
        }
        const QChar next = i + 1 < n ? html[i + 1] : QChar();
        if (QStringView(html).mid(i, 4) == QLatin1String("<!--")) {
            i = htmlCommentEnd(html, i, &sure);
        } else if (next == QLatin1Char('!') || next == QLatin1Char('?')) {
            const qsizetype end = html.indexOf(QLatin1Char('>'), i);
            sure = end >= 0;
            i = end + 1;
        } else if (next == QLatin1Char('/')) {
            const QChar first = i + 2 < n ? html[i + 2] : QChar();
            const Tag tag = isAsciiLetter(first) ? readTag(html, i + 2) : Tag{};
            if (tag.end < 0) {
                sure = false;
            } else if (!(tag.kind & Dropped)) {
                // Only an end tag that closes the innermost open element
                // is sure to close what it names.
                sure = !open.empty() && sameName(open.back().name, tag.name);
                if (sure)
                    open.pop_back();
            }
            i = tag.end;
            if (sure && (tag.kind & Block))
                mayCut(i);
        } else if (isAsciiLetter(next)) {
            const Tag tag = readTag(html, i + 1);
            if (tag.end < 0) {
                sure = false;
                break;
            }
            if (tag.kind & Block)
                mayCut(i);
            if (open.empty() && !(tag.kind & Dropped))
                ++run.blocks;
            i = tag.end;
            if (tag.kind & Dropped) {
                continue;
            } else if (tag.kind & Void) {
                if (tag.kind & (LineBreak | Block))
                    mayCut(i);
            } else if (tag.kind & PlainText) {
                sure = false;
            } else if (tag.kind & RawText) {
                i = rawTextEnd(html, tag.name, i);
                sure = i >= 0;
            } else if (tag.selfClosing) {
                // Closed at once only inside drawings and formulas.
                sure = std::any_of(open.begin(), open.end(), [](const Tag& t) { return t.kind & Foreign; });
            } else {
                open.push_back(tag);
            }
        } else {
            ++run.textChars;
            ++i;
        }
    }
    if (sure && open.empty() && run.from < n) {
        run.to = n;
        runs.append(run);
    }
    return runs;
}

// Elements that only hold blocks for the page's own layout: a page kept
// whole stands in one (the block its own style is scoped to), and manuals
// put their chapters in one or two more.
bool isHolder(QStringView name)
{
    for (const char* holder : {"div", "section", "article", "main", "center"})
        if (name.compare(QLatin1String(holder), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Where the content of the holder element that makes up almost all of the
// markup from `from` to `to` starts and ends, and where its name ends in its
// start tag; false without one.
bool innerOfHolder(const QString& html, qsizetype& from, qsizetype& to, qsizetype* nameEnd)
{
    const QList<BlockRun> blocks = runsBetween(html, from, to, 1);
    const auto biggest = std::max_element(blocks.begin(), blocks.end(), [](const BlockRun& a, const BlockRun& b) {
        return a.to - a.from < b.to - b.from;
    });
    if (biggest == blocks.end() || (biggest->to - biggest->from) * 10 < (to - from) * 9
        || html[biggest->from] != QLatin1Char('<'))
        return false;
    const Tag start = readTag(html, biggest->from + 1);
    const qsizetype endTag = html.lastIndexOf(QLatin1String("</"), biggest->to - 1);
    if (!isHolder(start.name) || start.selfClosing || start.end < 0 || endTag < start.end
        || !QStringView(html).mid(endTag + 2).startsWith(start.name, Qt::CaseInsensitive))
        return false;
    from = start.end;
    to = endTag;
    *nameEnd = biggest->from + 1 + start.name.size();
    return true;
}

} // namespace

QList<BlockRun> findBlockRuns(const QString& html, qsizetype runChars)
{
    QList<BlockRun> runs = runsBetween(html, 0, html.size(), runChars);
    if (runs.size() < 2)
        runs.clear();
    return runs;
}

qsizetype findBlockHolder(const QString& html)
{
    qsizetype from = 0, to = html.size(), nameEnd = -1;
    for (int depth = 0; depth < 4 && innerOfHolder(html, from, to, &nameEnd); ++depth) {
    }
    // A holder of one block holds no blocks to leave out.
    return nameEnd >= 0 && runsBetween(html, from, to, 1).size() >= 2 ? nameEnd : -1;
}

QString gatherBlockRuns(const QString& html, qsizetype runChars)
{
    const QList<BlockRun> runs = findBlockRuns(html, runChars);
    if (runs.isEmpty()) {
        const qsizetype holder = findBlockHolder(html);
        if (holder < 0)
            return html;
        return html.first(holder) + QLatin1Char(' ') + QLatin1String(kBlockHolderAttribute) + html.sliced(holder);
    }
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
