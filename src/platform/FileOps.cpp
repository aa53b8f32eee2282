#include "platform/FileOps.h"

#include "platform/FileNames.h"
#include "platform/Gbk.h"

#include <sqlite3.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QStringDecoder>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace vnk {

QString findCaseInsensitive(const QString& folder, const QString& name)
{
    QDir dir(folder);
    const QString direct = dir.filePath(name);
    if (QFileInfo::exists(direct))
        return direct;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                              QDir::Name);
    for (const QString& e : entries) {
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    }
    return direct;
}

QString resolveCaseInsensitive(const QString& base, const QString& relativePath)
{
    QString current = base;
    const QStringList parts = QString(relativePath).replace(QLatin1Char('\\'), QLatin1Char('/'))
                                  .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        current = findCaseInsensitive(current, part);
    return current;
}

QFileInfoList sortedEntries(const QString& folder, QDir::Filters filters, const QStringList& nameFilters)
{
    QDir dir(folder);
    const QFileInfoList list = dir.entryInfoList(nameFilters, filters, QDir::NoSort);
    // Each name taken once: a sort asks for it many times.
    std::vector<std::pair<QString, qsizetype>> names;
    names.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i)
        names.emplace_back(list.at(i).fileName(), i);
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return nameOrderLess(a.first, b.first); });
    QFileInfoList sorted;
    sorted.reserve(list.size());
    for (const auto& name : names)
        sorted << list.at(name.second);
    return sorted;
}

bool nameOrderLess(const QString& a, const QString& b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

QStringList undecodableEntryNames(const QString& folder, QStringList* folders)
{
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    QStringList found;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8.decode(raw); // the decoder runs when its result is taken
        if (!utf8.hasError())
            continue;
        names << gbkDecode(raw);
        struct stat st {};
        if (folders && ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            found << names.last();
    }
    ::closedir(dir);
    names.sort();
    found.sort();
    if (folders)
        *folders << found;
    return names;
}

namespace {
// A failed write of `path` in the user's words; a full disk by its folder.
QString writeErrorText(const QString& path, int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return QStringLiteral("磁盘空间不足：") + QFileInfo(path).absolutePath();
    return QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(path) + QStringLiteral("（") + SystemErrorText(error)
           + QStringLiteral("）");
}

// fsync of a file or a folder by its path; false when it could not be done.
bool syncPath(const QString& path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
} // namespace

bool copyFileWhole(const QString& source, const QString& target,
                   const std::function<void(qint64 done, qint64 total)>& progress, QString* error, bool flush,
                   const std::function<bool()>& stopped)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取文件：") + QDir::toNativeSeparators(source);
        return false;
    }
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(target);
        return false;
    }
    const qint64 total = in.size();
    qint64 done = 0;
    const auto endedHere = [&] {
        if (!stopped || !stopped())
            return false;
        out.close();
        QFile::remove(target);
        if (error)
            error->clear();
        return true;
    };
    // A full disk is said by its folder, as every write says it.
    const auto failed = [&](const QString& what, const QString& path, int code) {
        if (error)
            *error = code == ENOSPC || code == EDQUOT
                         ? writeErrorText(path, code)
                         : what + QDir::toNativeSeparators(path) + QStringLiteral("（") + SystemErrorText(code)
                               + QStringLiteral("）");
        return false;
    };
    // The kernel copies within itself, as cp does, in shares that let the
    // progress move; a file system that cannot gets the plain loop below.
    for (;;) {
        const ssize_t n = ::copy_file_range(in.handle(), nullptr, out.handle(), nullptr, 32 << 20, 0);
        if (n <= 0) {
            if (n < 0 && done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
                break;
            if (n < 0)
                return failed(QStringLiteral("写入文件出错："), target, errno);
            // The end: the loop below reads nothing more.
            break;
        }
        done += n;
        if (progress)
            progress(done, total);
        if (endedHere())
            return false;
    }
    // Both files stand where the kernel's copy left them. Read and written
    // on the descriptors themselves, so that a failure keeps its errno.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in.handle(), buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(QStringLiteral("读取文件出错："), source, errno);
        if (n == 0)
            break;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(out.handle(), buffer.constData() + written, size_t(n - written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return failed(QStringLiteral("写入文件出错："), target, errno);
            written += w;
        }
        done += n;
        if (progress)
            progress(done, total);
        if (endedHere())
            return false;
    }
    if (flush && ::fsync(out.handle()) != 0)
        return failed(QStringLiteral("写入文件出错："), target, errno);
    return true;
}

