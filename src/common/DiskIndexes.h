#pragma once
// Depends on the platform layer only: the viewer's benchmark compiles it too.
#include <QString>
#include <functional>
#include <memory>

struct sqlite3;

namespace vnk {

class Database;

// Hears the part of the work done (0 to 1, an estimate) now and then;
// returning false stops the work.
using IndexProgress = std::function<bool(double fraction)>;

// The table of a published disk that the viewer's lists read: each record's
// ID, Title, TimeEdit and ClassID, with indexes in title order and in code
// order. A disk made before it existed has none: the lists then read tblMain.
inline constexpr char kDiskListingTable[] = "tblDiskListing";

// The listing's columns of every record, as SQLite stored them, in a
// database in memory of its own, with the listing's indexes made there: the
// sorting is done while the publication's copy of the file is still being
// written, and the copy then takes the listing's pages as they stand.
class DiskListing {
public:
    DiskListing();
    ~DiskListing();
    DiskListing(DiskListing&&) noexcept;
    DiskListing& operator=(DiskListing&&) noexcept;

    // Reads every record's row of tblMain on `db` (in the caller's read
    // transaction when there is one) and indexes it; false when the read
    // failed or was stopped (`error` tells which).
    bool read(Database& db, const IndexProgress& progress, QString* error);
    size_t rows() const { return m_rows; }

private:
    friend QString AddViewerListing(const QString&, const DiskListing&, const IndexProgress&);
    struct Close { void operator()(sqlite3* db) const; };
    std::unique_ptr<sqlite3, Close> m_memory;
    size_t m_rows = 0;
};

// Writes `listing` into a published copy of the database with its indexes;
// an error text, or "". The copy is the publication's own, not yet in use:
// it is written without a journal.
QString AddViewerListing(const QString& databaseFile, const DiskListing& listing, const IndexProgress& progress = {});

// The same, with the listing read from the copy itself.
QString AddViewerIndexes(const QString& databaseFile, const IndexProgress& progress = {});

} // namespace vnk
