/*
 * Turns the editor's fields into the text a record stores and writes it to tblMain. fullSaveValues
 * cuts, escapes and scopes every field. keepUntouched puts back the stored text of each field
 * whose box still holds what the program filled in. updateRecord or insertRecord then writes the
 * row, and writeFullSave runs that chain and reads the row back. The per-field and content-only
 * saves update fewer columns and leave Editor and TimeEdit as they are.
 */
#include "records/editor/RecordSave.h"

#include "common/EscapeKana.h"
#include "core/util/StrConvert.h"
#include "platform/Database.h"
#include "platform/DateText.h"
#include "records/html/HtmlScan.h"
#include "records/html/ResourceLocaliser.h"
#include "records/html/StyleScope.h"
#include "records/keys/RecordKeys.h"
#include "records/page/RecordPage.h"

#include <QRegularExpression>

namespace vnk {

// Example: 110 characters with "Jn12;" at index 97. The cut starts at 100 and the search at 88.
// That token ends at 102, so the cut moves back to 97 and 97 characters are returned.
QString cutStoredText(const QString& text, int length)
{
    if (text.size() <= length)
        return text;
    qsizetype cut = length;
    // A high surrogate just before the cut would lose its low half, so it goes with the rest.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    // A token or an entity that begins before the cut and ends after it goes whole.
    static const QRegularExpression unit(QStringLiteral("Jn[0-9]{1,2};|&(#[0-9]+|#[xX][0-9A-Fa-f]+|[A-Za-z][A-Za-z0-9]*);"));
    // The search begins 12 characters before the cut, held at 0 for short lengths.
    const qsizetype from = std::max<qsizetype>(0, cut - 12);
    auto it = unit.globalMatch(text, from);
    while (it.hasNext()) {
        const auto m = it.next();
        // Matches come in order, so the first one starting at or past the cut ends the search with
        // the cut unchanged.
        if (m.capturedStart() >= cut)
            break;
        if (m.capturedEnd() > cut) {
            cut = m.capturedStart();
            break;
        }
    }
    return text.left(cut);
}

QString editorAttachmentPrefix(const QString& project)
{
    return QStringLiteral("../../projects/") + project + QStringLiteral("/Attachment/");
}

QString storedSource(const QString& text)
{
    const QString trimmed = AddressWithoutPassword(TrimBlanks(text));
    static const QRegularExpression address(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://\\S+$"));
    if (address.match(trimmed).hasMatch())
        return TextToHtml(trimmed);
    return cutStoredText(TextToHtml(trimmed), 100);
}

QString sourceBoxText(const QString& stored)
{
    // \r\n is tried before [\r\n], so a Windows line end becomes one blank, not two.
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>|\r\n|[\r\n]"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString text = stored;
    text.replace(lineBreak, QStringLiteral(" "));
    // Decoding after the replacement means an escaped "&lt;br&gt;" comes out as the text "<br>"
    // rather than a blank.
    text = decodeEntities(text);
    // Done after decoding, so "&nbsp;" ends up as a plain blank too.
    text.replace(QChar(0xA0), QLatin1Char(' '));
    return text;
}

RecordValues keepUntouched(const RecordValues& computed, const RecordValues& stored, const EditorFields& read,
                           const EditorFields& shown)
{
    // A field counts as untouched when what was read equals what was shown, even if its computed
    // form differs from the stored one.
    RecordValues v = computed;
    if (read.title == shown.title)
        v.title = stored.title;
    if (read.author == shown.author)
        v.author = stored.author;
    if (read.keywords == shown.keywords)
        v.keywords = stored.keywords;
    if (read.content == shown.content)
        v.content = stored.content;
    if (read.others == shown.others)
        v.others = stored.others;
    if (read.source == shown.source)
        v.source = stored.source;
    return v;
}

RecordValues fullSaveValues(const EditorFields& f, const QString& content, const QString& editorPrefix)
{
    RecordValues v;
    QString body = content;
    // QString::remove drops every occurrence, so each stored name goes back to its bare form.
    if (!editorPrefix.isEmpty())
        body.remove(editorPrefix);
    // The title is escaped before it is cut, so cutStoredText sees the katakana tokens and splits
    // none. Content, others and source are not cut here.
    v.title = cutStoredText(EscapeKana(f.title, true), 100);
    v.author = cutStoredText(f.author, 100);
    v.keywords = cutStoredText(f.keywords, 100);
    // Styles typed into the source or pasted with a page style the record, never the page around it.
    v.content = EscapeKana(ScopeOwnStyles(body), true);
    v.others = EscapeKana(f.others, true);
    v.source = storedSource(f.source);
    return v;
}

RecordValues storedRecordValues(Database& db, qint64 id)
{
    const Recordset rs =
        db.query(QStringLiteral("SELECT Title, Author, Keywords, Content, Others, Source FROM tblMain WHERE ID = ?"), {id});
    RecordValues v;
    if (!rs.isOpen() || rs.eof())
        return v;
    v.title = rs.text("Title");
    v.author = rs.text("Author");
    v.keywords = rs.text("Keywords");
    v.content = rs.text("Content");
    v.others = rs.text("Others");
    v.source = rs.text("Source");
    return v;
}

bool updateRecord(Database& db, qint64 id, const RecordValues& v, const QString& user, const QDateTime& now)
{
    // A blank title keeps the stored one: titles are never blank.
    if (!db.execute(QStringLiteral("UPDATE tblMain SET Title = CASE WHEN trim(?1) = '' THEN Title ELSE ?1 END, "
                                   "Author = ?, Keywords = ?, Content = ?, Others = ?, Source = ?, Editor = ?, TimeEdit = ? WHERE ID = ?"),
                    {v.title, v.author, v.keywords, v.content, v.others, v.source, user, dateTimeText(now), id}))
        return false;
    // Zero changes means no row had this ID.
    return db.changes() == 1;
}

qint64 insertRecord(Database& db, const QString& idKey, const QString& classId, const RecordValues& v,
                    const QString& user, const QDateTime& now)
{
    const QString stamp = dateTimeText(now);
    // Only an empty title gets the default; a title of blanks is stored as it is.
    const QString title = v.title.isEmpty() ? QStringLiteral("新建 VNK 文档") : v.title;
    if (!db.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Author, Keywords, Content, Others, "
                                   "Source, Creator, Editor, TimeCreate, TimeEdit) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
                    {idKey, classId, title, v.author, v.keywords, v.content, v.others, v.source, user, user, stamp,
                     stamp}))
        return 0;
    return db.lastInsertId();
}

bool writeFullSave(Database& db, FullSave& s)
{
    RecordValues values = fullSaveValues(s.fields, s.body, s.prefix);
    // For an update, s.body stands for the content read and is compared with s.shown.content.
    if (!s.insert) {
        // What the user did not touch is written back exactly as it is stored.
        EditorFields found = s.fields;
        found.content = s.body;
        values = keepUntouched(values, s.stored, found, s.shown);
        if (!updateRecord(db, s.id, values, s.user, s.now))
            return false;
    } else {
        // The new key is kept in s.idKey for the caller; an ID of 0 means the insert failed.
        s.idKey = NewIDKey(db);
        s.id = insertRecord(db, s.idKey, s.classId, values, s.user, s.now);
        if (s.id == 0)
            return false;
    }
    // The row is read back after either write, so storedAfter and timeEdit hold what the database
    // kept, such as the old title when a blank one was sent.
    s.storedAfter = storedRecordValues(db, s.id);
    s.timeEdit = db.scalar(QStringLiteral("SELECT TimeEdit FROM tblMain WHERE ID = ?"), {s.id}).toString();
    // The prefix is taken off as in fullSaveValues, then prefixStoredNames gives back the body the
    // editor shows.
    QString saved = s.body;
    saved.remove(s.prefix);
    s.shownBody = prefixStoredNames(saved, s.prefix);
    return true;
}

RecordValues fieldSaveValues(const EditorFields& f)
{
    RecordValues v;
    // Unlike fullSaveValues, the title is cut without EscapeKana.
    v.title = cutStoredText(f.title, 100);
    v.author = cutStoredText(f.author, 100);
    v.keywords = cutStoredText(f.keywords, 100);
    v.others = EscapeKana(f.others, true);
    return v;
}

bool sameFieldSaveFields(const RecordValues& a, const RecordValues& b)
{
    return a.title == b.title && a.author == b.author && a.keywords == b.keywords && a.others == b.others;
}

// Follows the same blank-title rule as updateRecord, but leaves Editor and TimeEdit untouched.
bool saveRecordFields(Database& db, qint64 id, const RecordValues& v)
{
    // A blank title keeps the stored one: titles are never blank.
    if (!db.execute(QStringLiteral("UPDATE tblMain SET Title = CASE WHEN trim(?1) = '' THEN Title ELSE ?1 END, "
                                   "Author = ?, Keywords = ?, Others = ? WHERE ID = ?"),
                    {v.title, v.author, v.keywords, v.others, id}))
        return false;
    return db.changes() == 1;
}

bool saveRecordFields(Database& db, qint64 id, const EditorFields& f)
{
    return saveRecordFields(db, id, fieldSaveValues(f));
}

bool saveRecordContent(Database& db, qint64 id, const QString& content)
{
    return writeRecordContent(db, id, ScopeOwnStyles(content));
}

bool writeRecordContent(Database& db, qint64 id, const QString& scopedContent)
{
    if (!db.execute(QStringLiteral("UPDATE tblMain SET Content = ? WHERE ID = ?"), {scopedContent, id}))
        return false;
    return db.changes() == 1;
}

} // namespace vnk