bool replaceFile(const QString& from, const QString& to, QString* error)
{
    syncPath(from, false);
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        if (error)
            *error = QStringLiteral("无法替换文件：") + QDir::toNativeSeparators(to) + QStringLiteral("（")
                     + SystemErrorText(errno) + QStringLiteral("）");
        return false;
    }
    syncPath(QFileInfo(to).absolutePath(), true);
    return true;
}

namespace {
mode_t usualMode()
{
    // The umask can only be read by setting it; set straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool giveUsualMode(const QString& path)
{
    return ::chmod(QFile::encodeName(path).constData(), usualMode()) == 0;
}

QString hiddenNameBeside(const QString& target, const QString& suffix)
{
    const QFileInfo place(target);
    // A name may hold NAME_MAX bytes: the target's own name is shortened,
    // never the suffix the caller makes it unique with.
    const qsizetype room = NAME_MAX - 1 - QFile::encodeName(suffix).size();
    QString name = place.fileName();
    while (!name.isEmpty() && QFile::encodeName(name).size() > room) {
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    return QDir(place.absolutePath()).filePath(QStringLiteral(".") + name + suffix);
}

namespace {

// `hidden` renamed over `to`; with `flush`, as replaceFile does it.
bool renameInto(const QString& hidden, const QString& to, bool flush, QString* error)
{
    if (flush)
        return replaceFile(hidden, to, error);
    if (::rename(QFile::encodeName(hidden).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = writeErrorText(to, errno);
    return false;
}

// Gives the unnamed file `fd` the name `to`, replacing what is there: linked
// under a hidden name first (a link never replaces), then renamed over.
bool nameUnnamedFile(int fd, const QString& to, bool flush, QString* error)
{
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString hidden = hiddenNameBeside(
            to, QStringLiteral(".%1").arg(QString::number(quint32(::getpid()) * 131u + quint32(attempt), 36)));
        if (::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, QFile::encodeName(hidden).constData(), AT_SYMLINK_FOLLOW) == 0) {
            if (renameInto(hidden, to, flush, error))
                return true;
            QFile::remove(hidden);
            return false;
        }
        if (errno != EEXIST)
            break;
    }
    if (error)
        *error = writeErrorText(to, errno);
    return false;
}

// Writes a file whole or not at all: `fill` writes its content into a file
// with no name in the target's folder (O_TMPFILE: a kill meanwhile leaves
// nothing), or, where the file system cannot make one, into a hidden file
// beside it; then it is renamed over `path`. A file it replaces keeps its mode.
bool placeWhole(const QString& path, const std::function<bool(int fd, QString* why)>& fill, bool flush, QString* error)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray folderName = QFile::encodeName(folder);
    int fd = ::open(folderName.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, usualMode());
    QString hidden;
    if (fd < 0) {
        QByteArray name = QFile::encodeName(hiddenNameBeside(path, QStringLiteral(".XXXXXX")));
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            if (error)
                *error = DiskFullText(writeErrorText(path, errno), folder);
            return false;
        }
        hidden = QFile::decodeName(name);
        ::fchmod(fd, usualMode());
    }
    struct stat old {};
    if (::stat(QFile::encodeName(path).constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    QString why;
    bool ok = fill(fd, &why);
    if (ok && flush && ::fsync(fd) != 0) {
        why = writeErrorText(path, errno);
        ok = false;
    }
    if (!ok) {
        // Said while the file still holds its room: a full disk is named.
        if (error)
            *error = DiskFullText(why, folder);
        ::close(fd);
        if (!hidden.isEmpty())
            QFile::remove(hidden);
        return false;
    }
    const bool named = hidden.isEmpty() ? nameUnnamedFile(fd, path, flush, error) : renameInto(hidden, path, flush, error);
    ::close(fd);
    if (!named && !hidden.isEmpty())
        QFile::remove(hidden);
    return named;
}

bool writeBytes(const QString& path, const QByteArray& bytes, bool flush, QString* error)
{
    return placeWhole(
        path,
        [&](int fd, QString* why) {
            for (qsizetype done = 0; done < bytes.size();) {
                const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    *why = writeErrorText(path, n < 0 ? errno : ENOSPC);
                    return false;
                }
                done += n;
            }
            return true;
        },
        flush, error);
}

} // namespace

bool atomicWrite(const QString& path, const QByteArray& bytes, QString* error)
{
    return writeBytes(path, bytes, true, error);
}

bool rewriteFile(const QString& path, const QByteArray& bytes, QString* error)
{
    return writeBytes(path, bytes, false, error);
}

// The copy goes into a file with no name (see placeWhole): a kill during a
// long copy leaves nothing in the user's folder.
bool copyFileInPlace(const QString& source, const QString& target, QString* error)
{
    return placeWhole(
        target,
        [&](int fd, QString* why) {
            const QString open = QStringLiteral("/proc/self/fd/") + QString::number(fd);
            if (copyFileWhole(source, open, {}, why, false))
                return true;
            // Said of the target and its folder, never of the descriptor.
            why->replace(open, QDir::toNativeSeparators(target));
            why->replace(QFileInfo(open).absolutePath(), QFileInfo(target).absolutePath());
            return false;
        },
        true, error);
}

static bool copyOneFile(const QString& source, const QString& target, bool overwrite)
{
    if (QFileInfo::exists(target)) {
        if (!overwrite)
            return true;
        QFile::remove(target);
    }
    return QFile::copy(source, target);
}

bool copyRecursive(const QString& source, const QString& target, bool overwrite)
{
    const QFileInfo src(source);
    if (src.isSymLink() || !src.exists())
        return false;
    if (src.isFile())
        return copyOneFile(source, target, overwrite);

    const QString targetRoot = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    if (!QDir().mkpath(targetRoot))
        return false;
    bool ok = true;
    for (const QFileInfo& entry : sortedEntries(source)) {
        if (entry.isSymLink())
            continue; // never follow a link out of the tree
        const QString dest = QDir(targetRoot).filePath(entry.fileName());
        if (!isInsideFolder(dest, targetRoot))
            continue;
        if (entry.isDir())
            ok = copyRecursive(entry.filePath(), dest, overwrite) && ok;
        else if (entry.isFile())
            ok = copyOneFile(entry.filePath(), dest, overwrite) && ok;
    }
    return ok;
}

bool removeRecursive(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || info.isFile())
        return QFile::remove(path);
    if (!info.exists())
        return true;
    bool ok = true;
    for (const QFileInfo& entry : sortedEntries(path))
        ok = removeRecursive(entry.filePath()) && ok;
    return QDir().rmdir(path) && ok;
}

bool emptyFolder(const QString& folder)
{
    bool ok = true;
    for (const QFileInfo& entry : sortedEntries(folder))
        ok = removeRecursive(entry.filePath()) && ok;
    return ok;
}

QString privateWorkFolder(const QString& name)
{
    const QString tmp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const QString path = QDir(tmp).filePath(QStringLiteral("%1-%2").arg(name).arg(getuid()));
    QFileInfo info(path);
    if (info.isSymLink())
        QFile::remove(path); // someone else's link must not redirect our files
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), 0700);
    return path;
}

