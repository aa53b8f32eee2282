/*
 * Finds where an HTML comment ends, following the browser rules for empty and unclosed comments.
 */
#include "common/html/HtmlComment.h"

#include <QString>

namespace vnk {

qsizetype htmlCommentEnd(QStringView html, qsizetype lt, bool* closed)
{
    const qsizetype n = html.size();
    if (closed)
        *closed = true;
    const qsizetype body = lt + 4;
    if (body < n && html[body] == QLatin1Char('>'))
        return body + 1; // <!-->
    if (body + 1 < n && html[body] == QLatin1Char('-') && html[body + 1] == QLatin1Char('>'))
        return body + 2; // <!--->
    const qsizetype plain = html.indexOf(QLatin1String("-->"), body);
    const qsizetype bang = html.indexOf(QLatin1String("--!>"), body);
    if (plain < 0 && bang < 0) {
        if (closed)
            *closed = false;
        return n;
    }
    // Whichever closer comes first wins. In "<!-- a --!> b -->" the "--!>" ends the comment, and
    // the result lies just past its four characters.
    if (bang < 0 || (plain >= 0 && plain < bang))
        return plain + 3;
    return bang + 4;
}

} // namespace vnk
