#include "publish/PublishSpace.h"

#include "core/AppPaths.h"
#include "platform/FileNames.h"
#include "platform/FileOps.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// The bytes of the regular files below the open folder `dir` (closed here):
// one look at each file, none at a folder's entries the listing names as
// folders or links; links are not followed.
qint64 bytesBelow(int dir)
{
    DIR* listing = ::fdopendir(dir);
    if (!listing) {
        ::close(dir);
        return 0;
    }
    qint64 bytes = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0 || entry->d_type == DT_LNK)
            continue;
        if (entry->d_type == DT_DIR) {
            const int sub = ::openat(dir, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                bytes += bytesBelow(sub);
            continue;
        }
        struct stat st;
        if (::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(st.st_mode))
            bytes += st.st_size;
        else if (S_ISDIR(st.st_mode)) { // a file system that does not say the kind in its listing
            const int sub = ::openat(dir, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                bytes += bytesBelow(sub);
        }
    }
    ::closedir(listing);
    return bytes;
}

} // namespace

qint64 FolderBytes(const QString& folder)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return dir < 0 ? 0 : bytesBelow(dir);
}

qint64 PublicationBytes(const QString& project, bool includeFiles)
{
    return QFileInfo(ProjectDatabaseFile(project)).size() + (includeFiles ? FolderBytes(ProjectAttachmentFolder(project)) : 0);
}

} // namespace vnk
