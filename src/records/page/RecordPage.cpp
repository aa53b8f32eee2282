/*
 * Builds the read-only record page's HTML and takes the page's own additions off HTML the page
 * wrote out. BuildRecordPage reads one row of tblMain and passes its body through style scoping,
 * search-word marking, stored-name prefixing, editor-picture paths and, for long bodies, block
 * gathering. It then fills the record page template in one pass with fillPageMarkers. The template
 * gets its script nonce and highlighter state before any record value goes in, so those edits
 * never touch record text. withoutPageMarks and unprefixRecordHtml work the other way, removing
 * marks and prefixes so that the highlight save stores the record's own markup.
 */
#include "records/page/RecordPage.h"

#include "core/AppPaths.h"
#include "core/SysSettings.h"
#include "core/Templates.h"
#include "common/EscapeKana.h"
#include "common/html/HtmlComment.h"
#include "platform/Database.h"
#include "records/page/BlockRuns.h"
#include "records/html/HtmlScan.h"
#include "records/html/StyleScope.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace vnk {

namespace {

// The pattern is unanchored. In a run of 18 digits before the dot, the match starts at the second
// digit, and standsBare then rejects it because a digit touches it.
const QRegularExpression& storedNamePattern()
{
    // "\w" of the pages' regular expressions: ASCII letters, digits and "_".
    static const QRegularExpression re(QStringLiteral("[0-9]{17}[.]+[A-Za-z0-9_]{1,3}"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// These are the characters that end a name's surroundings when standsBare walks back: blanks,
// quotes, angle brackets, parentheses, comma and semicolon. Slash, colon and dot are not
// delimiters, so a path or address stays joined to the name.
bool isNameDelimiter(QChar c)
{
    return c.isSpace() || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('<')
           || c == QLatin1Char('>') || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(',')
           || c == QLatin1Char(';');
}

// A match is a stored name only when it stands on its own: what precedes it
// back to a delimiter is nothing, or an unquoted attribute's "name=". A name
// at the end of a web address or a folder path belongs to that address.
bool standsBare(const QString& html, qsizetype start)
{
    // Walks back from the match to the first delimiter, so i ends where the text touching the name
    // begins. For `src=12345678901234567.jpg` it stops just after the blank before "src"; for
    // `"12345678901234567.jpg` it does not move.
    qsizetype i = start;
    while (i > 0 && !isNameDelimiter(html.at(i - 1)))
        --i;
    if (i == start)
        return true;
    static const QRegularExpression attribute(QStringLiteral("^[A-Za-z_:-]+=$"));
    return attribute.match(QStringView(html).mid(i, start - i)).hasMatch();
}

// One accepted occurrence: where it starts and its text as written. prefixStoredNames uses the
// start to insert at exact positions.
struct NameMatch {
    qsizetype start;
    QString text;
};

// Returns every bare occurrence in document order, with repeats and case variants included. The
// two public functions fold them differently.
QList<NameMatch> bareNameMatches(const QString& html)
{
    QList<NameMatch> out;
    auto it = storedNamePattern().globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        if (standsBare(html, m.capturedStart()))
            out.append({m.capturedStart(), m.captured()});
    }
    return out;
}

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// Returns a percent-encoded file URL of the cleaned folder that always ends in "/", so a stored
// name or "sysimage/" can be appended directly.
QString fileUrl(const QString& folder)
{
    QString url = QUrl::fromLocalFile(QDir::cleanPath(folder)).toString(QUrl::FullyEncoded);
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

} // namespace

QStringList bareStoredNames(const QString& html)
{
    QStringList names;
    QSet<QString> seen;
    // Names are lowered only for the duplicate test; the list keeps the first spelling.
    // "12345678901234567.JPG" followed by "12345678901234567.jpg" gives just the first.
    for (const NameMatch& m : bareNameMatches(html)) {
        const QString folded = m.text.toLower();
        if (!seen.contains(folded)) {
            seen.insert(folded);
            names.append(m.text);
        }
    }
    return names;
}

QString prefixStoredNames(const QString& html, const QString& prefix, QStringList* jpgNames)
{
    // The first pass picks, per name ignoring case, the spelling met first and collects JPG names;
    // the second pass rewrites. With "12345678901234567.jpg" met before "12345678901234567.JPG",
    // only the lowercase occurrences get the prefix, and jpgNames receives the lowercase name
    // once.
    const QList<NameMatch> matches = bareNameMatches(html);
    QSet<QString> firstForms;
    QSet<QString> seen;
    for (const NameMatch& m : matches) {
        const QString folded = m.text.toLower();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        firstForms.insert(m.text);
        if (jpgNames && m.text.right(3).toUpper() == QLatin1String("JPG"))
            jpgNames->append(m.text);
    }
    // With nothing bare to prefix, the input comes back without a copy being built.
    if (firstForms.isEmpty())
        return html;
    QString out;
    // Each kept match adds one prefix, so this size is an upper bound on the output.
    out.reserve(html.size() + matches.size() * prefix.size());
    qsizetype from = 0;
    for (const NameMatch& m : matches) {
        // Only the form met first is a name of this record; another spelling
        // of it stays as written.
        if (!firstForms.contains(m.text))
            continue;
        // The prefix goes before the match and from stays at the match start. The name itself is
        // therefore copied with the next slice, not here.
        out += QStringView(html).mid(from, m.start - from);
        out += prefix;
        from = m.start;
    }
    out += QStringView(html).mid(from);
    return out;
}

// ---- the page's own elements ------------------------------------------------------

QString withoutPageMarks(const QString& html)
{
    const QString search = QLatin1String(kSearchMarkAttribute);
    const QString run = QLatin1String(kBlockRunAttribute);
    const QString holder = QLatin1String(kBlockHolderAttribute);
    // This quick test skips all scanning and copying when none of the three markers occurs
    // anywhere.
    if (!html.contains(search) && !html.contains(run) && !html.contains(holder))
        return html;
    // The names of the marked elements: the name of the tag each marker
    // stands in (the page writes its markers first in their tags).
    QSet<QString> names;
    for (const QString& marker : {search, run, holder}) {
        // Each marker occurrence is traced back to the nearest '<', and the letters and digits
        // after it are read as the tag name; `<span data-vnk-search ...` gives "span". Lowering it
        // means one scan per name covers any spelling.
        for (qsizetype at = html.indexOf(marker); at >= 0; at = html.indexOf(marker, at + marker.size())) {
            const qsizetype lt = html.lastIndexOf(QLatin1Char('<'), at);
            qsizetype end = lt + 1;
            while (end < at && html.at(end).isLetterOrNumber())
                ++end;
            // lt is -1 when no '<' precedes the marker. A name is taken only when at least one
            // character was read.
            if (lt >= 0 && end > lt + 1)
                names.insert(html.mid(lt + 1, end - lt - 1).toLower());
        }
    }
    // Name by name, each marked element's start tag and the end tag that
    // closes it go; the holder of a kept page's blocks loses its mark.
    QList<TextEdit> edits;
    for (const QString& name : names) {
        QList<bool> open; // the elements of that name still open: whether each is marked
        // Start tags push whether they are marked and end tags pop. An end tag therefore goes only
        // when it closes a marked element, even with nesting: a plain span inside a marked span
        // keeps its own `</span>`.
        for (const HtmlTag& tag : scanTags(html, name)) {
            if (!tag.closing) {
                // Search marks and block runs are unwrapped. The start tag goes now and its end
                // tag when popped, while their content stays.
                const bool marked = tag.attribute(search) || tag.attribute(run);
                open.append(marked);
                if (marked) {
                    edits.append({tag.start, tag.end, QString()});
                } else if (const HtmlAttribute* a = tag.attribute(holder)) {
                    qsizetype from = a->start; // with the blank before it
                    // Backing over the blanks before the holder attribute keeps the start tag from
                    // gaining a doubled blank when the attribute is cut.
                    while (from > tag.start && html[from - 1].isSpace())
                        --from;
                    edits.append({from, a->end, QString()});
                }
            } else if (!open.isEmpty() && open.takeLast()) {
                edits.append({tag.start, tag.end, QString()});
            }
        }
    }
    // All cuts are gathered first and applied together, so positions from the scan refer to the
    // unchanged input.
    return applyEdits(html, edits);
}

// ---- search words ----------------------------------------------------------------

namespace {

// Replaces `word` in the visible text runs of `html`.
QString markWordInText(const QString& html, const QString& word, const QString& colour)
{
    // The mark is a span carrying kSearchMarkAttribute. withoutPageMarks later removes it together
    // with its end tag, leaving just the word.
    const QString open = QStringLiteral("<span %1 style=' BACKGROUND:%2; BORDER-BOTTOM: #000000 1px dotted; "
                                        "TEXT-TRANSFORM: uppercase'>")
                             .arg(QLatin1String(kSearchMarkAttribute), colour);
    const QString close = QStringLiteral("</span>");
    // Entities are copied whole between runs, so a word such as "amp" never splits "&amp;" into
    // broken markup.
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]+|#[xX][0-9A-Fa-f]+|[A-Za-z][A-Za-z0-9]*);"));
    QString out;
    out.reserve(html.size());
    // Matching is case-sensitive, non-overlapping and left to right. In run "aXaXa", the word
    // "aXa" is marked at 0 and the search resumes at 3, where "Xa" holds no match. The word must
    // not be empty; highlightSearchWords skips empty words.
    auto markRun = [&](QStringView run) {
        qsizetype from = 0;
        while (true) {
            const qsizetype at = run.indexOf(word, from);
            if (at < 0)
                break;
            out += run.mid(from, at - from);
            out += open;
            out += run.mid(at, word.size());
            out += close;
            from = at + word.size();
        }
        out += run.mid(from);
    };
    auto markText = [&](QStringView text) {
        qsizetype from = 0;
        auto it = entity.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            markRun(text.mid(from, m.capturedStart() - from));
            out += m.captured();
            from = m.capturedEnd();
        }
        markRun(text.mid(from));
    };
    const QStringView all(html);
    qsizetype pos = 0;
    QString rawUntil;   // inside <script> or <style>: text is left alone
    // Alternates a text stretch up to the next '<' with one tag or comment, which is copied
    // unchanged. A tag ends at the first '>', and an unclosed one runs to the end of the HTML.
    while (pos < all.size()) {
        const qsizetype lt = all.indexOf(QLatin1Char('<'), pos);
        const qsizetype textEnd = lt < 0 ? all.size() : lt;
        if (rawUntil.isEmpty())
            markText(all.mid(pos, textEnd - pos));
        else
            out += all.mid(pos, textEnd - pos);
        if (lt < 0)
            break;
        qsizetype tagEnd;
        // Comments are passed over as one unit through htmlCommentEnd, so text and '>' inside them
        // are never marked.
        if (all.mid(lt).startsWith(QLatin1String("<!--"))) {
            tagEnd = htmlCommentEnd(all, lt);
        } else {
            const qsizetype e = all.indexOf(QLatin1Char('>'), lt);
            tagEnd = e < 0 ? all.size() : e + 1;
        }
        const QStringView tag = all.mid(lt, tagEnd - lt);
        // Inside script or style, tags are copied until one begins with the matching end-tag name
        // in any case; then marking resumes.
        if (!rawUntil.isEmpty()) {
            if (tag.startsWith(rawUntil, Qt::CaseInsensitive))
                rawUntil.clear();
        } else if (tag.startsWith(QLatin1String("<script"), Qt::CaseInsensitive)) {
            rawUntil = QStringLiteral("</script");
        } else if (tag.startsWith(QLatin1String("<style"), Qt::CaseInsensitive)) {
            rawUntil = QStringLiteral("</style");
        }
        out += tag;
        pos = tagEnd;
    }
    return out;
}

} // namespace

QString highlightSearchWords(const QString& html, const QString& searchText)
{
    // A search text of only blanks leaves the HTML as it was.
    if (searchText.trimmed().isEmpty())
        return html;
    static const QStringList colours = {QStringLiteral("#FFFF40"), QStringLiteral("#9FFF40"),
                                        QStringLiteral("#409FFF"), QStringLiteral("#FF9DFF"),
                                        QStringLiteral("#FFB871")};
    // Splitting at each single blank means "a  b" yields an empty word between the two. It is
    // skipped below but still counts for colour.
    const QStringList words = searchText.split(QLatin1Char(' '));
    QString out = html;
    // Colour follows the word's position in the split list, skipped words included. In "cat AND
    // dog", "cat" gets #FFFF40 and "dog" gets #409FFF; a sixth word wraps back to the first
    // colour.
    for (int i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        const QString upper = word.toUpper();
        if (word.isEmpty() || upper == QLatin1String("AND") || upper == QLatin1String("OR")
            || upper == QLatin1String("NOT"))
            continue;
        // Each word runs over the previous output, where earlier mark spans are tags. Their style
        // text is therefore never marked.
        out = markWordInText(out, word, colours[i % 5]);
    }
    return out;
}

// ---- categories ----------------------------------------------------------------------

QString categoryName(Database& db, const QString& classId)
{
    // Codes 98 and 99 get fixed names without a query.
    if (classId == QLatin1String("98"))
        return QStringLiteral("中转站");
    if (classId == QLatin1String("99"))
        return QStringLiteral("回收站");
    return db.scalar(QStringLiteral("SELECT Category FROM tblCategory WHERE ClassID = ?"), {classId}).toString();
}

QString categoryRoute(Database& db, const QString& classId)
{
    if (classId == QLatin1String("98") || classId == QLatin1String("99"))
        return categoryName(db, classId);
    QString route;
    // Each two-character prefix is one level, so "0102" gives " → " + name of "01" + " → " + name
    // of "0102". An odd trailing character is not a level of its own.
    for (int k = 1; k <= classId.size() / 2; ++k)
        route += QStringLiteral(" → ") + escaped(categoryName(db, classId.left(2 * k)));
    return route;
}

// ---- related articles ------------------------------------------------------------------

QString BuildRelatedArticles(Database& db, const QString& keywords, qint64 id)
{
    if (keywords.trimmed().isEmpty())
        return {};
    const QStringList words = keywords.split(QLatin1Char(' '));
    // A substring test per word, letter case ignored; the words travel as values.
    QStringList tests;
    QVariantList params;
    // There is one instr test per word, joined with OR, and each word is bound as a value rather
    // than spliced into the SQL.
    for (const QString& w : words) {
        tests << QStringLiteral("instr(lower(Keywords), lower(?)) > 0");
        params << w;
    }
    // The id is bound last because its placeholder follows every word placeholder in the
    // statement.
    params << id;
    // Returns at most five rows, in whatever order the database yields them. Rows whose Keywords
    // is null never match.
    Recordset rs = db.query(QStringLiteral("SELECT IDKey, Title, TimeEdit FROM tblMain WHERE Keywords IS NOT NULL AND (")
                                + tests.join(QStringLiteral(" OR ")) + QStringLiteral(") AND ID <> ? LIMIT 5"),
                            params);
    QString items;
    for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
        items += QStringLiteral("<li><a name='Attachment' href='http://PID") + escaped(rs.text("IDKey"))
                 + QStringLiteral("' target='_self'>") + escaped(EscapeKana(rs.field("Title"), false))
                 + QStringLiteral("</a> <font color='#999999'>(") + escaped(rs.text("TimeEdit"))
                 + QStringLiteral(")</font>");
    }
    // No matching record gives an empty string rather than an empty frame.
    if (items.isEmpty())
        return {};
    return QStringLiteral("<div style='text-align:left;'><div>【相关文章：") + escaped(keywords)
           + QStringLiteral("】</div><div>") + items + QStringLiteral("</div></div>");
}

