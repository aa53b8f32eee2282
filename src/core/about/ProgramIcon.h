#pragma once
#include <QIcon>

namespace vnk {

// The program's picture: the window and tray icon and the About box's image.
QIcon ProgramIcon();

} // namespace vnk
