#include "core/AppPaths.h"

#include "platform/FileOps.h"

#include <QCoreApplication>
#include <QDir>

namespace vnk {

QString ProgramFolder()
{
    const QString home = qEnvironmentVariable("VELNOMARK_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

static QString below(const QString& base, const QString& name)
{
    // Folders that may have been made by hand or by an older copy are found
    // whatever their letter case.
    return findCaseInsensitive(base, name);
}

QString ResourcesFolder() { return below(ProgramFolder(), QStringLiteral("resources")); }
QString ConfigFilePath() { return below(ResourcesFolder(), QStringLiteral("config.xml")); }
QString TemplateDatabasePath() { return below(ResourcesFolder(), QStringLiteral("VNK.QTX")); }
QString WordLibPath() { return below(ResourcesFolder(), QStringLiteral("wordLib1.dat")); }
QString EditorFolder() { return below(ResourcesFolder(), QStringLiteral("Editor")); }
QString HelpFolder() { return below(ResourcesFolder(), QStringLiteral("help")); }
QString ImageFolder() { return below(ResourcesFolder(), QStringLiteral("Image")); }
QString PublishDiskFolder() { return below(below(ResourcesFolder(), QStringLiteral("PUBLISH")), QStringLiteral("DISK")); }
QString PublishWebFolder() { return below(below(ResourcesFolder(), QStringLiteral("PUBLISH")), QStringLiteral("WEB")); }
QString ProjectsFolder() { return below(ProgramFolder(), QStringLiteral("PROJECTS")); }
QString ProgramTempFolder() { return below(ProgramFolder(), QStringLiteral("TEMP")); }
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
QString ImportWorkFolder() { return privateWorkFolder(QStringLiteral("TEMP.VNK")); }

} // namespace vnk
