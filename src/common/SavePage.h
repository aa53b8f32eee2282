#pragma once
// Saving the page a browser shows, in both programs: as a web page whose
// pictures travel with it (the page and a folder "<name>_files" beside it
// holding every picture the page shows, named relatively), or as a web
// archive of one file that the browser engine writes.
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace vnk {

class WebBrowser;

// The page as a UTF-8 file: its own charset declarations give way to one
// that says so, so no character is lost and every reader agrees.
QString asUtf8Page(const QString& outerHtml);

// The local picture file an address of the shown page names: a file of a
// written document's base folder, or a local file inside one of `folders`
// (a relative address is looked for in each). "" for anything else: a web
// address, a file elsewhere, a missing file, a link leading out.
QString localPictureFile(const QUrl& url, const QStringList& folders);

// Writes the page shown in `view` to `path` (.htm) and its pictures into
// "<name>_files" beside it; `folders` are where the page's local files may
// lie besides a written document's own folder. Pictures that are not local
// files keep their address. False with `error` when the page could not be
// read or a file not written.
bool savePageWithPictures(WebBrowser* view, const QString& path, const QStringList& folders, QString* error);

// The Save As of a shown page: asks for the file ("网页，全部" or "Web 档案，
// 单一文件"), then saves. The browser's saveFinished tells the end of either.
void saveShownPage(WebBrowser* view, QWidget* parent, const QStringList& folders);

} // namespace vnk
