#include "core/util/FileMan.h"

#include "platform/DateText.h"
#include "platform/FileOps.h"

#include <QFileIconProvider>
#include <QFileInfo>

namespace vnk {

namespace {
bool isSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }
} // namespace

QString GetFileName(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isSeparator(path[i]))
            return path.mid(i + 1);
    }
    return path;
}

QString StripPath(const QString& path)
{
    return GetFileName(path);
}

QString GetFileExt(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? fileName : fileName.mid(dot + 1)).toUpper();
}

// Halves round away from zero (1152 bytes = 1.125 KB gives "1.13KB"), as the
// number format "Fixed" writes them. Integer arithmetic keeps every half
// exact: a byte count over 1024 always has an exact binary value, so a
// floating-point route would only add the risk of a wrong last digit.
QString FormatSizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(qMax<qint64>(bytes, 0)) + QStringLiteral("字节");
    const qint64 hundredths = (bytes * 100 + 512) / 1024;
    return QStringLiteral("%1.%2KB").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

QString FormatFileSize(const QString& path)
{
    const QFileInfo info(path);
    return FormatSizeText(info.isFile() ? info.size() : 0);
}

FileInfo GetFileInfo(const QString& path)
{
    FileInfo fi;
    fi.Name = StripPath(path);
    fi.Folder = path.left(path.size() - fi.Name.size());
    fi.Ext = GetFileExt(fi.Name);
    fi.SizeText = FormatFileSize(path);
    const QFileInfo info(path);
    if (info.exists())
        fi.DateText = dateTimeText(info.lastModified());
    return fi;
}

QString CutAtNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

double GetFolderSize(const QString& folder)
{
    QFileInfo dir(folder);
    if (!dir.isDir() || dir.isSymLink())
        return 0;
    double total = 0;
    for (const QFileInfo& entry : sortedEntries(folder)) {
        if (entry.isSymLink())
            continue; // a link to a folder above would make the walk endless
        if (entry.isDir()) {
            if (!entry.fileName().startsWith(QLatin1Char('.')))
                total += GetFolderSize(entry.filePath());
        } else if (entry.isFile()) {
            total += static_cast<double>(entry.size());
        }
    }
    return total;
}

QPixmap GetFileIcon(const QString& path, int sizeFlag)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QPixmap();
    QFileIconProvider provider;
    const QIcon icon = provider.icon(info);
    if (icon.isNull())
        return QPixmap();
    const int side = (sizeFlag == 1) ? 16 : 32;
    return icon.pixmap(side, side);
}

} // namespace vnk
