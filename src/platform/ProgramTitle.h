#pragma once
#include <QString>

namespace vnk {

// The program's title: the caption of message and input boxes that name
// none (MsgBox, InputBox). Kept apart from Qt's application display name,
// which Qt would append to every window's caption.
void setProgramTitle(const QString& title);
QString programTitle();   // the application's name until set

} // namespace vnk
