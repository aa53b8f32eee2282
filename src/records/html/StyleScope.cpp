#include "records/html/StyleScope.h"

#include "records/html/HtmlScan.h"

#include <QRegularExpression>
#include <cstring>
#include <QStringList>

namespace vnk {

namespace {

// Just past a comment or a quoted string that starts at `i`; `i` otherwise.
qsizetype skipCommentOrString(const QString& css, qsizetype i)
{
    const qsizetype n = css.size();
    if (css[i] == QLatin1Char('/') && i + 1 < n && css[i + 1] == QLatin1Char('*')) {
        const qsizetype close = css.indexOf(QLatin1String("*/"), i + 2);
        return close < 0 ? n : close + 2;
    }
    if (css[i] == QLatin1Char('"') || css[i] == QLatin1Char('\'')) {
        const QChar quote = css[i];
        qsizetype j = i + 1;
        while (j < n && css[j] != quote && css[j] != QLatin1Char('\n'))
            j += css[j] == QLatin1Char('\\') ? 2 : 1;
        return std::min(n, j + 1);
    }
    return i;
}

// The first of `stops` at the top level (outside comments, strings and
// brackets) from `i`; the end of the text when there is none.
qsizetype findTopLevel(const QString& css, qsizetype i, QLatin1String stops)
{
    const qsizetype n = css.size();
    int depth = 0;
    while (i < n) {
        const qsizetype skipped = skipCommentOrString(css, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        const QChar c = css[i];
        if (depth == 0 && c.unicode() < 128 && std::memchr(stops.data(), c.toLatin1(), size_t(stops.size())))
            return i;
        if (c == QLatin1Char('(') || c == QLatin1Char('['))
            ++depth;
        else if ((c == QLatin1Char(')') || c == QLatin1Char(']')) && depth > 0)
            --depth;
        ++i;
    }
    return n;
}

// Just past the "}" that closes the block opening at `open`.
qsizetype blockEnd(const QString& css, qsizetype open)
{
    const qsizetype n = css.size();
    int depth = 0;
    for (qsizetype i = open; i < n;) {
        const qsizetype skipped = skipCommentOrString(css, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (css[i] == QLatin1Char('{'))
            ++depth;
        else if (css[i] == QLatin1Char('}') && --depth == 0)
            return i + 1;
        ++i;
    }
    return n;
}

// The page's own root elements: a rule for them is a rule for the scope.
const QRegularExpression& rootCompound()
{
    static const QRegularExpression re(QStringLiteral("^(?:html|body|:root)(?![\\w-])([^\\s>+~]*)\\s*"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A selector that starts with the scope itself was scoped before (content
// stored already, saved again): scoped once more it would select nothing.
bool scopedAlready(const QString& selector, const QString& scope)
{
    if (!selector.startsWith(scope))
        return false;
    if (selector.size() == scope.size())
        return true;
    const QChar next = selector[scope.size()];
    return !(next.isLetterOrNumber() || next == QLatin1Char('-') || next == QLatin1Char('_'));
}

QString scopeSelector(const QString& selector, const QString& scope)
{
    QString rest = selector.trimmed();
    if (rest.isEmpty())
        return selector;
    if (scopedAlready(rest, scope))
        return rest;
    QString suffix;
    bool rooted = false;
    for (;;) {
        const auto m = rootCompound().match(rest);
        if (!m.hasMatch())
            break;
        rooted = true;
        suffix += m.captured(1);
        rest = rest.mid(m.capturedEnd());
        // "html > body" and "html body": the second is the scope as well.
        static const QRegularExpression child(QStringLiteral("^>\\s*(?=(?:body|html)(?![\\w-]))"),
                                              QRegularExpression::CaseInsensitiveOption);
        if (const auto c = child.match(rest); c.hasMatch())
            rest = rest.mid(c.capturedEnd());
    }
    if (!rooted)
        return scope + QLatin1Char(' ') + rest;
    return rest.isEmpty() ? scope + suffix : scope + suffix + QLatin1Char(' ') + rest;
}

QString scopeSelectorList(const QString& list, const QString& scope)
{
    QStringList scoped;
    qsizetype from = 0;
    while (from <= list.size()) {
        const qsizetype comma = findTopLevel(list, from, QLatin1String(","));
        scoped << scopeSelector(list.mid(from, comma - from), scope);
        from = comma + 1;
    }
    return scoped.join(QStringLiteral(", "));
}

bool startsWithWord(QStringView text, QLatin1String word)
{
    return text.startsWith(word, Qt::CaseInsensitive)
        && (text.size() == word.size() || !(text[word.size()].isLetterOrNumber() || text[word.size()] == QLatin1Char('-')));
}

// A style element: its start tag, its sheet and its end tag.
struct StyleElement {
    qsizetype start = 0;
    qsizetype cssStart = 0;
    qsizetype cssEnd = 0;
    qsizetype end = 0;
};

StyleElement styleElementAt(const QString& html, const HtmlTag& tag)
{
    const qsizetype close = html.indexOf(QLatin1String("</style"), tag.end, Qt::CaseInsensitive);
    if (close < 0)
        return {tag.start, tag.end, html.size(), html.size()};
    const qsizetype gt = html.indexOf(QLatin1Char('>'), close);
    return {tag.start, tag.end, close, gt < 0 ? html.size() : gt + 1};
}

// A colour as a body's bgcolor or text attribute gives it, as CSS: the
// characters a colour is written with, six bare hex digits with their "#".
QString cssColour(const QString& value)
{
    QString colour;
    for (const QChar c : decodeEntities(value).trimmed())
        if (c.isLetterOrNumber() || QStringLiteral("#%(),. ").contains(c))
            colour += c;
    static const QRegularExpression bareHex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    return bareHex.match(colour).hasMatch() ? QLatin1Char('#') + colour : colour;
}

// A body's start tag made a block's. Its attributes stay; the colours only a
// body honours (bgcolor, text) become the block's style, or the content
// would lose its background and its text colour.
QString blockStartTag(const QString& html, const HtmlTag& body)
{
    QStringList css;
    QList<TextEdit> edits;
    for (const HtmlAttribute& a : body.attributes) {
        const bool background = a.name == QLatin1String("bgcolor");
        if (!background && a.name != QLatin1String("text") && a.name != QLatin1String("style"))
            continue;
        const QString value = a.name == QLatin1String("style") ? decodeEntities(a.value) : cssColour(a.value);
        if (!value.trimmed().isEmpty())
            css << (a.name == QLatin1String("style") ? value : (background ? QStringLiteral("background-color:")
                                                                          : QStringLiteral("color:")) + value);
        qsizetype from = a.start; // with the blanks before it
        while (from > body.start && html[from - 1].isSpace())
            --from;
        edits.append({from - body.start, a.end - body.start, QString()});
    }
    QString tag = applyEdits(html.mid(body.start, body.end - body.start), edits).mid(5); // past "<body"
    if (css.isEmpty())
        return QStringLiteral("<div") + tag;
    QString style = css.join(QLatin1Char(';'));
    style.replace(QLatin1Char('"'), QLatin1Char('\''));
    return QStringLiteral("<div style=\"") + style.toHtmlEscaped() + QLatin1Char('"') + tag;
}

} // namespace

QString ScopeStyleSheet(const QString& css, const QString& scope)
{
    QString out;
    out.reserve(css.size() + css.size() / 4);
    const qsizetype n = css.size();
    qsizetype i = 0;
    while (i < n) {
        // Blanks and comments between rules stay as they are.
        if (css[i].isSpace()) {
            out += css[i++];
            continue;
        }
        // Old pages hide their rules from older browsers between "<!--" and "-->".
        for (const QLatin1String mark : {QLatin1String("<!--"), QLatin1String("-->")}) {
            if (QStringView(css).mid(i).startsWith(mark)) {
                out += mark;
                i += mark.size();
            }
        }
        if (i >= n)
            break;
        if (css[i].isSpace())
            continue;
        if (const qsizetype skipped = skipCommentOrString(css, i); skipped != i && css[i] == QLatin1Char('/')) {
            out += QStringView(css).mid(i, skipped - i);
            i = skipped;
            continue;
        }
        const qsizetype stop = findTopLevel(css, i, QLatin1String("{;}"));
        const QString prelude = css.mid(i, stop - i);
        if (stop >= n) {
            out += prelude; // a rule left open: it selects nothing
            break;
        }
        const QChar c = css[stop];
        if (c == QLatin1Char('}')) { // a stray brace
            out += prelude + c;
            i = stop + 1;
            continue;
        }
        if (c == QLatin1Char(';')) {
            // A statement: @charset and @namespace stay; @import would bring in
            // a sheet of its own, unscoped.
            if (!startsWithWord(QStringView(prelude).trimmed(), QLatin1String("@import")))
                out += prelude + c;
            i = stop + 1;
            continue;
        }
        const qsizetype end = blockEnd(css, stop);
        const QStringView trimmed = QStringView(prelude).trimmed();
        if (trimmed.startsWith(QLatin1Char('@'))) {
            const bool holdsRules = startsWithWord(trimmed.mid(1), QLatin1String("media"))
                || startsWithWord(trimmed.mid(1), QLatin1String("supports"))
                || startsWithWord(trimmed.mid(1), QLatin1String("layer"))
                || startsWithWord(trimmed.mid(1), QLatin1String("document"));
            if (holdsRules) {
                const qsizetype innerEnd = css[end - 1] == QLatin1Char('}') ? end - 1 : end;
                out += prelude + QLatin1Char('{') + ScopeStyleSheet(css.mid(stop + 1, innerEnd - stop - 1), scope)
                    + (innerEnd < end ? QStringLiteral("}") : QString());
            } else {
                out += QStringView(css).mid(i, end - i); // @font-face, @keyframes, @page: no selectors
            }
        } else {
            out += scopeSelectorList(prelude, scope);
            out += QStringView(css).mid(stop, end - stop);
        }
        i = end;
    }
    return out;
}

namespace {

// Whether `html` may hold a style, body or html start tag. Where it holds
// none, nothing is scoped and the text stays as it is: most records are
// taken without reading their tags.
bool mayHoldOwnStyles(QStringView html)
{
    static const QLatin1String names[] = {QLatin1String("style"), QLatin1String("body"), QLatin1String("html")};
    for (qsizetype lt = html.indexOf(u'<'); lt >= 0; lt = html.indexOf(u'<', lt + 1)) {
        const QStringView rest = html.mid(lt + 1);
        for (const QLatin1String& name : names)
            if (rest.startsWith(name, Qt::CaseInsensitive))
                return true;
    }
    return false;
}

} // namespace

QString ScopeOwnStyles(const QString& html)
{
    if (!mayHoldOwnStyles(html))
        return html;
    const QString scope = QLatin1Char('.') + QLatin1String(kOwnStyleClass);
    const QList<HtmlTag> tags = scanTags(html);
    const HtmlTag* body = nullptr;
    // Bare body and html tags give the page nothing: they stay as written.
    bool bodyHasAttributes = false;
    for (const HtmlTag& tag : tags) {
        if (tag.name == QLatin1String("body") && !tag.closing) {
            bodyHasAttributes |= !tag.attributes.isEmpty();
            if (!body)
                body = &tag;
        }
    }
    QList<TextEdit> edits;
    bool styled = false;
    bool newStyles = false; // rules that were not scoped before
    QString headStyles;     // a whole page's style elements before its body
    for (const HtmlTag& tag : tags) {
        if (tag.name == QLatin1String("style") && !tag.closing) {
            const StyleElement element = styleElementAt(html, tag);
            const QString css = html.mid(element.cssStart, element.cssEnd - element.cssStart);
            const QString scoped = ScopeStyleSheet(css, scope);
            edits.append({element.cssStart, element.cssEnd, scoped});
            styled = true;
            newStyles |= scoped != css;
            if (body && tag.start < body->start)
                headStyles += html.mid(element.start, element.cssStart - element.start) + scoped
                    + html.mid(element.cssEnd, element.end - element.cssEnd);
        } else if (tag.name == QLatin1String("body") && bodyHasAttributes) {
            // Its attributes stay with the content, on a block of its own.
            if (tag.closing)
                edits.append({tag.start + 2, tag.start + 6, QStringLiteral("div")});
            else
                edits.append({tag.start, tag.end, blockStartTag(html, tag)});
        } else if (tag.name == QLatin1String("html") && !tag.closing && !tag.attributes.isEmpty()) {
            edits.append({tag.start, tag.end, QString()});
        }
    }
    if (edits.isEmpty())
        return html;
    // A whole page whose body brings colours is cut to its body even
    // without style elements: its head (a title) would come out of the
    // editor as a stray element.
    const bool wholePage = body && !body->attributes.isEmpty();
    if (!styled && !wholePage)
        return applyEdits(html, edits);
    const auto wrapped = [](const QString& content) {
        return QStringLiteral("<div class=\"") + QLatin1String(kOwnStyleClass) + QStringLiteral("\">") + content
            + QStringLiteral("</div>");
    };
    if (!body) {
        // Content of a record: its styles in place. Styles scoped before
        // (a stored record saved again) are wrapped already.
        const QString scoped = applyEdits(html, edits);
        return newStyles ? wrapped(scoped) : scoped;
    }
    // A whole page: stored is what its body shows, after the page's style
    // elements. The rest of its head (a title, meta tags, links) and its html
    // and body tags would come out of the editor as stray blocks.
    qsizetype bodyEnd = html.size();
    for (const HtmlTag& tag : tags) {
        if (tag.start > body->start && tag.closing
            && (tag.name == QLatin1String("body") || tag.name == QLatin1String("html"))) {
            bodyEnd = tag.start;
            break;
        }
    }
    QList<TextEdit> inner;
    for (const TextEdit& e : std::as_const(edits))
        if (e.start >= body->end && e.end <= bodyEnd)
            inner.append({e.start - body->end, e.end - body->end, e.text});
    QString shown = applyEdits(html.mid(body->end, bodyEnd - body->end), inner);
    if (!body->attributes.isEmpty())
        shown = blockStartTag(html, *body) + shown + QStringLiteral("</div>");
    return styled ? wrapped(headStyles + shown) : shown;
}

} // namespace vnk
