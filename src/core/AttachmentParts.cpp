#include "core/AttachmentParts.h"

#include "platform/Database.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vnk {

QString attachmentPartPath(const QString& attachmentFolder, const QString& storedName)
{
    return QDir(attachmentFolder).filePath(storedName + kAttachmentPartSuffix);
}

int FinishAttachmentParts(Database& db, const QString& attachmentFolder)
{
    if (attachmentFolder.isEmpty() || !db.isOpen())
        return 0;
    const QStringList parts =
        QDir(attachmentFolder).entryList({QLatin1Char('*') + kAttachmentPartSuffix}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& part : parts) {
        const QString stored = part.left(part.size() - kAttachmentPartSuffix.size());
        const QString partPath = QDir(attachmentFolder).filePath(part);
        const QString storedPath = QDir(attachmentFolder).filePath(stored);
        // The copy was whole before its row was written: a committed row
        // makes it the attachment; without one it belongs to nothing.
        const bool owned = isPlainName(stored)
                           && db.scalar(QStringLiteral("SELECT 1 FROM tblAttachment WHERE FileName = ? LIMIT 1"), {stored}).isValid();
        if (!owned || QFileInfo::exists(storedPath) || !QFile::rename(partPath, storedPath))
            QFile::remove(partPath);
    }
    return int(parts.size());
}

} // namespace vnk
