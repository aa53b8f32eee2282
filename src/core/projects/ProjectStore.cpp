/*
 * Implements the project jobs on the file system below ProjectsFolder(), where each project is one
 * subfolder holding a database folder and an attachment folder. The name checks, list rows and
 * open-project test are shared by the jobs, which return a JobResult instead of showing anything.
 * openProject is the only job that sets SysSettings.LastProject and DBPath, and it restores both
 * on failure. Copies and deletes refuse links and a copy of a folder into itself before touching
 * any file.
 */
#include "core/projects/ProjectStore.h"

#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "core/Templates.h"
#include "platform/DateText.h"
#include "platform/FileOps.h"
#include "platform/Forms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace vnk {

namespace {

const QString kRefusedCharacters = QStringLiteral("\\/:*?\"<>|");

// Joins without checking; callers validate the name first.
QString folderOf(const QString& name)
{
    return QDir(ProjectsFolder()).filePath(name);
}

// The existing entry of PROJECTS/ with this name in any letter case, or "".
QString existingEntry(const QString& name)
{
    const QString found = findCaseInsensitive(ProjectsFolder(), name);
    // A dangling link is not "existing" to QFileInfo::exists, so isSymLink is checked too and a
    // broken link still blocks the name; the entry's own letter case is returned.
    return QFileInfo::exists(found) || QFileInfo(found).isSymLink() ? QFileInfo(found).fileName() : QString();
}


QDateTime creationTime(const QFileInfo& info)
{
    // Not every file system keeps a birth time; the change time is the nearest.
    const QDateTime born = info.birthTime();
    // An invalid birth time falls back to the modification time, so created can equal modified.
    return born.isValid() ? born : info.lastModified();
}

// Windows deletes read-only entries once their attributes are cleared; here a
// folder without write permission keeps its entries, so give it back first.
void makeTreeWritable(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir())
        return;
    const QByteArray path = QFile::encodeName(folder);
    struct stat st;
    // lstat does not follow links; the mask keeps the entry's own mode bits and S_IRWXU adds owner
    // read, write and search, so the entries can be listed and removed.
    if (::lstat(path.constData(), &st) == 0)
        ::chmod(path.constData(), (st.st_mode & 07777) | S_IRWXU);
    // The parent is made writable before its subfolders are entered; links are never followed.
    for (const QFileInfo& entry : sortedEntries(folder))
        if (entry.isDir() && !entry.isSymLink())
            makeTreeWritable(entry.filePath());
}

} // namespace

bool hasRefusedNameCharacter(const QString& name)
{
    for (const QChar c : name)
        if (kRefusedCharacters.contains(c))
            return true;
    return false;
}

ProjectNameCheck checkProjectName(const QString& name, const QString& except)
{
    // A blank-only name is reported as Empty, not as IllegalCharacters, because this test runs
    // first.
    if (name.trimmed().isEmpty())
        return ProjectNameCheck::Empty;
    if (hasRefusedNameCharacter(name) || !isValidProjectName(name))
        return ProjectNameCheck::IllegalCharacters;
    // Looked up in any letter case: with folder "Alpha" present, "ALPHA" is InUse unless except is
    // "Alpha".
    const QString existing = existingEntry(name);
    if (!existing.isEmpty() && existing != except)
        return ProjectNameCheck::InUse;
    return ProjectNameCheck::Ok;
}

QString projectNameMessage(ProjectNameCheck check)
{
    switch (check) {
    case ProjectNameCheck::Ok: return {};
    case ProjectNameCheck::Empty: return QStringLiteral("项目不能为空！");
    case ProjectNameCheck::IllegalCharacters: return QStringLiteral("项目名称包含非法字符！");
    case ProjectNameCheck::InUse: return QStringLiteral("与已有项目重名，请更改项目名称。");
    }
    // A value outside the four gives an empty message, as Ok does.
    return {};
}

ProjectRow projectRow(const QString& name)
{
    ProjectRow row;
    row.name = name;
    // The times are those of the database file and stay invalid when it is missing.
    const QFileInfo db(DatabaseFileIn(folderOf(name)));
    row.hasDatabase = db.isFile();
    if (row.hasDatabase) {
        row.created = creationTime(db);
        row.modified = db.lastModified();
        row.accessed = db.lastRead();
    }
    return row;
}

