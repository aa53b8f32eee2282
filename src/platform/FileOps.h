#pragma once
#include <QByteArray>
#include <QDir>
#include <QFileInfoList>
#include <QString>
#include <QStringList>
#include <functional>

namespace vnk {

// Finds `name` inside `folder` without regard to letter case, as the Windows
// file system would. Gives the existing path, or folder/name when none exists.
QString findCaseInsensitive(const QString& folder, const QString& name);

// Resolves every component of a relative path below `base` without regard to
// case. Components that do not exist are kept as written.
QString resolveCaseInsensitive(const QString& base, const QString& relativePath);

// The entries of `folder` whose names are not UTF-8 (a GBK name from
// Windows, say): Qt's listings leave them out without a word. Their names
// decoded as GBK, in name order; such a file cannot be opened by this name.
// The names of those that are folders (not through a link) go to `folders` too.
QStringList undecodableEntryNames(const QString& folder, QStringList* folders = nullptr);

// The order of names in a listing: without regard to case, then exactly.
bool nameOrderLess(const QString& a, const QString& b);

// Directory entries sorted by name (case-insensitive, then exact), never
// following links out of the listing. `filters` as for QDir.
QFileInfoList sortedEntries(const QString& folder,
                            QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                            const QStringList& nameFilters = {});

// A damaged file kept aside: "<path>.damaged-<yyyyMMdd-HHmmss>", the time now.
QString DamagedCopyName(const QString& path);
// A copy of `path` kept aside earlier under such a name: a name of the same
// file (a hard link) or a regular file of the same bytes; "" when none.
// Another damaged file kept under such a name is never taken for it.
QString KeptDamagedCopy(const QString& path);

// Writes a file whole or not at all: a temporary file beside it, flushed,
// then renamed over the target. A crash leaves the old file as it was.
bool atomicWrite(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// The same without waiting for the disk: for a file the program makes again
// whenever it is asked for (a report page). Readers never see it half written.
bool rewriteFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Copies one file byte for byte into `target` (created or truncated) and,
// with `flush`, flushes it to the disk. `progress` hears the bytes copied so
// far and the total. Reading stops at the first error; nothing is skipped.
// `stopped`, asked after each share, ends the copy: the target is removed,
// and false comes back with no error text.
bool copyFileWhole(const QString& source, const QString& target,
                   const std::function<void(qint64 done, qint64 total)>& progress = {}, QString* error = nullptr,
                   bool flush = true, const std::function<bool()>& stopped = {});

// Copies `source` to `target` whole or not at all: into a hidden file
// beside the target, then renamed over it. A failure (a full disk, said as
// DiskFullText says it) leaves no half file and keeps the file it was to
// replace.
bool copyFileInPlace(const QString& source, const QString& target, QString* error = nullptr);

// Gives a file the mode a newly made file of this user gets (0666 less the
// umask): a file first written under a private temporary name has 0600.
bool giveUsualMode(const QString& path);

// Renames `from` over `to` as one step, then flushes the folder so that the
// rename itself survives a crash. `from` is flushed first.
bool replaceFile(const QString& from, const QString& to, QString* error = nullptr);

// Copies a file or a folder tree. Symbolic links are skipped, never followed,
// and nothing is written outside `target`. Existing files are replaced when
// `overwrite` is set. Returns false when any file could not be copied.
bool copyRecursive(const QString& source, const QString& target, bool overwrite = true);

// Deletes a file or a folder tree. A symbolic link is removed as a link; what
// it points to is left alone.
bool removeRecursive(const QString& path);

// Removes everything inside `folder` but keeps the folder.
bool emptyFolder(const QString& folder);

// A private work folder of this user (mode 0700) under the temporary folder,
// created when missing: <tmp>/<name>-<uid>.
QString privateWorkFolder(const QString& name);

// True when `name` is a plain single folder or file name: not empty, no "/",
// "\", no "." or "..", no control characters.
bool isPlainName(const QString& name);

// True when `path` lies inside `folder` (after resolving "." and "..").
bool isInsideFolder(const QString& path, const QString& folder);

// Below this many free bytes a file system counts as full.
constexpr qint64 kDiskFullBelow = 1 << 20;

// True when the file system of `folder` has less room than kDiskFullBelow
// (a read-only file system shows no room too, but is not full).
bool DiskIsFull(const QString& folder);

// A write's error as the user reads it: "磁盘空间不足" first when the file
// system of `folder` is full, the error itself otherwise. Ask before the
// failed write's partial file is removed: that frees the room again.
QString DiskFullText(const QString& error, const QString& folder);

} // namespace vnk
