#pragma once
#include <QStringView>

namespace vnk {

// Where a comment that opens at `lt` (the "<" of "<!--") ends, as a
// browser's HTML parser ends it: "<!-->" and "<!--->" are whole, empty
// comments; any other ends at the first "-->" or "--!>" after the opening;
// one never closed runs to the end of the text (`closed` says which). Just
// past its end.
// Every reader of stored HTML that passes over comments asks here, so that
// none of them hides what the browser shows (a style, a tag, text).
qsizetype htmlCommentEnd(QStringView html, qsizetype lt, bool* closed = nullptr);

} // namespace vnk
