#pragma once
#include "common/EscapeKana.h"

#include <QString>

namespace vnk {

// Text conversions applied when record text and generated files are written
// or read. Each returns a new text and leaves its argument alone.

// Removes the characters 1 to 31 (TAB, LF and CR included); NUL stays.
QString StripControlChars(const QString& text);

// Plain text to HTML: ">" and "<" escaped, two blanks to one ideographic
// space, a remaining blank to "&nbsp;", '"' to "&quot;", TAB to two
// ideographic spaces, CR and LF each to "<BR>" (so CR LF gives two).
// "&" is left as it is.
QString TextToHtml(const QString& text);

// The few entities and "<BR>" back to plain text; every LF (also those of
// "<BR>" and of CR LF in the input) becomes CR LF, "[EOL]" becomes CR LF.
QString HtmlToText(const QString& text);

// The text without leading and trailing blanks (spaces only, not tabs or
// line breaks), as user names and search texts are trimmed.
QString TrimBlanks(const QString& text);

} // namespace vnk
