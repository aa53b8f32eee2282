#include "capture/SingleFileImport.h"

#include "capture/BatchImport.h"
#include "capture/HtmlFile.h"
#include "records/html/ResourceLocaliser.h"

#include <QFileInfo>

namespace vnk {

SavedRecord ImportHtmlPage(Database& db, const QString& pagePath, const QString& source, const QString& nodeKey,
                           const QString& userName, const QString& documentPath)
{
    bool read = false;
    QString content = ReadHtmlFile(pagePath, &read);
    if (!read) {
        SavedRecord saved;
        saved.error = QStringLiteral("无法读取文件：") + pagePath;
        return saved;
    }
    const QString baseFolder = QFileInfo(pagePath).absolutePath();
    QString title = HtmlPageTitle(content);
    if (title.isEmpty() && !documentPath.isEmpty())
        title = ImportedTextOf(documentPath, ReadDocumentText(pagePath), TitleSource::DocumentTitle).title;
    content = CopySrcFiles(content, baseFolder);
    content = CopyWordHtmlFiles(content, QStringLiteral("jpg|gif|bmp|png|swf|doc|css"), baseFolder);

    NewRecordRow row;
    row.code = CategoryOfNodeKey(nodeKey);
    row.title = title.isEmpty() ? kUntitledRecord : title;
    row.content = content;
    row.source = source;
    row.userName = userName;
    return AddRecordRow(db, row);
}

DocumentConverter::Result ConvertDoc2Html(const QString& documentPath)
{
    return DocumentConverter::convert(documentPath, QStringLiteral("html"), QStringLiteral("html"));
}

} // namespace vnk
