#include "records/attachments/AttachmentStore.h"

#include "core/AppPaths.h"
#include "core/AttachmentParts.h"
#include "core/RunState.h"
#include "core/util/FileMan.h"
#include "platform/Database.h"
#include "platform/FileOps.h"
#include "records/keys/RecordKeys.h"
#include "records/keys/StoredNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vnk {

namespace {

std::function<void(StoreStep)> g_storeHook;

// A failed write as the user reads it: a full disk by its folder alone.
QString writeFailureText(const QString& error, const QString& folder)
{
    if (DiskFullText(error, folder).contains(QStringLiteral("磁盘空间不足")))
        return QStringLiteral("磁盘空间不足：") + QDir::toNativeSeparators(folder);
    return error;
}

QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

QString AttachmentTitle(QString fileName)
{
    for (QChar& c : fileName)
        if (c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char(' ');
    return fileName;
}

void setAttachmentStoreHook(std::function<void(StoreStep)> hook)
{
    g_storeHook = std::move(hook);
}

QString AttachmentItem::path(const QString& attachmentFolder) const
{
    if (!pending())
        return isPlainName(key) ? QDir(attachmentFolder).filePath(key) : QString();
    if (!source.isEmpty())
        return source;
    return isPlainName(title) ? withSlash(folder) + title : QString();
}

AttachmentStore::AttachmentStore(Database& db, const QString& folder) : m_db(db), m_folder(folder) {}

QString AttachmentStore::currentFolder()
{
    return SysSettings.LastProject.isEmpty() ? QString() : ProjectAttachmentFolder(SysSettings.LastProject);
}

AttachmentItem AttachmentStore::describe(const QString& path)
{
    const FileInfo info = GetFileInfo(path);
    return {QString(), AttachmentTitle(info.Name), info.SizeText, info.Ext, info.DateText, info.Folder, path};
}

QString AttachmentStore::storedPath(const QString& storedName) const
{
    // Names come from the database, which an imported package fills: one
    // that names another folder is refused.
    if (!isPlainName(storedName))
        return {};
    const QString direct = QDir(m_folder).filePath(storedName);
    if (QFileInfo::exists(direct))
        return direct;
    // Another letter case (a package written on Windows): the folder is read
    // once for all the names this store looks up.
    if (!m_namesRead) {
        m_namesRead = true;
        for (const QString& entry : QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
            m_names.insert(entry.toLower(), entry);
    }
    const auto it = m_names.constFind(storedName.toLower());
    return it == m_names.constEnd() ? direct : QDir(m_folder).filePath(*it);
}

bool AttachmentStore::list(const QString& recordKey, QList<AttachmentItem>& items, QString* error)
{
    Recordset rs = m_db.query(QStringLiteral("SELECT FileName, FileTitle FROM tblAttachment WHERE ForeignKey = ?"),
                              {recordKey});
    if (!rs.isOpen()) {
        if (error)
            *error = m_db.lastError();
        return false;
    }
    for (; !rs.eof(); rs.moveNext()) {
        const QString name = rs.field(0).toString();
        const QString stored = storedPath(name);
        AttachmentItem item;
        if (!stored.isEmpty()) {
            item = describe(stored);
        } else {
            item.sizeText = FormatSizeText(0);
            item.type = GetFileExt(name);
        }
        item.key = name;
        item.title = rs.field(1).toString();
        item.folder = withSlash(m_folder);
        items.append(item);
    }
    if (!rs.lastError().isEmpty()) {
        if (error)
            *error = rs.lastError();
        return false;
    }
    return true;
}

bool AttachmentStore::store(const QString& recordKey, AttachmentItem& item, QString* error, const CopyFile& copy)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString source = item.path(m_folder);
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return fail(QStringLiteral("不是可以附加的文件：") + withSlash(item.folder) + item.title);
    if (!QDir().mkpath(m_folder))
        return fail(QStringLiteral("无法创建附件文件夹：") + m_folder);
    // A new name never replaces a stored file; its extension is the file's
    // own where the stored-name rule keeps it.
    QString name, part;
    do {
        name = GetRndFileName(extensionOfName(item.title), m_folder);
        part = QDir(m_folder).filePath(AttachmentPartName(name));
    } while (QFileInfo::exists(part));
    const QString target = QDir(m_folder).filePath(name);
    if (!isPlainName(name))
        return fail(QStringLiteral("无法复制文件：") + source);
    // The copy goes under its part name until its row is committed: a kill
    // before then leaves a part the next open removes, a kill after it one
    // the next open renames (FinishAttachmentParts).
    QString why;
    const bool copied = copy ? copy(source, part, &why) : copyFileWhole(source, part, {}, &why);
    if (!copied) {
        // Read before the part goes: removing it frees the room again.
        const QString reason = writeFailureText(why, m_folder);
        QFile::remove(part); // the name was new: whatever the copy left is its own
        return fail(reason);
    }
    if (g_storeHook)
        g_storeHook(StoreStep::Copied);
    if (!addRow(recordKey, name, item, &why)) {
        QFile::remove(part);
        return fail(why);
    }
    if (g_storeHook)
        g_storeHook(StoreStep::RowWritten);
    if (!replaceFile(part, target, &why)) {
        // No row may name a file that is not there.
        m_db.execute(QStringLiteral("DELETE FROM tblAttachment WHERE FileName = ?"), {name});
        QFile::remove(part);
        return fail(why);
    }
    item.key = name;
    item.folder = withSlash(m_folder);
    return true;
}

bool AttachmentStore::addRow(const QString& recordKey, const QString& storedName, const AttachmentItem& item,
                             QString* error)
{
    const bool added = m_db.execute(
        QStringLiteral("INSERT INTO tblAttachment (ForeignKey, FileName, FileTitle, FileSize, FileType, FileTime, FilePath) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {recordKey, storedName, item.title, item.sizeText, item.type, item.timeText, item.folder});
    if (!added && error)
        *error = m_db.lastError();
    return added;
}

void AttachmentStore::remove(const QString& storedName)
{
    const QString path = storedPath(storedName);
    // Each step on its own: a file already gone still loses its row.
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        if (info.isFile() || info.isSymLink())
            QFile::remove(path);
    }
    m_db.execute(QStringLiteral("DELETE FROM tblAttachment WHERE FileName = ?"), {storedName});
}

bool AttachmentStore::exportTo(const AttachmentItem& item, const QString& targetFolder, QString* error) const
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (item.pending())
        return fail(QStringLiteral("附件尚未保存"));
    const QString source = storedPath(item.key);
    // The title names the copy; one that holds a folder is refused.
    const QString title = item.title;
    if (!isPlainName(title))
        return fail(QStringLiteral("附件名称不能作为文件名"));
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return fail(QStringLiteral("找不到附件文件"));
    // Written under a hidden name until whole: a failed copy leaves neither
    // a half file under the title nor loses the file it was to replace.
    QString why;
    if (!copyFileInPlace(source, QDir(targetFolder).filePath(title), &why))
        return fail(writeFailureText(why, targetFolder));
    return true;
}

} // namespace vnk
