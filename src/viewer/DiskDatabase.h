#pragma once
// The disk folder's project database, opened read-only (immutable on
// read-only media), and the reads the viewer makes of it. Every value that
// comes from the data or the reader is bound; only a search condition made by
// the search translator is put into a query as text.
#include "platform/Database.h"
#include "viewer/ListResult.h"

#include <QList>
#include <QPair>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace vnk::viewer {

struct CategoryRow {
    QString classId;
    QString category;
};

// One record's fields, each as text ("" when it holds no value).
struct DiskRecord {
    qint64 id = 0;
    QString idKey, classId, title, keywords, content, author, others, creator, editor, timeCreate, timeEdit, source;
};

// A read that ended in an error: nothing of it is shown as if it were whole.
struct ReadFailure {
    bool failed = false;
    bool damaged = false;   // the error says the file is damaged
    QString error;
};

// A search's listing, or why the search was refused (a damaged file is named as such).
struct SearchListing {
    std::shared_ptr<ListResult> rows;
    QString error;
    bool ok() const { return rows != nullptr; }
};

class DiskDatabase {
public:
    // Opens `path` for reading only; `error` says why it could not be opened.
    bool open(const QString& path, QString* error);
    void close();
    bool isOpen() const { return m_db.isOpen(); }
    Database& db() { return m_db; }

    qint64 recordCount(ReadFailure* failure = nullptr);
    // tblCategory ordered by ClassID; nothing when the read fails.
    QList<CategoryRow> categories(ReadFailure* failure = nullptr);

    // Every record in the table's own order (the navigation's walk before any listing).
    std::shared_ptr<ListResult> wholeTable();
    // The records of a category and of all categories below it, by title; a
    // code shorter than two characters lists every record.
    std::shared_ptr<ListResult> categoryListing(const QString& code);
    // The records below `code` (every record with a category code when it is
    // empty) whose `field` matches the search expression, by title. The hits
    // are gathered in one pass over the table.
    SearchListing search(const QString& code, const QString& expression, const QString& field);

    // Nothing when there is no such record or the read failed (`failure` says which).
    std::optional<DiskRecord> record(qint64 id, ReadFailure* failure = nullptr);
    // The name of a category and its route from the top ("→ A → B"); nothing
    // when the category or one above it has no row.
    bool categoryRoute(const QString& code, QString* name, QString* route);
    // The Category of the row with exactly this code.
    std::optional<QString> categoryName(const QString& code);

private:
    Database m_db;
    // What the lists read: the disk's listing table, or tblMain on a disk
    // made before it.
    QString m_listing = QStringLiteral("tblMain");
    int m_searchNumber = 0;
};

// Every code that begins with `code`, as bounds of a range the ClassID
// index can answer: ClassID >= first AND ClassID < second.
QPair<QString, QString> codePrefixRange(const QString& code);

} // namespace vnk::viewer
