/*
 * Writes catalog changes to the project database: categories addressed by ClassID codes, records
 * moved or deleted, stored files cleaned up, and category templates. Subtree work builds its WHERE
 * part with subtreeCondition, and changes to many rows run in a Transaction that rolls back when a
 * step fails and the function returns before commit. Deleting moves a record to the recycle code
 * first, and purges only records that are already there. Files named by purged content or
 * attachments are removed after commit, and only when no remaining record still names them.
 */
#include "catalog/CatalogStore.h"

#include "catalog/CategoryCodes.h"
#include "core/AppPaths.h"
#include "platform/Database.h"
#include "platform/FileOps.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

namespace vnk {

// ---- categories ----------------------------------------------------------------

QString newCategoryName(const QString& answer)
{
    // Trimmed and cut to 50 characters; an answer of blanks only comes back empty.
    return answer.trimmed().left(50);
}

bool addCategoryRow(Database& db, const QString& code, const QString& name)
{
    // Any code that is not a category code is refused before the database is touched.
    if (!isCategoryCode(code))
        return false;
    return db.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category) VALUES (?, ?)"), {code, name});
}

bool renameCategoryRow(Database& db, const QString& code, const QString& name)
{
    if (!isCategoryCode(code))
        return false;
    // The first row that carries the code, as a recordset moved to it would.
    const QVariant rowid = db.scalar(QStringLiteral("SELECT rowid FROM tblCategory WHERE ClassID = ? LIMIT 1"), {code});
    // When no row carries the code, nothing is renamed.
    if (!rowid.isValid())
        return false;
    return db.execute(QStringLiteral("UPDATE tblCategory SET Category = ? WHERE rowid = ?"), {name, rowid});
}

bool deleteCategorySubtree(Database& db, const QString& code)
{
    // An empty code passes on to subtreeCondition; any other code has to be a category code.
    if (!code.isEmpty() && !isCategoryCode(code))
        return false;
    Transaction tx(db);
    if (!tx.ok())
        return false;
    // Each statement gets its own parameter list. The recycle code goes first in p2 because its
    // SET placeholder comes before the placeholders of the condition.
    QVariantList p1, p2;
    const QString inCategories = subtreeCondition(code, p1);
    const QString inRecords = subtreeCondition(code, p2);
    p2.prepend(kRecycleCode);
    // Category rows and the moves of their records share one transaction, so a failure in either
    // leaves both tables as they were.
    if (!db.execute(QStringLiteral("DELETE FROM tblCategory WHERE ") + inCategories, p1))
        return false;
    if (!db.execute(QStringLiteral("UPDATE tblMain SET ClassID = ? WHERE ") + inRecords, p2))
        return false;
    return tx.commit();
}

MoveCheck checkCategoryMove(Database& db, const QString& oldCode, const QString& newCode)
{
    // An empty target code is reported as a full target.
    if (newCode.isEmpty())
        return MoveCheck::TargetFull;
    // A target inside the moved subtree is refused: old "0102" and new "010203".
    if (!isCategoryCode(oldCode) || newCode.startsWith(oldCode))
        return MoveCheck::Invalid;
    QVariantList params;
    const QString cond = subtreeCondition(oldCode, params);
    // The deepest code in the subtree, and at least the old code itself.
    const int deepest = std::max<int>(
        oldCode.size(), db.scalar(QStringLiteral("SELECT max(length(ClassID)) FROM tblCategory WHERE ") + cond, params).toInt());
    // For example, old length 4, deepest 10 and new length 6 give 10-4+6 = 12, which must not pass
    // kMaxClassIdLength.
    if (newCode.size() > kMaxClassIdLength || deepest - oldCode.size() + newCode.size() > kMaxClassIdLength)
        return MoveCheck::CodeTooLong;
    if (!isCategoryCode(newCode))
        return MoveCheck::Invalid;
    // Rows left over under the new code (not shown in the tree) would merge
    // with the moved subtree and give two categories one code.
    QVariantList taken;
    const QString takenCond = subtreeCondition(newCode, taken);
    if (db.scalar(QStringLiteral("SELECT 1 FROM tblCategory WHERE ") + takenCond + QStringLiteral(" LIMIT 1"), taken).isValid())
        return MoveCheck::Invalid;
    return MoveCheck::Ok;
}

QString moveRefusalText(MoveCheck check)
{
    // Ok maps to an empty text.
    switch (check) {
    case MoveCheck::TargetFull:
        return QStringLiteral("Maximum exceeded: \r\n\r\nSubcategory added exceeds # 100");
    case MoveCheck::CodeTooLong:
        return QStringLiteral("Maximum exceeded: \r\n\r\nCategory code exceeds 202 characters");
    case MoveCheck::Invalid:
        return QStringLiteral("拖放目标无效！");
    case MoveCheck::Ok:
        break;
    }
    return {};
}