// ---- the page -------------------------------------------------------------------------

QString fillPageMarkers(const QString& pageTemplate, const QList<QPair<QString, QString>>& values)
{
    // Room for every value once: a long body is copied into place once.
    qsizetype room = pageTemplate.size();
    for (const auto& v : values)
        room += v.second.size();
    QString out;
    out.reserve(room);
    qsizetype pos = 0;
    // Each round finds, from pos, the earliest occurrence of any marker, then copies the template
    // up to it followed by the value. pos moves past the marker in the template, never into the
    // value, so a value containing "$Title$" stays literal. Template text after the last marker is
    // copied at the end.
    while (pos < pageTemplate.size()) {
        // The marker that starts first here; of two at one place, the one listed first.
        qsizetype best = -1;
        int which = -1;
        for (int i = 0; i < values.size(); ++i) {
            const qsizetype at = pageTemplate.indexOf(values[i].first, pos);
            // The strict comparison keeps the earlier-listed marker on a tie. With "$A" and "$AB"
            // both starting at one place, the one listed first is used.
            if (at >= 0 && (best < 0 || at < best)) {
                best = at;
                which = i;
            }
        }
        if (best < 0)
            break;
        out += QStringView(pageTemplate).mid(pos, best - pos);
        out += values[which].second;
        pos = best + values[which].first.size();
    }
    out += QStringView(pageTemplate).mid(pos);
    return out;
}

