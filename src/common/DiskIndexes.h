#pragma once
// Depends on the platform layer only: the viewer's benchmark compiles it too.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3_value;

namespace vnk {

class Database;

// Hears the part of the work done (0 to 1, an estimate) now and then;
// returning false stops the work.
using IndexProgress = std::function<bool(double fraction)>;

// The table of a published disk that the viewer's lists read: each record's
// ID, Title, TimeEdit and ClassID, with indexes in title order and in code
// order. A disk made before it existed has none: the lists then read tblMain.
inline constexpr char kDiskListingTable[] = "tblDiskListing";

// The listing's columns of every record, as SQLite stored them.
class DiskListing {
public:
    DiskListing();
    ~DiskListing();
    DiskListing(DiskListing&&) noexcept;
    DiskListing& operator=(DiskListing&&) noexcept;

    // Reads every record's row of tblMain on `db` (in the caller's read
    // transaction when there is one); false when the read failed or was
    // stopped (`error` tells which).
    bool read(Database& db, const IndexProgress& progress, QString* error);
    size_t rows() const { return m_ids.size(); }

private:
    friend QString AddViewerListing(const QString&, const DiskListing&, const IndexProgress&);
    struct ValueFree { void operator()(sqlite3_value* v) const; };
    std::vector<long long> m_ids;
    std::vector<std::unique_ptr<sqlite3_value, ValueFree>> m_values; // three a row
};

// Writes `listing` into a published copy of the database with its indexes;
// an error text, or "". The copy is the publication's own, not yet in use:
// it is written without a journal.
QString AddViewerListing(const QString& databaseFile, const DiskListing& listing, const IndexProgress& progress = {});

// The same, with the listing read from the copy itself.
QString AddViewerIndexes(const QString& databaseFile, const IndexProgress& progress = {});

} // namespace vnk
