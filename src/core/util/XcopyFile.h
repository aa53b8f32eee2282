#pragma once
#include <QString>
#include <functional>

namespace vnk {

// Receives the progress line while a folder tree is copied: "copying file: "
// and the file name after each file, the folder's name after each folder.
// The web publication shows it in its second status line.
using XcopyProgress = std::function<void(const QString&)>;
// Asked before each entry: true ends the copy there (a long job stopped).
using XcopyStop = std::function<bool()>;

// Copies a file to `target` (an existing file is replaced), or a folder tree
// into the folder `target` (created when missing; files of the same name are
// replaced, other files of the target stay). A trailing "/" is optional.
// Symbolic links inside the tree are skipped, never followed, and nothing is
// written outside `target`. The first failure ends the copy: what was copied
// so far stays (with the few files being copied beside the failed one), the
// result is false and `error` says what failed. A folder of many files is
// copied by a few threads: as many as the cores the process may run on, and
// no more than `threads` when it is given (a copy beside other work).
bool XcopyFile(const QString& source, const QString& target, const XcopyProgress& progress = {},
               QString* error = nullptr, const XcopyStop& stopRequested = {}, int threads = 0);

// Copies the entries of folder `source` into the existing folder `target`:
// first the files in name order (folders met are created), then each
// sub-folder in the same order. Same rules and result as XcopyFile; a stop
// gives false with the error "已停止".
bool XcopyFolder(const QString& source, const QString& target, const XcopyProgress& progress = {},
                 QString* error = nullptr, const XcopyStop& stopRequested = {}, int threads = 0);

// The single-file copy that the imports and publications use for one file:
// asks before it replaces an existing file and reports a failure itself in
// a message box, so the caller goes on either way. True when the file was
// copied. `replacing`, when given, is the file whose presence asks (a job
// writing beside the place its result goes to asks about that place).
bool ShellCopyFile(const QString& source, const QString& target, const QString& replacing = {});

} // namespace vnk
