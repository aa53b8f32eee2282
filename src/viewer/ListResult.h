#pragma once
// The rows of one record listing, read from the database a page at a time
// as they are asked for: the count comes from one query, each page from
// another, and the order is the query's. A listing never holds every row.
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>

namespace vnk {
class Database;
class Recordset;
}

namespace vnk::viewer {

struct ListRow {
    qint64 id = 0;
    QString title;
    QString timeEdit;   // as stored
    QString classId;
};

// A temporary table of the connection (a search's hits), dropped when the
// last listing over it goes.
class TempTable {
public:
    TempTable(Database* db, QString name) : m_db(db), m_name(std::move(name)) {}
    ~TempTable();
    TempTable(const TempTable&) = delete;
    TempTable& operator=(const TempTable&) = delete;
    const QString& name() const { return m_name; }

private:
    Database* m_db;
    QString m_name;
};

// What a listing reads, apart from any connection: another connection of
// the same file (a thread's own) reads the same rows through it.
struct ListQuery {
    QString source;
    QVariantList params;
    QString orderBy;
};

class ListResult {
public:
    // `source` is what follows FROM (a table with its WHERE clause); its
    // rows must have the columns ID, Title, TimeEdit and ClassID. `orderBy`
    // decides the order of the rows.
    ListResult(Database* db, QString source, QVariantList params, QString orderBy,
               std::shared_ptr<TempTable> temp = {});

    qint64 count();
    // Row `index` (0-based); an empty row when it does not exist.
    ListRow row(qint64 index);
    // The same rows in another order.
    std::shared_ptr<ListResult> reordered(const QString& orderBy) const;
    const QString& orderBy() const { return m_orderBy; }
    // Whether a database read of the listing failed; rows it could not read
    // are empty. The first failure's error, and whether it says the file is damaged.
    bool failed() const { return m_failed; }
    const QString& error() const { return m_error; }
    bool damaged() const { return m_damaged; }
    // Every row in the listing's order (ID, Title, TimeEdit, ClassID), in one query.
    Recordset readAll() const;
    // `columns` of tblMain for every listed record, in no particular order, in one query.
    Recordset readRecords(const QString& columns) const;
    // The listing for another connection of the file. A search's hits are a
    // table of this connection only: they go over as their IDs, in the
    // listing's order. Nothing when they cannot be read (failed() says why).
    std::optional<ListQuery> portableQuery();
    // Reads the count and the first page: false when either fails.
    bool check() { count(); row(0); return !m_failed; }

    static constexpr int kPageSize = 100;

private:
    bool loadPage(qint64 page);
    void fail(const QString& error, bool damaged);

    Database* m_db;
    QString m_source;
    QVariantList m_params;
    QString m_orderBy;
    std::shared_ptr<TempTable> m_temp;
    qint64 m_count = -1;
    bool m_failed = false;
    bool m_damaged = false;
    QString m_error;
    QHash<qint64, QList<ListRow>> m_pages;
    QList<qint64> m_pageOrder;   // least recently loaded first
};

// A position in a listing, as the record navigation walks it: -1 before the
// first row, count() past the last.
class RecordCursor {
public:
    RecordCursor() = default;
    RecordCursor(std::shared_ptr<ListResult> rows, qint64 position) : m_rows(std::move(rows)), m_pos(position) {}

    bool isOpen() const { return m_rows != nullptr; }
    const std::shared_ptr<ListResult>& rows() const { return m_rows; }
    qint64 position() const { return m_pos; }

    void moveFirst();
    void movePrevious();   // stays on the first row
    void moveNext();       // stays on the last row
    void moveLast();
    // The ID of the current row; 0 when there is none.
    qint64 currentId();

private:
    std::shared_ptr<ListResult> m_rows;
    qint64 m_pos = -1;
};

} // namespace vnk::viewer
