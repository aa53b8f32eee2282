#pragma once
// Writing a record back from the editor page or the record page: the stored
// text conventions (bare stored names, katakana tokens, field lengths) and
// the rows written. Plain functions, no widgets.
#include <QDateTime>
#include <QString>

namespace vnk {

class Database;

// The editor page's inputs, as read after its body was copied out.
struct EditorFields {
    QString category;
    QString title;
    QString author;
    QString keywords;
    QString content;   // content1
    QString others;
    QString source;
};

// The first `length` characters, cut back so that no katakana token
// ("Jn0;" to "Jn25;"), entity or surrogate pair is split.
QString cutStoredText(const QString& text, int length);

// "../../projects/<project>/Attachment/": how the editor page, lying in the
// program's editor folder, reaches the project's stored files.
QString editorAttachmentPrefix(const QString& project);

// What a full save stores, worked out from the editor's fields.
struct RecordValues {
    QString title;     // escaped, cut to 100
    QString author;    // cut to 100
    QString keywords;  // cut to 100, never escaped
    QString content;   // stored names bare, escaped
    QString others;    // escaped
    QString source;    // trimmed, as HTML; a lone address is kept whole
    bool operator==(const RecordValues&) const = default;
};
// `content` is the body after the pictures were stored (SaveHtmlImages).
RecordValues fullSaveValues(const EditorFields& fields, const QString& content, const QString& editorPrefix);

// The source field as stored: blanks trimmed; a single address as it is
// (never cut, so it stays usable); other text as HTML, cut to 100.
QString storedSource(const QString& text);

// What the source box shows of a stored source: its HTML as plain text on
// one line (entities decoded, line breaks and no-break spaces as blanks).
// Typed back, storedSource gives the stored form again.
QString sourceBoxText(const QString& stored);

// The values a save writes when the boxes held `read` and had been given
// `shown`: a field the user did not touch keeps its `stored` text exactly,
// so saving changes only what was typed (no title, remark or source is cut,
// escaped or converted again).
RecordValues keepUntouched(const RecordValues& computed, const RecordValues& stored, const EditorFields& read,
                           const EditorFields& shown);

// The six text fields of record `id` as stored (all empty when it is missing).
RecordValues storedRecordValues(Database& db, qint64 id);

// Updates record `id` (every field of the full save, the title included
// unless it is blank); false when the row is missing or the write failed.
bool updateRecord(Database& db, qint64 id, const RecordValues& values, const QString& user, const QDateTime& now);
// Adds a record with `idKey` in category `classId`, titled "新建 VNK 文档"
// when the title is empty; its ID, or 0 on failure.
qint64 insertRecord(Database& db, const QString& idKey, const QString& classId, const RecordValues& values,
                    const QString& user, const QDateTime& now);
// A full save as it runs beside the window: what it is given from the
// window, worked out and written on the job's own connection, and what it
// found after the write.
struct FullSave {
    EditorFields fields;    // as read from the editor
    QString body;           // the body after its pictures were stored
    QString prefix;         // editorAttachmentPrefix
    bool insert = false;    // a new record, added in `classId`
    QString classId;
    qint64 id = 0;          // the record updated
    RecordValues stored;    // it as stored when the editor was filled
    EditorFields shown;     // the boxes as the program filled them
    QString user;
    QDateTime now;
    // After a write: the record's key (a new one), its row as stored, and
    // the body as the editor shows it (stored names with the prefix).
    QString idKey;
    RecordValues storedAfter;
    QString timeEdit;
    QString shownBody;
};
// Works `save` out and writes it; false when nothing was stored. Touches
// nothing but `db` and `save`.
bool writeFullSave(Database& db, FullSave& save);

// The per-field save's values: title, author and keywords cut to 100, the
// remarks escaped (content and source are not written).
RecordValues fieldSaveValues(const EditorFields& fields);
// Whether the four fields the per-field save writes are the same in both.
bool sameFieldSaveFields(const RecordValues& a, const RecordValues& b);
// The per-field save of those four; editor and edit time stay. False when
// the row is missing.
bool saveRecordFields(Database& db, qint64 id, const RecordValues& values);
bool saveRecordFields(Database& db, qint64 id, const EditorFields& fields);
// The highlight save: `content` goes into Content as it is, its own styles
// kept to it. False when the row is missing.
bool saveRecordContent(Database& db, qint64 id, const QString& content);
// The same write of a content whose styles are kept to it already
// (ScopeOwnStyles, worked out beside the window).
bool writeRecordContent(Database& db, qint64 id, const QString& scopedContent);

} // namespace vnk
