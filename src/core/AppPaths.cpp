#include "core/AppPaths.h"

#include "core/RemoveLater.h"
#include "core/StagingLeftovers.h"
#include "core/WorkJournal.h"
#include "platform/FileOps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vnk {

namespace {
QString homeOverride()
{
    const QString home = qEnvironmentVariable("VELNOMARK_HOME");
    return home.isEmpty() ? QString() : QDir::cleanPath(home);
}
} // namespace

QString ProgramFolder()
{
    if (const QString home = homeOverride(); !home.isEmpty())
        return home;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString DataFolder()
{
    if (const QString home = homeOverride(); !home.isEmpty())
        return home;
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // Only an absolute path counts as the data home; any other value is
    // ignored, as the desktop's other programs do.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/Velnomark"));
}

bool MakeDataFolder()
{
    const QString folder = DataFolder();
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder))
            return false;
        // The user's projects and settings: no one else's to read.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString projects = ProjectsFolder();
    return QFileInfo(projects).isDir() || QDir().mkpath(projects);
}

static QString below(const QString& base, const QString& name)
{
    // Folders that may have been made by hand or by an older copy are found
    // whatever their letter case.
    return findCaseInsensitive(base, name);
}

QString ResourcesFolder() { return below(ProgramFolder(), QStringLiteral("resources")); }
QString ConfigFilePath() { return below(DataFolder(), QStringLiteral("config.xml")); }
QString TemplateDatabasePath() { return below(ResourcesFolder(), QStringLiteral("VNK.QTX")); }
QString WordLibPath() { return below(ResourcesFolder(), QStringLiteral("wordLib1.dat")); }
QString EditorFolder() { return below(ResourcesFolder(), QStringLiteral("Editor")); }
QString HelpFolder() { return below(ResourcesFolder(), QStringLiteral("help")); }
QString ImageFolder() { return below(ResourcesFolder(), QStringLiteral("Image")); }
QString PublishDiskFolder() { return below(below(ResourcesFolder(), QStringLiteral("PUBLISH")), QStringLiteral("DISK")); }
QString PublishWebFolder() { return below(below(ResourcesFolder(), QStringLiteral("PUBLISH")), QStringLiteral("WEB")); }
QString ProjectsFolder() { return below(DataFolder(), QStringLiteral("PROJECTS")); }
QString ProgramTempFolder() { return below(DataFolder(), QStringLiteral("TEMP")); }
QString WorkArea() { return QDir(DataFolder()).filePath(QStringLiteral("work")); }
QString ProjectFolder(const QString& project) { return below(ProjectsFolder(), project); }
QString DatabaseFolderIn(const QString& projectFolder) { return below(projectFolder, QStringLiteral("Database")); }
QString DatabaseFileIn(const QString& projectFolder) { return below(DatabaseFolderIn(projectFolder), QStringLiteral("database.mdb")); }
QString AttachmentFolderIn(const QString& projectFolder) { return below(projectFolder, QStringLiteral("Attachment")); }
QString ProjectDatabaseFolder(const QString& project) { return DatabaseFolderIn(ProjectFolder(project)); }
QString ProjectDatabaseFile(const QString& project) { return DatabaseFileIn(ProjectFolder(project)); }
QString ProjectAttachmentFolder(const QString& project) { return AttachmentFolderIn(ProjectFolder(project)); }
QString ProgramTitle() { return QStringLiteral("Velnomark"); }
QString ProjectCaption(const QString& project)
{
    return QDir::toNativeSeparators(ProjectFolder(project)) + QStringLiteral(" - ") + ProgramTitle();
}
namespace {
// WorkArea() made when missing; a link in its place is removed, never followed.
QString readyWorkArea()
{
    const QString area = WorkArea();
    if (QFileInfo(area).isSymLink())
        QFile::remove(area);
    MakeDataFolder();
    if (QDir().mkpath(area))
        QFile::setPermissions(area, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return area;
}
} // namespace

std::unique_ptr<QTemporaryDir> MakeJobFolder(const QString& kind)
{
    return std::make_unique<QTemporaryDir>(QDir(readyWorkArea()).filePath(kind + QStringLiteral("-XXXXXX")));
}

QString RunningCopyFolder(const QString& name)
{
    const QString folder = QDir(readyWorkArea()).filePath(name);
    if (QFileInfo(folder).isSymLink())
        QFile::remove(folder);
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

WorkLeftovers SettleWorkLeftovers(const std::function<void(int, int)>& progress)
{
    WorkLeftovers found;
    // Older copies staged the e-book in its project's folder.
    found.later = EBookLeftoversOfAllProjects();
    // Never through a link: it could lead anywhere.
    const QFileInfo area(WorkArea());
    if (area.isSymLink()) {
        QFile::remove(area.filePath());
        return found;
    }
    if (!area.isDir())
        return found;
    // First what the killed jobs' notes describe: files they staged may
    // belong to rows they committed. A note that could not be settled stays,
    // with its folder, for the next start.
    SettleWorkJournals(&found.later, &found.told, progress);
    for (const QFileInfo& entry : sortedEntries(area.filePath()))
        if ((entry.isSymLink() || !QFileInfo::exists(QDir(entry.filePath()).filePath(QStringLiteral("note"))))
            && !found.later.contains(entry.filePath()))
            found.later << entry.filePath();
    return found;
}

QStringList RemoveWorkLeftovers()
{
    const WorkLeftovers found = SettleWorkLeftovers();
    for (const QString& path : found.later)
        RemoveTree(path);
    return found.told;
}

QString LinkedPartOf(const QString& path)
{
    const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString base = QDir::cleanPath(QFileInfo(DataFolder()).absoluteFilePath());
    // Inside the data folder every part below it counts; the data folder
    // itself may be reached through a link, as the user set it up.
    QString current = isInsideFolder(full, base) ? base : QFileInfo(full).absolutePath();
    const QString rest = full.mid(current.size());
    for (const QString& part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        current += QLatin1Char('/') + part;
        if (QFileInfo(current).isSymLink())
            return current;
    }
    return {};
}

QString LinkRefusal(const QString& path)
{
    const QString link = LinkedPartOf(path);
    if (link.isEmpty())
        return {};
    return QStringLiteral("“%1”是一个符号链接。为保护数据，程序不经链接打开或写入项目和设置文件。")
        .arg(QDir::toNativeSeparators(link));
}

} // namespace vnk
