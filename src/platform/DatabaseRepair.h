#pragma once
#include "platform/Database.h"

#include <QString>
#include <QStringList>

namespace vnk {

// What a rebuild kept of one table. `lost` counts the rows known to have
// been there: keys on sound pages that could not be read, and the rows a
// damaged page still says it held; a page too damaged to say adds to
// damagedPages only.
struct TableCount {
    QString table;
    qint64 kept = 0;
    qint64 lost = 0;
    int partial = 0;
    int damagedPages = 0;
};

// What a rebuild of a damaged database kept and what it could not read.
struct SalvageReport {
    qint64 rowsKept = 0;
    int rowsPartial = 0;        // rows kept with some fields empty
    int unreadableRanges = 0;   // runs of rows that could not be read
    QStringList tablesLost;     // tables of which nothing could be read
    QStringList notRebuilt;     // indexes, triggers or views left out
    QList<TableCount> tables;   // each table of the damaged file, in its order
    // The file's schema could not be read: its tables were found by the
    // template's schema (see DatabaseSchemaPage.h).
    bool schemaRebuilt = false;
};

// Builds a fresh database `target` (which must not exist) from everything
// SQLite can still read of `source`: the schema, then every table row by row,
// each row looked up by its key. The keys come from the table's sound pages;
// the keys a damaged page held are looked up one by one across the range its
// parent page gives it, so a damaged page costs only the rows no lookup can
// read, whatever rowids it claims. A row whose long fields cannot be read
// keeps the fields that can. Tables that `schemaSource`
// (the program's empty template) has and the damaged file has lost are made
// empty, so the result is a database of the program again. A file whose
// schema cannot be read is read through the template's schema, its tables
// found among its pages, from a copy beside `target` (named `target` +
// ".part") removed afterwards. Runs on any thread; opens its own
// connections. `source` is only read.
bool salvageDatabase(const QString& source, const QString& target, const QString& schemaSource, FileJob& job,
                     SalvageReport* report = nullptr);

} // namespace vnk
