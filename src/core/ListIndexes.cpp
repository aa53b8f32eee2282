#include "core/ListIndexes.h"

#include "platform/Database.h"

#include <QStringList>

namespace vnk {

bool CreateListIndexes(Database& db)
{
    if (!db.isOpen())
        return false;
    static const QStringList statements = {
        // A category: its records, bookmarked first, the newest first.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_tblMain_List ON tblMain "
                       "(ClassID, BookMark, ID DESC, Title, TimeEdit, TimeCreate, IncludeImage)"),
        // The project root: every record in that same order.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_tblMain_Order ON tblMain "
                       "(BookMark, ID DESC, ClassID, Title, TimeEdit, TimeCreate, IncludeImage)"),
        // The tags page reads every record's keywords in the records' order.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_tblMain_Keywords ON tblMain (ID, Keywords)"),
    };
    // Already there: nothing to write.
    bool ok = false;
    const qint64 present = db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                                                    "('idx_tblMain_List', 'idx_tblMain_Order', 'idx_tblMain_Keywords')"),
                                     {}, &ok).toLongLong();
    if (!ok)
        return false;
    if (present == statements.size())
        return true;
    // Nothing is written into a damaged file: the user saves what is left
    // of it first (backup as it is, repair).
    if (db.scalar(QStringLiteral("PRAGMA quick_check"), {}, &ok).toString() != QLatin1String("ok") || !ok)
        return false;
    bool all = true;
    for (const QString& sql : statements)
        all = db.execute(sql) && all;
    return all;
}

} // namespace vnk
