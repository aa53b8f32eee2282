#include "publish/PublishSpace.h"

#include "core/AppPaths.h"
#include "platform/FileNames.h"
#include "platform/FileOps.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QStorageInfo>

namespace vnk {

namespace {

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

} // namespace

QString CheckRoomToWrite(const QString& folder, qint64 bytes)
{
    if (QString problem = FolderWriteProblem(folder); !problem.isEmpty())
        return problem;
    const QStorageInfo storage(folder);
    const qint64 available = storage.bytesAvailable();
    if (storage.isValid() && available >= 0 && available < bytes + kDiskFullBelow)
        return QStringLiteral("磁盘空间不足：%1\n需要约 %2，只剩 %3。").arg(folder, megabytes(bytes), megabytes(available));
    return {};
}

qint64 FolderBytes(const QString& folder)
{
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

qint64 PublicationBytes(const QString& project, bool includeFiles)
{
    return QFileInfo(ProjectDatabaseFile(project)).size() + (includeFiles ? FolderBytes(ProjectAttachmentFolder(project)) : 0);
}

} // namespace vnk
