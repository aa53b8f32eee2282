#include "platform/RegularFile.h"

#include <QFile>

#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace vnk {

bool isRegularFile(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool readsWithoutWaiting(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return true;
    return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
}

bool readRegularFile(const QString& path, QByteArray& bytes)
{
    return readRegularFilePrefix(path, std::numeric_limits<qint64>::max(), bytes);
}

bool readRegularFilePrefix(const QString& path, qint64 maxBytes, QByteArray& bytes, bool* whole)
{
    bytes.clear();
    if (whole)
        *whole = false;
    // Opened without waiting, and judged by what was opened, so a file
    // swapped for a pipe after a listing is refused all the same.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        return false;
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    // One byte past the limit tells whether more follows.
    bytes = maxBytes < std::numeric_limits<qint64>::max() ? f.read(maxBytes + 1) : f.readAll();
    if (f.error() != QFileDevice::NoError) {
        bytes.clear();
        return false;
    }
    const bool ended = bytes.size() <= maxBytes;
    if (!ended)
        bytes.truncate(maxBytes);
    if (whole)
        *whole = ended;
    return true;
}

} // namespace vnk
