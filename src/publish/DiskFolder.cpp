#include "publish/DiskFolder.h"

#include "core/AppPaths.h"
#include "core/util/FileMan.h"
#include "core/util/StrConvert.h"
#include "core/util/XcopyFile.h"
#include "platform/FileOps.h"
#include "platform/Gbk.h"
#include "common/DiskIndexes.h"
#include "publish/PublishContacts.h"

#include <QDir>
#include <QFileInfo>

namespace vnk {

QString PictureFileName(const QString& picturePath)
{
    return TrimBlanks(picturePath).isEmpty() ? QString() : GetFileName(picturePath);
}

namespace {

// A value on one line: CR LF pairs go as they always did (the lines are
// joined), and so does every other line break a text box may give.
QString oneLine(QString value)
{
    value.remove(QStringLiteral("\r\n"));
    value.remove(QLatin1Char('\r'));
    value.remove(QLatin1Char('\n'));
    value.remove(QChar(0x2028));
    value.remove(QChar(0x2029));
    return value;
}

QString diskResource(const QString& name)
{
    return findCaseInsensitive(PublishDiskFolder(), name);
}

// A single file copied as the shell would (it asks before replacing and
// reports its own failures); the step fails only when no file is there after.
QString shellCopyStep(const QString& source, const QString& target)
{
    ShellCopyFile(source, target);
    if (!QFileInfo(target).isFile())
        return QStringLiteral("无法复制文件：%1\n到：%2").arg(source, target);
    return {};
}

} // namespace

QByteArray SysConfigBytes(const DiskSettings& s)
{
    const QList<QPair<const char*, QString>> keys = {
        {"DatabaseName", s.DatabaseName},
        {"splashFontColor", s.splashFontColor},
        {"splashFontName", s.splashFontName},
        {"splashFontSize", s.splashFontSize},
        {"splashBgImage", PictureFileName(s.splashBgImage)},
        {"aboutCreator", s.aboutCreator},
        {"aboutUnit", s.aboutUnit},
        {"aboutTel", s.aboutTel},
        {"aboutEmail", s.aboutEmail},
        {"aboutHomepage", s.aboutHomepage},
        {"aboutCopyright", s.aboutCopyright},
        {"aboutMemo", s.aboutMemo},
    };
    QString text = QStringLiteral("[sysinfo]\r\n");
    for (const auto& [key, value] : keys)
        text += QLatin1String(key) + QLatin1Char('=') + oneLine(value) + QStringLiteral("\r\n");
    return gbkEncode(text);
}

QString DiskViewerProgram()
{
    return diskResource(QStringLiteral("Zeph_DuvU2.0"));
}

QStringList DiskJobMissingFiles(const QString& project)
{
    QStringList missing;
    if (!QFileInfo(DiskViewerProgram()).isFile())
        missing << QStringLiteral("光盘浏览程序 ") + DiskViewerProgram();
    if (!QFileInfo(diskResource(QStringLiteral("AutoRun.inf"))).isFile())
        missing << diskResource(QStringLiteral("AutoRun.inf"));
    if (!QFileInfo(diskResource(QStringLiteral("HELP"))).isDir())
        missing << diskResource(QStringLiteral("HELP"));
    if (!QFileInfo(ProjectDatabaseFile(project)).isFile())
        missing << ProjectDatabaseFile(project);
    return missing;
}

QList<PublishStep> DiskPublishSteps(const DiskJob& job)
{
    const QString target = job.targetFolder;
    const QString picture = TrimBlanks(job.settings.splashBgImage).isEmpty() ? QString() : job.settings.splashBgImage;
    const QByteArray ini = SysConfigBytes(job.settings);
    const QString database = ProjectDatabaseFile(job.project);
    const QString attachments = ProjectAttachmentFolder(job.project);
    const bool includeFiles = job.includeFiles;

    QList<PublishStep> steps;
    steps << PublishStep{1, 10, QStringLiteral("Generating sysConfig.ini file..."), [target, ini] {
                             QString error;
                             if (!atomicWrite(target + QStringLiteral("sysConfig.ini"), ini, &error))
                                 return QStringLiteral("无法写入 sysConfig.ini：") + error;
                             return QString();
                         }, {}};
    steps << PublishStep{10, 20, QStringLiteral("copy splash background image..."), [target, picture] {
                             if (picture.isEmpty())
                                 return QString();
                             QDir().mkpath(target + QStringLiteral("MISC"));
                             return shellCopyStep(picture, target + QStringLiteral("MISC/") + GetFileName(picture));
                         }, {}};
    steps << PublishStep{20, 30, QStringLiteral("copy exe program..."), [target] {
                             return shellCopyStep(DiskViewerProgram(), target + QStringLiteral("Zeph_DisK.exe"));
                         }, {}};
    steps << PublishStep{30, 40, QStringLiteral("copy autorun.inf file..."), [target] {
                             return shellCopyStep(diskResource(QStringLiteral("AutoRun.inf")),
                                                  target + QStringLiteral("AutoRun.inf"));
                         }, {}};
    steps << PublishStep{40, 50, QStringLiteral("xcopy HELP directory..."), {}, [target](PublishJobContext& c) {
                             return CopyTreeForJob(c, diskResource(QStringLiteral("HELP")), target + QStringLiteral("HELP"));
                         }};
    // Only the database itself: the backups beside it stay with the project.
    steps << PublishStep{50, 60, QStringLiteral("xcopy Database directory..."), {}, [target, database](PublishJobContext& c) {
                             const QString error = CopyDatabaseForJob(c, database, target + QStringLiteral("Database"));
                             return error.isEmpty() ? AddViewerIndexes(target + QStringLiteral("Database/database.mdb"))
                                                    : error;
                         }};
    steps << PublishStep{60, 100, QStringLiteral("Saving related documents..."), {},
                         [target, attachments, includeFiles](PublishJobContext& c) {
                             if (!includeFiles || !QFileInfo(attachments).isDir())
                                 return QString();
                             return CopyTreeForJob(c, attachments, target + QStringLiteral("Attachment"));
                         }};
    return steps;
}

} // namespace vnk
