#include "platform/FileOps.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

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

bool atomicWrite(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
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

} // namespace vnk
