#include "records/attachments/AttachmentStore.h"

#include "core/AppPaths.h"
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

QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

QString AttachmentItem::path(const QString& attachmentFolder) const
{
    if (!pending())
        return isPlainName(key) ? QDir(attachmentFolder).filePath(key) : QString();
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
    return {QString(), info.Name, info.SizeText, info.Ext, info.DateText, info.Folder};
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
    const QString name = GetRndFileName(extensionOfName(item.title), m_folder);
    const QString target = QDir(m_folder).filePath(name);
    if (!isPlainName(name))
        return fail(QStringLiteral("无法复制文件：") + source);
    if (copy) {
        QString why;
        if (!copy(source, target, &why)) {
            QFile::remove(target); // the name was new: whatever the copy left is its own
            return fail(why);
        }
    } else if (!QFile::copy(source, target)) {
        return fail(QStringLiteral("无法复制文件：") + source);
    }
    QString why;
    if (!addRow(recordKey, name, item, &why)) {
        QFile::remove(target);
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

bool AttachmentStore::exportTo(const AttachmentItem& item, const QString& targetFolder) const
{
    if (item.pending())
        return false;
    const QString source = storedPath(item.key);
    // The title names the copy; one that holds a folder is refused.
    const QString title = item.title;
    if (source.isEmpty() || !QFileInfo(source).isFile() || !isPlainName(title))
        return false;
    return copyRecursive(source, QDir(targetFolder).filePath(title), true);
}

} // namespace vnk
