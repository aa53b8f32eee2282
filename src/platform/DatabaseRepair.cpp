#include "platform/DatabaseRepair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>
#include <memory>
#include <sqlite3.h>

namespace vnk {

namespace {

constexpr qint64 kFirstRowid = std::numeric_limits<qint64>::min();
constexpr qint64 kLastRowid = std::numeric_limits<qint64>::max();

struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

Statement prepare(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return Statement(stmt);
}

struct SchemaEntry {
    QString type, name, table, sql;
};

// The schema rows that describe something to rebuild; false when the schema
// itself cannot be read.
bool readSchema(sqlite3* db, QList<SchemaEntry>& entries)
{
    Statement stmt = prepare(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                                "WHERE sql IS NOT NULL ORDER BY rowid"));
    if (!stmt)
        return false;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        SchemaEntry e;
        for (int i = 0; i < 4; ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), i));
            const QString value = QString::fromUtf8(text ? text : "");
            (i == 0 ? e.type : i == 1 ? e.name : i == 2 ? e.table : e.sql) = value;
        }
        // SQLite's own tables come with the tables that need them.
        if (!e.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            entries << e;
    }
    return rc == SQLITE_DONE;
}

// One table copied row by row from the damaged file into the new one.
class TableSalvage {
public:
    TableSalvage(sqlite3* from, sqlite3* to, const QString& table) : m_from(from), m_to(to), m_table(table) {}

    bool prepareColumns()
    {
        Statement info = prepare(m_from, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(%1)")
                                             .arg(quoteLiteral(m_table)));
        if (!info)
            return false;
        int pkCount = 0;
        int aliasAt = -1;
        while (sqlite3_step(info.get()) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0)));
            const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1)));
            if (sqlite3_column_int(info.get(), 2) > 0) {
                ++pkCount;
                if (type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                    aliasAt = m_columns.size();
            }
            m_columns << quoteIdentifier(name);
        }
        if (m_columns.isEmpty())
            return false;
        // An INTEGER PRIMARY KEY is the rowid itself; other tables keep their
        // rowids through an explicit column.
        m_rowidAlias = pkCount == 1 && aliasAt >= 0;
        const QString list = m_columns.join(QLatin1Char(','));
        const QString table = quoteIdentifier(m_table);
        m_scanSql = QStringLiteral("SELECT rowid,%1 FROM %2 WHERE rowid>=? ORDER BY rowid").arg(list, table);
        m_probeSql = QStringLiteral("SELECT rowid FROM %1 WHERE rowid>=? ORDER BY rowid LIMIT 1").arg(table);
        QStringList marks;
        for (int i = 0; i < m_columns.size() + (m_rowidAlias ? 0 : 1); ++i)
            marks << QStringLiteral("?");
        m_insert = prepare(m_to, QStringLiteral("INSERT INTO %1 (%2%3) VALUES (%4)")
                                     .arg(table, m_rowidAlias ? QString() : QStringLiteral("rowid,"), list,
                                          marks.join(QLatin1Char(','))));
        return m_insert != nullptr;
    }

    // Copies every readable row; `progress` hears the share of the rowid
    // range done.
    void run(SalvageReport& report, const std::function<void(double)>& progress)
    {
        const qint64 top = lastRowid();
        qint64 from = kFirstRowid;
        qint64 first = kFirstRowid;
        bool firstKnown = false;
        for (;;) {
            Statement scan = prepare(m_from, m_scanSql);
            if (!scan)
                return;
            sqlite3_bind_int64(scan.get(), 1, from);
            int rc;
            bool any = false;
            qint64 last = 0;
            while ((rc = sqlite3_step(scan.get())) == SQLITE_ROW) {
                last = sqlite3_column_int64(scan.get(), 0);
                any = true;
                if (!firstKnown) {
                    first = last;
                    firstKnown = true;
                }
                if (insertRow(scan.get()))
                    ++report.rowsKept;
                if (progress && (report.rowsKept % 1000) == 0 && top > first)
                    progress(double(last - first) / double(top - first));
            }
            if (rc == SQLITE_DONE)
                return;
            // The scan stopped at an unreadable place: go on after it.
            const qint64 after = any ? last : from - 1;
            if (after == kLastRowid)
                return;
            qint64 next = 0;
            const Probe p = probe(after + 1, &next);
            if (p == Probe::Done)
                return;
            if (p == Probe::Row) {
                // Its page is readable but the row is not whole (a long field
                // on a damaged page): keep what can be read of it.
                salvageRow(next, report);
                if (next == kLastRowid)
                    return;
                from = next + 1;
                continue;
            }
            ++report.unreadableRanges;
            if (!skipUnreadable(after + 1, &next))
                return;
            from = next;
        }
    }

