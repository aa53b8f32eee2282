#pragma once
// The report page of the listed records: a title, the number of records, a
// character total and one table row per record, written as REPORT.HTM.
#include "viewer/DiskDatabase.h"

#include <QString>
#include <functional>

namespace vnk::viewer {

QString ReportTemplate();

// "yy-M-d" of a stored time; only the two dashes when it is empty.
QString reportDateText(const QString& stored);

// The characters of a record's text, its markup, character references and
// white space left out.
qint64 textLength(const QString& html);

struct ReportInput {
    QString title;      // the selected category's name, "" for every record
    QString diskTitle;  // the category of records outside the tree
};

// Told now and then how far the report is (done of total steps); false stops it.
using ReportProgress = std::function<bool(qint64 done, qint64 total)>;

struct ReportResult {
    QString page;          // "" when nothing is to be written
    qint64 lastId = 0;     // the last listed record's ID
    ReadFailure failure;   // a read that failed: no page
    bool cancelled = false;
};

// Builds the page over the listed rows in their order, reading the listing,
// the records' text and the category names in one query each, whatever the
// number of rows. Titles and names are written as text. No page when a row
// names no record, a read fails or the progress says stop.
ReportResult buildReport(DiskDatabase& db, ListResult& rows, const ReportInput& input,
                         const ReportProgress& progress = {});

} // namespace vnk::viewer
