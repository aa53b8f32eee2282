#pragma once
// The record page of the viewer: a record's HTML made ready for showing
// (katakana tokens undone, search words marked, stored file names pointed
// into the disk folder) and filled into its page template.
#include "viewer/DiskDatabase.h"

#include <QString>

namespace vnk::viewer {

// The built-in page template; "$ScriptNonce$" marks where its script's
// nonce goes.
QString DiskPageTemplate();
// A stored page template carries no script of ours: a long record shown on
// it prints a part at a time as on the built-in page. `nonce` is the page's.
QString withPrintInParts(const QString& storedTemplate, const QString& nonce);

// The colour of search word number `index`.
QString highlightColor(int index);

// Marks each search word in the text of `html` (never inside a tag, an
// entity, a script or style block, or a mark made for an earlier word):
// every occurrence, letter case exact, is shown in upper case on the word's
// colour. Empty words and the words AND, OR and NOT are passed over but keep
// their numbers.
QString highlightSearchWords(const QString& html, const QString& searchText);

// Puts `folder` in front of each stored file name (17 digits, points, an
// extension of one to three letters) in `html`. When one name stands in
// several spellings of letter case, only the one met first is pointed at the
// folder. Each name is rewritten once, where it stands.
QString prefixStoredFileNames(const QString& html, const QString& folder);

// One record's page: `pageTemplate` with its markers filled from the record.
// Every marker of the template is filled once; text inside the values is
// never read as a marker. Field values are shown as text; the content is
// HTML. `searchText` marks its words in the content.
struct PageParts {
    QString route;
    QString searchText;
    QString attachmentFolder = QStringLiteral("Attachment/");
};
QString buildDiskPage(const QString& pageTemplate, const DiskRecord& record, const PageParts& parts);

// Replaces each marker where it stands in `text`, in one pass.
QString fillMarkers(const QString& text, const QList<QPair<QString, QString>>& markers);

} // namespace vnk::viewer
