#pragma once
// Changes of the category tree and the records' places in a project
// database: adding, renaming, deleting and moving categories, refiling,
// deleting and purging records, and the per-category template choice.
// Multi-row changes run in one transaction: a failure leaves the tables as
// they were.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace vnk {

class Database;
class Recordset;

// ---- categories ----------------------------------------------------------------

struct CategoryRow {
    QString code;
    QString name;
};
// The rows of a recordset of (ClassID, Category) in the order a tree adds
// them: parents before children (shorter codes first), names in collation
// order among codes of one length. The recordset is left on its first row.
// A read that ended in an error leaves its text in `readError` and whether
// the file is damaged in `damaged`.
QList<CategoryRow> categoryRowsInTreeOrder(Recordset& rows, QString* readError = nullptr, bool* damaged = nullptr);

// Trims the name and cuts it to 50 characters, as new names are stored.
QString newCategoryName(const QString& answer);
// Adds a tblCategory row (code and name only). False on a database error.
bool addCategoryRow(Database& db, const QString& code, const QString& name);
// Stores the name exactly as typed; false when no row carries the code.
bool renameCategoryRow(Database& db, const QString& code, const QString& name);
// Deletes the category `code` with its subtree (every category for "") and
// moves the records of that subtree to the recycle bin, in one transaction.
bool deleteCategorySubtree(Database& db, const QString& code);

// Why a category move was refused before anything was written.
enum class MoveCheck { Ok, TargetFull, CodeTooLong, Invalid };
// Checks a move of the subtree `oldCode` to the new code `newCode` (the
// lowest free child code of the target, "" when the target has 100
// children): no code of the subtree may grow past 202 characters.
MoveCheck checkCategoryMove(Database& db, const QString& oldCode, const QString& newCode);
QString moveRefusalText(MoveCheck check);
// Rewrites every code of the subtree `oldCode` in tblCategory and tblMain
// to begin with `newCode`, in one transaction.
bool moveCategorySubtree(Database& db, const QString& oldCode, const QString& newCode);

// ---- records -------------------------------------------------------------------

// Refiles records under `code` ("98", "99" or a category), in one transaction.
bool moveRecords(Database& db, const QList<qint64>& ids, const QString& code);

// The stored file names (17 digits, a point, an extension of one to four
// letters or digits) that an HTML content names, each once, in order.
QStringList storedFileNames(const QString& content);

struct DeleteResult {
    QList<qint64> movedToBin;  // their items leave the list
    QList<qint64> purged;
    QStringList filesDeleted;  // stored files removed from the folder
    bool ok = true;
    bool stopped = false;      // stopped before the rows changed: nothing did
    QString error;             // for the user, when !ok
};
// What a long deletion tells while it runs (on its own thread, maybe) and
// how it is stopped.
struct DeleteControl {
    std::function<void(int done, int total)> progress; // after each record
    std::function<bool()> stopped;                      // asked after each record
};
// Deletes records: one outside the recycle bin goes into it, one inside it
// is purged (row, attachment rows, and the stored files that no remaining
// record's content and no remaining attachment row names). The rows change
// in one transaction; files are deleted after it commits. A stop before the
// commit changes nothing; once committed, the files are looked after all
// the same.
DeleteResult deleteRecords(Database& db, const QList<qint64>& ids, const QString& attachmentFolder,
                           const DeleteControl& control = {});
// Purges every record of the recycle bin.
DeleteResult emptyRecycleBin(Database& db, const QString& attachmentFolder, const DeleteControl& control = {});

// The page shown after a deletion (the picture lies in the resources folder).
QString deletedPageHtml();

// ---- templates -----------------------------------------------------------------

enum class TemplateKind { Page, Content };
// Sets TmpPageID or TmpContentID of a category; "" is the default. A
// non-empty id must name a tblTemplate row of the matching tmpMode (1 page,
// 2 content). False when no category row or no such template exists.
bool setCategoryTemplate(Database& db, const QString& code, TemplateKind kind, const QString& tmpId);
// The template id stored for a category ("" for the default or no row).
QString categoryTemplate(Database& db, const QString& code, TemplateKind kind);
// "已将页面模板 默认模板 应用于：" + name, or the content form.
QString templateAppliedText(TemplateKind kind, const QString& caption, const QString& nodeText);

} // namespace vnk