private:
    enum class Probe { Row, Done, Error };

    static QString quoteLiteral(const QString& text)
    {
        QString t = text;
        t.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + t + QLatin1Char('\'');
    }

    qint64 lastRowid()
    {
        Statement stmt = prepare(m_from, QStringLiteral("SELECT max(rowid) FROM %1").arg(quoteIdentifier(m_table)));
        if (stmt && sqlite3_step(stmt.get()) == SQLITE_ROW)
            return sqlite3_column_int64(stmt.get(), 0);
        return 0;
    }

    // The first row whose rowid is at least `at`, as far as the b-tree can
    // be walked from there.
    Probe probe(qint64 at, qint64* rowid)
    {
        Statement stmt = prepare(m_from, m_probeSql);
        if (!stmt)
            return Probe::Error;
        sqlite3_bind_int64(stmt.get(), 1, at);
        const int rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_ROW) {
            *rowid = sqlite3_column_int64(stmt.get(), 0);
            return Probe::Row;
        }
        return rc == SQLITE_DONE ? Probe::Done : Probe::Error;
    }

    // Finds the first readable row after an unreadable range that starts at
    // `failing`. Every seek into the range fails and every seek past it
    // succeeds, so the boundary is found by halving. False when nothing
    // after the range can be read.
    bool skipUnreadable(qint64 failing, qint64* next)
    {
        qint64 row = 0;
        if (probe(kLastRowid, &row) == Probe::Error)
            return false;
        qint64 lo = failing;  // fails
        qint64 hi = kLastRowid; // succeeds
        while (hi - lo > 1) {
            const qint64 mid = lo + (hi - lo) / 2;
            if (probe(mid, &row) == Probe::Error)
                lo = mid;
            else
                hi = mid;
        }
        return probe(hi, next) == Probe::Row;
    }

    bool insertRow(sqlite3_stmt* row)
    {
        sqlite3_reset(m_insert.get());
        const int skip = m_rowidAlias ? 1 : 0;
        const int n = sqlite3_column_count(row);
        for (int i = skip; i < n; ++i)
            sqlite3_bind_value(m_insert.get(), i + 1 - skip, sqlite3_column_value(row, i));
        return sqlite3_step(m_insert.get()) == SQLITE_DONE;
    }

    // A row read field by field: the fields that cannot be read stay empty.
    // A row of which no field can be read is lost.
    void salvageRow(qint64 rowid, SalvageReport& report)
    {
        sqlite3_reset(m_insert.get());
        sqlite3_clear_bindings(m_insert.get());
        int place = 1;
        if (!m_rowidAlias)
            sqlite3_bind_int64(m_insert.get(), place++, rowid);
        int read = 0;
        for (const QString& column : m_columns) {
            Statement one = prepare(m_from, QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?")
                                                .arg(column, quoteIdentifier(m_table)));
            if (one) {
                sqlite3_bind_int64(one.get(), 1, rowid);
                if (sqlite3_step(one.get()) == SQLITE_ROW) {
                    sqlite3_bind_value(m_insert.get(), place, sqlite3_column_value(one.get(), 0));
                    ++read;
                }
            }
            ++place;
        }
        if (read == 0 || sqlite3_step(m_insert.get()) != SQLITE_DONE) {
            ++report.unreadableRanges;
            return;
        }
        ++report.rowsKept;
        if (read < m_columns.size())
            ++report.rowsPartial;
    }

    sqlite3* m_from;
    sqlite3* m_to;
    QString m_table;
    QStringList m_columns;
    bool m_rowidAlias = false;
    QString m_scanSql;
    QString m_probeSql;
    Statement m_insert;
};

