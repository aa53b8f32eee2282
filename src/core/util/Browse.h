#pragma once
#include <QString>

class QWidget;

namespace vnk {

// The desktop's folder dialog with the given prompt; the chosen folder's
// path, or the empty text when the user cancels.
QString BrowseForFolder(QWidget* owner, const QString& prompt);

// Lets a window without a title bar be dragged by its client area: called
// from its mouse-press handler, it hands the move to the window system as if
// the title bar had been grabbed. False when the window system cannot.
bool DragForm(QWidget* window);

} // namespace vnk
