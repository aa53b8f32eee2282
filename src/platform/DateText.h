#pragma once
#include <QDateTime>
#include <QString>

namespace vnk {

// The one form in which dates are written into the database and shown as
// "a date and time": "yyyy-MM-dd HH:mm:ss". It never holds a "/", so it is
// safe inside file names too (with ':' replaced, see dateTextForFileName).
QString dateTimeText(const QDateTime& when);
QString dateText(const QDate& day);
QDateTime parseDateTimeText(const QString& text);
// "yyyyMMddHHmmss" time stamp used in generated keys and file names.
QString timeStamp(const QDateTime& when);

} // namespace vnk
