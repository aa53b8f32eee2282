#pragma once
// The read-only record page: the record page template filled with one row of
// tblMain and the view settings. Plain functions, no widgets.
#include <QString>
#include <QStringList>

namespace vnk {

class Database;
struct SysSettingsRecord;

// Stored file names (17 digits, ".", one to three letters or digits) that
// stand bare in record HTML: not part of a longer path or web address. Each
// distinct name once (letter case ignored), in the form met first.
QStringList bareStoredNames(const QString& html);

// Puts `prefix` in front of every bare occurrence of each name that
// bareStoredNames() gives, written exactly as met first. With `jpgNames`,
// collects the names whose last three characters are "JPG" in any case.
QString prefixStoredNames(const QString& html, const QString& prefix, QStringList* jpgNames = nullptr);

// Marks the words of a search text (split at single blanks; "AND", "OR" and
// "NOT" skipped) wherever they stand in the visible text, compared with
// letter case, each in the colour of its position. Tags, attributes, entities,
// comments, scripts and styles are never touched; the word itself keeps its
// letters (the page shows it in capitals).
QString highlightSearchWords(const QString& html, const QString& searchText);
// The attribute that tells a search-word mark from the record's own markup.
inline constexpr char kSearchMarkAttribute[] = "data-vnk-search";

// "中转站" for 98, "回收站" for 99, else the category's name ("" when none).
QString categoryName(Database& db, const QString& classId);
// " → " + the name of each level of the code, "中转站"/"回收站" for 98/99.
QString categoryRoute(Database& db, const QString& classId);

// The related-articles block: up to five other records whose keywords hold
// one of the words, as inner links. Empty when keywords are blank or none match.
QString BuildRelatedArticles(Database& db, const QString& keywords, qint64 id);

// A body this long is shown with only the blocks in sight laid out (the
// style "vnk-long"): the engine takes seconds to lay out megabytes of text at
// once. The editor's surface uses the same bound (VnkEditor.js).
inline constexpr qsizetype kLongBodyChars = 256 * 1024;
inline bool isLongBody(const QString& html) { return html.size() > kLongBodyChars; }

// Fills the markers of a page template in one pass: each marker of the
// template gets its value once; a value is never searched for markers.
QString fillPageMarkers(const QString& pageTemplate, const QList<QPair<QString, QString>>& values);

// Where the page finds the project's files and the program's images.
struct RecordPagePaths {
    QString attachmentPrefix;   // put in front of stored names; removed again by the highlight save
    QString editorImagePrefix;  // replaces "sysimage/"; turned back by the highlight save
    QString imageFolderUrl;     // the program's image folder, for the background picture
};
RecordPagePaths recordPagePaths(const QString& project);

struct RecordPage {
    bool found = false;
    qint64 id = 0;
    QString idKey;
    QString categoryName;
    QString html;
    QStringList images;   // bare stored names of the JPG pictures
    bool longBody = false; // held out of sight until all of it is in
};

// The highlighter state a record page starts with: the values of its hidden
// inputs sMarkerMode and sBackColor, and the body's cursor ("" for none).
struct PageMarker {
    QString mode;
    QString colour;
    QString cursor;
};
QString withPageMarker(const QString& pageTemplate, const PageMarker& marker);

// Builds the page of record `id`. `scriptNonce`, when not empty, goes on the
// template's own scripts so that they alone may run; with `marker`, the page
// starts in that highlighter state.
RecordPage BuildRecordPage(Database& db, qint64 id, const SysSettingsRecord& settings, const QString& searchText,
                           const RecordPagePaths& paths, const QString& scriptNonce = {},
                           const PageMarker* marker = nullptr);

// The page text a template gets before the record's values enter it: its own
// script elements carry the nonce.
QString withTemplateNonce(const QString& pageTemplate, const QString& nonce);

// The page's content as the browser wrote it out, without the page's own
// elements in it (search-word marks, the runs of a long body): each such
// element gives way to what it holds. Their markers say which they are.
QString withoutPageMarks(const QString& serialized);

// The record's HTML as the highlight save stores it: the prefixes the page
// put in front of stored names and editor pictures taken off again.
QString unprefixRecordHtml(const QString& html, const RecordPagePaths& paths);

} // namespace vnk
