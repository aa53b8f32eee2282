#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace vnk {

// Copies the pictures and files that record HTML refers to into the open
// project's attachment folder under stored names, and rewrites each reference
// to its bare stored name, so that the record stays whole when the source goes.
//
// What is taken: pictures with web addresses (http, https); pictures named
// by a file address or a full path, when the file is a regular file whose
// first bytes say it is a picture (PNG, JPEG, GIF, BMP, WebP, icon, TIFF) and
// no larger than a fetched picture may be; files that an imported page names
// relative to its own folder and that lie inside it; the pictures the program
// itself put into PendingPicturesFolder() (screenshots). Nothing else on the
// local disk is ever copied, whatever content names. References are
// rewritten attribute by attribute, only where the whole value is the
// source, so "a.gif" never touches "ba.gif".

// What SaveHtmlImages did, for its balloon.
struct LocaliseReport {
    int total = 0;
    int saved = 0;
    // The stored names of the files written, for a save that is refused
    // after them to remove again.
    QStringList written;
    // The pictures that were had but could not be written (a full disk):
    // their addresses stay full in the HTML, and these name them.
    QStringList notWritten;
    QString balloonText() const;
};

// Removes the files of `names` (bare stored names) from the attachment
// folder: what a save that did not happen had stored.
void RemoveStoredPictures(const QStringList& names);

// Where the program puts pictures for the editor before they are stored: a
// folder of this running copy alone, in the data folder.
QString PendingPicturesFolder();

// Stores the picture of every img tag whose source is a web address, a file
// address or a full path (see above) and shows a balloon with the counts at
// the end; a source not stored counts as failed and keeps its reference.
// The web pictures are fetched beside `owner`'s window (the active window
// when none) with the program's box and its 取消. A source given relative to
// the page ("/img/a.png", "a.png", "//host/a.png") is taken from the web
// address `base` of the page, when there is one. The HTML comes back with
// every saved source replaced.
QString SaveHtmlImages(const QString& html, LocaliseReport* report = nullptr, QWidget* owner = nullptr,
                       const QUrl& base = {});

// An address as typed, less the password of its user part
// ("http://me:secret@host/a" gives "http://me@host/a"); other text as it is.
// A record keeps and shows where it came from, never a password.
QString AddressWithoutPassword(const QString& text);

// Copies the files named by src attributes relative to `baseFolder` (pictures,
// flash and style sheets) and rewrites them to stored names. A copy that fails
// leaves its reference pointing at the file's full path.
QString CopySrcFiles(const QString& html, const QString& baseFolder);

// Tidies HTML that a word processor wrote (its vector pictures shown as
// pictures, object, meta and link tags removed) and copies the files of its
// companion folder "SimpleHTML.files" in `workFolder` whose extensions are
// among `extensions` ("jpg|gif|...").
QString CopyWordHtmlFiles(const QString& html, const QString& extensions, const QString& workFolder);

// Copies one local file (a path or a file address) into the attachment
// folder under `storedName`; never replaces a file there.
bool CopyToAttachment(const QString& storedName, const QString& sourcePath);

// Fetches a web address and stores its body under `storedName`; false for
// anything but a 2xx answer with a body, or when the name is taken.
bool DownloadToAttachment(const QString& source, const QString& storedName);

// The extension a fetched picture is stored with: what its first bytes say
// it is (an address without an extension, or one redirected to another
// kind of picture, still gives the right one); else from the last segment of
// the address's path when that ends in a short run of letters and digits,
// else from the answer's content type, else none.
QString StoredExtension(const QUrl& url, const QString& contentType, const QByteArray& content = {});

} // namespace vnk
