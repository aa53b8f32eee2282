/*
 * Reads a settings file whole in one bounded read and reports it as missing, damaged or read.
 */
#include "common/SettingsFile.h"

#include <QFile>
#include <QFileInfo>

namespace vnk {

SettingsFileRead ReadSettingsFile(const QString& path, qint64 cap)
{
    SettingsFileRead out;
    const QFileInfo info(path);
    if (!info.exists())
        return out;
    out.state = SettingsFileRead::Damaged;
    if (!info.isFile() || info.size() > cap)
        return out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    // Reading one byte past the cap catches a file that grew after the size check: getting cap + 1
    // bytes means Damaged.
    QByteArray bytes = file.read(cap + 1);
    if (bytes.size() > cap)
        return out;
    out.state = SettingsFileRead::Read;
    out.bytes = std::move(bytes);
    return out;
}

} // namespace vnk
