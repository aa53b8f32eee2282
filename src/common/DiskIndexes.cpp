#include "common/DiskIndexes.h"

#include "platform/Database.h"

namespace vnk {

QString AddViewerIndexes(const QString& databaseFile)
{
    // The viewer opens the disk read-only and lists records in title order,
    // the whole disk or a category's range of codes: it reads these instead
    // of every record's row.
    Database db;
    if (!db.open(databaseFile, Database::Mode::ReadWrite))
        return QStringLiteral("无法打开复制的数据库：") + db.lastError();
    for (const char* sql : {"CREATE INDEX IF NOT EXISTS idx_disk_Title ON tblMain (Title COLLATE NOCASE, ID, TimeEdit, ClassID)",
                            "CREATE INDEX IF NOT EXISTS idx_disk_Category ON tblMain (ClassID, Title COLLATE NOCASE, ID, TimeEdit)"})
        if (!db.execute(QString::fromLatin1(sql)))
            return QStringLiteral("无法为光盘版整理数据库：") + db.lastError();
    return {};
}

} // namespace vnk
