#include "common/DiskIndexes.h"

#include "platform/Database.h"
#include "platform/FileNames.h"

#include <sqlite3.h>

namespace vnk {

namespace {

// How often the progress is heard, in rows.
constexpr size_t kRowsPerReport = 2000;

const char* const kListingIndexes[] = {
    "CREATE INDEX idx_disk_Title ON tblDiskListing (Title COLLATE NOCASE, ID, TimeEdit, ClassID)",
    "CREATE INDEX idx_disk_Category ON tblDiskListing (ClassID, Title COLLATE NOCASE, ID, TimeEdit)"};

QString sqliteText(sqlite3* db)
{
    const QString text = SqliteErrorText(sqlite3_extended_errcode(db), sqlite3_system_errno(db));
    return text.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(db)) : text;
}

} // namespace

void DiskListing::ValueFree::operator()(sqlite3_value* v) const
{
    sqlite3_value_free(v);
}

DiskListing::DiskListing() = default;
DiskListing::~DiskListing() = default;
DiskListing::DiskListing(DiskListing&&) noexcept = default;
DiskListing& DiskListing::operator=(DiskListing&&) noexcept = default;

bool DiskListing::read(Database& db, const IndexProgress& progress, QString* error)
{
    m_ids.clear();
    m_values.clear();
    bool ok = false;
    const double expected = qMax(1.0, db.scalar(QStringLiteral("SELECT count(*) FROM tblMain"), {}, &ok).toDouble());
    sqlite3_stmt* stmt = nullptr;
    if (!ok || sqlite3_prepare_v2(db.handle(), "SELECT ID, Title, TimeEdit, ClassID FROM tblMain", -1, &stmt, nullptr)
                   != SQLITE_OK) {
        *error = QStringLiteral("无法读取资料表：") + (ok ? sqliteText(db.handle()) : db.lastError());
        return false;
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        m_ids.push_back(sqlite3_column_int64(stmt, 0));
        for (int column = 1; column <= 3; ++column) {
            m_values.emplace_back(sqlite3_value_dup(sqlite3_column_value(stmt, column)));
            if (!m_values.back()) {
                rc = SQLITE_NOMEM;
                break;
            }
        }
        if (rc != SQLITE_ROW)
            break;
        if (progress && m_ids.size() % kRowsPerReport == 0 && !progress(qMin(0.99, m_ids.size() / expected))) {
            sqlite3_finalize(stmt);
            *error = QStringLiteral("已停止");
            return false;
        }
    }
    if (rc != SQLITE_DONE) {
        *error = QStringLiteral("无法读取资料表：") + sqliteText(db.handle());
        sqlite3_finalize(stmt);
        return false;
    }
    sqlite3_finalize(stmt);
    return true;
}

QString AddViewerListing(const QString& databaseFile, const DiskListing& listing, const IndexProgress& progress)
{
    // The viewer opens the disk read-only and lists records in title order,
    // the whole disk or a category's range of codes: it reads this small
    // table and its indexes instead of every record's row.
    Database db;
    if (!db.open(databaseFile, Database::Mode::ReadWrite))
        return QStringLiteral("无法打开复制的数据库：") + db.lastError();
    // A failed job removes the copy whole: no journal and no flushes needed.
    for (const char* sql : {"PRAGMA journal_mode=OFF", "PRAGMA synchronous=OFF", "PRAGMA cache_size=-65536",
                            "PRAGMA temp_store=MEMORY"})
        db.execute(QString::fromLatin1(sql)); // each only speeds the work up
    const QString failed = QStringLiteral("无法为光盘版整理数据库：");
    sqlite3* h = db.handle();
    if (!db.begin() || !db.execute(QStringLiteral("DROP TABLE IF EXISTS tblDiskListing"))
        || !db.execute(QStringLiteral("CREATE TABLE tblDiskListing (ID INTEGER PRIMARY KEY, Title, TimeEdit, ClassID)")))
        return failed + db.lastError();
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(h, "INSERT INTO tblDiskListing VALUES (?, ?, ?, ?)", -1, &insert, nullptr) != SQLITE_OK)
        return failed + sqliteText(h);
    // The rows are half the work, the two indexes the other half.
    const double rows = qMax<double>(1, listing.m_ids.size());
    for (size_t r = 0; r < listing.m_ids.size(); ++r) {
        sqlite3_bind_int64(insert, 1, listing.m_ids[r]);
        for (int column = 0; column < 3; ++column)
            sqlite3_bind_value(insert, column + 2, listing.m_values[r * 3 + column].get());
        if (sqlite3_step(insert) != SQLITE_DONE) {
            const QString why = failed + sqliteText(h);
            sqlite3_finalize(insert);
            return why;
        }
        sqlite3_reset(insert);
        if (progress && (r + 1) % kRowsPerReport == 0 && !progress(0.5 * (r + 1) / rows)) {
            sqlite3_finalize(insert);
            return QStringLiteral("已停止");
        }
    }
    sqlite3_finalize(insert);
    double done = 0.5;
    for (const char* sql : kListingIndexes) {
        if (!db.execute(QString::fromLatin1(sql)))
            return failed + db.lastError();
        done += 0.25;
        if (progress && !progress(qMin(0.99, done)))
            return QStringLiteral("已停止");
    }
    if (!db.commit())
        return failed + db.lastError();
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
