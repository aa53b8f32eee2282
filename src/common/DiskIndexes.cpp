#include "common/DiskIndexes.h"

#include "platform/Database.h"
#include "platform/FileNames.h"

#include <QFile>
#include <QList>

#include <sqlite3.h>

namespace vnk {

namespace {

// How often the progress is heard, in rows.
constexpr size_t kRowsPerReport = 2000;

// The listing's table and its indexes, each with the schema it goes into.
QByteArray listingTableSql(const char* schema)
{
    return QByteArray("CREATE TABLE ") + schema + "tblDiskListing (ID INTEGER PRIMARY KEY, Title, TimeEdit, ClassID)";
}

QList<QByteArray> listingIndexSql(const char* schema)
{
    return {QByteArray("CREATE INDEX ") + schema + "idx_disk_Title ON tblDiskListing (Title COLLATE NOCASE, ID, TimeEdit, ClassID)",
            QByteArray("CREATE INDEX ") + schema + "idx_disk_Category ON tblDiskListing (ClassID, Title COLLATE NOCASE, ID, TimeEdit)"};
}

QString sqliteText(sqlite3* db)
{
    return SqliteReasonText(sqlite3_extended_errcode(db), sqlite3_system_errno(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

bool run(sqlite3* db, const QByteArray& sql)
{
    return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

struct Finalize {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, Finalize>;

StatementPtr prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    return StatementPtr(stmt);
}

// Asked by SQLite now and then during one long statement; a nonzero answer
// interrupts it.
struct Ticks {
    const IndexProgress* progress;
    double from, to;  // the share of the work the statement stands for
    double expected;  // ticks it is reckoned to take
    double count = 0;
    static int tick(void* data)
    {
        auto* t = static_cast<Ticks*>(data);
        ++t->count;
        const double done = t->from + (t->to - t->from) * qMin(1.0, t->count / qMax(1.0, t->expected));
        return *t->progress && !(*t->progress)(qMin(0.99, done)) ? 1 : 0;
    }
};

// Runs a long statement, heard every `perTick` steps of SQLite's machine.
bool runHeard(sqlite3* db, const QByteArray& sql, Ticks& ticks, int perTick)
{
    sqlite3_progress_handler(db, perTick, &Ticks::tick, &ticks);
    const bool ok = run(db, sql);
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    return ok;
}

// SQLite's machine steps for one row of the listing, about: for the sort of
// an index, and for the copy of the table and its two indexes.
constexpr double kStepsPerIndexedRow = 60;
constexpr double kStepsPerCopiedRow = 40;
constexpr int kStepsPerTick = 20000;

} // namespace

void DiskListing::Close::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}

DiskListing::DiskListing() = default;
DiskListing::~DiskListing() = default;
DiskListing::DiskListing(DiskListing&&) noexcept = default;
DiskListing& DiskListing::operator=(DiskListing&&) noexcept = default;

bool DiskListing::read(Database& db, const IndexProgress& progress, QString* error)
{
    m_memory.reset();
    m_rows = 0;
    bool ok = false;
    const double expected = qMax(1.0, db.scalar(QStringLiteral("SELECT count(*) FROM tblMain"), {}, &ok).toDouble());
    StatementPtr source = ok ? prepare(db.handle(), "SELECT ID, Title, TimeEdit, ClassID FROM tblMain") : nullptr;
    if (!source) {
        *error = QStringLiteral("无法读取资料表：") + (ok ? sqliteText(db.handle()) : db.lastError());
        return false;
    }
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<sqlite3, Close> memory(opened);
    const QString failed = QStringLiteral("无法为光盘版整理数据库：");
    if (rc != SQLITE_OK) {
        *error = failed + (opened ? sqliteText(opened) : SqliteErrorText(rc, 0));
        return false;
    }
    sqlite3* h = memory.get();
    for (const char* sql : {"PRAGMA journal_mode=OFF", "PRAGMA temp_store=MEMORY", "PRAGMA cache_size=-65536"})
        run(h, sql); // each only speeds the work up
    StatementPtr insert;
    if (!run(h, "BEGIN") || !run(h, listingTableSql(""))
        || !(insert = prepare(h, "INSERT INTO tblDiskListing VALUES (?, ?, ?, ?)"))) {
        *error = failed + sqliteText(h);
        return false;
    }
    // SQLite reads the rows through the record list's index where the
    // project has it, which holds every listed column: the records' contents
    // are not read. Reading is half the work, the two indexes the other half.
    size_t rows = 0;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(source.get())) == SQLITE_ROW) {
        sqlite3_bind_int64(insert.get(), 1, sqlite3_column_int64(source.get(), 0));
        for (int column = 1; column <= 3; ++column)
            sqlite3_bind_value(insert.get(), column + 1, sqlite3_column_value(source.get(), column));
        if (sqlite3_step(insert.get()) != SQLITE_DONE) {
            *error = failed + sqliteText(h);
            return false;
        }
        sqlite3_reset(insert.get());
        if (progress && ++rows % kRowsPerReport == 0 && !progress(qMin(0.5, 0.5 * rows / expected))) {
            *error = QStringLiteral("已停止");
            return false;
        }
    }
    if (step != SQLITE_DONE) {
        *error = QStringLiteral("无法读取资料表：") + sqliteText(db.handle());
        return false;
    }
    // The source's read lock is no longer needed for the rows: the statement ends here.
    source.reset();
    insert.reset();
    m_rows = rows;
    double done = 0.5;
    for (const QByteArray& sql : listingIndexSql("")) {
        Ticks ticks{&progress, done, done + 0.25, rows * kStepsPerIndexedRow / kStepsPerTick};
        if (!runHeard(h, sql, ticks, kStepsPerTick)) {
            *error = sqlite3_errcode(h) == SQLITE_INTERRUPT ? QStringLiteral("已停止") : failed + sqliteText(h);
            return false;
        }
        done += 0.25;
    }
    if (!run(h, "COMMIT")) {
        *error = failed + sqliteText(h);
        return false;
    }
    m_memory = std::move(memory);
    return true;
}

QString AddViewerListing(const QString& databaseFile, const DiskListing& listing, const IndexProgress& progress)
{
    // The viewer opens the disk read-only and lists records in title order,
    // the whole disk or a category's range of codes: it reads this small
    // table and its indexes instead of every record's row.
    const QString failed = QStringLiteral("无法为光盘版整理数据库：");
    sqlite3* h = listing.m_memory.get();
    if (!h)
        return failed + QStringLiteral("资料表没有读取。");
    StatementPtr attach = prepare(h, "ATTACH DATABASE ? AS disk");
    const QByteArray file = QFile::encodeName(databaseFile);
    if (!attach || sqlite3_bind_text(attach.get(), 1, file.constData(), int(file.size()), SQLITE_TRANSIENT) != SQLITE_OK
        || sqlite3_step(attach.get()) != SQLITE_DONE)
        return QStringLiteral("无法打开复制的数据库：") + sqliteText(h);
    attach.reset();
    // The copy is the publication's own, not yet in use, and a failed job
    // removes it whole: no journal and no flushes needed.
    for (const char* sql : {"PRAGMA disk.journal_mode=OFF", "PRAGMA disk.synchronous=OFF"})
        run(h, sql); // each only speeds the work up
    // Made empty with its indexes, the table takes the listing's rows and
    // index entries as they are stored in memory, in their order, unsorted
    // again.
    bool ok = run(h, "BEGIN") && run(h, "DROP TABLE IF EXISTS disk.tblDiskListing") && run(h, listingTableSql("disk."));
    for (const QByteArray& sql : listingIndexSql("disk."))
        ok = ok && run(h, sql);
    Ticks ticks{&progress, 0, 1, listing.rows() * kStepsPerCopiedRow / kStepsPerTick};
    ok = ok && runHeard(h, "INSERT INTO disk.tblDiskListing SELECT * FROM main.tblDiskListing", ticks, kStepsPerTick)
         && run(h, "COMMIT");
    if (!ok) {
        const QString why = sqlite3_errcode(h) == SQLITE_INTERRUPT ? QStringLiteral("已停止") : failed + sqliteText(h);
        run(h, "ROLLBACK");
        run(h, "DETACH DATABASE disk");
        return why;
    }
    run(h, "DETACH DATABASE disk");
    return {};
}

QString AddViewerIndexes(const QString& databaseFile, const IndexProgress& progress)
{
    DiskListing listing;
    QString error;
    {
        Database db;
        if (!db.open(databaseFile, Database::Mode::ReadOnly))
            return QStringLiteral("无法打开复制的数据库：") + db.lastError();
        auto firstHalf = [&](double f) { return !progress || progress(f / 2); };
        if (!listing.read(db, firstHalf, &error))
            return error;
    }
    return AddViewerListing(databaseFile, listing, [&](double f) { return !progress || progress(0.5 + f / 2); });
}

} // namespace vnk
