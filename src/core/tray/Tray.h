#pragma once
#include <QSystemTrayIcon>

class QMenu;
class QWidget;

namespace vnk {

// The icon in the notification area for the main window. One icon per program.

// Adds the icon for the window and remembers the menu for the right click.
// The icon starts without a tip.
void TrayAdd(QWidget* window, QMenu* menu);
// The icon's tip (cut to 127 characters, as the notification area keeps them).
void TraySetTip(const QString& text);
// A balloon with the title "提示" and the text.
void TrayBalloon(const QString& text);
// Removes the icon; safe to call when there is none.
void TrayRemove();

// Whether the desktop shows tray icons at all. Without one the main window
// must not hide itself when it is minimised: nothing would bring it back.
bool TrayAvailable();

// The icon's click handling: a left click brings the window back in the state
// it had before it was minimised (LastState) and focuses it; a right click
// pops the menu.
void TrayWndProc(QSystemTrayIcon::ActivationReason reason);

// Shows the window again: from minimised (or hidden) into LastState, raised
// and focused. Used by the icon and the tray menu.
void RestoreMainWindow(QWidget* window);

// The icon itself (null when none is added), for the window and the tests.
QSystemTrayIcon* TrayIcon();

} // namespace vnk
