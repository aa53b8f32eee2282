#pragma once
// A message box that has no window of its program to stand over, while
// another program's window comes to the front (a second start refused while
// the first one shows itself): it stays above every window.
#include <QString>

namespace vnk {

int MsgBoxAboveAll(const QString& prompt, int style, const QString& title = {});

} // namespace vnk
