/*
 * Reads a record listing lazily over a Database: count() runs one count query and caches the
 * result, and row() maps an index to a page of kPageSize rows read with LIMIT and OFFSET, keeping
 * at most kPagesKept pages. readAll and readRecords read the whole listing in one query each, and
 * portableQuery restates the listing so another connection of the file can read it. Only the first
 * failed read is recorded. RecordCursor walks a shared listing by position, stopping at its ends.
 */
#include "viewer/ListResult.h"

#include "platform/Database.h"

namespace vnk::viewer {

namespace {
// At most 32 pages of 100 rows, so 3200 rows, are held at once.
constexpr int kPagesKept = 32;
}

TempTable::~TempTable()
{
    // The table is dropped only while its connection is still open.
    if (m_db && m_db->isOpen())
        m_db->execute(QStringLiteral("DROP TABLE IF EXISTS temp.") + m_name);
}

ListResult::ListResult(Database* db, QString source, QVariantList params, QString orderBy, std::shared_ptr<TempTable> temp)
    : m_db(db), m_source(std::move(source)), m_params(std::move(params)), m_orderBy(std::move(orderBy)),
      m_temp(std::move(temp))
{
}

qint64 ListResult::count()
{
    // -1 means not counted yet; a failed count is cached as 0 and not tried again.
    if (m_count < 0) {
        bool ok = false;
        const QVariant n = m_db && m_db->isOpen()
                               ? m_db->scalar(QStringLiteral("SELECT count(*) FROM ") + m_source, m_params, &ok)
                               : QVariant();
        if (!ok)
            fail(m_db ? m_db->lastError() : QString(), m_db && m_db->damaged());
        m_count = ok ? n.toLongLong() : 0;
    }
    return m_count;
}

bool ListResult::loadPage(qint64 page)
{
    if (m_pages.contains(page))
        return true;
    if (!m_db || !m_db->isOpen())
        return false;
    QVariantList params = m_params;
    // The page's bounds follow the listing's own parameters, in the order of the placeholders:
    // page 3 reads LIMIT 100 OFFSET 300.
    params << kPageSize << page * kPageSize;
    Recordset rs = m_db->query(QStringLiteral("SELECT ID, Title, TimeEdit, ClassID FROM ") + m_source
                                   + QStringLiteral(" ORDER BY ") + m_orderBy + QStringLiteral(" LIMIT ? OFFSET ?"),
                               params);
    QList<ListRow> rows;
    rows.reserve(kPageSize);
    for (; !rs.eof(); rs.moveNext())
        rows.append({rs.field(0).toLongLong(), rs.field(1).toString(), rs.field(2).toString(), rs.field(3).toString()});
    // A page read in part is no page: its rows are not shown as if they were all.
    if (rs.failed()) {
        fail(rs.lastError(), rs.damaged());
        return false;
    }
    m_pages.insert(page, rows);
    m_pageOrder.append(page);
    // Pages leave in the order they were loaded; reading a kept page again does not move it.
    while (m_pageOrder.size() > kPagesKept)
        m_pages.remove(m_pageOrder.takeFirst());
    return true;
}

void ListResult::fail(const QString& error, bool damaged)
{
    if (m_failed)
        return;
    m_failed = true;
    m_error = error;
    m_damaged = damaged;
}

ListRow ListResult::row(qint64 index)
{
    // The bound check may run the count query on the first call.
    if (index < 0 || index >= count())
        return {};
    const qint64 page = index / kPageSize;
    if (!loadPage(page))
        return {};
    const QList<ListRow>& rows = m_pages[page];
    const qint64 at = index % kPageSize;
    // A short last page yields empty rows past its end: with 250 rows, page 2 holds 50, so index
    // 260 gives an empty row.
    return at < rows.size() ? rows[at] : ListRow{};
}

Recordset ListResult::readAll() const
{
    return m_db->query(QStringLiteral("SELECT ID, Title, TimeEdit, ClassID FROM ") + m_source + QStringLiteral(" ORDER BY ")
                           + m_orderBy,
                       m_params);
}

Recordset ListResult::readRecords(const QString& columns) const
{
    return m_db->query(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM tblMain WHERE ID IN (SELECT ID FROM ")
                           + m_source + QStringLiteral(")"),
                       m_params);
}

std::optional<ListQuery> ListResult::portableQuery()
{
    if (!m_temp)
        return ListQuery{m_source, m_params, m_orderBy};
    // The IDs are read in the listing's order and written as a JSON array such as [5,12,7];
    // json_each gives each its array index as the key, which becomes Place and keeps that order.
    Recordset ids = m_db->query(QStringLiteral("SELECT ID FROM ") + m_source + QStringLiteral(" ORDER BY ") + m_orderBy,
                                m_params);
    QByteArray list = "[";
    for (; !ids.eof(); ids.moveNext()) {
        if (list.size() > 1)
            list += ',';
        list += QByteArray::number(ids.field(0).toLongLong());
    }
    list += ']';
    if (ids.failed()) {
        fail(ids.lastError(), ids.damaged());
        return std::nullopt;
    }
    // One bound JSON array of the IDs; its keys keep their order.
    return ListQuery{QStringLiteral("(SELECT m.ID AS ID, m.Title AS Title, m.TimeEdit AS TimeEdit, m.ClassID AS ClassID,"
                                    " j.key AS Place FROM json_each(?) AS j JOIN tblMain AS m ON m.ID = j.value)"),
                     {QString::fromLatin1(list)}, QStringLiteral("Place")};
}

std::shared_ptr<ListResult> ListResult::reordered(const QString& orderBy) const
{
    auto other = std::make_shared<ListResult>(m_db, m_source, m_params, orderBy, m_temp);
    // The count carries over since the rows are the same; no pages do, so the new order reads its
    // own, and the shared temporary table stays alive.
    other->m_count = m_count;
    return other;
}

// ---- the cursor ----------------------------------------------------------------------

void RecordCursor::moveFirst()
{
    if (m_rows)
        m_pos = 0;
}

void RecordCursor::movePrevious()
{
    if (!m_rows)
        return;
    // From -1, before the first row, a step back lands on row 0.
    if (--m_pos < 0)
        m_pos = 0;
}

void RecordCursor::moveNext()
{
    if (!m_rows)
        return;
    // On an empty listing a step forward, like moveLast, leaves the position at -1.
    if (++m_pos >= m_rows->count())
        m_pos = m_rows->count() - 1;
}

void RecordCursor::moveLast()
{
    if (m_rows)
        m_pos = m_rows->count() - 1;
}

qint64 RecordCursor::currentId()
{
    // Outside the rows, including before the first and past the last, the ID is 0.
    if (!m_rows || m_pos < 0 || m_pos >= m_rows->count())
        return 0;
    return m_rows->row(m_pos).id;
}

} // namespace vnk::viewer