RecordPagePaths recordPagePaths(const QString& project)
{
    RecordPagePaths p;
    // The attachment prefix is the attachment folder's URL. The editor prefix is the editor
    // folder's URL plus "sysimage/", so replacing "sysimage/" with it keeps the rest of each path.
    // Both are exactly what unprefixRecordHtml takes off.
    p.attachmentPrefix = fileUrl(ProjectAttachmentFolder(project));
    p.editorImagePrefix = fileUrl(EditorFolder()) + QStringLiteral("sysimage/");
    p.imageFolderUrl = fileUrl(QDir(ResourcesFolder()).filePath(QStringLiteral("Image")));
    return p;
}

QString withTemplateNonce(const QString& pageTemplate, const QString& nonce)
{
    // An empty nonce leaves the template untouched.
    if (nonce.isEmpty())
        return pageTemplate;
    // The \b keeps a longer tag name such as "<scripts" from matching. Every script start tag, in
    // any case, is rewritten as lowercase "<script nonce=\"...\"" with the nonce escaped.
    static const QRegularExpression scriptTag(QStringLiteral("<script\\b"), QRegularExpression::CaseInsensitiveOption);
    QString out = pageTemplate;
    out.replace(scriptTag, QStringLiteral("<script nonce=\"%1\"").arg(nonce.toHtmlEscaped()));
    return out;
}

