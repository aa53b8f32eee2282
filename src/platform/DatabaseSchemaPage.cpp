#include "platform/DatabaseSchemaPage.h"

#include "platform/SqliteVarint.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <vector>
#include <sqlite3.h>

namespace vnk {

namespace {

constexpr uchar kInteriorTable = 0x05;
constexpr uchar kLeafTable = 0x0D;
constexpr int kDeepest = 40;

quint32 u16(const uchar* b) { return (quint32(b[0]) << 8) | b[1]; }
quint32 u32(const uchar* b) { return (u16(b) << 16) | u16(b + 2); }

// What the pages of the file say of themselves.
struct PageMap {
    qint64 count = 0;
    std::vector<uchar> type;              // the page's first byte
    std::vector<int> columns;             // a table leaf's first row's columns; 0 none, -1 unreadable
    std::vector<std::vector<quint32>> children; // an interior table page's
    std::vector<bool> named;              // some interior table page names it as its child

    // The columns of the first row under `page`, following first children down.
    int firstColumns(qint64 page, int depth = 0) const
    {
        if (page < 2 || page > count || depth > kDeepest)
            return -1;
        if (type[page] == kLeafTable)
            return columns[page];
        if (type[page] != kInteriorTable || children[page].empty())
            return -1;
        return firstColumns(children[page].front(), depth + 1);
    }
    // The table leaves under `page`.
    qint64 leaves(qint64 page, int depth = 0) const
    {
        if (page < 2 || page > count || depth > kDeepest)
            return 0;
        if (type[page] == kLeafTable)
            return 1;
        if (type[page] != kInteriorTable)
            return 0;
        qint64 n = 0;
        for (quint32 child : children[page])
            n += leaves(child, depth + 1);
        return n;
    }
    bool isTree(qint64 page) const
    {
        return page >= 2 && page <= count && !named[page] && (type[page] == kLeafTable || type[page] == kInteriorTable);
    }
};

// The columns a table leaf's first cell holds, from its record header.
int leafColumns(const uchar* b, int usable)
{
    const int cells = int(u16(b + 3));
    if (cells == 0)
        return 0;
    int at = int(u16(b + 8));
    quint64 payload = 0, rowid = 0, header = 0;
    if (at < 8 || !readSqliteVarint(b, at, usable, &payload) || !readSqliteVarint(b, at, usable, &rowid))
        return -1;
    const int start = at;
    if (!readSqliteVarint(b, at, usable, &header) || header < 1 || start + qint64(header) > usable)
        return -1;
    int columns = 0;
    while (at < start + int(header)) {
        quint64 serial = 0;
        if (!readSqliteVarint(b, at, start + int(header), &serial))
            return -1;
        ++columns;
    }
    return columns;
}

void notePage(PageMap& map, qint64 page, const uchar* b, int usable)
{
    map.type[page] = b[0];
    if (b[0] == kLeafTable) {
        map.columns[page] = leafColumns(b, usable);
        return;
    }
    if (b[0] != kInteriorTable)
        return;
    const int cells = int(u16(b + 3));
    if (12 + 2 * cells > usable)
        return;
    std::vector<quint32>& kids = map.children[page];
    for (int i = 0; i < cells; ++i) {
        const int at = int(u16(b + 12 + 2 * i));
        if (at < 12 || at + 4 > usable)
            return;
        kids.push_back(u32(b + at));
    }
    kids.push_back(u32(b + 8));
    for (quint32 child : kids)
        if (child >= 2 && child <= map.count)
            map.named[child] = true;
}

// Copies `damaged` to `copy` from its second page on, noting every page.
bool copyAndMap(QFile& in, QFile& out, int pageSize, PageMap& map)
{
    map.count = in.size() / pageSize;
    map.type.assign(size_t(map.count + 1), 0);
    map.columns.assign(size_t(map.count + 1), -1);
    map.children.assign(size_t(map.count + 1), {});
    map.named.assign(size_t(map.count + 1), false);
    if (!out.write(QByteArray(pageSize, '\0')) || !in.seek(pageSize))
        return false;
    constexpr qint64 kPagesAtOnce = 256;
    for (qint64 page = 2; page <= map.count; page += kPagesAtOnce) {
        const QByteArray chunk = in.read(kPagesAtOnce * pageSize);
        if (chunk.isEmpty() || chunk.size() % pageSize != 0 || out.write(chunk) != chunk.size())
            return false;
        const auto* bytes = reinterpret_cast<const uchar*>(chunk.constData());
        for (qint64 i = 0; i < chunk.size() / pageSize && page + i <= map.count; ++i)
            notePage(map, page + i, bytes + i * pageSize, pageSize);
    }
    return true;
}

struct ModelTable {
    QString name;
    int columns = 0;
    int modelRoot = 0;
    qint64 root = 0; // in the damaged file; 0 none
};

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, Closer>;

bool exec(sqlite3* db, const QString& sql)
{
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString textAt(sqlite3_stmt* s, int i)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return QString::fromUtf8(t ? t : "");
}

// The model's schema made in memory with the damaged file's page size: its
// statements, its tables with their columns and root pages.
Connection schemaInMemory(const QString& model, int pageSize, QList<ModelTable>& tables)
{
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(model).constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(raw);
        return nullptr;
    }
    Connection from(raw);
    raw = nullptr;
    sqlite3_open(":memory:", &raw);
    Connection to(raw);
    if (!to || !exec(to.get(), QStringLiteral("PRAGMA page_size=%1").arg(pageSize)))
        return nullptr;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(from.get(), "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%' "
                                   "ORDER BY rowid", -1, &s, nullptr);
    bool ok = s != nullptr;
    while (ok && sqlite3_step(s) == SQLITE_ROW)
        ok = exec(to.get(), textAt(s, 0));
    sqlite3_finalize(s);
    if (!ok)
        return nullptr;
    sqlite3_prepare_v2(to.get(), "SELECT m.name, m.rootpage, (SELECT count(*) FROM pragma_table_info(m.name)) "
                                 "FROM sqlite_master AS m WHERE m.type = 'table' ORDER BY m.rowid", -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW)
        tables << ModelTable{textAt(s, 0), sqlite3_column_int(s, 2), sqlite3_column_int(s, 1)};
    sqlite3_finalize(s);
    if (tables.isEmpty())
        return nullptr;
    return to;
}

// Each table's tree: the model's root when its rows have the table's
// columns, else the largest tree no other table took whose rows have them;
// then, for a table still without one, rows of up to two columns fewer
// (written before columns were added).
void findRoots(const PageMap& map, QList<ModelTable>& tables)
{
    std::vector<bool> taken(size_t(map.count + 1), false);
    const auto take = [&taken](ModelTable& t, qint64 page) {
        t.root = page;
        taken[size_t(page)] = true;
    };
    for (ModelTable& t : tables)
        if (map.isTree(t.modelRoot) && map.firstColumns(t.modelRoot) == t.columns)
            take(t, t.modelRoot);
    for (const int fewer : {0, 1, 2}) {
        for (ModelTable& t : tables) {
            if (t.root != 0 || t.columns - fewer < 1)
                continue;
            qint64 best = 0, bestLeaves = 0;
            for (qint64 page = 2; page <= map.count; ++page) {
                if (taken[size_t(page)] || !map.isTree(page) || map.firstColumns(page) != t.columns - fewer)
                    continue;
                if (const qint64 n = map.leaves(page); n > bestLeaves) {
                    best = page;
                    bestLeaves = n;
                }
            }
            if (best != 0)
                take(t, best);
        }
    }
    // An empty leaf says nothing of its table: it is taken only where the
    // model has the table's root, once every table with rows has its tree.
    for (ModelTable& t : tables) {
        const qint64 r = t.modelRoot;
        if (t.root == 0 && map.isTree(r) && !taken[size_t(r)] && map.type[size_t(r)] == kLeafTable
            && map.firstColumns(r) == 0)
            take(t, r);
    }
}

// The in-memory schema pointed at the trees found; the first page of it.
QByteArray schemaPage(sqlite3* db, const QList<ModelTable>& tables, int pageSize, qint64 pageCount)
{
    exec(db, QStringLiteral("PRAGMA writable_schema=ON"));
    for (const ModelTable& t : tables) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           t.root != 0 ? "UPDATE sqlite_master SET rootpage = ?1 WHERE type = 'table' AND name = ?2"
                                       : "DELETE FROM sqlite_master WHERE tbl_name = ?2",
                           -1, &s, nullptr);
        const QByteArray name = t.name.toUtf8();
        sqlite3_bind_int64(s, 1, t.root);
        sqlite3_bind_text(s, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(s);
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE)
            return {};
    }
    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0);
    if (!bytes || size < pageSize) {
        sqlite3_free(bytes);
        return {};
    }
    QByteArray page(reinterpret_cast<const char*>(bytes), pageSize);
    sqlite3_free(bytes);
    // The schema must stand on this one page: no other page of the file is ours.
    if (uchar(page[100]) != kLeafTable)
        return {};
    // The file's own length in pages, and no free pages it could hand out.
    for (int i = 0; i < 4; ++i) {
        page[28 + i] = char((pageCount >> (24 - 8 * i)) & 0xff);
        page[32 + i] = 0;
        page[36 + i] = 0;
    }
    return page;
}

