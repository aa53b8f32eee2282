/*
 * Formats dates and times in the fixed forms the program stores and shows, and reads such text
 * back. Reading first tries storedParts, a check of "yyyy-MM-dd HH:mm:ss" character by character,
 * and only then Qt's parsers in a fixed order. listDateText cuts stored text by position rather
 * than parsing it.
 */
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

namespace {

// The stored form "yyyy-MM-dd HH:mm:ss" read by hand: Qt's parser of a
// format costs tens of microseconds, and a package import reads two dates
// a record. False for anything else, which is left to the parser.
bool storedParts(const QString& t, QDate& day, QTime& time)
{
    // Each '0' in the shape needs an ASCII digit at that place; every other character must match
    // exactly.
    static const QLatin1StringView shape("0000-00-00 00:00:00");
    if (t.size() != shape.size())
        return false;
    for (qsizetype i = 0; i < shape.size(); ++i)
        if (shape[i] == QLatin1Char('0') ? !(t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9')) : t[i] != shape[i])
            return false;
    // Reads `digits` decimal digits from `from`. The shape check above has already made sure they
    // are all digits.
    const auto number = [&t](qsizetype from, qsizetype digits) {
        int n = 0;
        for (qsizetype i = from; i < from + digits; ++i)
            n = n * 10 + (t[i].unicode() - '0');
        return n;
    };
    day = QDate(number(0, 4), number(5, 2), number(8, 2));
    time = QTime(number(11, 2), number(14, 2), number(17, 2));
    // The shape alone does not prove a real date: "2023-02-30 10:00:00" passes it, but that QDate
    // is invalid, so the result is false.
    return day.isValid() && time.isValid();
}

QDateTime storedForm(const QString& t)
{
    QDate day;
    QTime time;
    return storedParts(t, day, time) ? QDateTime(day, time) : QDateTime();
}

} // namespace

bool isStoredDateText(const QString& text)
{
    QDate day;
    QTime time;
    return storedParts(text, day, time);
}

QDateTime parseDateTimeText(const QString& text)
{
    // Each form is tried in turn and the first valid result wins. A date alone becomes midnight of
    // that day.
    const QString t = text.trimmed();
    QDateTime dt = storedForm(t);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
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
    // For "2023-05-07 14:30:59", mid(2, 14) gives "23-05-07 14:30".
    if (storedForm)
        return stored.mid(2, 14);
    const QDateTime t = parseDateTimeText(stored);
    // Text that no parser reads is returned unchanged.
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
