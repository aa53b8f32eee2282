#include "records/html/TagFilter.h"

#include "records/html/HtmlScan.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace vnk {

namespace {

// Schemes that make a link or a source run script.
bool isScriptAddress(const QString& value)
{
    // Browsers drop blanks and control characters in addresses, so
    // "java&#9;script:" is the same as "javascript:".
    QString compact;
    for (const QChar c : decodeEntities(value))
        if (c.unicode() > 32)
            compact += c.toLower();
    for (const char* scheme : {"javascript:", "jscript:", "vbscript:", "vbs:"})
        if (compact.startsWith(QLatin1String(scheme)))
            return true;
    return false;
}

// Event handlers and script addresses go with their whole attribute; text
// outside tags is never touched ("monkey" stays "monkey").
QString removeScriptAttributes(const QString& html)
{
    QList<TextEdit> edits;
    for (const HtmlTag& tag : scanTags(html)) {
        for (const HtmlAttribute& a : tag.attributes) {
            const bool handler = a.name.size() > 2 && a.name.startsWith(QLatin1String("on"));
            if (handler || (a.valueStart >= 0 && isScriptAddress(a.value)))
                edits.append({a.start, a.end, QString()});
        }
    }
    return edits.isEmpty() ? html : applyEdits(html, edits);
}

struct Rule {
    QStringList patterns;
    QString replacement;
    QString (*after)(const QString&) = nullptr;
};

const QHash<QString, Rule>& rules()
{
    static const QHash<QString, Rule> table = {
        {QStringLiteral("IFRAME"), {{QStringLiteral("</?iframe[^>]*>")}, {}}},
        // A script element goes with everything up to its own end tag (the
        // nearest one), then any tag left alone.
        {QStringLiteral("SCRIPT"),
         {{QStringLiteral("<script\\b[^>]*>[\\s\\S]*?</script\\s*>"), QStringLiteral("</?script[^>]*>")},
          {},
          removeScriptAttributes}},
        {QStringLiteral("TABLE"),
         {{QStringLiteral("</?table[^>]*>"), QStringLiteral("</?tr[^>]*>"), QStringLiteral("</?th[^>]*>"),
           QStringLiteral("</?td[^>]*>"), QStringLiteral("</?tbody[^>]*>")},
          {}}},
        {QStringLiteral("CLASS"), {{QStringLiteral("(<[^>]+) class=[^ |^>]*([^>]*>)")}, QStringLiteral("$1 $2")}},
        {QStringLiteral("STYLE"),
         {{QStringLiteral("(<[^>]+) style=\"[^\"]*\"([^>]*>)"), QStringLiteral("(<[^>]+) style='[^']*'([^>]*>)")},
          QStringLiteral("$1 $2")}},
        {QStringLiteral("IMG"), {{QStringLiteral("</?img[^>]*>")}, {}}},
        {QStringLiteral("XML"), {{QStringLiteral("<\\\\?xml[^>]*>")}, {}}},
        {QStringLiteral("NAMESPACE"), {{QStringLiteral("<\\/?[a-z]+:[^>]*>")}, {}}},
        {QStringLiteral("FONT"), {{QStringLiteral("</?font[^>]*>")}, {}}},
        {QStringLiteral("MARQUEE"), {{QStringLiteral("</?marquee[^>]*>")}, {}}},
        {QStringLiteral("OBJECT"),
         {{QStringLiteral("</?object[^>]*>"), QStringLiteral("</?param[^>]*>"), QStringLiteral("</?embed[^>]*>")}, {}}},
        {QStringLiteral("WORDTAG"),
         {{QStringLiteral("</?object[^>]*>"), QStringLiteral("</?meta[^>]*>"), QStringLiteral("</?link[^>]*>")}, {}}},
        // The tags go whole: leaving the last character of each behind would
        // put stray letters into the text.
        {QStringLiteral("DIV"), {{QStringLiteral("</?div([^>])*>")}, {}}},
        {QStringLiteral("HTML"), {{QStringLiteral("<([^>])+>")}, {}}},
    };
    return table;
}

QString applyOnce(const QString& html, const QStringList& items)
{
    QString text = html;
    for (const QString& item : items) {
        const auto it = rules().constFind(item.toUpper());
        if (it == rules().constEnd())
            continue;
        // Each pattern until it finds nothing more, so that what a removal
        // glues together is removed by the same pattern.
        for (const QString& pattern : it->patterns) {
            for (int round = 0; round < 64; ++round) {
                const QString next = RegexReplace(pattern, it->replacement, text);
                if (next == text)
                    break;
                text = next;
            }
        }
        if (it->after)
            text = it->after(text);
    }
    return text;
}

} // namespace

QString RegexReplace(const QString& pattern, const QString& replacement, const QString& text)
{
    thread_local QHash<QString, QRegularExpression> cache;
    auto it = cache.find(pattern);
    if (it == cache.end())
        it = cache.insert(pattern, QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption));
    QString after = replacement;
    after.replace(QLatin1String("$1"), QLatin1String("\\1")).replace(QLatin1String("$2"), QLatin1String("\\2"));
    QString out = text;
    return out.replace(*it, after);
}

QString FilterHtmlTags(const QString& html, const QString& keywords)
{
    if (keywords.isEmpty())
        return html;
    const QStringList items = keywords.split(QLatin1Char(','));
    QString text = html;
    // Each pass only removes; a bound stops a pathological input all the same.
    for (int pass = 0; pass < 64; ++pass) {
        const QString next = applyOnce(text, items);
        if (next == text)
            break;
        text = next;
    }
    return text;
}

} // namespace vnk
