#include "core/AppPaths.h"

#include "platform/FileOps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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

QString LinkedPartOf(const QString& path)
{
    const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString base = QDir::cleanPath(QFileInfo(ProgramFolder()).absoluteFilePath());
    // Inside the program folder every part below it counts; the program
    // folder itself may be reached through a link, as the user installed it.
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
