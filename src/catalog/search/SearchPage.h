#pragma once
// The search page (home page) of the view browser and what it needs from the
// program: the page text, the result line and the reading of its fields.
#include <QString>

namespace vnk {

// The page's own text (compiled in from resources/templates).
QString SearchPageTemplate();
// The home page: "<html>", the body tag, the template, "</body>", "</html>".
// A non-empty result line takes the place of the empty "<LABEL></LABEL>".
QString HomePageHtml(const QString& resultLine = {});
// "约有 <B>n</B> 项符合 <B>text</B> 代码的查询结果", the text HTML-escaped.
QString SearchResultLine(qint64 found, const QString& searchText);

// The values the page search reads back from the page's INPUT elements.
struct PageSearchValues {
    QString searchString; // value of the INPUT named "searchstring"
    QString searchField;  // value of the checked INPUT named "searchfield"; empty for none
};
// A script for the view browser that gives the values as a JSON object
// {"searchstring": ..., "searchfield": ...}.
QString PageSearchReadScript();
// Reads that JSON; missing or malformed parts stay empty.
PageSearchValues ParsePageSearchValues(const QString& json);

} // namespace vnk
