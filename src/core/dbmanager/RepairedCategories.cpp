/*
 * Restores category rows that a repair lost. It first collects the ClassID codes tblCategory
 * already has. It then walks each distinct ClassID of tblMain, and every ancestor got by dropping
 * two digits. For each absent code it inserts a row, named by RepairedCategoryName, inside one
 * transaction. The written list is filled only after the commit succeeds.
 */
#include "core/dbmanager/RepairedCategories.h"

#include "platform/Database.h"

#include <QSet>
#include <algorithm>

namespace vnk {

namespace {

// Two digits a level; "98" (transfer) and "99" (recycle bin) hold records
// only and are no category.
bool categoryCode(const QString& code)
{
    // Example: "0103" passes, while "1", "013" and "01a2" fail. "9801" passes, but chopping it to
    // "98" stops the walk, so 98 itself is never written.
    if (code.size() < 2 || code.size() % 2 != 0 || code == QLatin1String("98") || code == QLatin1String("99"))
        return false;
    return std::all_of(code.begin(), code.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace

QString RepairedCategoryName(const QString& code)
{
    return QStringLiteral("修复找回的分类 %1").arg(code);
}

bool RebuildMissingCategories(Database& db, QStringList* written, QString* error)
{
    written->clear();
    QSet<QString> present;
    {
        Recordset rs = db.query(QStringLiteral("SELECT DISTINCT ClassID FROM tblCategory"));
        for (; !rs.eof(); rs.moveNext())
            present.insert(rs.field(0).toString());
        if (rs.failed()) {
            if (error)
                *error = rs.lastError();
            return false;
        }
    }
    QSet<QString> wanted;
    {
        Recordset rs = db.query(QStringLiteral("SELECT DISTINCT ClassID FROM tblMain"));
        for (; !rs.eof(); rs.moveNext()) {
            // A code and every code above it.
            for (QString code = rs.field(0).toString(); categoryCode(code); code.chop(2))
                if (!present.contains(code))
                    wanted.insert(code);
        }
        if (rs.failed()) {
            if (error)
                *error = rs.lastError();
            return false;
        }
    }
    QStringList codes(wanted.begin(), wanted.end());
    // Sorting puts a parent before its children ("01" before "0103"), so each parent's row is
    // inserted first.
    codes.sort();
    // When no code is missing, this returns true with written left empty and no transaction
    // opened.
    if (codes.isEmpty())
        return true;
    Transaction tx(db);
    for (const QString& code : std::as_const(codes)) {
        if (!tx.ok() || !db.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category) VALUES (?, ?)"),
                                    {code, RepairedCategoryName(code)})) {
            if (error)
                *error = db.lastError();
            return false;
        }
    }
    if (!tx.commit()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    *written = codes;
    return true;
}

} // namespace vnk
