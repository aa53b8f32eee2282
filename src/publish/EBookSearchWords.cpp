#include "publish/EBookSearchWords.h"

#include <QSet>

namespace vnk {

namespace {

bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

// Where the element whose text is not shown ends ("</script" and the like),
// or the text's end.
qsizetype skipRawText(const QString& html, qsizetype from, QLatin1StringView endTag)
{
    const qsizetype at = html.indexOf(endTag, from, Qt::CaseInsensitive);
    return at < 0 ? html.size() : at;
}

// The end of the tag that starts at `at` ("<"), quotes in it taken whole.
qsizetype tagEnd(const QString& html, qsizetype at)
{
    QChar quote;
    for (qsizetype i = at + 1; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            return i + 1;
        }
    }
    return html.size();
}

} // namespace

void AddSearchWords(const QString& html, QStringList& words)
{
    QSet<QString> seen(words.cbegin(), words.cend());
    qsizetype i = 0;
    const qsizetype n = html.size();
    while (i < n) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('<')) {
            const QStringView rest = QStringView(html).mid(i);
            if (rest.startsWith(QLatin1String("<!--"))) {
                const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
                i = end < 0 ? n : end + 3;
                continue;
            }
            const qsizetype end = tagEnd(html, i);
            if (rest.startsWith(QLatin1String("<script"), Qt::CaseInsensitive))
                i = skipRawText(html, end, QLatin1StringView("</script"));
            else if (rest.startsWith(QLatin1String("<style"), Qt::CaseInsensitive))
                i = skipRawText(html, end, QLatin1StringView("</style"));
            else
                i = end;
            continue;
        }
        if (c == QLatin1Char('&')) {
            // A character reference: "&nbsp;" is a space, not the word "nbsp".
            qsizetype j = i + 1;
            while (j < n && j - i < 12 && (isWordChar(html.at(j)) || html.at(j) == QLatin1Char('#')))
                ++j;
            i = (j < n && html.at(j) == QLatin1Char(';')) ? j + 1 : i + 1;
            continue;
        }
        if (!isWordChar(c)) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && isWordChar(html.at(j)))
            ++j;
        // The indexer keeps no word longer than 99 letters.
        if (j - i <= 99) {
            const QString word = html.mid(i, j - i).toLower();
            if (!seen.contains(word)) {
                seen.insert(word);
                words << word;
            }
        }
        i = j;
    }
}

QString SearchWordsBlock(const QStringList& words)
{
    if (words.isEmpty())
        return {};
    // ">'>\">" ends a tag, a quote in a tag or a quote in a quote, so the
    // parser is back in text whatever it was in.
    return QStringLiteral("<!-- >'>\"> --><BODY><script type=\"text/x-search-words\">") + words.join(QLatin1Char(' '))
        + QStringLiteral("</script></BODY>");
}

} // namespace vnk
