/*
 * Builds the view browser's home page from the search-page template and reads its search fields
 * back: HomePageHtml fills the template's empty LABEL with a result line from SearchResultLine,
 * and ParsePageSearchValues turns the JSON that PageSearchReadScript returns into
 * PageSearchValues.
 */
#include "catalog/search/SearchPage.h"

#include "core/Templates.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vnk {

namespace {
const QString kResultSlot = QStringLiteral("<LABEL></LABEL>");
}

QString SearchPageTemplate()
{
    return LoadTemplate(QStringLiteral("SearchPageTemplate.htm"));
}

QString HomePageHtml(const QString& resultLine)
{
    QString page = SearchPageTemplate();
    // An empty result line leaves the LABEL empty, so the page shows no result.
    if (!resultLine.isEmpty())
        page.replace(kResultSlot, resultLine);
    return QStringLiteral("<html>")
        + QStringLiteral("<body oncontextmenu='return false;' scroll='no' topmargin='0' leftmargin='0' bgcolor='#E6E6E6'>")
        + page + QStringLiteral("</body>") + QStringLiteral("</html>");
}

QString SearchResultLine(qint64 found, const QString& searchText)
{
    // Escaping makes typed text such as "a<b" show as written rather than act as markup.
    return QStringLiteral("约有 <B>") + QString::number(found) + QStringLiteral("</B> 项符合 <B>")
        + searchText.toHtmlEscaped() + QStringLiteral("</B> 代码的查询结果");
}

QString PageSearchReadScript()
{
    // When several INPUTs are named searchstring, the last one's value wins.
    return QStringLiteral(
        "(function () {"
        " var r = { searchstring: '', searchfield: '' };"
        " var all = document.getElementsByTagName('*');"
        " for (var i = 0; i < all.length; i++) {"
        "  var e = all[i];"
        "  if (e.tagName.toUpperCase() != 'INPUT') continue;"
        "  if (e.name == 'searchstring') r.searchstring = e.value;"
        "  if (e.name == 'searchfield' && e.checked) r.searchfield = e.value;"
        " }"
        " return JSON.stringify(r);"
        "})()");
}

PageSearchValues ParsePageSearchValues(const QString& json)
{
    PageSearchValues v;
    // Malformed JSON gives an empty object, so both values stay empty.
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    v.searchString = o.value(QStringLiteral("searchstring")).toString();
    v.searchField = o.value(QStringLiteral("searchfield")).toString();
    return v;
}

} // namespace vnk
