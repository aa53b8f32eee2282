#include "core/util/XcopyFile.h"

#include "platform/FileNames.h"
#include "platform/FileOps.h"
#include "platform/Forms.h"
#include "platform/zip/DeflateBlock.h" // usableCores

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vnk {

namespace {

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

// The path with every existing part resolved through its links, so that a
// folder reached by two spellings is recognised as one.
QString resolvedPath(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (info.exists())
        return info.canonicalFilePath();
    const QString parent = info.path();
    if (parent == info.filePath())
        return info.filePath();
    return QDir(resolvedPath(parent)).filePath(info.fileName());
}

bool sameOrInside(const QString& path, const QString& folder)
{
    const QString p = resolvedPath(path);
    const QString f = resolvedPath(folder);
    return p == f || p.startsWith(f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/'));
}

QString withoutTrailingSlash(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// The copy failure said while the partial file still fills the disk, so a
// full disk is named (the device's own text is then often "Unknown error").
QString writeFailureText(const QString& target, const QString& reason)
{
    const QString failed = QStringLiteral("无法写入文件：%1").arg(target);
    const QString full = DiskFullText(failed, QFileInfo(target).absolutePath());
    return full != failed ? full : QStringLiteral("%1（%2）").arg(failed, reason);
}

// A plain file copied to a name where nothing stands yet, the common case of
// a tree copied into a new folder: each path is looked up once and the
// kernel copies the bytes, so a file costs about what it costs cp. Gives 1
// when copied, 0 when it failed (`error` says why, no file is left), -1 when
// this is not such a case (a link, a file or folder at the target, a source
// that cannot be opened): the general copy below then decides and words it.
int copyToNewFile(const QString& source, const QString& target, QString* error)
{
    // Not held up by a pipe, which is then no file to copy.
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return -1;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return -1;
    }
    // Anything at the target, a link too, makes this fail: it is no new file.
    const QByteArray to = QFile::encodeName(target);
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return -1;
    }
    const auto failed = [&](const QString& why) {
        ::close(out);
        ::unlink(to.constData());
        ::close(in);
        if (error)
            *error = why;
        return 0;
    };
    bool kernelCopies = true;
    off_t copied = 0;
    // The file's bytes as it was opened; a file with no size of its own (of
    // a kernel's file system, say) is read to its end.
    while (st.st_size == 0 || copied < st.st_size) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n > 0) {
            copied += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && copied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            kernelCopies = false;
        else if (n < 0)
            return failed(writeFailureText(target, SystemErrorText(errno)));
        break;
    }
    char buffer[64 * 1024];
    while (!kernelCopies) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(QStringLiteral("无法读取文件：%1（%2）").arg(source, SystemErrorText(errno)));
        if (n == 0)
            break;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(out, buffer + written, size_t(n - written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return failed(writeFailureText(target, SystemErrorText(w < 0 ? errno : ENOSPC)));
            written += w;
        }
    }
    // The source's date and permissions, as the general copy keeps them.
    const struct timespec times[2] = {{0, UTIME_NOW}, st.st_mtim};
    ::futimens(out, times);
    ::fchmod(out, st.st_mode & 0777);
    if (::close(out) != 0) {
        const int why = errno;
        ::unlink(to.constData());
        ::close(in);
        if (error)
            *error = writeFailureText(target, SystemErrorText(why));
        return 0;
    }
    ::close(in);
    return 1;
}

// Copies one regular file to `target`. Over an existing file the new content
// is written beside it and renamed over it, so a failed copy never leaves a
// half file where a good one stood. A new file is written in place (there is
// nothing to lose, and a tree of many files is not held up by a flush to disk
// for each); a failed one is removed. A link at the target is replaced by the
// file, never written through. Keeps the source's permissions and
// modification time, so that a copied tree dates as its source does.
bool copyOneFile(const QString& source, const QString& target, QString* error)
{
    if (const int copied = copyToNewFile(source, target, error); copied >= 0)
        return copied == 1;
    const QFileInfo src(source);
    if (!src.isFile())
        return fail(error, QStringLiteral("找不到文件：%1").arg(source));
    const QFileInfo dst(target);
    if (dst.isSymLink()) {
        if (!QFile::remove(target))
            return fail(error, QStringLiteral("无法替换文件：%1").arg(target));
    } else if (dst.isDir()) {
        return fail(error, QStringLiteral("目标是一个文件夹：%1").arg(target));
    } else if (dst.exists() && dst.canonicalFilePath() == src.canonicalFilePath()) {
        return fail(error, QStringLiteral("源文件和目标文件是同一个文件：%1").arg(target));
    }

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("无法读取文件：%1（%2）").arg(source, FileErrorText(in)));
    const bool replacing = dst.exists() || dst.isSymLink();
    QSaveFile safeOut(target);
    QFile newOut(target);
    QFileDevice& out = replacing ? static_cast<QFileDevice&>(safeOut) : static_cast<QFileDevice&>(newOut);
    const auto abandon = [&] {
        if (replacing) {
            safeOut.cancelWriting();
        } else {
            newOut.close();
            QFile::remove(target);
        }
    };
    if (!(replacing ? safeOut.open(QIODevice::WriteOnly) : newOut.open(QIODevice::NewOnly | QIODevice::WriteOnly)))
        return fail(error, QStringLiteral("无法写入文件：%1（%2）").arg(target, FileErrorText(out)));
    const auto writeFailure = [&](const QString& reason) { return writeFailureText(target, reason); };
    // The kernel copies within itself, as cp does; where it cannot, a small
    // buffer of our own does (a large one per file costs more than a small
    // file's bytes).
    bool kernelCopies = true;
    for (;;) {
        const ssize_t n = ::copy_file_range(in.handle(), nullptr, out.handle(), nullptr, 1 << 30, 0);
        if (n > 0)
            continue;
        if (n < 0 && in.pos() == 0 && out.size() == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            kernelCopies = false;
        else if (n < 0) {
            const QString why = writeFailure(SystemErrorText(errno));
            abandon();
            return fail(error, why);
        }
        break;
    }
    char buffer[64 * 1024];
    for (qint64 n = 0; !kernelCopies && (n = in.read(buffer, sizeof buffer)) > 0;) {
        if (out.write(buffer, n) != n) {
            const QString why = writeFailure(FileErrorText(out));
            abandon();
            return fail(error, why);
        }
    }
    if (in.error() != QFileDevice::NoError) {
        abandon();
        return fail(error, QStringLiteral("无法读取文件：%1（%2）").arg(source, FileErrorText(in)));
    }
    if (replacing) {
        // The half-written copy beside the file is gone when commit() fails.
        const QString why = safeOut.flush() ? QString() : writeFailure(FileErrorText(safeOut));
        if (!why.isEmpty()) {
            abandon();
            return fail(error, why);
        }
        if (!safeOut.commit())
            return fail(error, QStringLiteral("无法写入文件：%1（%2）").arg(target, FileErrorText(safeOut)));
    } else if (!newOut.flush()) {
        const QString why = writeFailure(FileErrorText(newOut));
        abandon();
        return fail(error, why);
    } else {
        newOut.setFileTime(src.lastModified(), QFileDevice::FileModificationTime);
        // The source's permissions through the open files: no path is looked up again.
        struct stat st;
        if (::fstat(in.handle(), &st) == 0)
            ::fchmod(newOut.handle(), st.st_mode & 0777);
        newOut.close();
        return true;
    }

    QFile::setPermissions(target, src.permissions());
    QFile written(target);
    if (written.open(QIODevice::Append)) // the date is a courtesy; a failure here loses nothing
        written.setFileTime(src.lastModified(), QFileDevice::FileModificationTime);
    return true;
}

// The files and the folders in `folder`, each in name order, their kinds
// read from the listing itself where the file system gives them (no look at
// each entry, which in a folder of many small files costs as much as a
// copy). Links are never followed and are left out; so are sockets, pipes
// and devices (reading a pipe would wait for ever), names that are no plain
// names, and names that do not read as text (Qt's listings leave those out
// too). False when the folder cannot be read (errno says why).
bool listFolder(const QString& folder, QStringList& files, QStringList& folders)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (type != DT_REG && type != DT_DIR)
            continue;
        const QByteArray raw(entry->d_name);
        const QString name = QFile::decodeName(raw);
        if (!isPlainName(name) || QFile::encodeName(name) != raw)
            continue;
        (type == DT_DIR ? folders : files) << name;
    }
    // A listing cut short by a read error is no listing: nothing is left out unsaid.
    const int why = errno;
    ::closedir(dir);
    if (why != 0) {
        errno = why;
        return false;
    }
    std::sort(files.begin(), files.end(), nameOrderLess);
    std::sort(folders.begin(), folders.end(), nameOrderLess);
    return true;
}

