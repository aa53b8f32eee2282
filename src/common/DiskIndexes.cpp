#include "common/DiskIndexes.h"

#include "platform/Database.h"

#include <sqlite3.h>

namespace vnk {

namespace {

// How often SQLite calls back (virtual machine steps), and about how many
// steps one row of one index takes: reading the row, sorting, inserting.
constexpr int kStepsPerCall = 4000;
constexpr double kStepsPerRow = 16.0;

struct Progress {
    const IndexProgress* hear;
    double calls = 0;
    double expectedCalls = 1;
};

int onSteps(void* data)
{
    auto* p = static_cast<Progress*>(data);
    p->calls += 1;
    return (*p->hear)(qMin(0.99, p->calls / p->expectedCalls)) ? 0 : 1;
}

} // namespace

QString AddViewerIndexes(const QString& databaseFile, const IndexProgress& progress)
{
    // The viewer opens the disk read-only and lists records in title order,
    // the whole disk or a category's range of codes: it reads these instead
    // of every record's row.
    Database db;
    if (!db.open(databaseFile, Database::Mode::ReadWrite))
        return QStringLiteral("无法打开复制的数据库：") + db.lastError();
    // A failed job removes the copy whole: no journal and no flushes needed.
    for (const char* sql : {"PRAGMA journal_mode=OFF", "PRAGMA synchronous=OFF", "PRAGMA cache_size=-65536",
                            "PRAGMA temp_store=MEMORY"})
        db.execute(QString::fromLatin1(sql)); // each only speeds the work up
    const QList<const char*> indexes = {
        "CREATE INDEX IF NOT EXISTS idx_disk_Title ON tblMain (Title COLLATE NOCASE, ID, TimeEdit, ClassID)",
        "CREATE INDEX IF NOT EXISTS idx_disk_Category ON tblMain (ClassID, Title COLLATE NOCASE, ID, TimeEdit)"};
    Progress state{&progress};
    if (progress) {
        const double rows = db.scalar(QStringLiteral("SELECT max(ID) FROM tblMain")).toDouble();
        state.expectedCalls = qMax(1.0, rows * kStepsPerRow * indexes.size() / kStepsPerCall);
        sqlite3_progress_handler(db.handle(), kStepsPerCall, onSteps, &state);
    }
    QString error;
    for (const char* sql : indexes) {
        if (!db.execute(QString::fromLatin1(sql))) {
            error = QStringLiteral("无法为光盘版整理数据库：") + db.lastError();
            break;
        }
    }
    if (progress)
        sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
    return error;
}

} // namespace vnk
