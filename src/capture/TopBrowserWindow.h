#pragma once
#include <QString>

namespace vnk {

// The caption of the topmost web browser window on the desktop (the window
// a selection is dragged out of), or "" when there is none or the window
// system does not let other programs' windows be read. Browsers are known by
// their window class.
QString TopBrowserWindowCaption();

// True for the window class of a web browser ("Navigator", "firefox",
// "chromium", "Google-chrome", ...), letter case aside.
bool isBrowserWindowClass(const QString& windowClass);

} // namespace vnk
