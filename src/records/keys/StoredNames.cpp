/*
 * Builds and checks the names of files in a project's attachment folder: an extension kept or
 * replaced by "dat", the extension cut from a name, the test a stored name must pass, and a
 * picture's extension told from its first bytes.
 */
#include "records/keys/StoredNames.h"

#include "platform/FileOps.h"
#include "records/keys/RecordKeys.h"

#include <QRegularExpression>

namespace vnk {

QString storedFileExtension(const QString& extension)
{
    // Anchored at both ends, so "jpeg" stays while "tar.gz", "" or a 17-letter one gives "dat".
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,16}$"));
    return plain.match(extension).hasMatch() ? extension : QStringLiteral("dat");
}

QString extensionOfName(const QString& fileName)
{
    // The last point counts: "a.tar.gz" gives "gz", and "a." gives "".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

// Lengths run from 18 to 82, with the key's 17 digits, then the point at index 17.
bool isStoredFileName(const QString& name)
{
    // A ":" would name a stream or a drive where the package came from.
    return name.size() >= 18 && name.size() <= 17 + 1 + 64 && name.at(17) == QLatin1Char('.')
           && isRecordKey(name.left(17)) && isPlainName(name) && !name.contains(QLatin1Char(':'));
}

QString pictureExtensionOf(const QByteArray& head)
{
    struct Magic {
        QByteArray bytes;
        qsizetype at;
        const char* extension;
    };
    static const Magic magics[] = {
        {QByteArray("\xFF\xD8\xFF", 3), 0, "jpg"},
        {QByteArray("\x89PNG\r\n\x1A\n", 8), 0, "png"},
        {QByteArray("GIF87a", 6), 0, "gif"},
        {QByteArray("GIF89a", 6), 0, "gif"},
        {QByteArray("WEBP", 4), 8, "webp"}, // after "RIFF" and the size
        {QByteArray("\0\0\1\0", 4), 0, "ico"},
        {QByteArray("II*\0", 4), 0, "tif"},
        {QByteArray("MM\0*", 4), 0, "tif"},
        {QByteArray("BM", 2), 0, "bmp"},
    };
    for (const Magic& m : magics) {
        if (head.size() < m.at + m.bytes.size() || head.mid(m.at, m.bytes.size()) != m.bytes)
            continue;
        // "WEBP" at offset 8 counts only in a file that starts with "RIFF".
        if (m.at == 8 && !head.startsWith("RIFF"))
            continue;
        return QLatin1String(m.extension);
    }
    return {};
}

} // namespace vnk
