#include "capture/BatchImport.h"

#include "capture/CaptureSave.h"
#include "capture/CaptureText.h"
#include "catalog/CatalogStore.h"
#include "catalog/CategoryCodes.h"
#include "core/util/FileMan.h"
#include "platform/Database.h"
#include "records/attachments/AttachmentStore.h"

#include <QDir>
#include <QFileInfo>

namespace vnk {

namespace {
// A group of rows is committed after this many rows or this long.
constexpr int kGroupRows = 100;
constexpr int kGroupMs = 500;
} // namespace

ImportedText ImportedTextOf(const QString& path, const DocumentText& doc, TitleSource source)
{
    QString title;
    QString body;
    const TitleAndBody split = SplitTitleAndBody(doc.text);
    if (source == TitleSource::FirstLine || (source == TitleSource::DocumentTitle && doc.title.trimmed().isEmpty())) {
        title = split.title;
        body = split.body;
    } else {
        // The title comes from elsewhere: the first line stays in the body.
        title = source == TitleSource::FileName ? QFileInfo(path).completeBaseName() : doc.title.trimmed();
        QString text = doc.text;
        while (text.startsWith(QLatin1Char('\n')))
            text.remove(0, 1);
        body = CutImportedBody(text);
    }
    if (title.trimmed().isEmpty())
        title = QFileInfo(path).completeBaseName();
    // Empty paragraphs at the end (a picture's, say) show nothing.
    while (body.endsWith(QLatin1Char('\n')))
        body.chop(1);
    return {title, PlainTextToHtml(body)};
}

BatchImporter::BatchImporter(Database& db, BatchImportOptions options) : m_db(db), m_options(std::move(options)) {}

BatchImporter::~BatchImporter()
{
    commit();
}

bool BatchImporter::prepareCategory(QString* error)
{
    if (!isCategoryCode(m_options.prefix)) {
        if (error)
            *error = QStringLiteral("导入目标无效！");
        return false;
    }
    if (m_db.scalar(QStringLiteral("SELECT 1 FROM tblCategory WHERE ClassID = ? LIMIT 1"), {m_options.prefix}).isValid())
        return true;
    m_newCategory = newCategoryName(GetFileName(QDir::cleanPath(m_options.rootFolder)));
    if (m_newCategory.isEmpty())
        m_newCategory = QDir::cleanPath(m_options.rootFolder);
    return true;
}

qint64 BatchImporter::importDocument(const QString& path, const DocumentText& doc, QString* error)
{
    return importText(path, ImportedTextOf(path, doc, m_options.titleSource), error);
}

qint64 BatchImporter::importText(const QString& path, const ImportedText& imported, QString* error)
{
    if (!m_group) {
        m_group = std::make_unique<Transaction>(m_db);
        m_inGroup = 0;
        m_groupAge.start();
    }
    if (!m_newCategory.isEmpty()) {
        if (!addCategoryRow(m_db, m_options.prefix, m_newCategory)) {
            if (error)
                *error = m_db.lastError();
            return 0;
        }
        m_newCategory.clear();
    }
    NewRecordRow row;
    row.code = m_options.prefix;
    row.title = imported.title;
    row.content = imported.content;
    row.source = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    row.userName = m_options.userName;
    const SavedRecord saved = AddRecordRow(m_db, row);
    if (!saved.ok && error)
        *error = saved.error;
    if (saved.ok && m_options.keepAsAttachment && !m_options.attachmentFolder.isEmpty()) {
        // A copy that cannot be stored leaves the record without it.
        AttachmentItem item = AttachmentStore::describe(path);
        AttachmentStore(m_db, m_options.attachmentFolder).store(saved.idKey, item);
    }
    if (++m_inGroup >= kGroupRows || m_groupAge.elapsed() >= kGroupMs)
        commit();
    return saved.id;
}

void BatchImporter::commit()
{
    if (m_group) {
        m_group->commit();
        m_group.reset();
    }
}

} // namespace vnk
