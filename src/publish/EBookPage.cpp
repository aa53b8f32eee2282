/*
 * Turns one record into the HTML bytes of its e-book page. FillRecordPage puts the record's fields
 * into the template's markers, and on the way PrefixStoredNames sends stored file names to the
 * Attachment folder. ShareTemplatePieces is run once per template beforehand and moves inline
 * scripts and styles into shared files, growing the caller's `pieces` list. gbkHtmlBytes makes the
 * final page bytes. One pattern object exists per thread, so pages can be filled on several
 * threads.
 */
#include "publish/EBookPage.h"

#include "common/EscapeKana.h"
#include "platform/FileOps.h"
#include "platform/Gbk.h"
#include "publish/EBookTexts.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>

namespace vnk {

namespace {

// Matches 17 digits, one or more points and one to three word characters, in any case.
const QRegularExpression& storedNamePattern()
{
    // One per thread: pages are made on several at once.
    thread_local const QRegularExpression re(QStringLiteral("[0-9]{17}[.]{1,}\\w{1,3}"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A character that makes a match part of a longer name, path or address.
bool continuesPath(QChar c)
{
    // Only ASCII letters and digits count, so a Chinese character just before a name still leaves
    // it bare and it gets the prefix.
    return c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('.') || c == QLatin1Char('_')
        || c == QLatin1Char('-') || c == QLatin1Char('%') || (c.unicode() < 128 && c.isLetterOrNumber());
}

} // namespace

QString PrefixStoredNames(const QString& content)
{
    // The list of names: each once, compared without case, spelt as first met.
    QSet<QString> seenFolded;
    QSet<QString> listed;
    // The first pass only collects: every match's place, and the set of first spellings that
    // decides which matches get the prefix.
    auto it = storedNamePattern().globalMatch(content);
    struct Match { qsizetype start, length; };
    QList<Match> matches;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(0);
        const QString folded = name.toLower();
        if (!seenFolded.contains(folded)) {
            seenFolded.insert(folded);
            listed.insert(name);
        }
        // Every occurrence is kept, repeats included, because each bare one is rewritten.
        matches.append({m.capturedStart(0), m.capturedLength(0)});
    }
    if (matches.isEmpty())
        return content;

    QString out;
    // 13 is the length of "./Attachment/", room for every match to take the prefix.
    out.reserve(content.size() + matches.size() * 13);
    qsizetype from = 0;
    for (const Match& m : matches) {
        out += QStringView(content).mid(from, m.start - from);
        const QStringView name = QStringView(content).mid(m.start, m.length);
        // A match preceded by "/", "\", ".", "_", "-", "%" or an ASCII letter or digit is left as
        // it stands, e.g. "img/12345678901234567.jpg".
        const bool bare = m.start == 0 || !continuesPath(content.at(m.start - 1));
        // If a name first appears as "…567.jpg" and later as "…567.JPG", only the "…567.jpg"
        // occurrences get the prefix.
        if (bare && listed.contains(name.toString()))
            out += QLatin1String("./Attachment/");
        out += name;
        from = m.start + m.length;
    }
    out += QStringView(content).mid(from);
    return out;
}

QString SourceText(const QString& source)
{
    // Source is stored as HTML (as the record page shows it); as a link
    // address it only needs its quote kept from closing the attribute.
    if (!source.contains(QLatin1String("http://")))
        return source;
    // Only the attribute copy has its apostrophes replaced; the link text is inserted unchanged.
    QString href = source;
    href.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return QStringLiteral("<a href='") + href + QStringLiteral("' target=_blank>") + source + QStringLiteral("</a>");
}

QString FillRecordPage(const QString& pageTemplate, const EBookRecord& r)
{
    // Most contents hold no katakana token at all.
    const QString content =
        PrefixStoredNames(r.Content.contains(QLatin1String("Jn")) ? EscapeKana(r.Content, false) : r.Content);
    // The class route and related-article markers are always emptied: the book pages have neither.
    return FillMarkers(pageTemplate, {
        {QStringLiteral("$Title$"), r.Title},
        {QStringLiteral("$Keywords$"), r.Keywords},
        {QStringLiteral("$CurrentClassRoute$"), QString()},
        {QStringLiteral("$Content$"), content},
        {QStringLiteral("$Author$"), r.Author},
        {QStringLiteral("$Others$"), r.Others},
        {QStringLiteral("$Creator$"), r.Creator},
        {QStringLiteral("$Editor$"), r.Editor},
        {QStringLiteral("$TimeCreate$"), r.TimeCreate},
        {QStringLiteral("$TimeEdit$"), r.TimeEdit},
        {QStringLiteral("$Source$"), SourceText(r.Source)},
        {QStringLiteral("$RelatedArticles$"), QString()},
    });
}

// Matches each script or style element with its attributes and text, across lines, in any case.
QString ShareTemplatePieces(const QString& pageTemplate, SharedPieces& pieces)
{
    static const QRegularExpression re(QStringLiteral("<(script|style)\\b([^>]*)>(.*?)</\\1\\s*>"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString out;
    qsizetype from = 0;
    for (auto it = re.globalMatch(pageTemplate); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool script = m.captured(1).compare(QLatin1String("script"), Qt::CaseInsensitive) == 0;
        const QString attributes = m.captured(2);
        const QString text = m.captured(3);
        // Kept inline when the text is blank, holds "$", does not survive a GBK round trip
        // unchanged, or is a script with a "src" attribute.
        if (text.trimmed().isEmpty() || text.contains(QLatin1Char('$')) || gbkDecode(gbkEncode(text)) != text
            || (script && attributes.contains(QLatin1String("src"), Qt::CaseInsensitive)))
            continue;
        // A text already moved reuses its file, but only if the kind matches: the same text as a
        // script and as a style gets two files.
        QString name;
        for (const auto& piece : pieces)
            if (piece.first == text && piece.second.endsWith(script ? QLatin1String(".js") : QLatin1String(".css")))
                name = piece.second;
        if (name.isEmpty()) {
            // One numbering for both kinds: a first script and then a first style give
            // "vnkpage1.js" and "vnkpage2.css".
            name = QStringLiteral("vnkpage%1%2").arg(pieces.size() + 1).arg(script ? QStringLiteral(".js") : QStringLiteral(".css"));
            pieces.append({text, name});
        }
        out += QStringView(pageTemplate).mid(from, m.capturedStart(0) - from);
        // A script keeps its tag name as written and its attributes; a style becomes a stylesheet
        // link carrying the style's attributes.
        out += script ? QStringLiteral("<%1%2 src=\"%3\"></%1>").arg(m.captured(1), attributes, name)
                      : QStringLiteral("<link rel=\"stylesheet\"%1 href=\"%2\">").arg(attributes, name);
        from = m.capturedEnd(0);
    }
    out += QStringView(pageTemplate).mid(from);
    return out;
}

QString RecordPageFileName(const QString& idKey)
{
    const QString name = idKey + QStringLiteral(".htm");
    if (idKey.isEmpty() || !isPlainName(name))
        return {};
    return name;
}

QByteArray gbkHtmlBytes(const QString& html)
{
    const QByteArray bytes = gbkEncode(html);
    // The fast path assumes each character GBK lacks is written as "?": equal counts mean no
    // character was lost.
    if (bytes.count('?') == html.count(QLatin1Char('?')))
        return bytes; // every character had its GBK form
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    QString safe;
    safe.reserve(html.size() + 64);
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < html.size() && html.at(i + 1).isLowSurrogate();
        const QStringView one = QStringView(html).mid(i, pair ? 2 : 1);
        // ASCII and "?" itself are taken to encode as they are, so only the other characters are
        // tried one at a time.
        const QByteArray encoded = (c == QLatin1Char('?') || c.unicode() < 128) ? QByteArray() : QByteArray(encoder.encode(one));
        if (encoded != "?") {
            safe += one;
        } else {
            // A surrogate pair gives one code point, e.g. U+1F600 written as "&#128512;" when the
            // encoder gives "?".
            const char32_t code = pair ? QChar::surrogateToUcs4(c, html.at(i + 1)) : c.unicode();
            safe += QStringLiteral("&#%1;").arg(static_cast<uint>(code));
        }
        if (pair)
            ++i;
    }
    return gbkEncode(safe);
}

} // namespace vnk
