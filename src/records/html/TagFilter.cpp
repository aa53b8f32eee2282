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

// Tags removed whole by the start of their name: `<img` takes "<img>",
// "<IMG src=x>" and "<imgx>" alike, as the old patterns did. The tag runs to
// its own ">", as the browser reads it: a ">" inside a quoted value is part
// of the tag, never its end.
struct TagName {
    const char* prefix;
    bool endTags = true; // "</name>" too
};

struct Rule {
    QStringList patterns;
    QString replacement;
    QString (*after)(const QString&) = nullptr;
    QList<TagName> tags = {};
};

const QHash<QString, Rule>& rules()
{
    static const QHash<QString, Rule> table = {
        {QStringLiteral("IFRAME"), {{}, {}, nullptr, {{"iframe"}}}},
        // A script element goes with everything up to its own end tag (the
        // nearest one), then any tag left alone.
        {QStringLiteral("SCRIPT"),
         {{QStringLiteral("<script\\b[^>]*>[\\s\\S]*?</script\\s*>")}, {}, removeScriptAttributes, {{"script"}}}},
        {QStringLiteral("TABLE"), {{}, {}, nullptr, {{"table"}, {"tr"}, {"th"}, {"td"}, {"tbody"}}}},
        {QStringLiteral("CLASS"), {{QStringLiteral("(<[^>]+) class=[^ |^>]*([^>]*>)")}, QStringLiteral("$1 $2")}},
        {QStringLiteral("STYLE"),
         {{QStringLiteral("(<[^>]+) style=\"[^\"]*\"([^>]*>)"), QStringLiteral("(<[^>]+) style='[^']*'([^>]*>)")},
          QStringLiteral("$1 $2")}},
        {QStringLiteral("IMG"), {{}, {}, nullptr, {{"img"}}}},
        {QStringLiteral("XML"), {{}, {}, nullptr, {{"xml", false}}}},
        {QStringLiteral("NAMESPACE"), {{QStringLiteral("<\\/?[a-z]+:[^>]*>")}, {}}},
        {QStringLiteral("FONT"), {{}, {}, nullptr, {{"font"}}}},
        {QStringLiteral("MARQUEE"), {{}, {}, nullptr, {{"marquee"}}}},
        {QStringLiteral("OBJECT"), {{}, {}, nullptr, {{"object"}, {"param"}, {"embed"}}}},
        {QStringLiteral("WORDTAG"), {{}, {}, nullptr, {{"object"}, {"meta"}, {"link"}}}},
        // The tags go whole: leaving the last character of each behind would
        // put stray letters into the text.
        {QStringLiteral("DIV"), {{}, {}, nullptr, {{"div"}}}},
        {QStringLiteral("HTML"), {{QStringLiteral("<([^>])+>")}, {}}},
    };
    return table;
}

// Removes every tag of `names`. A tag whose quotes never close ends at its
// first ">", so that it goes all the same.
QString removeTags(const QString& html, const QList<TagName>& names)
{
    QList<TextEdit> edits;
    const qsizetype n = html.size();
    qsizetype at = 0;
    while ((at = html.indexOf(QLatin1Char('<'), at)) >= 0) {
        const bool endTag = at + 1 < n && html[at + 1] == QLatin1Char('/');
        const qsizetype nameStart = at + (endTag ? 2 : 1);
        qsizetype afterName = -1;
        for (const TagName& t : names) {
            const QLatin1String prefix(t.prefix);
            if ((!endTag || t.endTags) && QStringView(html).mid(nameStart, prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0) {
                afterName = nameStart + prefix.size();
                break;
            }
        }
        if (afterName < 0) {
            ++at;
            continue;
        }
        qsizetype end = readTagRest(html, afterName);
        if (end < 0) {
            end = html.indexOf(QLatin1Char('>'), afterName);
            if (end < 0)
                break; // an open tag at the end: nothing of it is a tag yet
            ++end;
        }
        edits.append({at, end, QString()});
        at = end;
    }
    return edits.isEmpty() ? html : applyEdits(html, edits);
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
        if (!it->tags.isEmpty()) {
            for (int round = 0; round < 64; ++round) {
                const QString next = removeTags(text, it->tags);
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
