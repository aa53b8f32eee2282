#include "core/util/XcopyFile.h"

#include "platform/FileOps.h"
#include "platform/Forms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

// Copies one regular file to `target`. Over an existing file the new content
// is written beside it and renamed over it, so a failed copy never leaves a
// half file where a good one stood. A new file is written in place (there is
// nothing to lose, and a tree of many files is not held up by a flush to disk
// for each); a failed one is removed. A link at the target is replaced by the
// file, never written through. Keeps the source's permissions and
// modification time, so that a copied tree dates as its source does.
bool copyOneFile(const QString& source, const QString& target, QString* error)
{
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
        return fail(error, QStringLiteral("无法读取文件：%1（%2）").arg(source, in.errorString()));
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
        return fail(error, QStringLiteral("无法写入文件：%1（%2）").arg(target, out.errorString()));
    // Said while the partial file still fills the disk, so a full disk is
    // named (the device's own text is then often just "Unknown error").
    const auto writeFailure = [&](QFileDevice& device) {
        const QString failed = QStringLiteral("无法写入文件：%1").arg(target);
        const QString full = DiskFullText(failed, QFileInfo(target).absolutePath());
        return full != failed ? full : QStringLiteral("%1（%2）").arg(failed, device.errorString());
    };
    QByteArray buffer;
    for (;;) {
        buffer = in.read(1 << 20);
        if (buffer.isEmpty())
            break; // the end, or an error (below)
        if (out.write(buffer) != buffer.size()) {
            const QString why = writeFailure(out);
            abandon();
            return fail(error, why);
        }
    }
    if (in.error() != QFileDevice::NoError) {
        abandon();
        return fail(error, QStringLiteral("无法读取文件：%1（%2）").arg(source, in.errorString()));
    }
    if (replacing) {
        // The half-written copy beside the file is gone when commit() fails.
        const QString why = safeOut.flush() ? QString() : writeFailure(safeOut);
        if (!why.isEmpty()) {
            abandon();
            return fail(error, why);
        }
        if (!safeOut.commit())
            return fail(error, QStringLiteral("无法写入文件：%1（%2）").arg(target, safeOut.errorString()));
    } else if (!newOut.flush()) {
        const QString why = writeFailure(newOut);
        abandon();
        return fail(error, why);
    } else {
        newOut.setFileTime(src.lastModified(), QFileDevice::FileModificationTime);
        newOut.close();
    }

    QFile::setPermissions(target, src.permissions());
    if (replacing) {
        QFile written(target);
        if (written.open(QIODevice::Append)) // the date is a courtesy; a failure here loses nothing
            written.setFileTime(src.lastModified(), QFileDevice::FileModificationTime);
    }
    return true;
}

} // namespace

bool XcopyFile(const QString& source, const QString& target, const XcopyProgress& progress, QString* error,
               const XcopyStop& stopRequested)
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
    return XcopyFolder(from, to, progress, error, stopRequested);
}

bool XcopyFolder(const QString& source, const QString& target, const XcopyProgress& progress, QString* error,
                 const XcopyStop& stopRequested)
{
    // A target inside the source would be copied into itself without end.
    if (sameOrInside(target, source))
        return fail(error, QStringLiteral("不能把文件夹复制到它自身之中：%1").arg(target));
    if (!QFileInfo(source).isDir())
        return fail(error, QStringLiteral("找不到文件夹：%1").arg(source));

    const QDir to(target);
    QStringList folders;
    for (const QFileInfo& entry : sortedEntries(source)) {
        if (stopRequested && stopRequested())
            return fail(error, QStringLiteral("已停止"));
        const QString name = entry.fileName();
        if (entry.isSymLink() || !isPlainName(name))
            continue; // links are never followed; a copy stays inside its tree
        const QString dest = to.filePath(name);
        if (entry.isDir()) {
            const QFileInfo existing(dest);
            if (existing.isSymLink())
                return fail(error, QStringLiteral("目标中的同名项是一个链接，不会写入：%1").arg(dest));
            if (!existing.exists() && !QDir().mkdir(dest))
                return fail(error, QStringLiteral("无法创建文件夹：%1").arg(dest));
            folders << name;
        } else if (entry.isFile()) {
            if (!copyOneFile(entry.filePath(), dest, error))
                return false;
            if (progress)
                progress(QStringLiteral("copying file: ") + name);
        }
        // Sockets, pipes and devices are no files to copy (reading a pipe
        // would wait for ever).
    }
    for (const QString& name : folders) {
        if (!XcopyFolder(QDir(source).filePath(name), to.filePath(name), progress, error, stopRequested))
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
