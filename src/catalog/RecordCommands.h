#pragma once
// The record list's commands that touch the database or build text: rename,
// bookmark, inner link and the properties box.
#include <QList>
#include <QString>
#include <QStringList>

namespace vnk {

class Database;

// The record ID of a list key "ID" + digits; 0 when the key is not one.
qint64 idOfItemKey(const QString& key);
QString itemKeyOfId(qint64 id);

// Stores the title exactly as typed. False, and nothing written, when the
// title is blank after trimming or no row has the ID.
bool renameRecord(Database& db, qint64 id, const QString& title);
inline bool isBlankTitle(const QString& title) { return title.trimmed().isEmpty(); }
bool setBookmark(Database& db, qint64 id, bool on);
QString recordIDKey(Database& db, qint64 id);
// The ID of the record with this key; 0 when none has it.
qint64 recordIdOfKey(Database& db, const QString& idKey);

// <A href="http://PID<key>" > title</A><BR>, the title HTML-escaped, with
// no line breaks.
QString innerLinkHtml(const QString& idKey, const QString& title);
// The editor page's calls that insert `html` at the caret, the value
// JSON-encoded: "VerifyFocus();insertHTML(...)".
QString insertHtmlScript(const QString& html);

// The properties box text: one line per non-blank field, then the category
// path (" → " + each level's name).
QString recordPropertiesText(Database& db, qint64 id);

} // namespace vnk
