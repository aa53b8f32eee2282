#pragma once
// The report page of the listed records: a title, the number of records, a
// character total and one table row per record, written as REPORT.HTM.
#include "viewer/DiskDatabase.h"

#include <QString>

namespace vnk::viewer {

QString ReportTemplate();

// "yy-M-d" of a stored time; only the two dashes when it is empty.
QString reportDateText(const QString& stored);

// The characters of a record's text, its markup left out.
qint64 textLength(const QString& html);

struct ReportInput {
    QString title;      // the selected category's name, "" for every record
    QString diskTitle;  // the category of records outside the tree
};

// Builds the page over the listed rows in their order; `lastId` receives the
// last listed record's ID. Titles and names are written as text. Returns ""
// when a row names no record.
QString buildReport(DiskDatabase& db, ListResult& rows, const ReportInput& input, qint64* lastId);

} // namespace vnk::viewer