// Every AUTOINCREMENT counter as high as it was, so that no number is given
// twice.
void copySequences(sqlite3* from, sqlite3* to)
{
    Statement read = prepare(from, QStringLiteral("SELECT name, seq FROM sqlite_sequence"));
    Statement has = prepare(to, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='sqlite_sequence'"));
    if (!read || !has || sqlite3_step(has.get()) != SQLITE_ROW || sqlite3_column_int(has.get(), 0) == 0)
        return;
    while (sqlite3_step(read.get()) == SQLITE_ROW) {
        Statement update = prepare(to, QStringLiteral("UPDATE sqlite_sequence SET seq=max(seq,?2) WHERE name=?1"));
        Statement insert = prepare(to, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 "
                                                      "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name=?1)"));
        for (sqlite3_stmt* s : {update.get(), insert.get()}) {
            if (!s)
                continue;
            sqlite3_bind_value(s, 1, sqlite3_column_value(read.get(), 0));
            sqlite3_bind_value(s, 2, sqlite3_column_value(read.get(), 1));
            sqlite3_step(s);
        }
    }
}

bool exec(sqlite3* db, const QString& sql)
{
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

bool salvageDatabase(const QString& source, const QString& target, const QString& schemaSource, FileJob& job,
                     SalvageReport* reportOut)
{
    SalvageReport report;
    auto fail = [&](const QString& why, bool damaged) {
        job.error = why;
        job.damaged = damaged;
        if (reportOut)
            *reportOut = report;
        return false;
    };
    if (QFileInfo::exists(target))
        return fail(QStringLiteral("目标文件已存在：") + QDir::toNativeSeparators(target), false);

    Database from;
    if (!from.open(source, Database::Mode::ReadOnly))
        return fail(QStringLiteral("无法读取数据库的结构，无法修复：") + from.lastError(), true);
    QList<SchemaEntry> schema;
    if (!readSchema(from.handle(), schema))
        return fail(QStringLiteral("无法读取数据库的结构，无法修复。"), true);

    Database to;
    if (!to.open(target, Database::Mode::Create))
        return fail(to.lastError(), false);
    // The new file is renamed into place and flushed only when it is whole.
    exec(to.handle(), QStringLiteral("PRAGMA journal_mode=OFF"));
    exec(to.handle(), QStringLiteral("PRAGMA synchronous=OFF"));
    exec(to.handle(), QStringLiteral("BEGIN"));

    QStringList tables;
    for (const SchemaEntry& e : schema)
        if (e.type == QLatin1String("table") && !e.sql.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive)
            && exec(to.handle(), e.sql))
            tables << e.name;

    for (int i = 0; i < tables.size(); ++i) {
        TableSalvage salvage(from.handle(), to.handle(), tables[i]);
        const qint64 before = report.rowsKept;
        const int rangesBefore = report.unreadableRanges;
        if (!salvage.prepareColumns()) {
            report.tablesLost << tables[i];
            continue;
        }
        salvage.run(report, [&](double share) { job.report(int((i + share) * 90 / tables.size())); });
        if (report.rowsKept == before && report.unreadableRanges > rangesBefore)
            report.tablesLost << tables[i];
        job.report(int((i + 1) * 90 / tables.size()));
    }
    copySequences(from.handle(), to.handle());

    // The tables the program needs and the file no longer describes.
    QList<SchemaEntry> templateSchema;
    Database model;
    if (!schemaSource.isEmpty() && model.open(schemaSource, Database::Mode::ReadOnly)
        && readSchema(model.handle(), templateSchema)) {
        for (const SchemaEntry& e : templateSchema) {
            if (e.type != QLatin1String("table") || tables.contains(e.name, Qt::CaseInsensitive))
                continue;
            if (exec(to.handle(), e.sql)) {
                tables << e.name;
                report.tablesLost << e.name;
                for (const SchemaEntry& index : templateSchema)
                    if (index.type == QLatin1String("index") && index.table.compare(e.name, Qt::CaseInsensitive) == 0)
                        schema << index;
            }
        }
    }
    model.close();

    // Indexes last: built once over the rows kept, never read from the
    // damaged file.
    for (const SchemaEntry& e : schema)
        if (e.type != QLatin1String("table") && !exec(to.handle(), e.sql))
            report.notRebuilt << e.name;

    if (!exec(to.handle(), QStringLiteral("COMMIT"))) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(to.handle()));
        to.close();
        QFile::remove(target);
        return fail(QStringLiteral("无法写入修复后的数据库：") + why, false);
    }
    const bool sound = to.integrityOk();
    to.close();
    from.close();
    if (!sound) {
        QFile::remove(target);
        return fail(QStringLiteral("修复后的数据库未通过检查"), false);
    }
    job.report(100);
    if (reportOut)
        *reportOut = report;
    return true;
}

} // namespace vnk
