#pragma once
#include <QList>
#include <QString>

#include <functional>

namespace vnk {

class Database;

// One slice of the category pie chart: a top-level category and the number
// of records filed in it or below it.
struct PieSlice {
    QString code;  // the two-digit top-level code
    QString name;  // the category's name without double quotes (the code when it has no row)
    qint64 count = 0;
};

// The slices of a project in ascending code order; the transfer category and
// the recycle bin (98, 99) take no part, nor does a category without records.
QList<PieSlice> PieSlices(Database& db, bool* ok = nullptr);

// The script lines that stand for "$PIEDATA$", one per slice with CR LF;
// the ten first colours of the palette repeat.
QString PieDataLines(const QList<PieSlice>& slices);

// The chart page: the template (string resource 106) filled with the slices.
QString PieChartPage(const QList<PieSlice>& slices);

// Shows the chart of the open project through `showPage` (which writes it
// into the view browser), only in the view mode and only when a record lies
// in a top-level category; true when the page was written.
bool ShowPieChart(const std::function<void(const QString& html)>& showPage);

} // namespace vnk
