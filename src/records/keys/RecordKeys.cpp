#include "records/keys/RecordKeys.h"

#include "records/keys/StoredNames.h"

#include "platform/Database.h"
#include "platform/DateText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace vnk {

QString NewIDKey()
{
    // The system generator is seeded once; reseeding from the clock before
    // each draw would repeat the same number within one clock tick.
    const int random = 100 + int(QRandomGenerator::global()->bounded(900));
    return timeStamp(QDateTime::currentDateTime()) + QString::number(random);
}

QString NewIDKey(Database& db)
{
    for (;;) {
        const QString key = NewIDKey();
        if (!db.isOpen() || !db.scalar(QStringLiteral("SELECT 1 FROM tblMain WHERE IDKey = ? LIMIT 1"), {key}).isValid())
            return key;
    }
}

QString GetRndFileName(const QString& extension, const QString& folder)
{
    for (;;) {
        const QString name = NewIDKey() + QLatin1Char('.') + storedFileExtension(extension);
        if (folder.isEmpty() || !QFileInfo::exists(QDir(folder).filePath(name)))
            return name;
    }
}

bool isRecordKey(const QString& text)
{
    if (text.size() != 17)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace vnk
