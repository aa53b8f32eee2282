#pragma once
// The database manager's jobs on the open project's database folder: backup
// into "<yyyy-MM-dd>.bak", restore from such a backup, and compaction. Each
// job closes every database of the program first; the caller reopens the
// project with Load_DB when the manager closes. Only database.mdb is handled.
#include "core/projects/ProjectStore.h"

#include <QDate>
#include <QStringList>

namespace vnk {

// True while a project is open and its database file exists: the manager's
// jobs are unavailable otherwise.
bool databaseJobsAvailable();
// True when the open project's database may be used: a project is open and
// CurrentDB is open (false while the manager has closed it).
bool projectDatabaseReady();

// "2024-03-05.bak"
QString backupFileName(const QDate& day);
// The backups of a database folder, sorted by name (oldest day first).
QStringList listBackups(const QString& databaseFolder);

// Compacts database.mdb, then copies it to the day's backup (replacing an
// earlier backup of that day). Gives in `message` the backup's file name.
JobResult BackupDatabase(const QString& databaseFolder, const QDate& day = QDate::currentDate());
// Replaces database.mdb by a backup: the backup is copied to a temporary file
// beside it, checked whole and sound, and only then renamed over the database.
// A damaged backup leaves the database as it was.
JobResult RestoreDatabase(const QString& databaseFolder, const QString& backupName);
// Rewrites database.mdb compactly; the original stays until the compacted file
// replaces it in one rename.
JobResult CompactDatabase(const QString& databaseFolder);

} // namespace vnk
