#include "records/picture/PictureRead.h"

#include <QFileInfo>
#include <QImageReader>

#include <cmath>

namespace vnk {

namespace {
// What a picture may take decoded, in megabytes: 16,000 × 16,000 pixels.
constexpr int kWholePictureMb = 1024;

// The reader's limit raised for one read; the limit is the program's, and
// only the window's thread reads pictures for viewing.
class AllocationLimit {
public:
    explicit AllocationLimit(int mb) : m_before(QImageReader::allocationLimit())
    {
        if (m_before > 0 && m_before < mb)
            QImageReader::setAllocationLimit(mb);
    }
    ~AllocationLimit() { QImageReader::setAllocationLimit(m_before); }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

private:
    int m_before;
};
} // namespace

PictureRead ReadPictureForView(const QString& path, const QString& shownName)
{
    PictureRead read;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        read.problem = QStringLiteral("找不到图片文件 %1。").arg(shownName);
        return read;
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Four bytes a pixel once decoded.
    const double mb = size.isValid() ? double(size.width()) * size.height() * 4 / (1024.0 * 1024.0) : 0;
    if (mb > kWholePictureMb) {
        const double shrink = std::sqrt(kWholePictureMb / mb);
        reader.setScaledSize(QSize(std::max(1, int(size.width() * shrink)), std::max(1, int(size.height() * shrink))));
    }
    {
        AllocationLimit limit(kWholePictureMb + 1);
        read.image = reader.read();
    }
    if (!read.image.isNull())
        return read;
    switch (reader.error()) {
    case QImageReader::FileNotFoundError:
        read.problem = QStringLiteral("找不到图片文件 %1。").arg(shownName);
        break;
    case QImageReader::UnsupportedFormatError:
        read.problem = QStringLiteral("%1 不是可以显示的图片文件。").arg(shownName);
        break;
    default:
        read.problem = QStringLiteral("图片文件 %1 已损坏，无法显示。").arg(shownName);
        break;
    }
    return read;
}

} // namespace vnk
