#pragma once
// The package import job: a data exchange package merged into a project
// under a new container category. Nothing of the project changes until
// the whole document has been read and checked; the rows go in within one
// transaction; the package's files wait beside the project's files for the
// commit that names them, so that a kill at any moment leaves either the
// whole import or nothing (see WorkJournal).
#include "exchange/XmlDb.h"

#include <QDateTime>
#include <QStringList>
#include <functional>

namespace vnk {

class Database;

// The code of a package category below the container: the container code
// followed by the old code's digits below the package's root, the root's
// own last two included.
QString ReRootedCode(const QString& oldCode, const QString& rootCode, const QString& containerCode);

// A template key: six digits (or empty for the default template).
bool isTemplateKey(const QString& text);
// A date as packages carry it: "yyyy-MM-dd HH:mm:ss", the day alone, the
// Windows forms "yyyy/M/d H:mm:ss", or a time alone (on the zero date).
// Invalid for anything else.
QDateTime ParsePackageDate(const QString& text);

struct ImportJob {
    QString packagePath;
    QString attachmentFolder;
    QString workFolder;     // emptied before the package is unpacked into it
    QString containerCode;  // NewCategoryID
    QString containerName;  // the package's file name
    std::function<bool(qint64 done, qint64 total)> onUnzip; // false stops
    std::function<bool()> stopped;                          // asked while the document is checked
    // While the document is read and checked (on a thread of its own):
    // `done` of its `total` bytes, `items` records checked so far.
    std::function<void(qint64 done, qint64 total, qint64 items)> onRead;
    std::function<void(qint64 count)> onCount;              // the number of records, once read
    std::function<bool(qint64 number, qint64 count, const QString& title)> onItem; // false stops
    std::function<bool(QString& password)> passwordPrompt;
    // The package's files on their way in: `done` of `total` set beside the
    // project's files before the commit; once more with `committed` true
    // when the rows are committed and the files take their places.
    std::function<void(qint64 done, qint64 total, bool committed)> onFiles;
};

struct ImportResult {
    enum Status { Ok, Stopped, NoContainer, UnzipFailed, NoDocument, Unreadable, Invalid, DatabaseFailed };
    Status status = Ok;
    QString message;          // why it failed, for the user
    qint64 records = 0;
    int categories = 0;
    QStringList filesNotMoved; // files that could not be moved in after the commit
    bool ok() const { return status == Ok; }
};

ImportResult ImportPackage(Database& db, const ImportJob& job);

} // namespace vnk
