#pragma once
// A message box grows with its text: a long list, or a path that cannot
// wrap, would put its buttons off the screen. MsgBox shows the start of such
// a text, fitted here, and keeps the whole a click away (显示详细信息).
#include <QString>

namespace vnk {

// At most `maxLines` lines, each at most `maxChars` characters (a longer
// one keeps its start and end around "…"), then "……"; `shortened` says
// whether anything was left out. The text as it is when it fits.
QString FitPromptToScreen(const QString& prompt, int maxLines, int maxChars, bool* shortened = nullptr);

} // namespace vnk
