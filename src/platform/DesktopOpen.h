#pragma once
#include <QString>
#include <functional>

class QUrl;
class QWidget;

namespace vnk {

// Opens a file, a folder or a web address with the desktop's program for it
// (xdg-open, Debian's xdg-utils). When the desktop has no launcher, or the
// launcher finds no program that opens a file, a message says so, followed
// by `note` when one is given (for example where a file was written). False
// when it was not opened.
// For a file the launcher's verdict is awaited a few seconds with the
// window held, and said as the outcome of what opened it. A launcher still
// running then (slow on a loaded machine, or waiting for the program it
// started) is heard beside the window however long it takes: a failure it
// ends with is told when it comes (once no wait stands).
// A program that opened the file and later ended with an error is not
// reported: it was there, and it speaks for itself.
bool OpenOnDesktop(const QUrl& target, QWidget* owner = nullptr, const QString& note = {});
// A local file or folder.
bool OpenOnDesktop(const QString& path, QWidget* owner = nullptr, const QString& note = {});
// Opens a local file or folder as above and says nothing: empty when it
// opened (or the launcher is still deciding), else why not, for the caller
// to say in its own outcome. A failure the launcher ends with after the
// wait goes to `late` with its reason.
QString OpenOnDesktopOrWhy(const QString& path, QWidget* owner = nullptr,
                           const std::function<void(const QString& why)>& late = {});

} // namespace vnk
