#include "core/AttachmentParts.h"

#include "core/AppPaths.h"
#include "platform/Database.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace vnk {

namespace {
const QString kPartPrefix = QStringLiteral(".");
const QString kPartSuffix = QStringLiteral(".part");
} // namespace

QString AttachmentPartName(const QString& storedName)
{
    return kPartPrefix + storedName + kPartSuffix;
}

QString attachmentPartPath(const QString& attachmentFolder, const QString& storedName)
{
    return QDir(attachmentFolder).filePath(AttachmentPartName(storedName));
}

bool isAttachmentPartName(const QString& name)
{
    return name.startsWith(kPartPrefix) && name.endsWith(kPartSuffix)
           && name.size() > kPartPrefix.size() + kPartSuffix.size();
}

void FinishAttachmentParts(Database& db, const QString& folder)
{
    if (folder.isEmpty() || !db.isOpen())
        return;
    // Only in a project's own attachment folder, reached without a link: a
    // copied data folder may bring one that leads to the user's other files,
    // whose hidden ".part" files are none of ours.
    const QFileInfo place(QDir::cleanPath(folder));
    if (!place.isDir() || !LinkedPartOf(place.absoluteFilePath()).isEmpty()
        || !isInsideFolder(place.absoluteFilePath(), QFileInfo(ProjectsFolder()).absoluteFilePath()))
        return;
    // Read at every open of a project whose folder may hold tens of
    // thousands of files: one pass, unsorted, parts only.
    QDirIterator it(folder, {QStringLiteral(".*") + kPartSuffix}, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        const QString name = entry.fileName();
        if (!isAttachmentPartName(name))
            continue;
        const QString stored = name.mid(kPartPrefix.size(), name.size() - kPartPrefix.size() - kPartSuffix.size());
        const QString target = QDir(folder).filePath(stored);
        bool read = true;
        const bool named = isPlainName(stored)
                           && db.scalar(QStringLiteral("SELECT 1 FROM tblAttachment WHERE FileName = ? LIMIT 1"), {stored},
                                        &read)
                                  .isValid();
        // A table that cannot be read decides nothing: the part waits.
        if (!read)
            continue;
        if (named && !QFileInfo::exists(target) && !entry.isSymLink())
            replaceFile(entry.filePath(), target); // a refused rename leaves the part for the next open
        else
            QFile::remove(entry.filePath());
    }
}

} // namespace vnk
