#pragma once
// The database manager's jobs on the open project's database folder: backup
// into "<yyyy-MM-dd>.bak", restore from such a backup, compaction, and for a
// damaged database a copy as it is and a repair. The window closes every
// database of its own thread first and runs a job on a thread of its own
// (DbJobRunner), with its own connection; the window reopens the project with
// Load_DB when the job ends. Only database.mdb is handled.
#include "core/projects/ProjectStore.h"
#include "platform/Database.h"
#include "platform/DatabaseRepair.h"

#include <QDate>
#include <QObject>
#include <QStringList>
#include <functional>

class QThread;

namespace vnk {

// True while a project is open and its database file exists: the manager's
// jobs are unavailable otherwise.
bool databaseJobsAvailable();
// True when the open project's database may be used: a project is open and
// CurrentDB is open (false while the manager has closed it).
bool projectDatabaseReady();
// True while a job of the manager works in `databaseFolder`: the project
// there is not opened meanwhile.
bool databaseJobRunning(const QString& databaseFolder);
// Removes what a job killed midway left in `databaseFolder` (a half-written
// compaction, backup, restore or repair). Nothing else is touched.
void RemoveJobLeftovers(const QString& databaseFolder);

// "2024-03-05.bak"
QString backupFileName(const QDate& day);
// "2024-03-05-原样.bak": the copy of a damaged database as it is.
QString asIsBackupFileName(const QDate& day);
// The backups of a database folder, sorted by name (oldest day first).
QStringList listBackups(const QString& databaseFolder);
// The refusal of a restore whose backup is no longer in the folder (moved or
// deleted by another program since it was listed).
QString missingBackupText(const QString& backupName);

// The jobs. Each runs on any thread, with connections of its own, and
// expects the program's connections to the file to be closed. `job` hears
// the progress; after a failure job.damaged tells that the database itself
// cannot be read whole.

// Compacts database.mdb, then copies it to the day's backup (replacing an
// earlier backup of that day). Gives in `message` the backup's file name.
// A damaged database is refused (job.damaged): see BackupAsIs.
JobResult BackupDatabase(const QString& databaseFolder, FileJob& job, const QDate& day = QDate::currentDate());
// Copies database.mdb byte for byte, readable or not, to asIsBackupFileName.
JobResult BackupAsIs(const QString& databaseFolder, FileJob& job, const QDate& day = QDate::currentDate());
// Replaces database.mdb by a backup: the backup is copied to a temporary file
// beside it, checked whole, sound and as an open checks a project, and only
// then renamed over the database. The database it replaced stays beside it
// until FinishRestore. A backup that fails a check leaves the database as it
// was, and the message names the backup.
JobResult RestoreDatabase(const QString& databaseFolder, const QString& backupName, FileJob& job);
// After a restore, once the project was opened or failed to open: `opened`
// drops the database the restore replaced, otherwise it is put back. False
// when it could not be put back (`error` says why).
bool FinishRestore(const QString& databaseFolder, bool opened, QString* error = nullptr);
// Rewrites database.mdb compactly; the original stays until the compacted file
// replaces it in one rename.
JobResult CompactDatabase(const QString& databaseFolder, FileJob& job);
// Rebuilds database.mdb from what can still be read of it. The damaged file
// stays beside it as "database.mdb.damaged-<yyyyMMdd-HHmmss>"; `message`
// says what was kept. A file that reads whole and opens as a project
// database is left as it is, and the message says no damage was found.
JobResult RepairDatabase(const QString& databaseFolder, FileJob& job, SalvageReport* report = nullptr);

// Runs one job at a time on a thread of its own and reports on the thread
// that made it. The job's folder counts as busy (databaseJobRunning) from
// start() to finished().
class DbJobRunner : public QObject {
    Q_OBJECT
public:
    explicit DbJobRunner(QObject* parent = nullptr);
    // Waits for a running job: a job is never cut off midway.
    ~DbJobRunner() override;

    bool isRunning() const { return m_thread != nullptr; }
    // False when a job is running already.
    bool start(const QString& databaseFolder, std::function<JobResult(FileJob&)> body);

signals:
    void progress(int percent);
    // `damaged`: the database could not be read whole.
    void finished(const vnk::JobResult& result, bool damaged);

private:
    QThread* m_thread = nullptr;
    QString m_folder;
};

} // namespace vnk

Q_DECLARE_METATYPE(vnk::JobResult)
