#pragma once
#include "platform/Database.h"

#include <QString>
#include <QStringList>

namespace vnk {

// What a rebuild of a damaged database kept and what it could not read.
struct SalvageReport {
    qint64 rowsKept = 0;
    int rowsPartial = 0;        // rows kept with some fields empty
    int unreadableRanges = 0;   // runs of rows that could not be read
    QStringList tablesLost;     // tables of which nothing could be read
    QStringList notRebuilt;     // indexes, triggers or views left out
};

// Builds a fresh database `target` (which must not exist) from everything
// SQLite can still read of `source`: the schema, then every table row by row
// in rowid order. A damaged page costs only the rows stored on it: the scan
// steps over it by seeking past the unreadable range, and a row whose long
// fields cannot be read keeps the fields that can. Tables that `schemaSource`
// (the program's empty template) has and the damaged file has lost are made
// empty, so the result is a database of the program again. Runs on any
// thread; opens its own connections. `source` is only read.
bool salvageDatabase(const QString& source, const QString& target, const QString& schemaSource, FileJob& job,
                     SalvageReport* report = nullptr);

} // namespace vnk
