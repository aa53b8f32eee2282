#pragma once
// One HTML page or one Word document becomes a record of the open project.
#include "capture/CaptureSave.h"
#include "platform/convert/DocumentConverter.h"

namespace vnk {

// The default title of an imported page without one.
inline const QString kUntitledRecord = QStringLiteral("新建 VNK 文件");

// A page read for the import: its title (the default without one), its
// text line by line, and the pictures, style sheets and files it names
// beside itself copied into the attachment folder.
struct ImportedPage {
    bool ok = false;
    QString error;
    QString title;
    QString content;
};
// Reads the page at `pagePath` as above; runs on any thread.
// `documentPath` names the document a converted page was made of: its page
// has no title of its own, and the record is titled as the batch import
// titles that document (its first line, else the file's name).
ImportedPage ReadImportedPage(const QString& pagePath, const QString& documentPath = {});
// Stores a page read as a new record of `db` under the category of the node
// `nodeKey`, with `source` as its source; title and content as read.
SavedRecord StoreImportedPage(Database& db, const ImportedPage& page, const QString& source, const QString& nodeKey,
                              const QString& userName);
// Both, one after the other.
SavedRecord ImportHtmlPage(Database& db, const QString& pagePath, const QString& source, const QString& nodeKey,
                           const QString& userName, const QString& documentPath = {});

// Converts a Word, RTF or other office document to an HTML page with its
// pictures beside it, in a fresh folder of its own. A failed conversion
// leaves no page from an earlier one to be taken for it.
DocumentConverter::Result ConvertDoc2Html(const QString& documentPath);

} // namespace vnk
