#include "publish/DiskFolder.h"

#include "core/AppPaths.h"
#include "core/util/FileMan.h"
#include "core/util/StrConvert.h"
#include "core/util/XcopyFile.h"
#include "platform/FileOps.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "platform/zip/DeflateBlock.h" // usableCores
#include "common/DiskIndexes.h"
#include "publish/PublishContacts.h"
#include "publish/PublishStaging.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>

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

// A single file copied as the shell would (it asks before replacing the
// one in `finalPath` and reports its own failures); the step fails only when
// no file is there after.
QString shellCopyStep(const QString& source, const QString& target, const QString& finalPath)
{
    ShellCopyFile(source, target, finalPath);
    if (!QFileInfo(target).isFile() && !QFileInfo(finalPath).isFile())
        return QStringLiteral("无法复制文件：%1\n到：%2").arg(source, finalPath);
    return {};
}

// The failure told when the work beside the attachments' copy failed with
// `error`. A failure of the copy comes first: it may have ended that work (a
// full disk is filled by the copy, and found by whatever writes next), so a
// copy still running on a full disk is let run to its own end, which the
// full disk brings at once; any other failure stops it.
QString FailureBesideFiles(const QString& error, TreeCopyBeside& files, const QString& target)
{
    if (!files.failed() && !DiskIsFull(target))
        files.stop();
    const QString filesError = files.wait();
    return filesError.isEmpty() ? error : filesError;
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

qint64 DiskListingBytes(const QString& databaseFile)
{
    Database db;
    if (!db.open(databaseFile, Database::Mode::ReadOnly))
        return 0; // the job's copy names what is wrong with the file
    // Read through the record list's index where the project has it. Each row
    // is stored three times (the table and its two indexes), with its ID and
    // some bytes of bookkeeping. The listing is written in key order, so its
    // pages are nearly full; the upper pages of an index repeat keys of the
    // pages below. An index entry longer than a page's share (a long title)
    // spills over into pages of its own, in each of the two indexes.
    constexpr qint64 kPage = 4096;
    constexpr int kIndexEntryInPage = 1002; // SQLite's most for an entry of an index on 4096-byte pages
    bool ok = false;
    const double bytes = db.scalar(QStringLiteral("SELECT total(n) * 3 * 1.25 + total(CASE WHEN n > ?1 THEN 1 + n / ?2 ELSE 0 END) * 2 * ?3 FROM"
                                                  " (SELECT ifnull(length(CAST(Title AS BLOB)), 0) + ifnull(length(CAST(TimeEdit AS BLOB)), 0)"
                                                  " + ifnull(length(CAST(ClassID AS BLOB)), 0) + 32 AS n FROM tblMain)"),
                                   {kIndexEntryInPage, kPage - 4, kPage}, &ok).toDouble();
    if (!ok)
        return 0;
    return qint64(bytes) + 6 * kPage;
}

QList<PublishStep> DiskPublishSteps(const DiskJob& job)
{
    const QString final = job.targetFolder;
    const QString target = job.writeFolder.isEmpty() ? final : job.writeFolder;
    const QString picture = TrimBlanks(job.settings.splashBgImage).isEmpty() ? QString() : job.settings.splashBgImage;
    const QByteArray ini = SysConfigBytes(job.settings);
    const QString database = ProjectDatabaseFile(job.project);
    const QString attachments = ProjectAttachmentFolder(job.project);
    const bool includeFiles = job.includeFiles;

    QList<PublishStep> steps;
    steps << PublishStep{1, 2, QStringLiteral("Generating sysConfig.ini file..."), [target, ini] {
                             QString error;
                             if (!atomicWrite(target + QStringLiteral("sysConfig.ini"), ini, &error))
                                 return QStringLiteral("无法写入 sysConfig.ini：") + error;
                             return QString();
                         }, {}};
    steps << PublishStep{2, 3, QStringLiteral("copy splash background image..."), [target, final, picture] {
                             if (picture.isEmpty())
                                 return QString();
                             QDir().mkpath(target + QStringLiteral("MISC"));
                             const QString name = QStringLiteral("MISC/") + GetFileName(picture);
                             return shellCopyStep(picture, target + name, final + name);
                         }, {}};
    steps << PublishStep{3, 5, QStringLiteral("copy exe program..."), [target, final] {
                             const QString name = QStringLiteral("Zeph_DisK.exe");
                             return shellCopyStep(DiskViewerProgram(), target + name, final + name);
                         }, {}};
    steps << PublishStep{5, 6, QStringLiteral("copy autorun.inf file..."), [target, final] {
                             const QString name = QStringLiteral("AutoRun.inf");
                             return shellCopyStep(diskResource(QStringLiteral("AutoRun.inf")), target + name, final + name);
                         }, {}};
    steps << PublishStep{6, 8, QStringLiteral("xcopy HELP directory..."), {}, [target](PublishJobContext& c) {
                             return CopyTreeForJob(c, diskResource(QStringLiteral("HELP")), target + QStringLiteral("HELP"));
                         }};
    // Only the database itself: the backups beside it stay with the project.
    // The viewer's listing is read from the project's database while its
    // bytes are copied, under the same lock: each record's row is read once.
    // The attachments are copied from the start of this step on, beside the
    // database: each copy waits on different things. The bar's shares follow
    // the time each step takes.
    auto listing = std::make_shared<DiskListing>();
    auto files = std::make_shared<TreeCopyBeside>();
    steps << PublishStep{8, 55, QStringLiteral("xcopy Database directory..."), {},
                         [target, database, attachments, includeFiles, listing, files](PublishJobContext& c) {
                             // The database's bytes and the listing keep a core busy each: the
                             // attachments take what the process has beside them.
                             if (includeFiles && QFileInfo(attachments).isDir())
                                 files->start(c, attachments, target + QStringLiteral("Attachment"), qMax(1, usableCores() - 2));
                             const QString error = CopyDatabaseForJob(
                                 c, database, target + QStringLiteral("Database"),
                                 [listing, files](Database& source, const IndexProgress& progress, QString* error) {
                                     return listing->read(source, [&](double f) { return !files->failed() && progress(f); }, error);
                                 });
                             if (error.isEmpty())
                                 return error;
                             return FailureBesideFiles(error, *files, target);
                         }};
    // The listing is written into the copy while the attachments' copy goes on.
    steps << PublishStep{55, 99, QStringLiteral("Saving related documents..."), {}, [target, listing, files](PublishJobContext& c) {
                             std::atomic<double> written{0};
                             auto report = [&] { c.progress((written.load() + files->fraction()) / 2); };
                             const QString listingError =
                                 AddViewerListing(target + QStringLiteral("Database/database.mdb"), *listing, [&](double f) {
                                     written = f;
                                     report();
                                     return !c.stopRequested() && !files->failed();
                                 });
                             *listing = DiskListing(); // its memory back
                             written = 1.0;
                             if (!listingError.isEmpty())
                                 return FailureBesideFiles(listingError, *files, target);
                             return files->wait(report);
                         }};
    if (target != final)
        steps << PublishStep{99, 100, QStringLiteral("Saving related documents..."), {}, [target, final](PublishJobContext&) {
                                 return MoveStagedFolder(target, final);
                             }};
    return steps;
}

} // namespace vnk
