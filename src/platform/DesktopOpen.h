#pragma once
#include <QString>

class QUrl;
class QWidget;

namespace vnk {

// Opens a file, a folder or a web address with the desktop's program for it
// (xdg-open, Debian's xdg-utils). When the desktop has no launcher, or the
// launcher finds no program that opens a file, a message says so, followed
// by `note` when one is given (for example where a file was written). False
// when it was not opened.
// For a file the launcher's verdict is awaited (it answers within a moment
// when it finds no program; it waits for a program it started, so one still
// running after a few seconds has found one): a failure is said as the
// outcome of what opened it, never later over what the user started next.
// A program that opened the file and later ended with an error is not
// reported: it was there, and it speaks for itself.
bool OpenOnDesktop(const QUrl& target, QWidget* owner = nullptr, const QString& note = {});
// A local file or folder.
bool OpenOnDesktop(const QString& path, QWidget* owner = nullptr, const QString& note = {});
// Opens a local file or folder as above and says nothing: empty when it
// opened, else why not, for the caller to say in its own outcome.
QString OpenOnDesktopOrWhy(const QString& path, QWidget* owner = nullptr);

} // namespace vnk
