/*
 * Reads an HTML page into an ImportedPage, which holds either its title and its rewritten content
 * or an error, and stores that page as a new record. ReadImportedPage never touches the database;
 * StoreImportedPage passes on a failed read's error without adding a row, and ImportHtmlPage calls
 * the two in turn. ConvertDoc2Html refuses a document that DocumentContentProblem rejects before
 * any conversion runs.
 */
#include "capture/SingleFileImport.h"

#include "capture/BatchImport.h"
#include "capture/DocumentText.h"
#include "capture/HtmlFile.h"
#include "records/html/ResourceLocaliser.h"
#include "records/html/StyleScope.h"

#include <QFileInfo>

namespace vnk {

ImportedPage ReadImportedPage(const QString& pagePath, const QString& documentPath)
{
    ImportedPage page;
    bool read = false;
    bool tooLarge = false;
    QString content = ReadHtmlFile(pagePath, &read, &tooLarge);
    if (!read) {
        // The cap is shifted right by 20 bits to give megabytes: 32 << 20 becomes 32.
        page.error = tooLarge ? QStringLiteral("文件太大（超过 %1 MB），无法作为一篇文章导入：").arg(kMaxPageFileBytes >> 20) + pagePath
                              : QStringLiteral("无法读取文件：") + pagePath;
        return page;
    }
    const QString baseFolder = QFileInfo(pagePath).absolutePath();
    QString title = HtmlPageTitle(content);
    // The document's title is looked for only when the page has none and a document path was
    // given.
    if (title.isEmpty() && !documentPath.isEmpty())
        title = ImportedTextOf(documentPath, ReadDocumentText(pagePath), TitleSource::DocumentTitle).title;
    // Both copy steps resolve names against the page's own folder; the style step runs last, on
    // the content both copy steps return.
    content = CopySrcFiles(content, baseFolder);
    page.content = ScopeOwnStyles(CopyWordHtmlFiles(content, QStringLiteral("jpg|gif|bmp|png|swf|doc|css"), baseFolder));
    page.title = title.isEmpty() ? kUntitledRecord : title;
    page.ok = true;
    return page;
}

SavedRecord StoreImportedPage(Database& db, const ImportedPage& page, const QString& source, const QString& nodeKey,
                              const QString& userName)
{
    // A failed read becomes a SavedRecord that carries only its error; db is not touched.
    if (!page.ok) {
        SavedRecord saved;
        saved.error = page.error;
        return saved;
    }
    NewRecordRow row;
    row.code = CategoryOfNodeKey(nodeKey);
    row.title = page.title;
    row.content = page.content;
    row.source = source;
    row.userName = userName;
    return AddRecordRow(db, row);
}

SavedRecord ImportHtmlPage(Database& db, const QString& pagePath, const QString& source, const QString& nodeKey,
                           const QString& userName, const QString& documentPath)
{
    return StoreImportedPage(db, ReadImportedPage(pagePath, documentPath), source, nodeKey, userName);
}

DocumentConverter::Result ConvertDoc2Html(const QString& documentPath)
{
    // A problem found in the document is returned as the result's error, and no conversion is
    // started.
    if (QString problem = DocumentContentProblem(documentPath); !problem.isEmpty()) {
        DocumentConverter::Result refused;
        refused.error = std::move(problem);
        return refused;
    }
    return DocumentConverter::convert(documentPath, QStringLiteral("html"), QStringLiteral("html"));
}

} // namespace vnk
