// Opening a project and scanning its content with the Jet-style LIKE.
#include "BenchRegistry.h"

#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "platform/Database.h"

#include <QElapsedTimer>
#include <sqlite3.h>

// Times Load_DB as the best of five runs, each after CloseAllDB so that every run opens the
// project from a closed state.
VNK_BENCH("database: Load_DB")
{
    vnk::SysSettings.LastProject = ctx.project;
    vnk::DBPath = vnk::DatabaseFolderWithSlash(ctx.project);
    double best = 1e9;
    // The minimum is kept rather than the mean, so one slow run from other activity does not raise
    // the figure.
    for (int i = 0; i < 5; ++i) {
        vnk::CloseAllDB();
        QElapsedTimer t;
        t.start();
        vnk::Load_DB();
        // Nanoseconds to milliseconds: 12,345,678 ns becomes 12.35 ms.
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    report(QStringLiteral("Load_DB with the record total"), best,
           QStringLiteral("%1 records").arg(vnk::RecordTotal), QStringLiteral("< 50 ms"));
    vnk::CloseAllDB();
}

// Only prepare and the first step are timed; open and close fall outside. If no row comes back,
// *count keeps its prior value.
static double timeNativeLike(const QString& path, const char* sql, qint64* count)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    QElapsedTimer t;
    t.start();
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW)
        *count = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    const double ms = t.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    return ms;
}

VNK_BENCH("database: LIKE over all content")
{
    struct Case { const char* jet; const char* native; const char* label; };
    // Each case gives the same pattern twice: once with Jet's '*' wildcard and once with SQLite's
    // '%'.
    const Case cases[] = {
        {"SELECT count(*) FROM tblMain WHERE Content LIKE '*词*'", "SELECT count(*) FROM tblMain WHERE Content LIKE '%词%'", "Chinese word"},
        {"SELECT count(*) FROM tblMain WHERE Content LIKE '*的一*'", "SELECT count(*) FROM tblMain WHERE Content LIKE '%的一%'", "Chinese pair"},
        {"SELECT count(*) FROM tblMain WHERE Content LIKE '*Network*'", "SELECT count(*) FROM tblMain WHERE Content LIKE '%Network%'", "English word, other case"},
    };
    for (const Case& c : cases) {
        // Warm the file cache once, then measure both side by side.
        qint64 n1 = 0, n2 = 0;
        // This first run only warms the file cache. Its time is discarded, and the next call
        // overwrites n2.
        timeNativeLike(ctx.databasePath, c.native, &n2);
        const double native = timeNativeLike(ctx.databasePath, c.native, &n2);
        vnk::Database db;
        db.open(ctx.databasePath, vnk::Database::Mode::ReadOnly);
        QElapsedTimer t;
        t.start();
        n1 = db.scalar(QString::fromUtf8(c.jet)).toLongLong();
        const double ours = t.nsecsElapsed() / 1e6;
        report(QStringLiteral("SQLite LIKE %1").arg(QString::fromUtf8(c.label)), native, QStringLiteral("%1 matches").arg(n2));
        // The ratio is native over ours. For example, 40 ms native against 50 ms ours gives 0.80,
        // which just meets the goal; a value above 1 means ours was faster.
        report(QStringLiteral("Jet like() %1").arg(QString::fromUtf8(c.label)), ours,
               QStringLiteral("%1 matches, throughput ratio %2").arg(n1).arg(native / ours, 0, 'f', 2),
               QStringLiteral("ratio >= 0.8"));
    }
}
