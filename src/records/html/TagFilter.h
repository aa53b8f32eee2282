#pragma once
#include <QString>

namespace vnk {

// Cleans HTML by a list of keywords separated by "," (matched without regard
// to case, not trimmed; unknown items are skipped), each standing for a fixed
// set of replacements: IFRAME, SCRIPT, TABLE, CLASS, STYLE, IMG, XML,
// NAMESPACE, FONT, MARQUEE, OBJECT, WORDTAG, DIV, HTML.
//
// The whole list is applied again until the text no longer changes, so that
// removing one tag cannot glue the pieces around it into a working one
// ("<scr<script></script>ipt>").
QString FilterHtmlTags(const QString& html, const QString& keywords);

// Every match of `pattern` (ignoring case, "." not matching a line feed)
// replaced by `replacement`, in which "$1" and "$2" stand for the groups.
QString RegexReplace(const QString& pattern, const QString& replacement, const QString& text);

} // namespace vnk
