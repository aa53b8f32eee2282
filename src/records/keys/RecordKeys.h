#pragma once
#include <QString>

namespace vnk {

class Database;

// Record keys and stored file names: the local time "yyyyMMddHHmmss" followed
// by a random number from 100 to 999, 17 digits in all.

// A key that no row of tblMain carries yet (drawn again while one does).
QString NewIDKey(Database& db);
// A key drawn without looking at any database.
QString NewIDKey();

// A stored file name: a new key, ".", and the extension as the stored-name
// rule keeps it (storedFileExtension: a plain ASCII one as given). With
// a folder, a name whose file already exists there is drawn again, so a new
// name never replaces a stored file.
QString GetRndFileName(const QString& extension, const QString& folder = {});

// True for a 17-digit record key.
bool isRecordKey(const QString& text);

} // namespace vnk
