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
    bool all = true;
    for (const QString& sql : statements)
        all = db.execute(sql) && all;
    return all;
}

} // namespace vnk
