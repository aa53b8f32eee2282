/*
 * Turns a stored record into the page the viewer shows. buildDiskPage undoes the kana escapes in
 * the content, marks the search words, points stored file names at the attachment folder, and then
 * fills the template markers in one left-to-right pass. splitPieces separates tags, comments,
 * entities and script or style blocks from the plain text, so that marks only land in the text.
 * The marks made for each word become pieces that cannot be marked again, so a later word never
 * matches inside an earlier mark.
 */
#include "viewer/DiskPage.h"

#include "common/EscapeKana.h"
#include "common/PrintParts.h"
#include "common/html/HtmlComment.h"
#include "viewer/DiskListModel.h"
#include "viewer/ViewerResources.h"

#include <QHash>
#include <QRegularExpression>

namespace vnk::viewer {

// Built once per process and reused on every later call.
QString DiskPageTemplate()
{
    // A long record prints a part at a time, as in the main program.
    static const QString text = viewerResourceText(QStringLiteral("DiskPageTemplate.htm"))
                                    .replace(QStringLiteral("/*VNK_INCLUDE PrintParts.js*/"), PrintPartsScript());
    return text;
}

QString withPrintInParts(const QString& storedTemplate, const QString& nonce)
{
    // Put in before the record is filled in: a record's own "</body>" is text.
    const QString script = QStringLiteral("<script nonce=\"") + nonce + QStringLiteral("\">\n") + PrintPartsScript()
                           + QStringLiteral("\nvnkPrintInParts(function () { return document.body; });\n</script>");
    // The last "</body>" is found regardless of case; without one, the script goes at the very
    // end.
    const qsizetype end = storedTemplate.lastIndexOf(QLatin1String("</body>"), -1, Qt::CaseInsensitive);
    return end < 0 ? storedTemplate + script : QString(storedTemplate).insert(end, script);
}

QString highlightColor(int index)
{
    static const QStringList colors = QStringLiteral("#FFFF40;#9FFF40;#409FFF;#FF9DFF;#FFB871;").split(QLatin1Char(';'));
    // Words past the fifth reuse the colours: index 5 gets the colour of index 0. The list's empty
    // sixth entry, from the trailing ';', is never reached.
    return colors[index % 5];
}

namespace {

// A piece of the page: text that a search word may mark, or anything else
// (a tag, an entity, a script or style block, a mark already made).
struct Piece {
    QString text;
    bool markable;
};

// Returns the position just past the '>' of the end tag, or the end of the text when the tag or
// its '>' is missing, so an unclosed script block takes in everything after it.
qsizetype skipBlock(const QString& html, qsizetype from, const QString& endTag)
{
    const qsizetype end = html.indexOf(endTag, from, Qt::CaseInsensitive);
    if (end < 0)
        return html.size();
    const qsizetype close = html.indexOf(QLatin1Char('>'), end);
    return close < 0 ? html.size() : close + 1;
}

QList<Piece> splitPieces(const QString& html)
{
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z][A-Za-z0-9]*);"));
    QList<Piece> pieces;
    QString text;
    const auto flushText = [&] {
        if (!text.isEmpty())
            pieces.append({text, true});
        text.clear();
    };
    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = html[i];
        // A '<' starts markup only when a letter, '/', '!' or '?' follows it, so text such as "a <
        // b" stays markable.
        if (c == QLatin1Char('<') && i + 1 < n
            && (html[i + 1].isLetter() || html[i + 1] == QLatin1Char('/') || html[i + 1] == QLatin1Char('!')
                || html[i + 1] == QLatin1Char('?'))) {
            flushText();
            qsizetype end;
            if (html.mid(i, 4) == QLatin1String("<!--")) {
                end = htmlCommentEnd(html, i);
            } else {
                const qsizetype close = html.indexOf(QLatin1Char('>'), i);
                end = close < 0 ? n : close + 1;
                // What a script or style block holds is not page text.
                static const QRegularExpression block(QStringLiteral("^<(script|style)\\b"),
                                                      QRegularExpression::CaseInsensitiveOption);
                // Eight characters are enough: "<script" plus one more character lets the word
                // boundary be tested.
                const auto m = block.match(html.mid(i, 8));
                if (m.hasMatch())
                    end = skipBlock(html, end, QStringLiteral("</") + m.captured(1));
            }
            pieces.append({html.mid(i, end - i), false});
            i = end;
            continue;
        }
        if (c == QLatin1Char('&')) {
            // The match is anchored at i, so a bare '&' (as in "AT&T") stays ordinary text.
            const auto m = entity.match(html, i, QRegularExpression::NormalMatch,
                                        QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                flushText();
                pieces.append({m.captured(0), false});
                i += m.capturedLength(0);
                continue;
            }
        }
        text += c;
        ++i;
    }
    flushText();
    return pieces;
}

} // namespace

