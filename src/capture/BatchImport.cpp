#include "capture/BatchImport.h"

#include "capture/CaptureSave.h"
#include "capture/CaptureText.h"
#include "catalog/CatalogStore.h"
#include "catalog/CategoryCodes.h"
#include "core/AttachmentParts.h"
#include "core/WorkJournal.h"
#include "core/util/FileMan.h"
#include "platform/Database.h"
#include "platform/FileOps.h"
#include "records/attachments/AttachmentStore.h"
#include "records/keys/RecordKeys.h"
#include "records/keys/StoredNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vnk {

namespace {
// A group of rows is committed after this many rows or this long.
constexpr int kGroupRows = 100;
constexpr int kGroupMs = 500;

// Copies the document to the part of its stored name; a copy that fails or
// is stopped leaves nothing.
void copyToPart(const QString& path, const QString& attachmentFolder, PreparedDocument& prepared,
                const std::function<bool()>& stopped, const std::function<void(qint64, qint64)>& progress)
{
    const QString part = attachmentPartPath(attachmentFolder, prepared.storedName);
    QString why;
    if (copyFileWhole(path, part, progress, &why, false, stopped)) {
        prepared.partPath = part;
        return;
    }
    // Asked before the part goes: its removal frees the room again.
    why = why.isEmpty() ? QStringLiteral("复制已停止") : DiskFullText(why, attachmentFolder);
    QFile::remove(part);
    prepared.attachError = why;
}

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
    // Only the start of a very large file was read: its body shows that it
    // goes on, as a body cut at its length does.
    if (doc.cut && body.size() <= kMaxImportedBody)
        body += QStringLiteral("\u2026\u2026");
    if (title.trimmed().isEmpty())
        title = QFileInfo(path).completeBaseName();
    // Empty paragraphs at the end (a picture's, say) show nothing.
    while (body.endsWith(QLatin1Char('\n')))
        body.chop(1);
    return {title, PlainTextToHtml(body)};
}

PreparedDocument PrepareDocument(const QString& path, TitleSource titles, const QString& attachmentFolder,
                                 const QString& storedName, const std::function<bool()>& stopped,
                                 const std::function<void(qint64, qint64)>& progress)
{
    PreparedDocument prepared;
    prepared.storedName = storedName;
    prepared.doc = ReadDocumentText(path);
    if (!prepared.doc.ok)
        return prepared;
    prepared.imported = ImportedTextOf(path, prepared.doc, titles);
    if (!storedName.isEmpty())
        copyToPart(path, attachmentFolder, prepared, stopped, progress);
    return prepared;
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
    m_recordsBefore =
        m_db.scalar(QStringLiteral("SELECT count(*) FROM tblMain WHERE ClassID = ?"), {m_options.prefix}).toLongLong();
    m_note = WorkJournal::forBatchImport(m_db.path(), m_options.prefix, m_recordsBefore, m_options.rootFolder);
    if (!m_note->isValid()) {
        if (error)
            *error = QStringLiteral("无法写入导入作业的记录：") + m_note->errorString();
        m_note.reset();
        return false;
    }
    if (m_db.scalar(QStringLiteral("SELECT 1 FROM tblCategory WHERE ClassID = ? LIMIT 1"), {m_options.prefix}).isValid())
        return true;
    m_newCategory = newCategoryName(GetFileName(QDir::cleanPath(m_options.rootFolder)));
    if (m_newCategory.isEmpty())
        m_newCategory = QDir::cleanPath(m_options.rootFolder);
    return true;
}

QString BatchImporter::keptText() const
{
    return CutImportText(m_db.path(), m_options.prefix, m_recordsBefore, m_options.rootFolder);
}

