#pragma once
#include <QString>

class QUrl;
class QWidget;

namespace vnk {

// Opens a file, a folder or a web address with the desktop's program for it
// (xdg-open, Debian's xdg-utils). When the desktop has no launcher, or the
// launcher finds no program that opens a file, a message says so, followed
// by `note` when one is given (for example where a file was written). False
// when no launcher could be started; the launcher's verdict on a file comes
// later. A program that opened the file and later ended with an error is
// not reported: it was there, and it speaks for itself.
bool OpenOnDesktop(const QUrl& target, QWidget* owner = nullptr, const QString& note = {});
// A local file or folder.
bool OpenOnDesktop(const QString& path, QWidget* owner = nullptr, const QString& note = {});

} // namespace vnk
