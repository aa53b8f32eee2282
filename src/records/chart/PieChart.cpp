/*
 * Builds the category pie chart page. PieSlices pairs top-level category names with record counts
 * read from the database, and PieDataLines turns each slice into one script line. PieChartPage
 * puts those lines into the template, and ShowPieChart runs this chain for the open project and
 * passes the page to its caller.
 */
#include "records/chart/PieChart.h"

#include "core/RunState.h"
#include "core/Templates.h"
#include "platform/Database.h"
#include "platform/browser/WebBrowser.h"

#include <QHash>

namespace vnk {

QList<PieSlice> PieSlices(Database& db, bool* ok)
{
    QList<PieSlice> slices;
    if (ok)
        *ok = false;
    // Counts and names are paired by code, so a top-level category without
    // records never lends its name to the next one's count.
    QHash<QString, QString> names;
    Recordset rs = db.query(QStringLiteral("SELECT ClassID, Category FROM tblCategory "
                                           "WHERE length(ClassID) = 2 AND CAST(ClassID AS INTEGER) < 98 ORDER BY ClassID"));
    if (!rs.isOpen())
        return slices;
    // When a code has more than one row, the first row's name is kept.
    for (; !rs.eof(); rs.moveNext())
        if (!names.contains(rs.field(0).toString()))
            names.insert(rs.field(0).toString(), rs.field(1).toString().remove(QLatin1Char('"')));
    // Each record counts toward the first two characters of its ClassID, so "0102" adds to "01".
    rs = db.query(QStringLiteral("SELECT substr(ClassID, 1, 2) AS Code, COUNT(*) FROM tblMain "
                                 "WHERE CAST(substr(ClassID, 1, 2) AS INTEGER) < 98 GROUP BY Code ORDER BY Code"));
    if (!rs.isOpen())
        return slices;
    for (; !rs.eof(); rs.moveNext()) {
        const QString code = rs.field(0).toString();
        slices.append({code, names.value(code, code), rs.field(1).toLongLong()});
    }
    // ok is true only when both queries opened and the count query ended without error.
    if (ok)
        *ok = rs.lastError().isEmpty();
    return slices;
}

QString PieDataLines(const QList<PieSlice>& slices)
{
    QString lines;
    for (int k = 0; k < slices.size(); ++k) {
        // A script string inside a script element: "<" written as an escape,
        // so no name can end the element.
        const QString name = WebBrowser::jsLiteral(slices[k].name).replace(QLatin1Char('<'), QLatin1String("\\u003c"));
        // Colours wrap at ten: slice 12 takes xxColor[2].
        lines += QStringLiteral("pie.Cakes[%1]=new Array(%2,%3,xxColor[%4]);\r\n")
                     .arg(QString::number(k), name, QString::number(slices[k].count), QString::number(k % 10));
    }
    return lines;
}

QString PieChartPage(const QList<PieSlice>& slices)
{
    return LoadTemplate(QStringLiteral("PieChartTemplate.htm")).replace(QLatin1String("$PIEDATA$"), PieDataLines(slices));
}

bool ShowPieChart(const std::function<void(const QString& html)>& showPage)
{
    if (SysMode != EditMode::View || !showPage || !CurrentDB.isOpen())
        return false;
    const QList<PieSlice> slices = PieSlices(CurrentDB);
    // With no slices, nothing is shown and the result is false.
    if (slices.isEmpty())
        return false;
    showPage(PieChartPage(slices));
    return true;
}

} // namespace vnk