QList<ProjectRow> Load_Projects()
{
    QDir().mkpath(ProjectsFolder());
    QList<ProjectRow> rows;
    // Hidden folders are listed too; each must still pass isValidProjectName, which rejects "."
    // and "..".
    for (const QFileInfo& entry : sortedEntries(ProjectsFolder(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry.isSymLink() || !isValidProjectName(entry.fileName()))
            continue; // only plain folders of PROJECTS/ are projects
        rows.append(projectRow(entry.fileName()));
    }
    return rows;
}

bool projectExists(const QString& name)
{
    return isValidProjectName(name) && QFileInfo(folderOf(name)).isDir();
}

bool isOpenProject(const QString& name)
{
    // Compared as folders: the names are looked up without regard to case.
    return !SysSettings.LastProject.isEmpty() && !name.isEmpty()
           && QDir::cleanPath(folderOf(name)) == QDir::cleanPath(folderOf(SysSettings.LastProject));
}

JobResult createProject(const QString& name)
{
    const ProjectNameCheck check = checkProjectName(name);
    if (check != ProjectNameCheck::Ok)
        return JobResult::failure(projectNameMessage(check), vbOKOnly);
    const QString templateDb = TemplateDatabasePath();
    if (!QFileInfo(templateDb).isFile())
        return JobResult::failure(QStringLiteral("未找到模板数据库：") + QDir::toNativeSeparators(templateDb), vbCritical);

    QDir().mkpath(ProjectsFolder());
    const QString folder = folderOf(name);
    // A non-empty refusal text means the folder path goes through a link and is not used.
    if (const QString refusal = LinkRefusal(folder); !refusal.isEmpty())
        return JobResult::failure(refusal, vbCritical);
    // mkdir, not mkpath: a folder made meanwhile by someone else is not ours.
    if (!QDir().mkdir(folder))
        return JobResult::failure(QStringLiteral("无法创建项目文件夹：") + QDir::toNativeSeparators(folder), vbCritical);
    const QString database = DatabaseFileIn(folder);
    // The chain stops at the first failing step; the copied database ends up writable by its owner
    // only.
    const bool ok = QDir().mkdir(DatabaseFolderIn(folder)) && QDir().mkdir(AttachmentFolderIn(folder))
                    && QFile::copy(templateDb, database)
                    && QFile(database).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (!ok) {
        removeRecursive(folder); // leave no half project in the list
        return JobResult::failure(QStringLiteral("无法创建项目：") + name, vbCritical);
    }
    return JobResult::success();
}

JobResult openProject(const QString& name)
{
    if (!projectExists(name))
        return JobResult::failure(QStringLiteral("未找到项目：") + name, vbExclamation);
    // LastProject keeps only the folder's name, and DBPath is derived from it.
    const QString folder = QFileInfo(folderOf(name)).fileName();
    if (!QFileInfo(DatabaseFileIn(folderOf(folder))).isFile())
        return JobResult::failure(QStringLiteral("未找到项目文件，请重新选择！"), vbExclamation);

    // Both globals are saved before any change so a failed load can put them back.
    const QString previousProject = SysSettings.LastProject;
    const QString previousPath = DBPath;
    SysSettings.LastProject = folder;
    DBPath = DatabaseFolderWithSlash(folder);
    // Load_DB reads the globals just set, so they must be assigned before it.
    if (Load_DB())
        return JobResult::success();
    // Read before the reload below, so it describes the project that failed.
    const QString error = LoadDbError();
    // The project could not be opened: the one that was open stays open.
    SysSettings.LastProject = previousProject;
    DBPath = previousPath;
    // Reloaded only when a project was open before; otherwise nothing is open afterwards.
    if (!previousProject.isEmpty())
        Load_DB();
    return JobResult::failure(QStringLiteral("无法打开项目数据库：") + error, vbCritical);
}

JobResult renameProject(const QString& oldName, const QString& typed)
{
    if (isOpenProject(oldName))
        return JobResult::failure(QStringLiteral("无法重命名当前正在操作的项目！"), vbExclamation);
    // Refused characters are tested on the text as typed, before trimming.
    if (hasRefusedNameCharacter(typed))
        return JobResult::failure(projectNameMessage(ProjectNameCheck::IllegalCharacters), vbOKOnly);
    const QString newName = typed.trimmed();
    // An unchanged name succeeds without touching the disk.
    if (newName == oldName)
        return JobResult::success();
    if (!projectExists(oldName))
        return JobResult::failure(QStringLiteral("未找到项目：") + oldName, vbExclamation);
    const QString oldFolder = folderOf(oldName);
    // The folder's own name is passed as except, so changing only the letter case, "alpha" to
    // "Alpha", is accepted.
    const ProjectNameCheck check = checkProjectName(newName, QFileInfo(oldFolder).fileName());
    if (check != ProjectNameCheck::Ok)
        return JobResult::failure(projectNameMessage(check), vbOKOnly);
    if (!QDir().rename(oldFolder, QDir(ProjectsFolder()).filePath(newName)))
        return JobResult::failure(QStringLiteral("项目重命名失败：") + oldName, vbCritical);
    return JobResult::success();
}

JobResult deleteProject(const QString& name)
{
    if (isOpenProject(name))
        return JobResult::failure(QStringLiteral("无法删除当前正在操作的项目！"), vbExclamation);
    const QString folder = folderOf(name);
    const QFileInfo info(folder);
    // A valid name keeps the folder directly inside PROJECTS/, and a link is refused so the
    // removal cannot reach its target.
    if (!isValidProjectName(name) || info.isSymLink() || !info.isDir())
        return JobResult::failure(QStringLiteral("无效的文件夹名称:") + QDir::toNativeSeparators(folder), vbCritical);
    makeTreeWritable(folder);
    // A removal that stops partway can leave part of the project deleted; DeleteProject refreshes
    // the list either way.
    if (!removeRecursive(folder))
        return JobResult::failure(QStringLiteral("无效的文件夹名称:") + QDir::toNativeSeparators(folder), vbCritical);
    return JobResult::success();
}

ImportCandidate inspectImportFolder(const QString& chosenFolder)
{
    ImportCandidate c;
    // Made absolute and cleaned so a trailing "/" cannot make the name below empty.
    c.folder = QDir::cleanPath(QFileInfo(chosenFolder).absoluteFilePath());
    c.name = QFileInfo(c.folder).fileName();
    c.hasDatabase = QFileInfo(DatabaseFileIn(c.folder)).isFile();
    // Only a valid name is looked up; an invalid one is refused later by importProject.
    c.nameInUse = isValidProjectName(c.name) && !existingEntry(c.name).isEmpty();
    return c;
}

JobResult importProject(const ImportCandidate& candidate)
{
    if (!candidate.hasDatabase)
        return JobResult::failure(QStringLiteral("目标位置无项目文件！"), vbExclamation);
    if (!isValidProjectName(candidate.name) || hasRefusedNameCharacter(candidate.name))
        return JobResult::failure(projectNameMessage(ProjectNameCheck::IllegalCharacters), vbExclamation);
    // Files of the open project must not be replaced under its open database.
    if (isOpenProject(candidate.name))
        return JobResult::failure(QStringLiteral("无法覆盖当前正在操作的项目！"), vbExclamation);
    const QString existing = existingEntry(candidate.name);
    // An existing folder's own letter case is reused, so the copy merges into it instead of making
    // a second folder differing only in case.
    const QString target = folderOf(existing.isEmpty() ? candidate.name : existing);
    // Tested both ways: neither folder may lie inside the other.
    if (isInsideFolder(target, candidate.folder) || isInsideFolder(candidate.folder, target))
        return JobResult::failure(QStringLiteral("导入失败：项目文件夹不能复制到自身。"), vbExclamation);
    // Never copied through a link into a folder outside the program's.
    if (const QString refusal = LinkRefusal(target); !refusal.isEmpty())
        return JobResult::failure(refusal, vbCritical);
    // Recorded before the copy, so cleanup removes only a folder the import itself created.
    const bool existed = QFileInfo::exists(target);
    if (!copyRecursive(candidate.folder, target)) {
        if (!existed)
            removeRecursive(target); // a partial new project is no project
        return JobResult::failure(QStringLiteral("导入作业失败，部分文件未能复制！"), vbCritical);
    }
    return JobResult::success(QStringLiteral("导入作业完成！"), vbInformation);
}

bool exportTargetExists(const QString& name, const QString& targetFolder)
{
    const QString target = QDir(targetFolder).filePath(name);
    // A dangling link counts as existing, as in existingEntry.
    return QFileInfo::exists(target) || QFileInfo(target).isSymLink();
}

JobResult exportProject(const QString& name, const QString& targetFolder)
{
    if (isOpenProject(name))
        return JobResult::failure(QStringLiteral("无法导出当前正在操作的项目！"), vbExclamation);
    if (!projectExists(name))
        return JobResult::failure(QStringLiteral("请选择要导出的项目。"), vbInformation);
    const QString source = QDir::cleanPath(QFileInfo(folderOf(name)).absoluteFilePath());
    // Both paths are absolute and cleaned so isInsideFolder compares like with like.
    const QString target = QDir::cleanPath(QFileInfo(QDir(targetFolder).filePath(name)).absoluteFilePath());
    if (isInsideFolder(target, source))
        return JobResult::failure(QStringLiteral("导出失败：目标位置不能在项目文件夹之内。"), vbExclamation);
    if (QFileInfo(target).isSymLink())
        return JobResult::failure(QStringLiteral("导出失败：目标位置无效。"), vbExclamation);
    // A failed copy leaves what was copied at the target.
    if (!copyRecursive(source, target))
        return JobResult::failure(QStringLiteral("导出作业失败，部分文件未能复制！"), vbCritical);
    return JobResult::success();
}

qint64 folderSize(const QString& folder)
{
    qint64 total = 0;
    for (const QFileInfo& entry : sortedEntries(folder)) {
        // Links are skipped entirely, neither counted nor entered.
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            if (!entry.fileName().startsWith(QLatin1Char('.')))
                total += folderSize(entry.filePath());
        } else {
            total += entry.size();
        }
    }
    return total;
}

