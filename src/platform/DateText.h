#pragma once
#include <QDateTime>
#include <QString>

namespace vnk {

// The one form in which dates are written into the database and shown as
// "a date and time": "yyyy-MM-dd HH:mm:ss". It never holds a "/", so it is
// safe inside file names too (with ':' replaced, see dateTextForFileName).
QString dateTimeText(const QDateTime& when);
QString dateText(const QDate& day);
// Reads the stored form, a date alone, ISO 8601, and the "yyyy/M/d H:mm:ss"
// form that databases made elsewhere carry.
QDateTime parseDateTimeText(const QString& text);
// The text is the stored form itself, of a real day and time: it goes into
// the database as it stands, without a QDateTime (which looks up the time
// zone).
bool isStoredDateText(const QString& text);
// A stored date and time as the record lists show it: "yy-MM-dd HH:mm".
// A value that is no date is shown as it is stored.
QString listDateText(const QString& stored);
// A date as the project list shows it: "yy-MM-dd"; empty when invalid.
QString shortDateText(const QDateTime& when);
// "yyyyMMddHHmmss" time stamp used in generated keys and file names.
QString timeStamp(const QDateTime& when);

} // namespace vnk
