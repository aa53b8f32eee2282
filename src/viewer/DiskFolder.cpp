#include "viewer/DiskFolder.h"

#include "platform/FileOps.h"
#include "platform/Gbk.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QFileInfo>

namespace vnk {

QString diskFolder()
{
    const QString named = qEnvironmentVariable("ZEPH_DISK_FOLDER");
    const QString folder = named.isEmpty() ? QCoreApplication::applicationDirPath() : named;
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

QString diskFile(const QString& relativePath)
{
    return resolveCaseInsensitive(diskFolder(), relativePath);
}

QString iniFilePath()
{
    return diskFile(QStringLiteral("sysconfig.ini"));
}

namespace {

QString unquoted(const QString& value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

QString GetFromINI(const QString& appName, const QString& keyName, const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = gbkDecode(file.readAll());
    bool inSection = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype end = line.indexOf(QLatin1Char(']'));
            const QString name = line.mid(1, end < 0 ? -1 : end - 1).trimmed();
            inSection = name.compare(appName, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed().compare(keyName, Qt::CaseInsensitive) == 0)
            return unquoted(line.mid(eq + 1).trimmed());
    }
    return {};
}

QString DirTemp()
{
    // Every running viewer has a folder of its own (two disks open at once
    // never share a report page), removed when the viewer ends.
    static const QTemporaryDir dir(QDir(QDir::tempPath()).filePath(QStringLiteral("zeph-viewer-XXXXXX")));
    return dir.path() + QLatin1Char('/');
}

} // namespace vnk
