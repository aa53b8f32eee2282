#include "platform/DateText.h"

namespace vnk {

QString dateTimeText(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString dateText(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QDateTime parseDateTimeText(const QString& text)
{
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(t, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, QStringLiteral("yyyy/M/d H:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(t, QStringLiteral("yyyy/M/d")), QTime(0, 0));
    return dt;
}

QString listDateText(const QString& stored)
{
    // The stored form is cut, not parsed: a long list formats every row.
    static const QString shape = QStringLiteral("0000-00-00 00:00");
    bool storedForm = stored.size() >= shape.size();
    for (qsizetype i = 0; storedForm && i < shape.size(); ++i)
        storedForm = shape[i] == QLatin1Char('0') ? stored[i].isDigit() : stored[i] == shape[i];
    if (storedForm)
        return stored.mid(2, 14);
    const QDateTime t = parseDateTimeText(stored);
    return t.isValid() ? t.toString(QStringLiteral("yy-MM-dd HH:mm")) : stored;
}

QString timeStamp(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString shortDateText(const QDateTime& when)
{
    return when.isValid() ? when.toString(QStringLiteral("yy-MM-dd")) : QString();
}

} // namespace vnk
