#pragma once
// Turning captured and imported content into tblMain rows.
#include "capture/CaptureText.h"
#include "records/html/ResourceLocaliser.h"

#include <QString>
#include <QUrl>

class QWidget;

namespace vnk {

class Database;

// The category a record goes to when the node `nodeKey` is chosen: the key
// without its "C"s; the transfer category "98" for the root, "D" and "E".
QString CategoryOfNodeKey(const QString& nodeKey);
// The main tree's node that shows records of `code`: "D" for a code from 98
// on, else "C" + code.
QString TreeKeyOfRecordCode(const QString& code);

// True when a record of the project already came from `source` (letter case
// aside, as the database compares texts).
bool SourceAlreadySaved(Database& db, const QString& source);

// The page at `address` as text; "" when it cannot be fetched or the user
// stopped it (`stopped` says which, `why` says why in the user's words).
// `finalUrl` gets the page's address after redirects. It is fetched beside
// `owner`'s window, with the program's box and its 取消 when it takes a while.
QString DownloadPageHtml(const QString& address, QWidget* owner = nullptr, bool* stopped = nullptr,
                         QString* why = nullptr, QUrl* finalUrl = nullptr);

// The content a save keeps: built by the save mode, its pictures stored in
// the attachment folder (fetched beside `owner`'s window), its frames,
// scripts and objects removed, and its own style sheet kept to itself.
// `downloadPage` fetches the whole page (DownloadPageHtml when empty).
// Pictures given relative to the page are taken from `pageUrl` (the page's
// address after redirects), else from `source`. `pictures` hears which
// picture files were written and which could not be.
QString CapturedContent(SaveMode mode, const QString& html, const QString& text, const QString& source,
                        const std::function<QString(const QString&)>& downloadPage = {}, QWidget* owner = nullptr,
                        const QUrl& pageUrl = {}, LocaliseReport* pictures = nullptr);

// A new tblMain row: every text field as given (empty texts for none),
// the user as creator and editor, now as both times.
struct NewRecordRow {
    QString code, title, author, keywords, content, others, source, userName;
};

struct CaptureFields {
    QString title, author, keywords, others, source, content;
    QString code;           // the category chosen
    QString userName;
    qint64 appendTo = 0;    // the record to append to; 0 for a new record
    int separator = 0;      // AppendSeparator index
};

struct SavedRecord {
    bool ok = false;
    bool appended = false;
    qint64 id = 0;
    QString idKey;
    QString code;   // the record's category after the save
    QString title;
    QString error;
};

// Adds the row under a new record key.
SavedRecord AddRecordRow(Database& db, const NewRecordRow& row);

// Writes a capture. Empty keywords become the keywords of the title. A new
// record gets every field of the dialog. Appending adds the separator and
// the new content to the record's own and keeps the record as it was (its
// key, title, source, category, author, keywords, creator and creation
// time); the remarks are the dialog's when it has any. A record to append
// to that no longer exists gets a new record instead.
SavedRecord WriteCapturedRecord(Database& db, const CaptureFields& fields);

// The same write beside `owner`'s window (its busy pointer, after a moment
// a box with 取消), on a connection of its own: the window answers while a
// page of megabytes is stored. Stopped, nothing is stored and `error` says so.
SavedRecord StoreCapturedRecord(QWidget* owner, const CaptureFields& fields);

// The title of the record `id` ("" when there is none).
QString RecordTitle(Database& db, qint64 id);

} // namespace vnk