QString BatchImporter::reserveStoredName(const QString& path)
{
    const QString folder = m_options.attachmentFolder;
    if (!m_options.keepAsAttachment || folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    const QString extension = extensionOfName(QFileInfo(path).fileName());
    for (;;) {
        const QString name = GetRndFileName(extension, folder);
        if (!QFileInfo::exists(attachmentPartPath(folder, name)))
            return name;
    }
}

qint64 BatchImporter::importDocument(const QString& path, const DocumentText& doc, QString* error)
{
    return importText(path, ImportedTextOf(path, doc, m_options.titleSource), error);
}

qint64 BatchImporter::importText(const QString& path, const ImportedText& imported, QString* error)
{
    PreparedDocument prepared;
    prepared.doc.ok = true;
    prepared.imported = imported;
    prepared.storedName = reserveStoredName(path);
    if (!prepared.storedName.isEmpty())
        copyToPart(path, m_options.attachmentFolder, prepared, {}, {});
    return importPrepared(path, prepared, error);
}

qint64 BatchImporter::importPrepared(const QString& path, PreparedDocument& prepared, QString* error)
{
    if (stepHook && !prepared.partPath.isEmpty())
        stepHook(Step::CopyMade);
    const auto failed = [&](const QString& why) {
        if (!prepared.partPath.isEmpty())
            QFile::remove(prepared.partPath);
        prepared.partPath.clear();
        if (error)
            *error = why;
        return qint64(0);
    };
    if (!m_group) {
        m_group = std::make_unique<Transaction>(m_db);
        if (!m_group->ok()) {
            // No row is written outside a group: one that could not begin
            // (another program's lock outlasting the wait) fails this
            // document with its reason, and the next one begins anew.
            const QString why = m_db.lastError();
            m_group.reset();
            return failed(why);
        }
        m_inGroup = 0;
        m_withoutFileBefore = m_withoutFile.size();
        m_groupAge.start();
    }
    if (!m_newCategory.isEmpty()) {
        if (!addCategoryRow(m_db, m_options.prefix, m_newCategory))
            return failed(m_db.lastError());
        m_newCategory.clear();
    }
    const ImportedText& imported = prepared.imported;
    NewRecordRow row;
    row.code = m_options.prefix;
    row.title = imported.title;
    row.content = imported.content;
    row.source = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    row.userName = m_options.userName;
    const SavedRecord saved = AddRecordRow(m_db, row);
    if (!saved.ok)
        return failed(saved.error);
    if (m_options.keepAsAttachment && !m_options.attachmentFolder.isEmpty()) {
        const QString note = imported.title + QStringLiteral("（") + row.source + QStringLiteral("）");
        QString why = prepared.attachError;
        if (!prepared.partPath.isEmpty()) {
            const AttachmentItem item = AttachmentStore::describe(path);
            if (AttachmentStore(m_db, m_options.attachmentFolder).addRow(saved.idKey, prepared.storedName, item, &why)) {
                m_parts.append({prepared.partPath, prepared.storedName});
                prepared.partPath.clear();
                why.clear();
            } else {
                QFile::remove(prepared.partPath);
                prepared.partPath.clear();
            }
        } else if (why.isEmpty()) {
            why = QStringLiteral("无法复制文件");
        }
        if (!why.isEmpty())
            m_withoutFile << note + QStringLiteral("：") + why;
    }
    ++m_inGroup;
    m_groupDocuments << QDir::toNativeSeparators(path);
    if (stepHook)
        stepHook(Step::RowsWritten);
    if (m_inGroup >= kGroupRows || m_groupAge.elapsed() >= kGroupMs)
        commit();
    return saved.id;
}

bool BatchImporter::commit()
{
    if (!m_group)
        return true;
    const bool ok = m_group->commit();
    // Read before the group's rollback: the reason the commit was refused.
    const QString why = ok ? QString() : m_db.lastError();
    m_group.reset();
    if (!ok) {
        m_lostInCommit += m_inGroup;
        for (const QString& document : std::as_const(m_groupDocuments))
            m_lostDocuments << document + QStringLiteral("：") + why;
        // Their records are gone: none of them is told as kept without its file.
        m_withoutFile.resize(m_withoutFileBefore);
    }
    m_groupDocuments.clear();
    m_inGroup = 0;
    if (stepHook)
        stepHook(Step::GroupCommitted);
    // Committed rows own their copies now; a rename that fails here is
    // finished when the project is next opened.
    for (const Part& part : m_parts) {
        if (ok)
            QFile::rename(part.partPath, QDir(m_options.attachmentFolder).filePath(part.storedName));
        else
            QFile::remove(part.partPath);
    }
    m_parts.clear();
    return ok;
}

} // namespace vnk
