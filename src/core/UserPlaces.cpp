/*
 * Keeps two user choices in a small "key=value" file in the data folder. readPlaces parses it into
 * a hash, and writePlace rereads it, changes one key and rewrites the whole file atomically, so
 * the other key survives. The public readers fall back to defaults when the file is missing,
 * linked or unreadable.
 */
#include "core/UserPlaces.h"

#include "core/AppPaths.h"
#include "common/SettingsFile.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

namespace vnk {

namespace {

// A few short lines "key=value": a bigger file is not ours.
constexpr qint64 kMaxPlacesBytes = 64 * 1024;

QString placesFile()
{
    return QDir(DataFolder()).filePath(QStringLiteral("places"));
}

QHash<QString, QString> readPlaces()
{
    QHash<QString, QString> values;
    if (!LinkRefusal(placesFile()).isEmpty())
        return values;
    const SettingsFileRead file = ReadSettingsFile(placesFile(), kMaxPlacesBytes);
    if (file.state != SettingsFileRead::Read)
        return values;
    // Splits at the first '=', so a value may itself contain '='. A line without '=' or starting
    // with one is skipped, and a repeated key keeps its last value.
    for (const QString& line : QString::fromUtf8(file.bytes).split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            values.insert(line.left(eq), line.mid(eq + 1));
    }
    return values;
}

bool writePlace(const QString& key, const QString& value)
{
    if (!LinkRefusal(placesFile()).isEmpty())
        return false;
    QHash<QString, QString> values = readPlaces();
    values.insert(key, value);
    QByteArray bytes;
    // Lines come out in the hash's order, which is unspecified; readPlaces does not depend on it.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        bytes += (it.key() + QLatin1Char('=') + it.value() + QLatin1Char('\n')).toUtf8();
    MakeDataFolder();
    return atomicWrite(placesFile(), bytes);
}

} // namespace

bool ReadMainWindowMaximised()
{
    return readPlaces().value(QStringLiteral("MainWindow")) == QLatin1String("maximised");
}

bool WriteMainWindowMaximised(bool maximised)
{
    return writePlace(QStringLiteral("MainWindow"), maximised ? QStringLiteral("maximised") : QStringLiteral("normal"));
}

// A kept folder that is no longer a directory falls back to the desktop, then to home. A final '/'
// is added only when missing.
QString ExportFolderToOffer()
{
    QString folder = readPlaces().value(QStringLiteral("ExportFolder"));
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QDir::homePath();
    }
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool KeepExportFolder(const QString& folder)
{
    // One line per value: a name with a line break is not kept.
    if (folder.contains(QLatin1Char('\n')) || folder.contains(QLatin1Char('\r')))
        return false;
    // A relative folder is made absolute against the current directory before it is kept.
    return writePlace(QStringLiteral("ExportFolder"), QFileInfo(folder).absoluteFilePath());
}

} // namespace vnk