QString megabytesText(qint64 bytes)
{
    // Decimal megabytes with one digit: 2,340,000 bytes gives "2.3".
    return QString::number(static_cast<double>(bytes) / 1000000.0, 'f', 1);
}

ProjectProperties projectProperties(const QString& name)
{
    ProjectProperties p;
    p.name = name;
    p.isOpen = isOpenProject(name);
    const QString folder = folderOf(name);
    p.location = QStringLiteral("位置: ") + QDir::toNativeSeparators(folder);
    p.size = QStringLiteral("大小: ") + megabytesText(folderSize(folder)) + QStringLiteral("M");
    // The date is that of the database file from projectRow; it is invalid when the file is
    // missing.
    p.lastEditTime = QStringLiteral("修改时间: ") + shortDateText(projectRow(name).modified);
    return p;
}

QString projectInfoPage(const QString& name)
{
    const ProjectRow row = projectRow(name);
    auto line = [](const QString& label, const QString& value) {
        // Only the value is escaped; labels are fixed text, and every line ends in a break tag.
        return label + value.toHtmlEscaped() + QStringLiteral("<br>");
    };
    // A missing time gives an empty value, not an invalid date text.
    auto when = [](const QDateTime& t) { return t.isValid() ? dateTimeText(t) : QString(); };
    const QString text = line(QStringLiteral("项目名称： "), name)
                         + line(QStringLiteral("项目位置： "), QDir::toNativeSeparators(folderOf(name)))
                         + line(QStringLiteral("创建时间： "), when(row.created))
                         + line(QStringLiteral("修改时间： "), when(row.modified))
                         + line(QStringLiteral("访问时间： "), when(row.accessed));
    QString page = LoadTemplate(QStringLiteral("ProjectPageTemplate.htm"));
    // Every occurrence of the placeholder is replaced.
    page.replace(QStringLiteral("$HTMLSTRING$"), text);
    return page;
}

} // namespace vnk
