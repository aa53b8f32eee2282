/*
 * Converts text between traditional and simplified characters through an OpenCC converter built
 * for each direction from one character table. The load helper finds the table's folder and builds
 * a converter from a JSON config that names that table for both segmentation and conversion.
 * ConvertChinese keeps one loaded converter per direction behind a mutex and runs the conversion
 * outside the lock. A failure to load or to convert returns the text unchanged, with false in ok.
 */
#include "records/tools/ChineseConvert.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <opencc/Config.hpp>
#include <opencc/Converter.hpp>

#include <memory>

namespace vnk {

namespace {

// Only the single-character table of each direction: phrases would change
// words, not characters.
std::shared_ptr<opencc::Converter> load(const char* table)
{
    // The folder of whichever table file the generic data locations hold; if none holds it, the
    // existence check below sends the lookup to the system folder.
    QString folder = QFileInfo(QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                      QStringLiteral("opencc/") + QLatin1String(table)))
                         .path();
    if (!QFileInfo::exists(QDir(folder).filePath(QLatin1String(table))))
        folder = QStringLiteral("/usr/share/opencc");
    const QString json = QStringLiteral("{\"name\":\"characters\",\"segmentation\":{\"type\":\"mmseg\",\"dict\":"
                                        "{\"type\":\"ocd2\",\"file\":\"%1\"}},"
                                        "\"conversion_chain\":[{\"dict\":{\"type\":\"ocd2\",\"file\":\"%1\"}}]}")
                             .arg(QLatin1String(table));
    try {
        opencc::Config config;
        // The second argument is the folder with a trailing slash, against which the config's
        // relative file name is resolved.
        return config.NewFromString(json.toStdString(), (QDir(folder).absolutePath() + QLatin1Char('/')).toStdString());
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

QString ConvertChinese(const QString& text, ChineseDirection direction, bool* ok)
{
    static QMutex guard;
    // A failed load leaves the slot null, so the next call for that direction tries to load again.
    static std::shared_ptr<opencc::Converter> toSimplified;
    static std::shared_ptr<opencc::Converter> toTraditional;
    std::shared_ptr<opencc::Converter> converter;
    {
        QMutexLocker lock(&guard);
        auto& slot = direction == ChineseDirection::ToSimplified ? toSimplified : toTraditional;
        if (!slot)
            slot = load(direction == ChineseDirection::ToSimplified ? "TSCharacters.ocd2" : "STCharacters.ocd2");
        // The shared_ptr copy keeps the converter alive while it runs outside the lock.
        converter = slot;
    }
    if (ok)
        *ok = converter != nullptr;
    // Empty text comes back at once, but ok has already reported whether the table loaded.
    if (!converter || text.isEmpty())
        return text;
    try {
        return QString::fromStdString(converter->Convert(text.toStdString()));
    } catch (const std::exception&) {
        if (ok)
            *ok = false;
        return text;
    }
}

} // namespace vnk