bool moveCategorySubtree(Database& db, const QString& oldCode, const QString& newCode)
{
    if (!isCategoryCode(oldCode) || !isCategoryCode(newCode))
        return false;
    Transaction tx(db);
    if (!tx.ok())
        return false;
    // The same prefix swap is applied to categories and to records. SQL substr counts from 1, so
    // it keeps the old code from its length plus one: old "0102", new "05" turns "010203" into
    // "0503".
    for (const char* table : {"tblCategory", "tblMain"}) {
        // A fresh list for each table, because subtreeCondition adds the condition's values after
        // the two already set.
        QVariantList params{newCode, oldCode.size() + 1};
        const QString cond = subtreeCondition(oldCode, params);
        if (!db.execute(QStringLiteral("UPDATE %1 SET ClassID = ? || substr(ClassID, ?) WHERE ").arg(QLatin1String(table)) + cond,
                        params))
            return false;
    }
    return tx.commit();
}

// ---- records -------------------------------------------------------------------

bool moveRecords(Database& db, const QList<qint64>& ids, const QString& code)
{
    // The code is checked once, and one prepared statement runs for each ID. Any failure returns
    // before commit, so no record moves.
    if (!isValidClassId(code))
        return false;
    Transaction tx(db);
    if (!tx.ok())
        return false;
    Statement move(db, QStringLiteral("UPDATE tblMain SET ClassID = ? WHERE ID = ?"));
    for (qint64 id : ids)
        if (!move.execute({code, id}))
            return false;
    return tx.commit();
}

QStringList storedFileNames(const QString& content)
{
    // 17 digits, a point and an extension of up to four characters, standing
    // on their own (not part of a longer run of digits or letters).
    static const QRegularExpression re(QStringLiteral("(?<![0-9])[0-9]{17}\\.[A-Za-z0-9_]{1,4}(?![A-Za-z0-9_])"));
    // For example, "a 12345678901234567.png b 12345678901234567.PNG" yields one name, the first
    // spelling; names keep the order in which they first appear.
    QStringList names;
    QSet<QString> seen;
    auto it = re.globalMatch(content);
    while (it.hasNext()) {
        const QString name = it.next().captured(0);
        if (!seen.contains(name.toLower())) {
            seen.insert(name.toLower());
            names << name;
        }
    }
    return names;
}