// Copies the named files of folder `from` into `to`. A folder of many files
// is copied by a few threads at once, since each small file costs more in
// calls than in bytes; the progress lines still come in name order, on the
// caller's thread, which alone asks whether to stop.
bool copyFiles(const QDir& from, const QDir& to, const QStringList& files, const XcopyProgress& progress,
               QString* error, const XcopyStop& stopRequested, int threadsAtMost)
{
    // As many as the cores this process may run on (a process held to two
    // of eight gains nothing from four), and no more than four: the files of
    // one folder are made one after the other by the file system anyway.
    const int threads = files.size() < 64 ? 1 : qBound(1, usableCores(), threadsAtMost > 0 ? qMin(threadsAtMost, 4) : 4);
    if (threads == 1) {
        for (const QString& name : files) {
            if (stopRequested && stopRequested())
                return fail(error, QStringLiteral("已停止"));
            if (!copyOneFile(from.filePath(name), to.filePath(name), error))
                return false;
            if (progress)
                progress(QStringLiteral("copying file: ") + name);
        }
        return true;
    }
    std::mutex lock;
    std::condition_variable changed;
    std::vector<char> copied(size_t(files.size()), 0);
    std::atomic<qsizetype> next{0};
    std::atomic_bool quit{false};
    QString firstError;
    int running = threads;
    auto work = [&] {
        for (qsizetype i = next++; i < files.size() && !quit.load(); i = next++) {
            QString why;
            const bool ok = copyOneFile(from.filePath(files.at(i)), to.filePath(files.at(i)), &why);
            std::lock_guard<std::mutex> guard(lock);
            copied[size_t(i)] = 1;
            if (!ok && !quit.exchange(true))
                firstError = why;
        }
        std::lock_guard<std::mutex> guard(lock);
        --running;
        changed.notify_one();
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(work);
    qsizetype told = 0; // the files named so far, in order
    std::unique_lock<std::mutex> guard(lock);
    while (running > 0 || (told < files.size() && copied[size_t(told)])) {
        // The caller hears of the files a few times a second, not woken for
        // each one: on two cores a wake for every small file costs as much
        // as copying it.
        changed.wait_for(guard, std::chrono::milliseconds(40), [&] { return running == 0; });
        QStringList done;
        while (told < files.size() && copied[size_t(told)])
            done << files.at(told++);
        guard.unlock();
        if (progress && !quit.load())
            for (const QString& name : done)
                progress(QStringLiteral("copying file: ") + name);
        if (stopRequested && !quit.load() && stopRequested()) {
            guard.lock();
            if (!quit.exchange(true))
                firstError = QStringLiteral("已停止");
            guard.unlock();
        }
        guard.lock();
    }
    guard.unlock();
    for (std::thread& t : pool)
        t.join();
    if (quit.load())
        return fail(error, firstError);
    return true;
}

} // namespace

