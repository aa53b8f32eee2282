#include "core/dbmanager/DbManager.h"

#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "platform/Database.h"
#include "platform/FileOps.h"
#include "platform/Forms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace vnk {

namespace {

const QString kDatabaseName = QStringLiteral("database.mdb");

QString databaseIn(const QString& folder)
{
    return findCaseInsensitive(folder, kDatabaseName);
}

// Closes every database, then compacts database.mdb in place.
JobResult closeAndCompact(const QString& databaseFolder, const QString& failurePrefix)
{
    CloseAllDB();
    const QString database = databaseIn(databaseFolder);
    if (!QFileInfo(database).isFile())
        return JobResult::failure(QStringLiteral("未找到数据库文件：") + QDir::toNativeSeparators(database), vbCritical);
    QString error;
    if (!Database::compactFile(database, &error))
        return JobResult::failure(failurePrefix + error, vbCritical);
    return JobResult::success();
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

QString backupFileName(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".bak");
}

QStringList listBackups(const QString& databaseFolder)
{
    QStringList names;
    for (const QFileInfo& entry : sortedEntries(databaseFolder, QDir::Files | QDir::Hidden))
        if (!entry.isSymLink() && entry.suffix().compare(QLatin1String("bak"), Qt::CaseInsensitive) == 0)
            names << entry.fileName();
    return names;
}

JobResult BackupDatabase(const QString& databaseFolder, const QDate& day)
{
    const JobResult compacted = closeAndCompact(databaseFolder, QStringLiteral("数据库备份失败："));
    if (!compacted)
        return compacted;
    const QString database = databaseIn(databaseFolder);
    QString error;
    const QString name = backupFileName(day);
    if (!Database::backupFile(database, QDir(databaseFolder).filePath(name), &error))
        return JobResult::failure(QStringLiteral("数据库备份失败：") + error, vbCritical);
    return JobResult::success(name);
}

JobResult RestoreDatabase(const QString& databaseFolder, const QString& backupName)
{
    CloseAllDB();
    const QString backup = QDir(databaseFolder).filePath(backupName);
    const QFileInfo info(backup);
    if (!isPlainName(backupName) || info.isSymLink() || !info.isFile()
        || info.suffix().compare(QLatin1String("bak"), Qt::CaseInsensitive) != 0)
        return JobResult::failure(QStringLiteral("未找到备份文件：") + backupName, vbExclamation);

    const QString database = databaseIn(databaseFolder);
    const QString temp = database + QStringLiteral(".restore");
    QFile::remove(temp);
    auto fail = [&](const QString& why) {
        QFile::remove(temp);
        return JobResult::failure(QStringLiteral("恢复失败，当前数据库未作改动：") + why, vbCritical);
    };
    if (!QFile::copy(backup, temp))
        return fail(QStringLiteral("无法复制备份文件 ") + backupName);
    if (QFileInfo(temp).size() != info.size())
        return fail(QStringLiteral("备份文件复制不完整"));
    {
        Database check;
        if (!check.open(temp, Database::Mode::ReadOnly))
            return fail(check.lastError());
        const bool sound = check.integrityOk() && check.tableExists(QStringLiteral("tblMain"))
                           && check.tableExists(QStringLiteral("tblCategory"));
        check.close();
        if (!sound)
            return fail(QStringLiteral("备份文件已损坏"));
    }
    QFile(temp).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // A journal left by a crash belongs to the old file; on the new one it
    // would be played back as if it were its own.
    QFile::remove(database + QStringLiteral("-journal"));
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(database).constData()) != 0)
        return fail(QStringLiteral("无法替换数据库文件"));
    return JobResult::success(QStringLiteral("Restore job from ") + backupName + QStringLiteral(" to  database.mdb completed."));
}

JobResult CompactDatabase(const QString& databaseFolder)
{
    const JobResult compacted = closeAndCompact(databaseFolder, QStringLiteral("数据库压缩失败："));
    if (!compacted)
        return compacted;
    return JobResult::success(QStringLiteral("数据库压缩与修复作业已完成"));
}

} // namespace vnk
