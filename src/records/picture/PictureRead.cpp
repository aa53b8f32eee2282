#include "records/picture/PictureRead.h"

#include "platform/WaitBeside.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <memory>

namespace vnk {

namespace {
// What a picture may take decoded, in megabytes: 16,000 × 16,000 pixels.
constexpr int kWholePictureMb = 1024;
// A picture up to this many pixels (four bytes each) is read whole; beyond,
// the readers that decode scaled read it smaller.
constexpr qint64 kWholePixels = (qint64(kWholePictureMb) << 20) / 4;

// The reader's limit raised while it lives; the limit is the program's, so
// it is raised on the window's thread around one read.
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

// The size a JPEG of `size` is read at: the largest of 1/2, 1/4 and 1/8
// within kWholePixels, which its reader decodes without a further pass.
// A JPEG is at most 65,535 pixels a side, so an eighth always fits.
QSize scaledReadSize(QSize size)
{
    const auto part = [size](int d) { return QSize((size.width() + d - 1) / d, (size.height() + d - 1) / d); };
    for (int d = 2; d < 8; d *= 2)
        if (qint64(part(d).width()) * part(d).height() <= kWholePixels)
            return part(d);
    return part(8);
}

// A JPEG cut short: no end marker after its picture data. Its reader fills
// what is missing grey and says so only in a warning. The segments before
// the picture data are walked by their lengths; the data itself holds no
// end marker (a 0xFF in it is followed by 0 or a restart marker). A file
// whose head is not as expected is left to the reader.
bool jpegCutShort(const QString& path)
{
    QFile f(path);
    uchar m[4];
    if (!f.open(QIODevice::ReadOnly) || f.read(reinterpret_cast<char*>(m), 2) != 2 || m[0] != 0xFF || m[1] != 0xD8)
        return false;
    for (;;) {
        if (f.read(reinterpret_cast<char*>(m), 2) != 2)
            return true;
        if (m[0] != 0xFF)
            return false;
        while (m[1] == 0xFF) // fill bytes before a marker
            if (!f.getChar(reinterpret_cast<char*>(&m[1])))
                return true;
        if (m[1] == 0xD9)
            return false;
        if (m[1] == 0x01 || (m[1] >= 0xD0 && m[1] <= 0xD7))
            continue; // a marker without a length
        if (f.read(reinterpret_cast<char*>(m + 2), 2) != 2)
            return true;
        const int length = (m[2] << 8) | m[3];
        if (length < 2)
            return false;
        if (!f.seek(f.pos() + length - 2) || f.pos() > f.size())
            return true;
        if (m[1] == 0xDA)
            break; // the picture data starts here
    }
    char last = 0;
    for (QByteArray chunk; !(chunk = f.read(1 << 20)).isEmpty(); last = chunk.back())
        if ((last == char(0xFF) && chunk.front() == char(0xD9)) || chunk.contains("\xFF\xD9"))
            return false;
    return true;
}

PictureRead readPicture(const QString& path, const QString& shownName)
{
    PictureRead read;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        read.problem = QStringLiteral("找不到图片文件 %1。").arg(shownName);
        return read;
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kWholePixels) {
        // Of the readers, the JPEG one alone decodes scaled down (the others
        // that take a scaled size decode whole first).
        if (reader.format() == "jpeg") {
            reader.setScaledSize(scaledReadSize(size));
        } else {
            // Its reader would decode it whole before any scaling, and it cannot be held.
            read.problem = QStringLiteral("图片文件 %1 有 %2 × %3 像素，太大，无法显示。")
                               .arg(shownName)
                               .arg(size.width())
                               .arg(size.height());
            return read;
        }
    }
    const QByteArray format = reader.format();
    read.image = reader.read();
    if (!read.image.isNull()) {
        // What could be read is shown, with the word that it is not all.
        if (format == "jpeg" && jpegCutShort(path))
            read.problem = QStringLiteral("图片文件 %1 已损坏，只显示了能读出的部分。").arg(shownName);
        return read;
    }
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
} // namespace

PictureRead ReadPictureForView(const QString& path, const QString& shownName)
{
    AllocationLimit limit(kWholePictureMb + 1);
    return readPicture(path, shownName);
}

PictureRead ReadPictureBeside(const QString& path, const QString& shownName)
{
    auto read = std::make_shared<PictureRead>();
    AllocationLimit limit(kWholePictureMb + 1);
    InputGate gate;
    runBeside([read, path, shownName] { *read = readPicture(path, shownName); });
    return *read;
}

} // namespace vnk