namespace {

constexpr qsizetype kStemLength = 17;

bool isDigitStem(const QString& stem)
{
    // Exactly 17 ASCII digits.
    if (stem.size() != kStemLength)
        return false;
    for (QChar c : stem)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Names among `names` that a remaining record's content or attachment row
// still names (compared without regard to case), one content scan in all.
QSet<QString> stillNamed(Database& db, const QStringList& names)
{
    // Attachment rows are checked name by name, and only the names they miss go on to the content
    // scan.
    QSet<QString> named;
    QStringList open;
    for (const QString& n : names) {
        if (db.scalar(QStringLiteral("SELECT 1 FROM tblAttachment WHERE FileName = ? COLLATE NOCASE LIMIT 1"), {n}).isValid())
            named.insert(n.toLower());
        else
            open << n;
    }
    if (open.isEmpty())
        return named;
    // Stored names are 17 digits, a point and an extension: each is looked
    // for where a point follows 17 digits, so one pass over the contents
    // finds them all (a search per name read every content again each time).
    QHash<QString, QStringList> byStem;
    // A name whose stem (everything before the last point) is not 17 digits, such as "a.b.txt"
    // with stem "a.b", falls back to a plain substring search.
    QStringList others;
    for (const QString& n : open) {
        const QString stem = n.section(QLatin1Char('.'), 0, -2);
        if (isDigitStem(stem))
            byStem[stem] << n;
        else
            others << n;
    }
    Recordset rs = db.query(QStringLiteral("SELECT Content FROM tblMain"));
    for (; !rs.eof(); rs.moveNext()) {
        const QString content = rs.field(0).toString();
        // The search starts at index 17, so that every point found has 17 characters before it.
        for (qsizetype dot = content.indexOf(QLatin1Char('.'), kStemLength); dot >= 0;
             dot = content.indexOf(QLatin1Char('.'), dot + 1)) {
            // The 17 characters before the point are looked up as a stem. A name matches when its
            // extension starts the text after the point, compared without regard to case.
            const auto it = byStem.constFind(content.mid(dot - kStemLength, kStemLength));
            if (it == byStem.constEnd())
                continue;
            for (const QString& n : *it)
                if (QStringView(content).mid(dot + 1).startsWith(QStringView(n).mid(kStemLength + 1), Qt::CaseInsensitive))
                    named.insert(n.toLower());
        }
        // Each leftover name is searched for in each content in turn.
        for (const QString& n : std::as_const(others))
            if (content.contains(n, Qt::CaseInsensitive))
                named.insert(n.toLower());
    }
    // A read cut short keeps every file: nothing is deleted on a guess.
    if (!rs.lastError().isEmpty())
        for (const QString& n : open)
            named.insert(n.toLower());
    // Names are returned in lower case, and callers compare them in lower case.
    return named;
}

// Tells the progress; false when the job is to stop.
bool tellAndGoOn(const DeleteControl& control, int done, int total)
{
    // Both callbacks are optional; without a stop callback the job goes on.
    if (control.progress)
        control.progress(done, total);
    return !control.stopped || !control.stopped();
}

bool deleteStoredFile(const QString& folder, const QString& name)
{
    // Only a plain name is used, so a name cannot reach outside the folder by its path.
    if (!isPlainName(name))
        return false;
    // The file is looked up without regard to case, and the path found must lie inside the folder.
    const QString path = findCaseInsensitive(folder, name);
    if (!isInsideFolder(path, folder))
        return false;
    const QFileInfo info(path);
    // A missing file or a directory returns false. A symbolic link is removed as the link itself,
    // even when it points nowhere.
    if (!info.exists() || info.isDir() || info.isSymLink())
        return info.isSymLink() && QFile::remove(path);
    return QFile::remove(path);
}

} // namespace

DeleteResult deleteRecords(Database& db, const QList<qint64>& ids, const QString& attachmentFolder,
                           const DeleteControl& control)
{
    // These results carry only their flag: the transaction has rolled back, so no lists are filled
    // and no files go.
    const auto failed = [] {
        DeleteResult r;
        r.ok = false;
        return r;
    };
    const auto stopped = [] {
        DeleteResult r;
        r.stopped = true;
        return r;
    };
    DeleteResult result;
    QStringList candidates;
    const int total = int(ids.size());
    int done = 0;
    {
        Transaction tx(db);
        if (!tx.ok())
            return failed();
        for (qint64 id : ids) {
            // The content is read only for a record that is purged.
            Recordset rs = db.query(QStringLiteral("SELECT ClassID, IDKey FROM tblMain WHERE ID = ?"), {id});
            // An ID without a row is skipped and not counted, so done may end below total.
            if (rs.eof())
                continue;
            const QString classId = rs.text(QStringLiteral("ClassID"));
            const QString key = rs.text(QStringLiteral("IDKey"));
            // The read is closed before the row is written.
            rs.close();
            // A record outside the bin is only moved into it. A second delete of the same record
            // purges it.
            if (classId != kRecycleCode) {
                if (!db.execute(QStringLiteral("UPDATE tblMain SET ClassID = ? WHERE ID = ?"), {kRecycleCode, id}))
                    return failed();
                result.movedToBin << id;
                if (!tellAndGoOn(control, ++done, total))
                    return stopped(); // the transaction rolls back
                continue;
            }
            // The content's stored names are gathered before the row goes.
            candidates << storedFileNames(db.scalar(QStringLiteral("SELECT Content FROM tblMain WHERE ID = ?"), {id}).toString());
            // Attachment rows hang on IDKey; a record without a key has none.
            if (!key.isEmpty()) {
                Recordset att = db.query(QStringLiteral("SELECT FileName FROM tblAttachment WHERE ForeignKey = ?"), {key});
                for (; !att.eof(); att.moveNext())
                    candidates << att.field(0).toString();
                if (!db.execute(QStringLiteral("DELETE FROM tblAttachment WHERE ForeignKey = ?"), {key}))
                    return failed();
            }
            if (!db.execute(QStringLiteral("DELETE FROM tblMain WHERE ID = ?"), {id}))
                return failed();
            result.purged << id;
            if (!tellAndGoOn(control, ++done, total))
                return stopped();
        }
        // A failed commit keeps every file, because no row is gone.
        if (!tx.commit())
            return failed();
    }
    // Files go only after the rows are gone for good, and only when nothing
    // left in the project still names them.
    QStringList unique;
    // Duplicate and non-plain names are dropped, compared in lower case.
    QSet<QString> seen;
    for (const QString& n : candidates) {
        if (!isPlainName(n) || seen.contains(n.toLower()))
            continue;
        seen.insert(n.toLower());
        unique << n;
    }
    // Checked after commit, so the purged rows no longer count as naming a file.
    const QSet<QString> named = stillNamed(db, unique);
    for (const QString& n : unique)
        if (!named.contains(n.toLower()) && deleteStoredFile(attachmentFolder, n))
            result.filesDeleted << n;
    return result;
}

DeleteResult emptyRecycleBin(Database& db, const QString& attachmentFolder, const DeleteControl& control)
{
    // The IDs are gathered and the read is closed first. Every one of them is already in the bin,
    // so deleteRecords purges them all.
    QList<qint64> ids;
    Recordset rs = db.query(QStringLiteral("SELECT ID FROM tblMain WHERE ClassID = ?"), {kRecycleCode});
    for (; !rs.eof(); rs.moveNext())
        ids << rs.field(0).toLongLong();
    rs.close();
    return deleteRecords(db, ids, attachmentFolder, control);
}

QString deletedPageHtml()
{
    // An apostrophe becomes %27 so that it cannot end the single-quoted src attribute.
    QString src = QUrl::fromLocalFile(ImageFolder() + QStringLiteral("/file_deleted.gif")).toString(QUrl::FullyEncoded);
    src.replace(QLatin1Char('\''), QStringLiteral("%27"));
    return QStringLiteral("<html><body oncontextmenu='return false;'onselectstart='return false;' scroll='no' topmargin='0' "
                          "leftmargin='0' bgcolor='#F5F5F5'><div style='text-align:center;margin-top:100px;'><img src='")
           + src + QStringLiteral("'></div></body></html>");
}

// ---- templates -----------------------------------------------------------------

namespace {
QString templateColumn(TemplateKind kind)
{
    // Page templates live in TmpPageID and content templates in TmpContentID.
    return kind == TemplateKind::Page ? QStringLiteral("TmpPageID") : QStringLiteral("TmpContentID");
}
} // namespace

bool setCategoryTemplate(Database& db, const QString& code, TemplateKind kind, const QString& tmpId)
{
    if (!isCategoryCode(code))
        return false;
    // A template ID has to exist with the matching tmpMode (1 for a page, 2 for content); an empty
    // ID clears the column.
    if (!tmpId.isEmpty()) {
        const int mode = kind == TemplateKind::Page ? 1 : 2;
        if (!db.scalar(QStringLiteral("SELECT 1 FROM tblTemplate WHERE TmpID = ? AND tmpMode = ? LIMIT 1"), {tmpId, mode}).isValid())
            return false;
    }
    if (!db.execute(QStringLiteral("UPDATE tblCategory SET %1 = ? WHERE ClassID = ?").arg(templateColumn(kind)), {tmpId, code}))
        return false;
    // False when no row carries the code, even though the statement itself succeeded.
    return db.changes() > 0;
}

QString categoryTemplate(Database& db, const QString& code, TemplateKind kind)
{
    // The first row's value; a missing row gives an empty string.
    return db.scalar(QStringLiteral("SELECT %1 FROM tblCategory WHERE ClassID = ? LIMIT 1").arg(templateColumn(kind)), {code})
        .toString();
}

QString templateAppliedText(TemplateKind kind, const QString& caption, const QString& nodeText)
{
    return (kind == TemplateKind::Page ? QStringLiteral("已将页面模板 ") : QStringLiteral("已将内容模板 ")) + caption
           + QStringLiteral(" 应用于：") + nodeText;
}

QList<CategoryRow> categoryRowsInTreeOrder(Recordset& rows, QString* readError, bool* damaged)
{
    // Each row becomes a pair of code and name, from the first and second columns.
    QList<CategoryRow> out;
    for (; !rows.eof(); rows.moveNext())
        out.append({rows.field(0).toString(), rows.field(1).toString()});
    if (readError)
        *readError = rows.lastError();
    if (damaged)
        *damaged = rows.damaged();
    // Rewound, so the caller can read the rows again from the start.
    rows.moveFirst();
    // The recordset stays open on its first row, holding no read meanwhile.
    rows.releaseRead();
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Shorter codes come first, then names in Chinese collation without regard to case; ties keep
    // the order they were read in. For example, codes "0102", "02" and "01" sort to "01", "02",
    // "0102", with the last two of those ordered by name.
    std::stable_sort(out.begin(), out.end(), [&](const CategoryRow& a, const CategoryRow& b) {
        if (a.code.size() != b.code.size())
            return a.code.size() < b.code.size();
        return collator.compare(a.name, b.name) < 0;
    });
    return out;
}

} // namespace vnk
