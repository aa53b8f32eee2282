#include "core/dbmanager/DbManager.h"

#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/dbmanager/RepairedCategories.h"
#include "platform/FileNames.h"
#include "platform/FileOps.h"
#include "platform/Forms.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <memory>

#include <unistd.h>

namespace vnk {

namespace {

const QString kDatabaseName = QStringLiteral("database.mdb");
// What the jobs write beside database.mdb before it is whole.
const QString kCompactSuffix = QStringLiteral(".compact");
const QString kRestoreSuffix = QStringLiteral(".restore");
const QString kRepairSuffix = QStringLiteral(".repair");
// The database a restore replaced, until the restored one has opened.
const QString kPreviousSuffix = QStringLiteral(".before-restore");
const QString kPartSuffix = QStringLiteral(".part");
const QString kJournalSuffix = QStringLiteral("-journal");

QString databaseIn(const QString& folder)
{
    return findCaseInsensitive(folder, kDatabaseName);
}

QString folderKey(const QString& folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

QMutex& busyMutex()
{
    static QMutex m;
    return m;
}

QSet<QString>& busyFolders()
{
    static QSet<QString> folders;
    return folders;
}

// The database file of a job, or why there is none to work on.
QString jobDatabase(const QString& databaseFolder, QString* problem)
{
    const QString database = databaseIn(databaseFolder);
    if (const QString refusal = LinkRefusal(database); !refusal.isEmpty())
        *problem = refusal;
    else if (!QFileInfo(database).isFile())
        *problem = QStringLiteral("未找到数据库文件：") + QDir::toNativeSeparators(database);
    return database;
}

// Whether the file reads whole and is a database the program opens as it is.
bool databaseSound(const QString& database)
{
    if (!ProjectDatabaseProblem(database).isEmpty())
        return false;
    Database check;
    return check.open(database, Database::Mode::ReadOnly) && check.integrityOk();
}

JobResult damagedFailure(const QString& prefix, const FileJob& job)
{
    return JobResult::failure(prefix + job.error, vbCritical);
}

} // namespace

bool databaseJobsAvailable()
{
    return !SysSettings.LastProject.isEmpty() && !DBPath.isEmpty() && QFileInfo(databaseIn(DBPath)).isFile();
}

bool projectDatabaseReady()
{
    return !SysSettings.LastProject.isEmpty() && CurrentDB.isOpen();
}

bool databaseJobRunning(const QString& databaseFolder)
{
    if (databaseFolder.isEmpty())
        return false;
    const QMutexLocker lock(&busyMutex());
    return busyFolders().contains(folderKey(databaseFolder));
}

void RemoveJobLeftovers(const QString& databaseFolder)
{
    if (databaseFolder.isEmpty() || databaseJobRunning(databaseFolder))
        return;
    const QString database = QFileInfo(databaseIn(databaseFolder)).fileName();
    for (const QFileInfo& entry : sortedEntries(databaseFolder, QDir::Files | QDir::Hidden | QDir::System)) {
        QString name = entry.fileName();
        // A job file SQLite was writing may have its journal beside it.
        if (name.endsWith(kJournalSuffix))
            name.chop(kJournalSuffix.size());
        // The file a restore replaced goes once the restored one has passed
        // the open's check (the caller's): it is no longer needed.
        const bool leftover = name == database + kCompactSuffix || name == database + kRestoreSuffix
                              || name == database + kRepairSuffix || name == database + kPreviousSuffix
                              || (name.endsWith(kPartSuffix) && name.size() > kPartSuffix.size());
        if (leftover)
            QFile::remove(entry.filePath());
    }
}

QString backupFileName(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".bak");
}

QString asIsBackupFileName(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("-原样.bak");
}

QStringList listBackups(const QString& databaseFolder)
{
    QStringList names;
    for (const QFileInfo& entry : sortedEntries(databaseFolder, QDir::Files | QDir::Hidden))
        if (!entry.isSymLink() && entry.suffix().compare(QLatin1String("bak"), Qt::CaseInsensitive) == 0)
            names << entry.fileName();
    return names;
}

QString missingBackupText(const QString& backupName)
{
    return QStringLiteral("备份文件 ") + backupName
           + QStringLiteral(" 已不在数据库文件夹中（可能已被移走或删除），没有恢复，当前数据库未作改动。");
}

JobResult BackupDatabase(const QString& databaseFolder, FileJob& job, const QDate& day)
{
    QString problem;
    const QString database = jobDatabase(databaseFolder, &problem);
    if (!problem.isEmpty())
        return JobResult::failure(problem, vbCritical);
    // The compaction takes the first half of the bar, the copy the second.
    FileJob compact;
    compact.progress = [&job](int p) { job.report(p / 2); };
    if (!Database::compactFile(database, &compact)) {
        job.damaged = compact.damaged;
        job.error = compact.error;
        return damagedFailure(QStringLiteral("数据库备份失败："), job);
    }
    const QString name = backupFileName(day);
    FileJob copy;
    copy.progress = [&job](int p) { job.report(50 + p / 2); };
    if (!Database::backupFile(database, QDir(databaseFolder).filePath(name), copy)) {
        job.damaged = copy.damaged;
        job.error = copy.error;
        return damagedFailure(QStringLiteral("数据库备份失败："), job);
    }
    return JobResult::success(name);
}

JobResult BackupAsIs(const QString& databaseFolder, FileJob& job, const QDate& day)
{
    QString problem;
    const QString database = jobDatabase(databaseFolder, &problem);
    if (!problem.isEmpty())
        return JobResult::failure(problem, vbCritical);
    const QString name = asIsBackupFileName(day);
    if (!Database::copyFileAsIs(database, QDir(databaseFolder).filePath(name), job))
        return JobResult::failure(QStringLiteral("数据库备份失败：") + job.error, vbCritical);
    return JobResult::success(name);
}

JobResult RestoreDatabase(const QString& databaseFolder, const QString& backupName, FileJob& job)
{
    const QString backup = QDir(databaseFolder).filePath(backupName);
    const QFileInfo info(backup);
    if (!isPlainName(backupName) || info.isSymLink() || !info.isFile()
        || info.suffix().compare(QLatin1String("bak"), Qt::CaseInsensitive) != 0)
        return JobResult::failure(missingBackupText(backupName), vbExclamation);
    const QString database = databaseIn(databaseFolder);
    if (const QString refusal = LinkRefusal(database); !refusal.isEmpty())
        return JobResult::failure(refusal, vbCritical);

    const QString temp = database + kRestoreSuffix;
    QFile::remove(temp);
    auto fail = [&](const QString& why) {
        QFile::remove(temp);
        return JobResult::failure(QStringLiteral("恢复失败，当前数据库未作改动：") + why, vbCritical);
    };
    QString why;
    // The copy is most of the work; the check of the copy the rest.
    if (!copyFileWhole(backup, temp, [&job](qint64 done, qint64 total) {
            job.report(total > 0 ? int(done * 80 / total) : 0);
        }, &why))
        return fail(why);
    if (QFileInfo(temp).size() != info.size())
        return fail(QStringLiteral("备份文件复制不完整"));
    {
        Database check;
        if (!check.open(temp, Database::Mode::ReadOnly))
            return fail(QStringLiteral("备份 ") + backupName + QStringLiteral(" 无法打开：") + check.lastError());
        const bool sound = check.integrityOk();
        check.close();
        if (!sound)
            return fail(QStringLiteral("备份 ") + backupName + QStringLiteral(" 已损坏。"));
    }
    // The backup must open as a project opens it: a file of another schema
    // would replace the project and then be refused.
    if (QString problem = ProjectDatabaseProblem(temp); !problem.isEmpty()) {
        problem.replace(QDir::toNativeSeparators(temp), QStringLiteral("备份 ") + backupName);
        return fail(problem);
    }
    job.report(95);
    QFile(temp).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // The current database stays under a second name until the restored one
    // has opened (FinishRestore); database.mdb itself is never missing.
    const QString previous = database + kPreviousSuffix;
    QFile::remove(previous);
    if (::link(QFile::encodeName(database).constData(), QFile::encodeName(previous).constData()) != 0
        && !copyFileWhole(database, previous, {}, &why))
        return fail(QStringLiteral("无法保留当前数据库（") + why + QStringLiteral("）"));
    // A journal left by a crash belongs to the old file; on the new one it
    // would be played back as if it were its own.
    const QString journal = database + QStringLiteral("-journal");
    if (QFileInfo::exists(journal))
        QFile::rename(journal, previous + QStringLiteral("-journal"));
    if (!replaceFile(temp, database, &why)) {
        QFile::remove(previous);
        return fail(why);
    }
    job.report(100);
    return JobResult::success(QStringLiteral("Restore job from ") + backupName + QStringLiteral(" to  database.mdb completed."));
}

bool FinishRestore(const QString& databaseFolder, bool opened, QString* error)
{
    const QString database = databaseIn(databaseFolder);
    const QString previous = database + kPreviousSuffix;
    if (!QFileInfo::exists(previous))
        return opened;
    if (opened) {
        QFile::remove(previous);
        QFile::remove(previous + QStringLiteral("-journal"));
        return true;
    }
    QFile::remove(database + QStringLiteral("-journal"));
    if (!replaceFile(previous, database, error))
        return false;
    if (QFileInfo::exists(previous + QStringLiteral("-journal")))
        QFile::rename(previous + QStringLiteral("-journal"), database + QStringLiteral("-journal"));
    return true;
}

JobResult CompactDatabase(const QString& databaseFolder, FileJob& job)
{
    QString problem;
    const QString database = jobDatabase(databaseFolder, &problem);
    if (!problem.isEmpty())
        return JobResult::failure(problem, vbCritical);
    if (!Database::compactFile(database, &job))
        return damagedFailure(QStringLiteral("数据库压缩失败："), job);
    return JobResult::success(QStringLiteral("数据库压缩与修复作业已完成"));
}

JobResult RepairDatabase(const QString& databaseFolder, FileJob& job, SalvageReport* reportOut)
{
    QString problem;
    const QString database = jobDatabase(databaseFolder, &problem);
    if (!problem.isEmpty())
        return JobResult::failure(problem, vbCritical);
    // A sound database of the program is left as it is: no rebuild, no copy.
    job.report(0);
    if (databaseSound(database))
        return JobResult::success(QStringLiteral("数据库修复作业已完成：未发现损坏，数据库未作改动。"));
    // The new file is made beside the damaged one: a folder that takes no
    // file is said before the work, in its own words.
    if (const QString problem = FolderWriteProblem(databaseFolder); !problem.isEmpty())
        return JobResult::failure(QStringLiteral("数据库修复失败，原数据库未作改动：") + problem, vbCritical);
    const QString temp = database + kRepairSuffix;
    QFile::remove(temp);
    SalvageReport report;
    if (!salvageDatabase(database, temp, TemplateDatabasePath(), job, &report)) {
        QFile::remove(temp);
        return JobResult::failure(QStringLiteral("数据库修复失败，原数据库未作改动：") + job.error, vbCritical);
    }
    // Records whose category rows were lost come back into the tree's sight.
    QStringList rebuiltCategories;
    {
        Database repaired;
        QString why;
        if (!repaired.open(temp) || !RebuildMissingCategories(repaired, &rebuiltCategories, &why)) {
            if (why.isEmpty())
                why = repaired.lastError();
            repaired.close();
            QFile::remove(temp);
            return JobResult::failure(QStringLiteral("数据库修复失败，原数据库未作改动：") + why, vbCritical);
        }
    }
    // The damaged file stays beside the new one, under a name no job reads:
    // once. A repair killed after keeping it left that name; another damaged
    // file kept earlier is not this one and stays as it is.
    QString kept = KeptDamagedCopy(database);
    QString why;
    bool keptOk = !kept.isEmpty();
    if (!keptOk) {
        kept = DamagedCopyName(database);
        // A copy is made under a part name the next open removes: a kill
        // midway leaves no half copy under the kept name.
        const QString part = kept + kPartSuffix;
        keptOk = ::link(QFile::encodeName(database).constData(), QFile::encodeName(kept).constData()) == 0
                 || (copyFileWhole(database, part, {}, &why) && replaceFile(part, kept, &why));
        if (!keptOk)
            QFile::remove(part);
    }
    if (!keptOk) {
        QFile::remove(temp);
        return JobResult::failure(QStringLiteral("数据库修复失败，原数据库未作改动：无法保留损坏的原文件（") + why
                                      + QStringLiteral("）"),
                                  vbCritical);
    }
    // A journal of the damaged file goes with it, never onto the new file.
    const QString journal = database + QStringLiteral("-journal");
    if (QFileInfo::exists(journal))
        QFile::rename(journal, kept + QStringLiteral("-journal"));
    if (!replaceFile(temp, database, &why)) {
        QFile::remove(temp);
        return JobResult::failure(QStringLiteral("数据库修复失败，原数据库未作改动：") + why, vbCritical);
    }
    if (reportOut)
        *reportOut = report;
    // Each table that lost anything on a line of its own; the whole ones
    // in one word.
    QString message = QStringLiteral("数据库修复作业已完成，保留 %1 条数据行。").arg(report.rowsKept);
    QStringList whole;
    for (const TableCount& t : report.tables) {
        if (t.lost == 0 && t.damagedPages == 0 && t.partial == 0 && !report.tablesLost.contains(t.table)) {
            whole << t.table;
            continue;
        }
        message += QStringLiteral("\n%1：保留 %2 行").arg(t.table).arg(t.kept);
        if (t.lost > 0)
            message += QStringLiteral("，丢失 %1 行").arg(t.lost);
        if (t.damagedPages > 0)
            message += QStringLiteral("，%1 处损坏无法读取").arg(t.damagedPages);
        if (t.partial > 0)
            message += QStringLiteral("，%1 行部分内容丢失").arg(t.partial);
        message += QStringLiteral("。");
    }
    QStringList rebuilt;
    for (const QString& name : report.tablesLost)
        if (std::none_of(report.tables.begin(), report.tables.end(), [&](const TableCount& t) { return t.table == name; }))
            rebuilt << name;
    if (!rebuilt.isEmpty())
        message += QStringLiteral("\n表 %1 未能读出，已建为空表。").arg(rebuilt.join(QStringLiteral("、")));
    if (!whole.isEmpty() && whole.size() < report.tables.size())
        message += QStringLiteral("\n其余各表完整。");
    if (report.schemaRebuilt)
        message += QStringLiteral("\n数据库的结构已损坏，已按程序模板中的结构找出各表读取。");
    if (!rebuiltCategories.isEmpty())
        message += QStringLiteral("\n%1 个分类已丢失而其中仍有记录，已重建为“%2”等分类，请改回原来的名称。")
                       .arg(rebuiltCategories.size())
                       .arg(RepairedCategoryName(rebuiltCategories.first()));
    message += QStringLiteral("\n损坏的原文件保留为 ") + QFileInfo(kept).fileName() + QStringLiteral("。");
    return JobResult::success(message);
}

// ---- the runner --------------------------------------------------------------------

DbJobRunner::DbJobRunner(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<vnk::JobResult>();
}

DbJobRunner::~DbJobRunner()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        const QMutexLocker lock(&busyMutex());
        busyFolders().remove(m_folder);
    }
}

bool DbJobRunner::start(const QString& databaseFolder, std::function<JobResult(FileJob&)> body)
{
    if (m_thread)
        return false;
    m_folder = folderKey(databaseFolder);
    {
        const QMutexLocker lock(&busyMutex());
        busyFolders().insert(m_folder);
    }
    struct Outcome {
        JobResult result;
        bool damaged = false;
    };
    auto outcome = std::make_shared<Outcome>();
    auto last = std::make_shared<std::atomic<int>>(-1);
    m_thread = QThread::create([this, body = std::move(body), outcome, last] {
        FileJob job;
        // Only changes cross to the window's thread.
        job.progress = [this, last](int percent) {
            if (last->exchange(percent) != percent)
                emit progress(percent);
        };
        outcome->result = body(job);
        outcome->damaged = job.damaged;
    });
    connect(m_thread, &QThread::finished, this, [this, outcome] {
        m_thread->deleteLater();
        m_thread = nullptr;
        {
            const QMutexLocker lock(&busyMutex());
            busyFolders().remove(m_folder);
        }
        emit finished(outcome->result, outcome->damaged);
    });
    m_thread->start();
    return true;
}

} // namespace vnk