bool isPlainName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32 || c.unicode() == 127)
            return false;
    }
    return true;
}

QString SystemErrorText(int error)
{
    switch (error) {
    case EROFS:
        return QStringLiteral("只读文件系统");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入权限");
    case ENOSPC:
        return QStringLiteral("磁盘空间不足");
    case EDQUOT:
        return QStringLiteral("超出磁盘配额");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case ENOENT:
        return QStringLiteral("文件或文件夹不存在");
    case ENOTDIR:
        return QStringLiteral("不是文件夹");
    case EIO:
        return QStringLiteral("读写错误");
    case EISDIR:
        return QStringLiteral("是一个文件夹");
    case EEXIST:
    case ENOTEMPTY:
        return QStringLiteral("已有同名的文件或文件夹");
    case ELOOP:
        return QStringLiteral("链接层次太多");
    case EXDEV:
        return QStringLiteral("不能跨磁盘移动");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("文件正在使用中");
    case EFBIG:
        return QStringLiteral("文件太大");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件太多");
    case ENOMEM:
        return QStringLiteral("内存不足");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("设备不存在");
    case EINVAL:
        return QStringLiteral("参数无效");
    case ETIMEDOUT:
        return QStringLiteral("操作超时");
    case EPIPE:
        return QStringLiteral("管道已断开");
    case ESTALE:
        return QStringLiteral("网络文件已失效");
    case EOPNOTSUPP:
        return QStringLiteral("不支持的操作");
    default:
        return QStringLiteral("系统错误 %1").arg(error);
    }
}