QString withPageMarker(const QString& pageTemplate, const PageMarker& marker)
{
    QString out = pageTemplate;
    // Only the first input whose id attribute comes before its value attribute is changed, and
    // only the value's text, escaped. With no such input, the template stays as it is.
    auto setValue = [&out](const QString& id, const QString& value) {
        const QRegularExpression input(QStringLiteral("<input[^>]*id=\"%1\"[^>]*value=\"([^\"]*)\"").arg(id),
                                       QRegularExpression::CaseInsensitiveOption);
        const auto m = input.match(out);
        if (m.hasMatch())
            out.replace(m.capturedStart(1), m.capturedLength(1), value.toHtmlEscaped());
    };
    setValue(QStringLiteral("sMarkerMode"), marker.mode);
    setValue(QStringLiteral("sBackColor"), marker.colour);
    if (!marker.cursor.isEmpty()) {
        // Only a bare "<BODY>" without attributes is matched, in any case. Each such tag gets the
        // escaped cursor style.
        static const QRegularExpression body(QStringLiteral("<BODY>"), QRegularExpression::CaseInsensitiveOption);
        out.replace(body, QStringLiteral("<BODY style=\"cursor: %1\">").arg(marker.cursor.toHtmlEscaped()));
    }
    return out;
}

RecordPage BuildRecordPage(Database& db, qint64 id, const SysSettingsRecord& s, const QString& searchText,
                           const RecordPagePaths& paths, const QString& scriptNonce, const PageMarker* marker)
{
    RecordPage page;
    Recordset rs = db.query(QStringLiteral("SELECT * FROM tblMain WHERE ID = ?"), {id});
    // With no row, the page comes back with found false and empty html.
    if (!rs.isOpen() || rs.eof())
        return page;
    page.found = true;
    // page.id is taken from the row and is the id BuildRelatedArticles excludes.
    page.id = rs.field("ID").toLongLong();
    page.idKey = rs.text("IDKey");
    const QString classId = rs.text("ClassID");
    page.categoryName = categoryName(db, classId);

    // A record stored as a whole page (a project or package made elsewhere)
    // is shown as a save would store it: its body's colours and styles go
    // to its own block, not to the page around it.
    QString content = ScopeOwnStyles(EscapeKana(rs.field("Content"), false));
    // The body's steps run in a fixed order: scope styles, mark search words, prefix stored names,
    // point "sysimage/" at the editor folder, then gather block runs. isLongBody therefore
    // measures the body as it will be shown, prefixes and marks included.
    content = highlightSearchWords(content, searchText);
    // page.images receives the JPG names in their first spelling, without the prefix.
    content = prefixStoredNames(content, paths.attachmentPrefix, &page.images);
    // Replaced only where there is one: a body is not copied for nothing.
    if (content.contains(QLatin1String("sysimage/")))
        content.replace(QStringLiteral("sysimage/"), paths.editorImagePrefix);
    const bool longBody = isLongBody(content);
    page.longBody = longBody;
    // Only a body over 256 × 1024 characters is gathered into block runs; a shorter one is used as
    // it stands.
    if (longBody)
        content = gatherBlockRuns(content);

    // Titles and remarks may hold katakana tokens, as the content does.
    const QString title = escaped(EscapeKana(rs.field("Title"), false));
    const QString author = rs.text("Author");
    const QString keywords = rs.text("Keywords");
    const QString others = EscapeKana(rs.field("Others"), false);
    const QString source = rs.text("Source");

    // shown returns the html only when isOn accepts the flag, and otherwise an empty string, which
    // blanks the marker.
    auto shown = [](const QString& flag, const QString& html) { return isOn(flag) ? html : QString(); };
    // notBlank drops a section whose field holds only blanks, even when its setting is on.
    auto notBlank = [](const QString& v) { return !v.trimmed().isEmpty(); };

    // Source is stored as HTML; as a link address it is an attribute value.
    QString sourceHtml = source;
    if (source.contains(QLatin1String("http://"))) {
        QString href = source;
        href.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
        sourceHtml = QStringLiteral("<a href='") + href + QStringLiteral("' target=_blank>") + source
                     + QStringLiteral("</a>");
    }
    // The background name is percent-encoded, and single quotes become %27, because it sits inside
    // URL('...') after the image folder URL.
    const QString backImage = QString(QUrl(s.BackImage).toString(QUrl::FullyEncoded)).replace(QLatin1Char('\''), QStringLiteral("%27"));

    // A number only: the value goes into the page's script.
    const int scrollInterval = s.ScrollInterval.toInt() > 0 ? s.ScrollInterval.toInt() : 20;
    // A ScrollInterval that is zero, negative or not a number (toInt gives 0) falls back to 20.
    // All values are built before filling, and shown receives an already-built string.
    // categoryRoute and BuildRelatedArticles therefore query the database even when their sections
    // are turned off.
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("/*VNK_TIMER*/"), QStringLiteral("tInterval=%1;").arg(scrollInterval)},
        // A long body stays out of sight until the whole page is in: laid
        // out and painted once instead of at every piece the engine receives.
        {QStringLiteral("/*VNK_HOLD*/"),
         longBody ? QStringLiteral("html:not(.vnk-shown) #iContainer { display: none; }") : QString()},
        {QStringLiteral("/*VNK_FONTNAME*/"), QStringLiteral("FONT-FAMILY:") + s.FontName + QStringLiteral(";")},
        {QStringLiteral("/*VNK_FONTSIZE*/"), QStringLiteral("FONT-SIZE:") + s.FontSize + QStringLiteral(";")},
        {QStringLiteral("/*VNK_FORECOLOR*/"), QStringLiteral("COLOR:") + s.ForeColor + QStringLiteral(";")},
        {QStringLiteral("/*VNK_BACKCOLOR*/"), QStringLiteral("BACKGROUND:") + s.BackColor + QStringLiteral(";")},
        // No picture named: no background address (the bare folder is no picture).
        {QStringLiteral("/*VNK_BACKIMAGE*/"),
         backImage.isEmpty() ? QString()
                             : QStringLiteral("BACKGROUND:URL('") + paths.imageFolderUrl + backImage + QStringLiteral("');")},
        {QStringLiteral("<TITLE>$Title$</TITLE>"), QStringLiteral("<TITLE>") + title + QStringLiteral("</TITLE>")},
        {QStringLiteral("$CurrentClassRoute$"),
         shown(s.ShowCategory, QStringLiteral("<DIV id='iCategory'>【分类路径】") + categoryRoute(db, classId)
                                   + QStringLiteral("</DIV>"))},
        {QStringLiteral("$Title$"), shown(s.ShowTitle, QStringLiteral("<DIV id='iTitle'>") + title + QStringLiteral("</DIV>"))},
        {QStringLiteral("$Author$"),
         notBlank(author) ? shown(s.ShowAuthor, QStringLiteral("<DIV id='iAuthor'>【作者】") + escaped(author)
                                                    + QStringLiteral("</DIV>"))
                          : QString()},
        {QStringLiteral("$Keywords$"),
         notBlank(keywords) ? shown(s.ShowKeywords, QStringLiteral("<DIV id='iKeywords'>【关键词】") + escaped(keywords)
                                                        + QStringLiteral("</DIV>"))
                            : QString()},
        // Its block is put round the marker in the template: a long body is
        // copied once, into the page.
        {QStringLiteral("$Content$"), shown(s.ShowContent, content)},
        {QStringLiteral("$Others$"),
         notBlank(others) ? shown(s.ShowRemark, QStringLiteral("<DIV id='iOthers'>【备注信息】") + escaped(others)
                                                    + QStringLiteral("</DIV>"))
                          : QString()},
        {QStringLiteral("$Creator$"), shown(s.ShowCreator, QStringLiteral("<DIV id='iCreator'>【录入人员】")
                                                               + escaped(rs.text("Creator")) + QStringLiteral("</DIV>"))},
        {QStringLiteral("$Editor$"), shown(s.ShowEditor, QStringLiteral("<DIV id='iEditor'>【编辑人员】")
                                                             + escaped(rs.text("Editor")) + QStringLiteral("</DIV>"))},
        {QStringLiteral("$TimeCreate$"), shown(s.ShowTimeInput, QStringLiteral("<DIV id='iTimecreate'>【录入时间】")
                                                                    + escaped(rs.text("TimeCreate")) + QStringLiteral("</DIV>"))},
        {QStringLiteral("$TimeEdit$"), shown(s.ShowTimeEdit, QStringLiteral("<DIV id='iTimeedit'>【修改时间】")
                                                                 + escaped(rs.text("TimeEdit")) + QStringLiteral("</DIV>"))},
        {QStringLiteral("$Source$"),
         shown(s.ShowSource, QStringLiteral("<DIV id='iSource'>【资料来源】") + sourceHtml + QStringLiteral("</DIV>"))},
        {QStringLiteral("$RelatedArticles$"),
         shown(s.ShowRelatedArticles, QStringLiteral("<DIV id='iRelatedarticles'>")
                                          + BuildRelatedArticles(db, keywords, page.id) + QStringLiteral("</DIV>"))},
    };
    // Nonce and highlighter state are applied to the template alone, before fillPageMarkers
    // inserts record text, so neither edit can reach the body.
    QString pageTemplate = withTemplateNonce(LoadTemplate(QStringLiteral("RecordPageTemplate.htm")), scriptNonce);
    if (marker)
        pageTemplate = withPageMarker(pageTemplate, *marker);
    // The content block wraps the marker in the template, so the body is copied once, by
    // fillPageMarkers, and a long body's block gets class vnk-long. With ShowContent off the
    // marker stays bare and is filled with nothing.
    if (isOn(s.ShowContent))
        pageTemplate.replace(QStringLiteral("$Content$"),
                             (longBody ? QStringLiteral("<DIV id='iContent' class='vnk-long'>")
                                       : QStringLiteral("<DIV id='iContent'>"))
                                 + QStringLiteral("$Content$</DIV>"));
    page.html = fillPageMarkers(pageTemplate, values);
    return page;
}

// Reverses BuildRecordPage's path changes. Every occurrence of the attachment prefix is removed,
// and every editor prefix is turned back into "sysimage/".
QString unprefixRecordHtml(const QString& html, const RecordPagePaths& paths)
{
    QString out = html;
    out.remove(paths.attachmentPrefix);
    out.replace(paths.editorImagePrefix, QStringLiteral("sysimage/"));
    return out;
}

} // namespace vnk
