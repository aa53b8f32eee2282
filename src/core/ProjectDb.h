#pragma once
#include <QString>
#include <QVariant>

namespace vnk {

// Opens the project named by SysSettings.LastProject at DBPath: CurrentDB,
// CurrentRS on tblMain, CategoryRS on tblCategory, and the record total.
// Does nothing when no project is set. False when the database could not be
// opened (the message is in LoadDbError()).
// A database that is a link, not a database, or lacks the program's tables
// is refused and stays closed; LoadDbError() says why in the user's words.
// A file that opens but cannot be read whole opens (so that what is left can
// be saved) and is reported with ReportDatabaseDamage.
bool Load_DB();
QString LoadDbError();

// Why `file` cannot be a project database ("" when it can): a link, an
// empty file, a damaged or foreign file, a table or column missing, a
// table defined with constraints or unique indexes that change what a
// write does, or a trigger or view that the program's own schema does not
// have. Only
// reads the file, but for the journal a crashed writer left beside it: that
// is rolled back, as SQLite does, and the last committed state is judged.
QString ProjectDatabaseProblem(const QString& file);

// Adds the Hits column to tblMain when it is missing.
void CheckHitsField();
// Adds one column to a table of the database at DBPath; every error is ignored.
// Type numbers: 1 yes/no, 3 16-bit integer, 4 long, 7 double, 8 date, 10 text, 12 memo.
void AddDBField(const QString& table, const QString& column, int type, int size, const QVariant& defaultValue);

// Closes every database object: the project database, its recordsets and
// the word dictionary.
void CloseAllDB();

// The word dictionary (resources/wordLib1.dat). Opened by the main window's
// load; Load_DB reopens it after CloseAllDB when it had been opened before.
bool OpenWordLibDB();

// DBPath of a project: its database folder with a trailing "/".
QString DatabaseFolderWithSlash(const QString& project);

} // namespace vnk
