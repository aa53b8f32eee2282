#include "viewer/DiskReport.h"

#include "platform/DateText.h"
#include "viewer/DiskPage.h"
#include "viewer/ViewerResources.h"

#include <QRegularExpression>

namespace vnk::viewer {

QString ReportTemplate()
{
    static const QString text = viewerResourceText(QStringLiteral("ReportTemplate.htm"));
    return text;
}

QString reportDateText(const QString& stored)
{
    const QDateTime when = parseDateTimeText(stored);
    if (!when.isValid())
        return QStringLiteral("--");
    const QDate d = when.date();
    return QStringLiteral("%1-%2-%3").arg(d.year() % 100, 2, 10, QLatin1Char('0')).arg(d.month()).arg(d.day());
}

qint64 textLength(const QString& html)
{
    static const QRegularExpression markup(QStringLiteral("<[^>]*>|&[#A-Za-z0-9]+;|\\s+"));
    return html.size() == 0 ? 0 : QString(html).remove(markup).size();
}

QString buildReport(DiskDatabase& db, ListResult& rows, const ReportInput& input, qint64* lastId)
{
    const qint64 n = rows.count();
    QString list;
    qint64 characters = 0;
    for (qint64 i = 0; i < n; ++i) {
        const qint64 id = rows.row(i).id;
        if (id == 0)
            return {};
        *lastId = id;
        const auto record = db.record(id);
        if (!record)
            return {};
        // The transfer category and the recycle bin have no row: the disk's title stands for them.
        QString category;
        bool twoDigits = false;
        const int top = record->classId.left(2).toInt(&twoDigits);
        if (record->classId.isEmpty() || (twoDigits && top > 97))
            category = input.diskTitle;
        else
            category = db.categoryName(record->classId).value_or(QString());
        list += QStringLiteral("<TR><TD>%1</TD><TD>%2</TD><TD>%3</TD><TD>%4</TD></TR>")
                    .arg(i + 1)
                    .arg(record->title.toHtmlEscaped(), category.toHtmlEscaped(), reportDateText(record->timeEdit));
        characters += textLength(record->content);
    }
    const QString title = input.title.isEmpty() ? QStringLiteral("全部记录") : input.title;
    return fillMarkers(ReportTemplate(), {{QStringLiteral("$title$"), title.toHtmlEscaped()},
                                          {QStringLiteral("$wordsum$"), QString::number(characters)},
                                          {QStringLiteral("$itemsum$"), QString::number(n)},
                                          {QStringLiteral("$itemlist$"), list}});
}

} // namespace vnk::viewer