// The damaged file's page size: its header's when that divides the file,
// else the model's.
int pageSizeOf(QFile& in, const QString& model)
{
    const QByteArray header = in.read(100);
    if (header.size() == 100) {
        int size = int(u16(reinterpret_cast<const uchar*>(header.constData()) + 16));
        if (size == 1)
            size = 65536;
        if (size >= 512 && size <= 65536 && (size & (size - 1)) == 0 && in.size() % size == 0)
            return size;
    }
    sqlite3* db = nullptr;
    int size = 0;
    if (sqlite3_open_v2(QFile::encodeName(model).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &s, nullptr);
        if (s && sqlite3_step(s) == SQLITE_ROW)
            size = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close_v2(db);
    return size > 0 && in.size() % size == 0 ? size : 0;
}

} // namespace

SchemaPageRebuild RebuildSchemaPage(const QString& damaged, const QString& model, const QString& copy)
{
    SchemaPageRebuild result;
    QFile in(damaged);
    QFile out(copy);
    if (!in.open(QIODevice::ReadOnly)) {
        result.why = in.errorString();
        return result;
    }
    const int pageSize = pageSizeOf(in, model);
    if (pageSize == 0 || in.size() < 2 * qint64(pageSize)) {
        result.why = QStringLiteral("无法确定数据库的页大小");
        return result;
    }
    QList<ModelTable> tables;
    const Connection schema = schemaInMemory(model, pageSize, tables);
    if (!schema) {
        result.why = QStringLiteral("无法读取程序的模板数据库");
        return result;
    }
    PageMap map;
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || !copyAndMap(in, out, pageSize, map)) {
        result.why = out.errorString();
        out.remove();
        return result;
    }
    findRoots(map, tables);
    const QByteArray first = schemaPage(schema.get(), tables, pageSize, map.count);
    if (first.isEmpty() || !out.seek(0) || out.write(first) != first.size() || !out.flush()) {
        result.why = first.isEmpty() ? QStringLiteral("无法按模板重建数据库的结构") : out.errorString();
        out.remove();
        return result;
    }
    for (const ModelTable& t : tables)
        (t.root != 0 ? result.found : result.notFound) << t.name;
    return result;
}

} // namespace vnk
