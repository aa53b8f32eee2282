#include "publish/PublishSpace.h"

#include "core/AppPaths.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

namespace vnk {

namespace {

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

// Below this the file system counts as full: no file of a publication fits.
constexpr qint64 kFullBelow = 1 << 20;

} // namespace

QString CheckRoomToWrite(const QString& folder, qint64 bytes)
{
    // Only a real file tells: permissions, a read-only mount, a folder gone.
    QTemporaryFile probe(folder + QStringLiteral("/.vnk-probe-XXXXXX"));
    if (!probe.open())
        return QStringLiteral("无法写入目标位置：%1\n%2").arg(folder, probe.errorString());
    probe.close();
    const QStorageInfo storage(folder);
    const qint64 available = storage.bytesAvailable();
    if (storage.isValid() && available >= 0 && available < bytes + kFullBelow)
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

QString DiskFullText(const QString& error, const QString& folder)
{
    const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
    QStorageInfo storage(folder);
    const bool noRoom = error.contains(full, Qt::CaseInsensitive)
                        || (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < kFullBelow);
    if (!noRoom)
        return error;
    return QStringLiteral("磁盘空间不足：%1\n%2").arg(folder, error);
}

} // namespace vnk
