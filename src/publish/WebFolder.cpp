/*
 * Builds the web folder of a publication from the installation's web resources and the open
 * project. The wizard's settings become const.asp bytes through TextToHtml and the GBK encoder.
 * WebJobMissingFiles checks, before a job, the same sources the steps later read. WebPublishSteps
 * captures every path and the const.asp bytes when it is called, so the steps keep working on
 * those values. When a write folder is given, the steps fill it and a last step merges it into the
 * target through MoveStagedFolder.
 */
#include "publish/WebFolder.h"

#include "core/AppPaths.h"
#include "core/util/StrConvert.h"
#include "core/util/XcopyFile.h"
#include "platform/FileOps.h"
#include "platform/Gbk.h"
#include "publish/PublishContacts.h"
#include "publish/PublishStaging.h"

#include <QDir>
#include <QFileInfo>

namespace vnk {

namespace {

// Names are looked up case-insensitively inside the installation's web folder, so "skin" finds a
// folder shipped as "SKIN".
QString webResource(const QString& name)
{
    return findCaseInsensitive(PublishWebFolder(), name);
}

// Adds no escaping of its own; a value's quotes are made harmless by TextToHtml before it gets
// here.
QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// Accepts one to five ASCII digits after trimming, valued 1 to 10000: " 00020 " gives 20, while
// "10001", "+5" and "1e3" are refused. A null `value` only checks the text.
bool parseMaxPerPage(const QString& text, int* value)
{
    const QString t = text.trimmed();
    // Five digits at most keeps toInt far from overflow before the range test.
    if (t.isEmpty() || t.size() > 5)
        return false;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const int n = t.toInt();
    if (n < 1 || n > 10000)
        return false;
    if (value)
        *value = n;
    return true;
}

QByteArray ConstAspBytes(const WebSettings& s)
{
    const auto enc = [](const QString& text) { return TextToHtml(text); };
    // Text of blanks only counts as not given, so the program's own contact text is used instead.
    const auto given = [](const QString& text) { return !TrimBlanks(text).isEmpty(); };
    QStringList lines;
    lines << QStringLiteral("<%");
    lines << QStringLiteral("Const ProjectName=") + quoted(enc(s.projectName));
    // A whole number, written as one: nothing else can reach the script.
    lines << QStringLiteral("Const MaxPerPage=") + QString::number(s.maxPerPage);
    lines << QStringLiteral("Const AllowDownload=") + quoted(s.allowDownload ? QStringLiteral("YES") : QStringLiteral("NO"));
    lines << QStringLiteral("Const AllowCopyText=") + quoted(s.allowCopyText ? QStringLiteral("YES") : QStringLiteral("NO"));
    lines << QStringLiteral("Const aboutVersion=")
            + quoted(QStringLiteral("Version：<a href=") + kProductDownload + QStringLiteral(">Zeph_DB Ver1.0 SR1</a>"));
    // A blank creator falls back to the program's contact link, and the e-mail typed is then
    // dropped too.
    lines << QStringLiteral("Const aboutCreator=")
            + quoted(given(s.aboutCreator)
                         ? QStringLiteral("<a href=mailto:") + enc(s.aboutEmail) + QLatin1Char('>') + enc(s.aboutCreator)
                               + QStringLiteral("</a>")
                         : QStringLiteral("<a href=mailto:") + kContactMail + QLatin1Char('>') + kContactName
                               + QStringLiteral("</a>"));
    lines << QStringLiteral("Const aboutUnit=") + quoted(enc(s.aboutUnit));
    lines << QStringLiteral("Const aboutTel=") + quoted(given(s.aboutTel) ? enc(s.aboutTel) : kContactTel);
    lines << QStringLiteral("Const aboutHomepage=")
            + quoted(given(s.aboutHomepage) ? QStringLiteral("<a href=") + enc(s.aboutHomepage) + QLatin1Char('>')
                                                  + enc(s.aboutHomepage) + QStringLiteral("</a>")
                                            : QStringLiteral("<a href=") + kProductHomePage + QLatin1Char('>')
                                                  + kProductSiteHost + QStringLiteral("</a>"));
    lines << QStringLiteral("Const aboutCopyright=")
            + quoted(given(s.aboutCopyright) ? enc(s.aboutCopyright)
                                             : QStringLiteral("Copy Right (R)： ") + QString::number(s.year)
                                                   + QLatin1Char(' ') + kContactName);
    // The memo line is left out entirely when blank, while the unit line is always written, even
    // empty.
    if (given(s.aboutMemo))
        lines << QStringLiteral("Const aboutMemo=") + quoted(enc(s.aboutMemo));
    lines << QStringLiteral("%>");
    // The last line also ends with CR LF, as every line before it does.
    return gbkEncode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QStringList WebSkins()
{
    QStringList skins;
    // Links are skipped, so a skin cannot lead the copy outside the SKIN folder.
    for (const QFileInfo& entry : sortedEntries(webResource(QStringLiteral("SKIN")), QDir::Dirs | QDir::NoDotAndDotDot))
        if (!entry.isSymLink())
            skins << entry.fileName();
    return skins;
}

QString WebSkinFolder(const QString& skin)
{
    return findCaseInsensitive(webResource(QStringLiteral("SKIN")), skin);
}

QString WebSkinPreview(const QString& skin)
{
    const QString thumb = findCaseInsensitive(WebSkinFolder(skin), QStringLiteral("thumb.jpg"));
    // An existing folder or a missing thumb.jpg both give empty.
    return QFileInfo(thumb).isFile() ? thumb : QString();
}

QStringList WebJobMissingFiles(const QString& project, const QString& skin)
{
    QStringList missing;
    if (!QFileInfo(webResource(QStringLiteral("index.asp"))).isFile())
        missing << webResource(QStringLiteral("index.asp"));
    if (!QFileInfo(webResource(QStringLiteral("PROGRAM"))).isDir())
        missing << webResource(QStringLiteral("PROGRAM"));
    // The plain-name test comes before the folder test, so a skin name with path separators is
    // reported as missing rather than looked up. An empty skin is reported with the SKIN folder's
    // path.
    if (skin.isEmpty() || !isPlainName(skin) || !QFileInfo(WebSkinFolder(skin)).isDir())
        missing << QStringLiteral("网页风格 ") + (skin.isEmpty() ? webResource(QStringLiteral("SKIN")) : WebSkinFolder(skin));
    if (!QFileInfo(ProjectDatabaseFile(project)).isFile())
        missing << ProjectDatabaseFile(project);
    return missing;
}

QList<PublishStep> WebPublishSteps(const WebJob& job)
{
    const QString final = job.targetFolder;
    // With no write folder every step writes straight into the target, and no move step is added.
    const QString target = job.writeFolder.isEmpty() ? final : job.writeFolder;
    const QByteArray constAsp = ConstAspBytes(job.settings);
    const QString skinFolder = WebSkinFolder(job.skin);
    const QString database = ProjectDatabaseFile(job.project);
    const QString attachments = ProjectAttachmentFolder(job.project);
    const bool includeFiles = job.includeFiles;
    // Copied here: the steps run later, after the job struct may be gone.
    const std::function<void()> closeDatabases = job.closeDatabases;

    QList<PublishStep> steps;
    steps << PublishStep{1, 20, QStringLiteral("Generating const.asp file..."), [target, final] {
                             const QString index = target + QStringLiteral("index.asp");
                             ShellCopyFile(webResource(QStringLiteral("index.asp")), index, final + QStringLiteral("index.asp"));
                             // The copy is taken as done when index.asp is in either the write
                             // folder or the final target.
                             if (!QFileInfo(index).isFile() && !QFileInfo(final + QStringLiteral("index.asp")).isFile())
                                 return QStringLiteral("无法复制文件：") + index;
                             return QString();
                         }, {}};
    steps << PublishStep{20, 40, QStringLiteral("Copy skin scheme..."), {}, [target, skinFolder](PublishJobContext& c) {
                             return CopyTreeForJob(c, skinFolder, target + QStringLiteral("Stylesheet"));
                         }};
    // The constants go into the new web folder only; the installation's
    // program folder stays as it was shipped.
    steps << PublishStep{40, 50, QStringLiteral("xcopy Program directory..."), {}, [target, constAsp](PublishJobContext& c) {
                             const QString error = CopyTreeForJob(c, webResource(QStringLiteral("PROGRAM")),
                                                                  target + QStringLiteral("Program"));
                             if (!error.isEmpty())
                                 return error;
                             QString writeError;
                             // This write must follow the Program copy, or the shipped const.asp
                             // copied in would replace the one made from the settings.
                             if (!atomicWrite(target + QStringLiteral("Program/const.asp"), constAsp, &writeError))
                                 return QStringLiteral("无法写入 const.asp：") + writeError;
                             return QString();
                         }};
    steps << PublishStep{50, 80, QStringLiteral("Saving related documents..."), {},
                         [target, attachments, includeFiles](PublishJobContext& c) {
                             // Not including files, or a project without an attachment folder, is
                             // a success with nothing copied.
                             if (!includeFiles || !QFileInfo(attachments).isDir())
                                 return QString();
                             return CopyTreeForJob(c, attachments, target + QStringLiteral("Attachment"));
                         }};
    steps << PublishStep{80, 80, QStringLiteral("xcopy Database directory..."), [closeDatabases] {
                             // Run before the database copy so the file is not held open while it
                             // is read; an empty function is skipped.
                             if (closeDatabases)
                                 closeDatabases();
                             return QString();
                         }, {}};
    // Only the database itself: the backups beside it stay with the project.
    steps << PublishStep{80, 100, QStringLiteral("xcopy Database directory..."), {}, [target, database](PublishJobContext& c) {
                             c.fileText(QStringLiteral("copying files..."));
                             return CopyDatabaseForJob(c, database, target + QStringLiteral("Database"));
                         }};
    if (target != final)
        steps << PublishStep{100, 100, QStringLiteral("xcopy Database directory..."), {}, [target, final](PublishJobContext&) {
                                 // Last, so the target takes the new files only after every step
                                 // before has succeeded.
                                 return MoveStagedFolder(target, final);
                             }};
    return steps;
}

} // namespace vnk
