#include "platform/DatabaseRepair.h"

#include "platform/DatabaseSchemaPage.h"
#include "platform/SqliteVarint.h"
#include "platform/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <vector>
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
    int rootPage = 0;
};

// The schema rows that describe something to rebuild; false when the schema
// itself cannot be read.
bool readSchema(sqlite3* db, QList<SchemaEntry>& entries)
{
    Statement stmt = prepare(db, QStringLiteral("SELECT type, name, tbl_name, sql, rootpage FROM sqlite_master "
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
        e.rootPage = sqlite3_column_int(stmt.get(), 4);
        // SQLite's own tables come with the tables that need them.
        if (!e.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            entries << e;
    }
    return rc == SQLITE_DONE;
}

// The keys worth looking up in one table, read from the file's own bytes by
// walking the table's b-tree from its root: every rowid of a leaf that is
// whole, and for a page that is not, the range of keys its parent gives it.
// A damaged page may claim any rowid; only keys that sound pages vouch for
// bound a range, so a wild rowid never decides where to look.
class KeyMap {
public:
    struct Range {
        qint64 after = kFirstRowid; // exclusive; kFirstRowid: no bound
        qint64 upTo = kLastRowid;   // inclusive; kLastRowid: no bound
        int claimed = -1;           // rows the page says it holds; -1 unknown
    };
    QList<qint64> keys;
    QList<Range> damaged;

    bool read(const QString& file, int rootPage)
    {
        m_file.setFileName(file);
        if (!m_file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray header = m_file.read(100);
        if (header.size() < 100)
            return false;
        m_pageSize = (uchar(header[16]) << 8) | uchar(header[17]);
        if (m_pageSize == 1)
            m_pageSize = 65536;
        if (m_pageSize < 512 || (m_pageSize & (m_pageSize - 1)))
            return false;
        m_usable = m_pageSize - uchar(header[20]);
        m_pageCount = m_file.size() / m_pageSize;
        walk(rootPage, kFirstRowid, kLastRowid, 0);
        return true;
    }

private:
    static quint32 u16(const QByteArray& b, int at) { return (uchar(b[at]) << 8) | uchar(b[at + 1]); }
    static quint32 u32(const QByteArray& b, int at) { return (u16(b, at) << 16) | u16(b, at + 2); }

    // A varint read no further than `end`; false when it runs past it.
    static bool varint(const QByteArray& b, int& at, int end, qint64* value)
    {
        quint64 v = 0;
        const bool ok = readSqliteVarint(reinterpret_cast<const uchar*>(b.constData()), at, end, &v);
        *value = qint64(v);
        return ok;
    }

    void walk(qint64 page, qint64 after, qint64 upTo, int depth)
    {
        QByteArray b;
        if (page < 1 || page > m_pageCount || depth > 40 || m_seen.contains(page)) {
            damaged << Range{after, upTo, -1};
            return;
        }
        m_seen.insert(page);
        if (!m_file.seek((page - 1) * m_pageSize) || (b = m_file.read(m_pageSize)).size() != m_pageSize) {
            damaged << Range{after, upTo, -1};
            return;
        }
        const int h = page == 1 ? 100 : 0;
        const uchar type = uchar(b[h]);
        const bool leaf = type == 0x0D;
        const int cells = int(u16(b, h + 3));
        const int pointers = h + (leaf ? 8 : 12);
        const int pointersEnd = pointers + 2 * cells;
        if ((!leaf && type != 0x05) || pointersEnd > m_usable) {
            // Not a table page any more: what it held cannot be counted.
            damaged << Range{after, upTo, -1};
            return;
        }
        QList<qint64> found;
        QList<qint64> children;
        qint64 previous = after;
        bool whole = true;
        for (int i = 0; i < cells && whole; ++i) {
            int at = int(u16(b, pointers + 2 * i));
            qint64 key = 0;
            qint64 skip = 0;
            if (at < pointersEnd || at + 4 > m_usable) {
                whole = false;
                break;
            }
            if (!leaf) {
                children << u32(b, at);
                at += 4;
            } else if (!varint(b, at, m_usable, &skip)) {
                whole = false;
                break;
            }
            // Keys rise from cell to cell and stay inside the parent's range.
            whole = varint(b, at, m_usable, &key) && (previous == kFirstRowid || key > previous) && key <= upTo
                    && (after == kFirstRowid || key > after);
            previous = key;
            found << key;
        }
        if (!whole) {
            damaged << Range{after, upTo, leaf ? cells : -1};
            return;
        }
        if (leaf) {
            keys << found;
            return;
        }
        qint64 from = after;
        for (int i = 0; i < children.size(); ++i) {
            walk(children[i], from, found[i], depth + 1);
            from = found[i];
        }
        walk(u32(b, h + 8), from, upTo, depth + 1);
    }

    QFile m_file;
    qint64 m_pageSize = 0;
    qint64 m_usable = 0;
    qint64 m_pageCount = 0;
    QSet<qint64> m_seen;
};

// A write into the new file that failed for the file's own sake (a full
// disk, a failed write) rather than the row's: the rebuild cannot go on,
// and SQLite may have dropped the transaction with it. The first such
// failure is kept with its reason.
struct TargetFault {
    QString why;
    bool failed() const { return !why.isEmpty(); }
    // Notes the failure `rc` of a write into `to`; true when it is the
    // file's, not one row's or one schema entry's.
    bool note(sqlite3* to, int rc)
    {
        if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW)
            return false;
        switch (rc & 0xff) {
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_NOMEM:
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOLFS: break;
        default:
            if (sqlite3_get_autocommit(to) == 0)
                return false;
            break;
        }
        take(to);
        return true;
    }
    void take(sqlite3* to)
    {
        if (why.isEmpty())
            why = SqliteReasonText(sqlite3_extended_errcode(to), sqlite3_system_errno(to),
                                   QString::fromUtf8(sqlite3_errmsg(to)));
    }
};

bool exec(sqlite3* db, const QString& sql, TargetFault* fault = nullptr)
{
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (fault)
        fault->note(db, rc);
    return rc == SQLITE_OK;
}

// One table copied row by row from the damaged file into the new one, each
// row looked up by its key.
class TableSalvage {
public:
    TableSalvage(sqlite3* from, sqlite3* to, const QString& table, TargetFault& fault)
        : m_from(from), m_to(to), m_table(table), m_fault(fault)
    {
    }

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
        m_aliasAt = m_rowidAlias ? aliasAt : -1;
        const QString list = m_columns.join(QLatin1Char(','));
        const QString table = quoteIdentifier(m_table);
        m_lookup = prepare(m_from, QStringLiteral("SELECT rowid,%1 FROM %2 WHERE rowid=?").arg(list, table));
        for (const QString& column : m_columns)
            m_fieldLookups.push_back(prepare(m_from, QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?").arg(column, table)));
        QStringList marks;
        for (int i = 0; i < m_columns.size() + (m_rowidAlias ? 0 : 1); ++i)
            marks << QStringLiteral("?");
        m_insert = prepare(m_to, QStringLiteral("INSERT INTO %1 (%2%3) VALUES (%4)")
                                     .arg(table, m_rowidAlias ? QString() : QStringLiteral("rowid,"), list,
                                          marks.join(QLatin1Char(','))));
        return m_insert != nullptr && m_lookup != nullptr;
    }

    // Copies every row a lookup by its key can read; `progress` hears the
    // share of the keys done.
    void run(const QString& file, int rootPage, TableCount& count, const std::function<void(double)>& progress)
    {
        KeyMap map;
        if (!map.read(file, rootPage)) {
            ++count.damagedPages;
            return;
        }
        count.damagedPages += map.damaged.size();
        const qint64 sequence = autoincrement();
        struct Span {
            qint64 first, last;
            int claimed;   // -1: rows known one by one, or not known
            bool fromLeaf; // its keys were read on a sound page
        };
        QList<Span> spans;
        for (qint64 key : map.keys)
            spans << Span{key, key, -1, true};
        for (const KeyMap::Range& r : map.damaged) {
            // A range without a bound ends where the table's counter ends, or
            // a page's worth of keys past its start.
            const qint64 first = r.after == kFirstRowid ? 1 : r.after + 1;
            qint64 last = r.upTo;
            if (last == kLastRowid) {
                // No row of an AUTOINCREMENT table lies past its counter.
                last = sequence >= first && sequence - first < kLargestRange ? sequence : first + kOpenRange;
            }
            if (last - first >= kLargestRange)
                last = first + kLargestRange;
            if (first <= last)
                spans << Span{first, last, r.claimed, false};
        }
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
        qint64 total = 0;
        for (const Span& s : spans)
            total += s.last - s.first + 1;
        qint64 done = 0;
        for (const Span& s : spans) {
            qint64 kept = 0;
            for (qint64 key = s.first; !m_fault.failed(); ++key) {
                const Lookup l = copyRow(key, count);
                if (l == Lookup::Kept)
                    ++kept;
                else if (l == Lookup::Lost && s.fromLeaf)
                    ++count.lost;
                if (progress && (++done % 4096) == 0)
                    progress(double(done) / double(total));
                if (key == s.last)
                    break;
            }
            if (s.claimed > kept)
                count.lost += s.claimed - kept;
        }
    }

private:
    enum class Lookup { Kept, Absent, Lost };
    // A range no bound closes is looked into this far; no range further.
    static constexpr qint64 kOpenRange = 65536;
    static constexpr qint64 kLargestRange = qint64(1) << 24;

    static QString quoteLiteral(const QString& text)
    {
        QString t = text;
        t.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + t + QLatin1Char('\'');
    }

    qint64 autoincrement()
    {
        Statement stmt = prepare(m_from, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name=?"));
        if (!stmt)
            return 0;
        const QByteArray name = m_table.toUtf8();
        sqlite3_bind_text(stmt.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        return sqlite3_step(stmt.get()) == SQLITE_ROW ? sqlite3_column_int64(stmt.get(), 0) : 0;
    }

    Lookup copyRow(qint64 key, TableCount& count)
    {
        sqlite3_reset(m_lookup.get());
        sqlite3_bind_int64(m_lookup.get(), 1, key);
        const int rc = sqlite3_step(m_lookup.get());
        if (rc == SQLITE_DONE)
            return Lookup::Absent;
        if (rc == SQLITE_ROW) {
            if (!insertRow(m_lookup.get()))
                return Lookup::Lost;
            ++count.kept;
            return Lookup::Kept;
        }
        // The row's page is readable but the row is not whole (a long field
        // on a damaged page): keep what can be read of it.
        return salvageRow(key, count);
    }

    bool insertRow(sqlite3_stmt* row)
    {
        sqlite3_reset(m_insert.get());
        const int skip = m_rowidAlias ? 1 : 0;
        const int n = sqlite3_column_count(row);
        for (int i = skip; i < n; ++i)
            sqlite3_bind_value(m_insert.get(), i + 1 - skip, sqlite3_column_value(row, i));
        const int rc = sqlite3_step(m_insert.get());
        m_fault.note(m_to, rc);
        return rc == SQLITE_DONE;
    }

    // A row read field by field: the fields that cannot be read stay empty.
    // A row of which no field but its key can be read is lost.
    Lookup salvageRow(qint64 rowid, TableCount& count)
    {
        sqlite3_reset(m_insert.get());
        sqlite3_clear_bindings(m_insert.get());
        int place = 1;
        if (!m_rowidAlias)
            sqlite3_bind_int64(m_insert.get(), place++, rowid);
        int read = 0;
        const int fields = int(m_fieldLookups.size()) - (m_aliasAt >= 0 ? 1 : 0);
        for (int i = 0; i < int(m_fieldLookups.size()); ++i, ++place) {
            sqlite3_stmt* one = m_fieldLookups[i].get();
            if (!one)
                continue;
            sqlite3_reset(one);
            sqlite3_bind_int64(one, 1, rowid);
            if (sqlite3_step(one) == SQLITE_ROW) {
                sqlite3_bind_value(m_insert.get(), place, sqlite3_column_value(one, 0));
                if (i != m_aliasAt)
                    ++read;
            }
        }
        if (read == 0)
            return Lookup::Lost;
        const int rc = sqlite3_step(m_insert.get());
        if (rc != SQLITE_DONE) {
            m_fault.note(m_to, rc);
            return Lookup::Lost;
        }
        ++count.kept;
        if (read < fields)
            ++count.partial;
        return Lookup::Kept;
    }

    sqlite3* m_from;
    sqlite3* m_to;
    QString m_table;
    QStringList m_columns;
    bool m_rowidAlias = false;
    int m_aliasAt = -1;
    Statement m_lookup;
    std::vector<Statement> m_fieldLookups;
    Statement m_insert;
    TargetFault& m_fault;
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

bool salvage(const QString& source, const QString& target, const QString& schemaSource, FileJob& job,
             SalvageReport* reportOut, bool schemaMayBeRebuilt);

// The salvage of a file whose schema page cannot be read, through a copy
// that has the template's schema in its place.
bool salvageWithTemplateSchema(const QString& source, const QString& target, const QString& schemaSource,
                               FileJob& job, SalvageReport* reportOut)
{
    const QString copy = target + QStringLiteral(".part");
    QFile::remove(copy);
    const SchemaPageRebuild rebuilt = RebuildSchemaPage(source, schemaSource, copy);
    if (!rebuilt.why.isEmpty() || rebuilt.found.isEmpty()) {
        QFile::remove(copy);
        job.error = QStringLiteral("无法读取数据库的结构，无法修复。")
                    + (rebuilt.why.isEmpty() ? QString() : QStringLiteral("（") + rebuilt.why + QStringLiteral("）"));
        job.damaged = true;
        return false;
    }
    SalvageReport report;
    const bool ok = salvage(copy, target, schemaSource, job, &report, false);
    QFile::remove(copy);
    report.schemaRebuilt = true;
    if (reportOut)
        *reportOut = report;
    return ok;
}

bool salvage(const QString& source, const QString& target, const QString& schemaSource, FileJob& job,
             SalvageReport* reportOut, bool schemaMayBeRebuilt)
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
    QList<SchemaEntry> schema;
    const bool opened = from.open(source, Database::Mode::ReadOnly);
    if (!opened || !readSchema(from.handle(), schema)) {
        // A file another program holds is whole: nothing is rebuilt.
        const int code = opened ? sqlite3_errcode(from.handle()) : from.lastErrorCode();
        if (Database::isHeld(code))
            return fail(opened ? SqliteReasonText(code, 0, {}) : from.lastError(), false);
        from.close();
        if (schemaMayBeRebuilt && !schemaSource.isEmpty())
            return salvageWithTemplateSchema(source, target, schemaSource, job, reportOut);
        return fail(QStringLiteral("无法读取数据库的结构，无法修复：")
                        + (opened ? QStringLiteral("数据库文件已损坏") : from.lastError()),
                    true);
    }

    Database to;
    if (!to.open(target, Database::Mode::Create))
        return fail(to.lastError(), false);
    // The new file is renamed into place and flushed only when it is whole.
    exec(to.handle(), QStringLiteral("PRAGMA journal_mode=OFF"));
    exec(to.handle(), QStringLiteral("PRAGMA synchronous=OFF"));
    TargetFault fault;
    exec(to.handle(), QStringLiteral("BEGIN"), &fault);
    // The new file failing (a full disk) ends the rebuild with its reason.
    auto writeFailed = [&] {
        to.close();
        QFile::remove(target);
        return fail(QStringLiteral("无法写入修复后的数据库：") + fault.why, false);
    };

    QStringList tables;
    for (const SchemaEntry& e : schema)
        if (e.type == QLatin1String("table") && !e.sql.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive)
            && exec(to.handle(), e.sql, &fault))
            tables << e.name;
    if (fault.failed())
        return writeFailed();

    for (int i = 0; i < tables.size(); ++i) {
        TableSalvage salvage(from.handle(), to.handle(), tables[i], fault);
        TableCount count;
        count.table = tables[i];
        int root = 0;
        for (const SchemaEntry& e : schema)
            if (e.type == QLatin1String("table") && e.name == tables[i])
                root = e.rootPage;
        if (!salvage.prepareColumns()) {
            report.tablesLost << tables[i];
            report.tables << count;
            continue;
        }
        salvage.run(source, root, count, [&](double share) { job.report(int((i + share) * 90 / tables.size())); });
        if (fault.failed())
            return writeFailed();
        if (count.kept == 0 && count.damagedPages > 0)
            report.tablesLost << tables[i];
        report.rowsKept += count.kept;
        report.rowsPartial += count.partial;
        report.unreadableRanges += count.damagedPages;
        report.tables << count;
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
            if (exec(to.handle(), e.sql, &fault)) {
                tables << e.name;
                report.tablesLost << e.name;
                for (const SchemaEntry& index : templateSchema)
                    if (index.type == QLatin1String("index") && index.table.compare(e.name, Qt::CaseInsensitive) == 0)
                        schema << index;
            }
        }
    }
    model.close();
    if (fault.failed())
        return writeFailed();

    // Indexes last: built once over the rows kept, never read from the
    // damaged file.
    for (const SchemaEntry& e : schema)
        if (e.type != QLatin1String("table") && !exec(to.handle(), e.sql, &fault) && !fault.failed())
            report.notRebuilt << e.name;
    if (fault.failed())
        return writeFailed();

    if (!exec(to.handle(), QStringLiteral("COMMIT"), &fault)) {
        fault.take(to.handle());
        return writeFailed();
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

} // namespace

bool salvageDatabase(const QString& source, const QString& target, const QString& schemaSource, FileJob& job,
                     SalvageReport* report)
{
    return salvage(source, target, schemaSource, job, report, true);
}

} // namespace vnk