QString SqliteErrorText(int code, int systemError)
{
    const QString system = systemError != 0 ? SystemErrorText(systemError) : QString();
    auto withSystem = [&system](const QString& text) {
        return system.isEmpty() ? text : text + QStringLiteral("（") + system + QStringLiteral("）");
    };
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return QStringLiteral("数据库文件已损坏");
    // The lock outlasted the wait: another program (a database browser, a
    // second copy) holds the file. It is whole; nothing to repair.
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return QStringLiteral("项目数据库正被另一个程序占用，请等它用完后再试");
    case SQLITE_FULL: return QStringLiteral("磁盘空间不足");
    // The system error SQLite keeps is that of its last attempt (an open
    // tried again read-only on a read-only disk says "no such file"): it is
    // told only for a read or write that failed.
    case SQLITE_READONLY: return QStringLiteral("数据库文件只读，无法写入");
    case SQLITE_PERM: return QStringLiteral("没有访问数据库文件的权限");
    // A write that failed for want of room is said as such.
    case SQLITE_IOERR: return systemError == ENOSPC || systemError == EDQUOT ? system
                                                                              : withSystem(QStringLiteral("读写数据库文件出错"));
    case SQLITE_CANTOPEN: return QStringLiteral("无法打开数据库文件");
    case SQLITE_NOMEM: return QStringLiteral("内存不足");
    default: return {};
    }
}

QString DamagedCopyName(const QString& path)
{
    return path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

namespace {
// Whether two regular files of the same size hold the same bytes, read in shares.
bool sameBytes(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    for (;;) {
        const QByteArray x = fa.read(1 << 20), y = fb.read(1 << 20);
        if (x != y)
            return false;
        if (x.isEmpty())
            return fa.atEnd() && fb.atEnd();
    }
}
} // namespace

QString KeptDamagedCopy(const QString& path)
{
    struct stat original {};
    if (::stat(QFile::encodeName(path).constData(), &original) != 0 || !S_ISREG(original.st_mode))
        return {};
    const QFileInfo file(path);
    for (const QFileInfo& kept : file.dir().entryInfoList({file.fileName() + QStringLiteral(".damaged-*")},
                                                          QDir::Files | QDir::Hidden, QDir::Name)) {
        struct stat st {};
        if (kept.isSymLink() || ::lstat(QFile::encodeName(kept.filePath()).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (st.st_dev == original.st_dev && st.st_ino == original.st_ino)
            return kept.filePath();
        if (st.st_size == original.st_size && sameBytes(path, kept.filePath()))
            return kept.filePath();
    }
    return {};
}

QString FolderWriteProblem(const QString& folder)
{
    // A file without a name first: a program killed while it tries leaves
    // nothing in the user's folder. A file system that has no such files
    // gets a named one, removed at once.
    const QByteArray where = QFile::encodeName(folder);
    int fd = ::open(where.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return QStringLiteral("无法写入目标位置：%1\n（%2）").arg(QDir::toNativeSeparators(folder), SystemErrorText(errno));
    QByteArray probe = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".vnk-probe-XXXXXX")));
    fd = ::mkstemp(probe.data());
    if (fd < 0)
        return QStringLiteral("无法写入目标位置：%1\n（%2）").arg(QDir::toNativeSeparators(folder), SystemErrorText(errno));
    ::unlink(probe.constData());
    ::close(fd);
    return {};
}

QString NameTooLongText(const QString& name, int reserve)
{
    const qsizetype bytes = QFile::encodeName(name).size();
    const qsizetype room = NAME_MAX - reserve;
    if (bytes <= room)
        return {};
    return QStringLiteral("名称太长：\n“%1”\n\n它占 %2 个字节，这里最多可用 %3 个字节（一个汉字占 3 个字节），请改短后再试。")
        .arg(name)
        .arg(bytes)
        .arg(room);
}

bool isInsideFolder(const QString& path, const QString& folder)
{
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return p == f || p.startsWith(f + QLatin1Char('/'));
}

bool DiskIsFull(const QString& folder)
{
    const QStorageInfo storage(folder);
    return storage.isValid() && !storage.isReadOnly() && storage.bytesAvailable() >= 0
           && storage.bytesAvailable() < kDiskFullBelow;
}

QString DiskFullText(const QString& error, const QString& folder)
{
    static const QString kFull = QStringLiteral("磁盘空间不足");
    if (error.contains(kFull))
        return error;
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    const bool noRoom = error.contains(noSpace, Qt::CaseInsensitive) || DiskIsFull(folder);
    if (!noRoom)
        return error;
    // A write that failed for want of room often says only "Unknown error"
    // (in the user's language): the full disk is the whole reason then.
    const QString unknown = QCoreApplication::translate("QIODevice", "Unknown error");
    if (error.trimmed().isEmpty() || error == unknown || error == QLatin1String("Unknown error") || error == noSpace)
        return kFull + QStringLiteral("：") + folder;
    return kFull + QStringLiteral("：%1\n%2").arg(folder, error);
}

} // namespace vnk