bool XcopyFile(const QString& source, const QString& target, const XcopyProgress& progress, QString* error,
               const XcopyStop& stopRequested, int threads)
{
    const QFileInfo src(source);
    if (!src.exists())
        return fail(error, QStringLiteral("找不到文件或文件夹：%1").arg(source));
    if (!src.isDir())
        return copyOneFile(source, target, error);

    const QString from = withoutTrailingSlash(source);
    const QString to = withoutTrailingSlash(target);
    if (sameOrInside(to, from))
        return fail(error, QStringLiteral("不能把文件夹复制到它自身之中：%1").arg(target));
    // Ignored as the copy always did: the folder may exist already; a missing
    // parent shows up as the first file that cannot be written.
    QDir().mkdir(to);
    return XcopyFolder(from, to, progress, error, stopRequested, threads);
}

bool XcopyFolder(const QString& source, const QString& target, const XcopyProgress& progress, QString* error,
                 const XcopyStop& stopRequested, int threads)
{
    // A target inside the source would be copied into itself without end.
    if (sameOrInside(target, source))
        return fail(error, QStringLiteral("不能把文件夹复制到它自身之中：%1").arg(target));
    QStringList files;
    QStringList folders;
    if (!listFolder(source, files, folders)) {
        const int why = errno;
        return fail(error, why == ENOENT || why == ENOTDIR ? QStringLiteral("找不到文件夹：%1").arg(source)
                                                           : QStringLiteral("无法读取文件夹：%1（%2）").arg(source, SystemErrorText(why)));
    }
    if (stopRequested && stopRequested())
        return fail(error, QStringLiteral("已停止"));

    const QDir to(target);
    for (const QString& name : folders) {
        const QString dest = to.filePath(name);
        const QFileInfo existing(dest);
        if (existing.isSymLink())
            return fail(error, QStringLiteral("目标中的同名项是一个链接，不会写入：%1").arg(dest));
        if (!existing.exists() && !QDir().mkdir(dest))
            return fail(error, QStringLiteral("无法创建文件夹：%1").arg(dest));
    }
    if (!copyFiles(QDir(source), to, files, progress, error, stopRequested, threads))
        return false;
    for (const QString& name : folders) {
        if (!XcopyFolder(QDir(source).filePath(name), to.filePath(name), progress, error, stopRequested, threads))
            return false;
        if (progress)
            progress(name);
    }
    return true;
}

bool ShellCopyFile(const QString& source, const QString& target, const QString& replacing)
{
    const QFileInfo src(source);
    QString error;
    if (src.isDir()) {
        if (!XcopyFile(source, target, {}, &error)) {
            MsgBox(QStringLiteral("复制时出错。\n%1").arg(error), vbCritical);
            return false;
        }
        return true;
    }
    const QString asked = replacing.isEmpty() ? target : replacing;
    if (QFileInfo(asked).exists()) {
        const int answer = MsgBox(QStringLiteral("此位置已经包含同名文件“%1”。\n是否替换它？").arg(asked),
                                  vbYesNo + vbQuestion);
        if (answer != vbYes)
            return false;
    }
    QDir().mkpath(QFileInfo(target).absolutePath()); // a failure shows up in the copy below
    if (!copyOneFile(source, target, &error)) {
        MsgBox(QStringLiteral("复制时出错。\n%1").arg(error), vbCritical);
        return false;
    }
    return true;
}

} // namespace vnk
