#include "platform/FileOps.h"

#include "platform/Gbk.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QStringDecoder>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    QFileInfoList list = dir.entryInfoList(nameFilters, filters, QDir::NoSort);
    std::sort(list.begin(), list.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const int c = a.fileName().compare(b.fileName(), Qt::CaseInsensitive);
        if (c != 0)
            return c < 0;
        return a.fileName() < b.fileName();
    });
    return list;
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

bool atomicWrite(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    // Said before the partial file goes, so a full disk is named.
    const auto failed = [&] {
        if (error)
            *error = DiskFullText(file.errorString(), QFileInfo(path).absolutePath());
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        failed();
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return failed();
    return true;
}

bool rewriteFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    file.setAutoRemove(true);
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        if (error)
            *error = DiskFullText(file.errorString(), QFileInfo(path).absolutePath());
        return false;
    }
    file.close();
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

namespace {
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
    // The kernel copies within itself, as cp does, in shares that let the
    // progress move; a file system that cannot gets the plain loop below.
    for (;;) {
        const ssize_t n = ::copy_file_range(in.handle(), nullptr, out.handle(), nullptr, 32 << 20, 0);
        if (n <= 0) {
            if (n < 0 && done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
                break;
            if (n < 0) {
                if (error)
                    *error = QStringLiteral("写入文件出错：") + QDir::toNativeSeparators(target) + QStringLiteral("（")
                             + QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral("）");
                return false;
            }
            in.seek(done); // the end: the loop below reads nothing more
            break;
        }
        done += n;
        if (progress)
            progress(done, total);
        if (endedHere())
            return false;
    }
    in.seek(done);
    out.seek(done);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            if (error)
                *error = QStringLiteral("读取文件出错：") + QDir::toNativeSeparators(source);
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n) {
            if (error)
                *error = QStringLiteral("写入文件出错：") + QDir::toNativeSeparators(target);
            return false;
        }
        done += n;
        if (progress)
            progress(done, total);
        if (endedHere())
            return false;
    }
    if (!out.flush() || (flush && ::fsync(out.handle()) != 0)) {
        if (error)
            *error = QStringLiteral("写入文件出错：") + QDir::toNativeSeparators(target);
        return false;
    }
    return true;
}

bool replaceFile(const QString& from, const QString& to, QString* error)
{
    syncPath(from, false);
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        if (error)
            *error = QStringLiteral("无法替换文件：") + QDir::toNativeSeparators(to) + QStringLiteral("（")
                     + QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral("）");
        return false;
    }
    syncPath(QFileInfo(to).absolutePath(), true);
    return true;
}

bool giveUsualMode(const QString& path)
{
    // The umask can only be read by setting it; set straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return ::chmod(QFile::encodeName(path).constData(), 0666 & ~mask) == 0;
}

bool copyFileInPlace(const QString& source, const QString& target, QString* error)
{
    const QFileInfo place(target);
    QTemporaryFile temporary(QDir(place.absolutePath()).filePath(QStringLiteral(".") + place.fileName() + QStringLiteral(".XXXXXX")));
    QString why;
    if (!temporary.open()) {
        if (error)
            *error = DiskFullText(QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(target) + QStringLiteral("（")
                                      + temporary.errorString() + QStringLiteral("）"),
                                  place.absolutePath());
        return false;
    }
    temporary.close();
    // Asked before the temporary goes: removing it frees the room again.
    if (!copyFileWhole(source, temporary.fileName(), {}, &why)) {
        if (error)
            *error = DiskFullText(why, place.absolutePath());
        return false;
    }
    giveUsualMode(temporary.fileName());
    if (!replaceFile(temporary.fileName(), target, error))
        return false;
    temporary.setAutoRemove(false); // it has the target's name now
    return true;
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

bool isInsideFolder(const QString& path, const QString& folder)
{
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return p == f || p.startsWith(f + QLatin1Char('/'));
}

QString DiskFullText(const QString& error, const QString& folder)
{
    static const QString kFull = QStringLiteral("磁盘空间不足");
    if (error.contains(kFull))
        return error;
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    const QStorageInfo storage(folder);
    // A read-only file system shows no room too, but is not full.
    const bool noRoom = error.contains(noSpace, Qt::CaseInsensitive)
                        || (storage.isValid() && !storage.isReadOnly() && storage.bytesAvailable() >= 0
                            && storage.bytesAvailable() < kDiskFullBelow);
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
