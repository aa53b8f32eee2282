/*
 * Builds and recognises the exact names of hidden staging folders, for publications beside their
 * target and for e-books inside project folders, and removes the ones left behind. Every removal
 * goes through RemoveStagingFolder, which acts only on a real folder, not a link, whose name the
 * given test accepts.
 */
#include "core/StagingLeftovers.h"

#include "core/AppPaths.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace vnk {

namespace {

// QTemporaryDir's six letters and digits.
const QString kUnique = QStringLiteral("[A-Za-z0-9]{6}");

} // namespace

QString PublicationStagingTemplate(const QString& target)
{
    const QFileInfo info(QDir::cleanPath(target));
    // Example: "/out/Book.DSK" gives "/out/.Book.DSK.part-XXXXXX". cleanPath drops a trailing
    // slash so the file name is not empty.
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part-XXXXXX");
}

bool IsPublicationStagingName(const QString& fileName)
{
    // Only DSK or WEB targets match, in upper case, with exactly six letters or digits after
    // "part-".
    static const QRegularExpression name(QStringLiteral("^\\..+\\.(DSK|WEB)\\.part-") + kUnique + QLatin1Char('$'));
    return name.match(fileName).hasMatch();
}

void RemovePublicationLeftovers(const QString& target)
{
    const QFileInfo info(QDir::cleanPath(target));
    const QString prefix = QStringLiteral(".") + info.fileName() + QStringLiteral(".part-");
    for (const QFileInfo& entry : sortedEntries(info.absolutePath(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (entry.fileName().startsWith(prefix) && entry.fileName().size() == prefix.size() + 6)
            RemoveStagingFolder(entry.filePath(), IsPublicationStagingName);
}

bool IsEBookStagingName(const QString& fileName)
{
    static const QRegularExpression name(QStringLiteral("^\\.ebook-") + kUnique + QLatin1Char('$'));
    return name.match(fileName).hasMatch();
}

void RemoveEBookLeftovers(const QString& projectFolder)
{
    // Every subfolder, hidden or not, is tried; the name test filters them.
    for (const QFileInfo& entry : sortedEntries(projectFolder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        RemoveStagingFolder(entry.filePath(), IsEBookStagingName);
}

QStringList EBookLeftoversOfAllProjects()
{
    QStringList found;
    const QFileInfo projects(ProjectsFolder());
    // A linked or absent projects folder gives nothing, and linked projects are skipped. The
    // folders are only listed here, not removed.
    if (projects.isSymLink() || !projects.isDir())
        return found;
    for (const QFileInfo& project : sortedEntries(projects.filePath(), QDir::Dirs | QDir::NoDotAndDotDot))
        if (!project.isSymLink())
            for (const QFileInfo& entry :
                 sortedEntries(project.filePath(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
                if (IsRemovableStagingFolder(entry.filePath(), IsEBookStagingName))
                    found << entry.filePath();
    return found;
}

bool IsRemovableStagingFolder(const QString& path, bool (*isStaging)(const QString& fileName))
{
    const QFileInfo info(QDir::cleanPath(path));
    return !info.isSymLink() && info.isDir() && isStaging(info.fileName());
}

bool RemoveStagingFolder(const QString& path, bool (*isStaging)(const QString& fileName))
{
    return IsRemovableStagingFolder(path, isStaging) && removeRecursive(QDir::cleanPath(path));
}

} // namespace vnk