QString highlightSearchWords(const QString& html, const QString& searchText)
{
    if (searchText.trimmed().isEmpty())
        return html;
    QList<Piece> pieces = splitPieces(html);
    // Splitting on single spaces turns a double space into an empty word. That word is skipped,
    // but n still advances, so each word's colour follows its position in the search text.
    const QStringList words = searchText.split(QLatin1Char(' '));
    for (int n = 0; n < words.size(); ++n) {
        const QString& word = words[n];
        const QString upper = word.toUpper();
        // An empty word must be skipped here, or the search loop below would never advance. AND,
        // OR and NOT are recognised in any letter case.
        if (word.isEmpty() || upper == QLatin1String("AND") || upper == QLatin1String("OR") || upper == QLatin1String("NOT"))
            continue;
        const QString mark = QStringLiteral("<span style=' BACKGROUND:") + highlightColor(n)
                             + QStringLiteral("; BORDER-BOTTOM: #000000 1px dotted'>") + upper + QStringLiteral("</span>");
        QList<Piece> next;
        for (const Piece& p : pieces) {
            if (!p.markable) {
                next.append(p);
                continue;
            }
            qsizetype from = 0;
            // Hits do not overlap, because each search resumes after the previous hit: "abab" with
            // the word "ab" is marked at 0 and at 2.
            for (qsizetype at; (at = p.text.indexOf(word, from)) >= 0; from = at + word.size()) {
                if (at > from)
                    next.append({p.text.mid(from, at - from), true});
                // The mark is kept unmarkable so that a later word cannot match inside its style
                // text or its upper-case copy of the word.
                next.append({mark, false});
            }
            if (from < p.text.size())
                next.append({p.text.mid(from), true});
        }
        pieces = next;
    }
    QString out;
    out.reserve(html.size() + 256);
    for (const Piece& p : pieces)
        out += p.text;
    return out;
}

QString prefixStoredFileNames(const QString& html, const QString& folder)
{
    static const QRegularExpression storedName(QStringLiteral("[0-9]{17}[.]{1,}[A-Za-z0-9_]{1,3}"),
                                               QRegularExpression::CaseInsensitiveOption);
    // The first spelling of each name is the one that gets the folder.
    QHash<QString, QString> firstSpelling;
    for (auto it = storedName.globalMatch(html); it.hasNext();) {
        const QString name = it.next().captured(0);
        // Names are grouped by lower case, and only the first spelling met is stored.
        if (!firstSpelling.contains(name.toLower()))
            firstSpelling.insert(name.toLower(), name);
    }
    if (firstSpelling.isEmpty())
        return html;
    QString out;
    out.reserve(html.size() + firstSpelling.size() * folder.size());
    qsizetype last = 0;
    for (auto it = storedName.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(html).mid(last, m.capturedStart(0) - last);
        // Every occurrence spelled exactly like the first one gets the folder. With "1…7.JPG"
        // first and "1…7.jpg" later, only the "JPG" occurrences are prefixed.
        if (firstSpelling.value(m.captured(0).toLower()) == m.captured(0))
            out += folder;
        out += m.captured(0);
        last = m.capturedEnd(0);
    }
    out += QStringView(html).mid(last);
    return out;
}

QString fillMarkers(const QString& text, const QList<QPair<QString, QString>>& markers)
{
    QString out;
    out.reserve(text.size() * 2);
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype dollar = text.indexOf(QLatin1Char('$'), i);
        if (dollar < 0)
            break;
        out += QStringView(text).mid(i, dollar - i);
        bool filled = false;
        for (const auto& [marker, value] : markers) {
            // Markers are tried in list order and the first one that matches wins. The value is
            // appended without being scanned again, so a "$Title$" inside a field's text stays as
            // written.
            if (QStringView(text).mid(dollar).startsWith(marker)) {
                out += value;
                i = dollar + marker.size();
                filled = true;
                break;
            }
        }
        if (!filled) {
            // A '$' that starts no marker is copied, and scanning resumes just after it.
            out += QLatin1Char('$');
            i = dollar + 1;
        }
    }
    out += QStringView(text).mid(i);
    return out;
}

QString buildDiskPage(const QString& pageTemplate, const DiskRecord& record, const PageParts& parts)
{
    // Only the content is treated as HTML; every other field is escaped before it goes into the
    // page.
    QString content = EscapeKana(record.content, false);
    content = highlightSearchWords(content, parts.searchText);
    content = prefixStoredFileNames(content, parts.attachmentFolder);

    const QString source = record.source.toHtmlEscaped();
    // Only a web address written in small letters becomes a link.
    const QString sourceValue = record.source.contains(QLatin1String("http://"))
                                    ? QStringLiteral("<a href=\"") + source + QStringLiteral("\" target=_blank>") + source
                                          + QStringLiteral("</a>")
                                    : source;
    return fillMarkers(pageTemplate, {
                                         {QStringLiteral("$Title$"), record.title.toHtmlEscaped()},
                                         {QStringLiteral("$Keywords$"), record.keywords.toHtmlEscaped()},
                                         {QStringLiteral("$CurrentClassRoute$"), parts.route.toHtmlEscaped()},
                                         {QStringLiteral("$Content$"), content},
                                         {QStringLiteral("$Author$"), record.author.toHtmlEscaped()},
                                         {QStringLiteral("$Others$"), record.others.toHtmlEscaped()},
                                         {QStringLiteral("$Creator$"), record.creator.toHtmlEscaped()},
                                         {QStringLiteral("$Editor$"), record.editor.toHtmlEscaped()},
                                         {QStringLiteral("$TimeCreate$"), generalDateText(record.timeCreate).toHtmlEscaped()},
                                         {QStringLiteral("$TimeEdit$"), generalDateText(record.timeEdit).toHtmlEscaped()},
                                         {QStringLiteral("$Source$"), sourceValue},
                                     });
}

} // namespace vnk::viewer
