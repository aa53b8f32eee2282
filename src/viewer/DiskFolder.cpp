#include "viewer/DiskFolder.h"

#include "common/PrintLeftovers.h"
#include "common/SettingsFile.h"
#include "platform/FileOps.h"
#include "platform/Gbk.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

namespace {

// The settings file as read: section and key names in lower case, the first
// value of a key kept.
struct IniContents {
    QString path;
    QDateTime modified;
    qint64 size = -1;
    SettingsFileRead::State state = SettingsFileRead::Missing;
    QHash<QString, QHash<QString, QString>> sections;
};

IniContents parseIni(const QString& fileName)
{
    IniContents ini;
    ini.path = fileName;
    const QFileInfo info(fileName);
    ini.modified = info.lastModified();
    ini.size = info.size();
    const SettingsFileRead file = ReadSettingsFile(fileName);
    ini.state = file.state;
    if (file.state != SettingsFileRead::Read)
        return ini;
    // A text file holds no NUL: this one is no settings file (a picture, a
    // database, a file cut short by zeros) and would read as empty settings.
    if (file.bytes.contains('\0')) {
        ini.state = SettingsFileRead::Damaged;
        return ini;
    }
    QHash<QString, QString>* section = nullptr;
    for (QString line : gbkDecode(file.bytes).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype end = line.indexOf(QLatin1Char(']'));
            section = &ini.sections[line.mid(1, end < 0 ? -1 : end - 1).trimmed().toLower()];
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!section || eq < 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        if (!section->contains(key))
            section->insert(key, unquoted(line.mid(eq + 1).trimmed()));
    }
    return ini;
}

// The file is read once; again only when it changed meanwhile.
const IniContents& iniContents(const QString& fileName)
{
    static IniContents cached;
    const QFileInfo info(fileName);
    if (cached.path != fileName || cached.modified != info.lastModified() || cached.size != info.size())
        cached = parseIni(fileName);
    return cached;
}

} // namespace

QString GetFromINI(const QString& appName, const QString& keyName, const QString& fileName)
{
    return iniContents(fileName).sections.value(appName.toLower()).value(keyName.toLower());
}

bool iniFileDamaged(const QString& fileName)
{
    return iniContents(fileName).state == SettingsFileRead::Damaged;
}

QString iniDamageMessage(const QString& fileName)
{
    return QStringLiteral("光盘设置文件已损坏，无法读取：\n%1\n\n程序使用默认设置。").arg(QDir::toNativeSeparators(fileName));
}

namespace {

const QString kTempPrefix = QStringLiteral("zeph-viewer-");
// In each viewer's temporary folder: locked for as long as that viewer runs
// (the lock goes with the process, however it ends).
const QString kOwnerFile = QStringLiteral(".owner");
// In each viewer's temporary folder: the print to a file it is making.
const QString kPrintNotes = QStringLiteral("prints");
// A folder without the mark is a leftover once it is this old: a viewer
// starting this instant marks its folder at once.
constexpr qint64 kUnmarkedLeftoverSecs = 600;

int openOwnerFile(const QString& folder, int flags)
{
    return ::open(QFile::encodeName(folder + QLatin1Char('/') + kOwnerFile).constData(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
}

} // namespace

QString DirTemp()
{
    // Every running viewer has a folder of its own (two disks open at once
    // never share a report page), removed when the viewer ends; one left by
    // a viewer that was killed is removed by the next start.
    static const QTemporaryDir dir(QDir(QDir::tempPath()).filePath(kTempPrefix + QStringLiteral("XXXXXX")));
    static const int owner = [] {
        const int fd = dir.isValid() ? openOwnerFile(dir.path(), O_RDWR | O_CREAT) : -1;
        if (fd >= 0)
            ::flock(fd, LOCK_EX | LOCK_NB);
        return fd;   // held open until the process ends
    }();
    Q_UNUSED(owner);
    return dir.path() + QLatin1Char('/');
}

QString ViewerPrintNotes()
{
    return DirTemp() + kPrintNotes;
}

int RemoveViewerLeftovers()
{
    int removed = 0;
    const QDateTime now = QDateTime::currentDateTime();
    const QFileInfoList folders = QDir(QDir::tempPath()).entryInfoList(
        {kTempPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoSymLinks | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : folders) {
        // Only our own: the temporary folder is shared with other users.
        if (folder.ownerId() != ::getuid())
            continue;
        const int fd = openOwnerFile(folder.filePath(), O_RDONLY);
        bool leftover = false;
        if (fd >= 0)
            leftover = ::flock(fd, LOCK_EX | LOCK_NB) == 0;   // its viewer no longer runs
        else
            leftover = errno == ENOENT && folder.lastModified().secsTo(now) > kUnmarkedLeftoverSecs;
        // Removed while we hold its lock: a viewer cannot take it meanwhile.
        // A print it was making leaves its hidden file beside the file chosen.
        if (leftover)
            removePrintLeftovers(folder.filePath() + QLatin1Char('/') + kPrintNotes);
        if (leftover && removeRecursive(folder.filePath()))
            ++removed;
        if (fd >= 0)
            ::close(fd);
    }
    return removed;
}

} // namespace vnk
