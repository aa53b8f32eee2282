#pragma once
// A file copied while the window goes on painting: a large one (a film, a
// disk image) takes seconds. The window shows the busy pointer; after a
// moment a box shows how far the copy is, and its 取消 stops it.
#include <QString>
#include <functional>

class QWidget;

namespace vnk {

// Copies `source` to `target` over `owner`'s window. False when it failed
// (`error` says why, "磁盘空间不足：…" first when the disk is full; what was
// copied stays for the caller to remove) or was stopped by the user's 取消
// (`stopped` set, no error; the part copied is gone).
bool copyFileBeside(QWidget* owner, const QString& source, const QString& target, QString* error, bool* stopped);

// Tests make a copy slow: called on the copy's thread after each share.
void setCopyBesideStepHook(std::function<void()> hook);

} // namespace vnk
