#include "viewer/DiskDatabase.h"

#include "common/DataDamage.h"
#include "common/DiskIndexes.h"
#include "common/search/Translate.h"

#include <QFileInfo>
#include <QStorageInfo>

namespace vnk::viewer {

namespace {
const QString kTransfer = QStringLiteral("中转站");
const QString kRecycleBin = QStringLiteral("回收站");
const QString kRouteSeparator = QStringLiteral(" → ");
// Titles in the order of the main program's lists, without regard to letter
// case; the disk's title index is built with the same collation.
const QString kByTitle = QStringLiteral("Title COLLATE NOCASE, ID");
} // namespace

QPair<QString, QString> codePrefixRange(const QString& code)
{
    // No text that begins with the code sorts at or past the code followed
    // by the last character there is.
    return {code, code + QString::fromUcs4(U"\U0010FFFF")};
}

bool DiskDatabase::open(const QString& path, QString* error)
{
    // On read-only media nobody can change the file while we read it: the
    // engine may then skip its locks, which such media cannot hold anyway.
    const bool readOnlyMedia = QStorageInfo(QFileInfo(path).absolutePath()).isReadOnly();
    if (!m_db.open(path, readOnlyMedia ? Database::Mode::Immutable : Database::Mode::ReadOnly)) {
        *error = m_db.lastError();
        return false;
    }
    if (!m_db.tableExists(QStringLiteral("tblMain")) || !m_db.tableExists(QStringLiteral("tblCategory"))) {
        *error = QStringLiteral("文件中没有资料表（tblMain、tblCategory）。");
        m_db.close();
        return false;
    }
    // A search's hits are kept in memory, never in a file.
    m_db.execute(QStringLiteral("PRAGMA temp_store=MEMORY"));
    const QString listing = QString::fromLatin1(kDiskListingTable);
    m_listing = m_db.tableExists(listing) ? listing : QStringLiteral("tblMain");
    return true;
}

void DiskDatabase::close()
{
    m_db.close();
}

namespace {
void noteFailure(ReadFailure* failure, const QString& error, bool damaged)
{
    if (failure && !failure->failed)
        *failure = {true, damaged, error};
}
} // namespace

qint64 DiskDatabase::recordCount(ReadFailure* failure)
{
    bool ok = false;
    const qint64 n = m_db.scalar(QStringLiteral("SELECT count(*) FROM tblMain"), {}, &ok).toLongLong();
    if (!ok)
        noteFailure(failure, m_db.lastError(), m_db.damaged());
    return n;
}

QList<CategoryRow> DiskDatabase::categories(ReadFailure* failure)
{
    QList<CategoryRow> rows;
    Recordset rs = m_db.query(QStringLiteral("SELECT ClassID, Category FROM tblCategory ORDER BY ClassID"));
    for (; !rs.eof(); rs.moveNext())
        rows.append({rs.field(0).toString(), rs.field(1).toString()});
    if (rs.failed()) {
        noteFailure(failure, rs.lastError(), rs.damaged());
        return {};
    }
    return rows;
}

std::shared_ptr<ListResult> DiskDatabase::wholeTable()
{
    return std::make_shared<ListResult>(&m_db, m_listing, QVariantList{}, QStringLiteral("ID"));
}

std::shared_ptr<ListResult> DiskDatabase::categoryListing(const QString& code)
{
    if (code.size() <= 1)
        return std::make_shared<ListResult>(&m_db, m_listing, QVariantList{}, kByTitle);
    const auto range = codePrefixRange(code);
    return std::make_shared<ListResult>(&m_db, m_listing + QStringLiteral(" WHERE ClassID >= ? AND ClassID < ?"),
                                        QVariantList{range.first, range.second}, kByTitle);
}

SearchListing DiskDatabase::search(const QString& code, const QString& expression, const QString& field)
{
    SearchListing out;
    const SearchCondition condition = translateChecked(expression, field);
    if (!condition.ok()) {
        out.error = condition.error;
        return out;
    }
    // At the top of the tree the whole table is read in its own order, which
    // is faster than walking the code index over every row.
    QString scope = QStringLiteral("ClassID IS NOT NULL");
    QVariantList params;
    if (!code.isEmpty()) {
        const auto range = codePrefixRange(code);
        scope = QStringLiteral("ClassID >= ? AND ClassID < ?");
        params = {range.first, range.second};
    }
    const QString name = QStringLiteral("vnk_hits%1").arg(++m_searchNumber);
    if (!m_db.execute(QStringLiteral("CREATE TEMP TABLE ") + name
                          + QStringLiteral(" AS SELECT ID, ClassID, Title, TimeEdit FROM tblMain WHERE ") + scope
                          + QStringLiteral(" AND (") + condition.text + QStringLiteral(") ORDER BY ") + kByTitle,
                      params)) {
        // The expression was checked above: what the engine refuses now is
        // the file (damaged, or replaced by another without our tables),
        // said as a listing's failure is.
        out.error = ReadFailureMessage(m_db.lastError(), m_db.damaged(), DamagedData::Disk);
        return out;
    }
    auto temp = std::make_shared<TempTable>(&m_db, name);
    // The hits stand in title order in the table: its row order is the list's.
    out.rows = std::make_shared<ListResult>(&m_db, QStringLiteral("temp.") + name, QVariantList{}, QStringLiteral("rowid"),
                                            temp);
    return out;
}

std::optional<DiskRecord> DiskDatabase::record(qint64 id, ReadFailure* failure)
{
    Recordset rs = m_db.query(QStringLiteral("SELECT * FROM tblMain WHERE ID = ?"), {id});
    if (rs.failed())
        noteFailure(failure, rs.lastError(), rs.damaged());
    if (rs.eof())
        return std::nullopt;
    DiskRecord r;
    r.id = rs.field(QStringLiteral("ID")).toLongLong();
    r.idKey = rs.text(QStringLiteral("IDKey"));
    r.classId = rs.text(QStringLiteral("ClassID"));
    r.title = rs.text(QStringLiteral("Title"));
    r.keywords = rs.text(QStringLiteral("Keywords"));
    r.content = rs.text(QStringLiteral("Content"));
    r.author = rs.text(QStringLiteral("Author"));
    r.others = rs.text(QStringLiteral("Others"));
    r.creator = rs.text(QStringLiteral("Creator"));
    r.editor = rs.text(QStringLiteral("Editor"));
    r.timeCreate = rs.text(QStringLiteral("TimeCreate"));
    r.timeEdit = rs.text(QStringLiteral("TimeEdit"));
    r.source = rs.text(QStringLiteral("Source"));
    return r;
}

std::optional<QString> DiskDatabase::categoryName(const QString& code)
{
    Recordset rs = m_db.query(QStringLiteral("SELECT Category FROM tblCategory WHERE ClassID = ? LIMIT 1"), {code});
    if (rs.eof())
        return std::nullopt;
    return rs.field(0).toString();
}

bool DiskDatabase::categoryRoute(const QString& code, QString* name, QString* route)
{
    if (code == QLatin1String("98") || code == QLatin1String("99")) {
        *name = *route = code == QLatin1String("98") ? kTransfer : kRecycleBin;
        return true;
    }
    const auto own = categoryName(code);
    if (!own)
        return false;
    QString path;
    for (qsizetype k = 1; k <= code.size() / 2; ++k) {
        const auto step = categoryName(code.left(2 * k));
        if (!step)
            return false;
        path += kRouteSeparator + *step;
    }
    *name = *own;
    *route = path;
    return true;
}

} // namespace vnk::viewer
