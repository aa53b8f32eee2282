#pragma once
// The hidden folders the publications write before their result is moved
// into place, by their exact names: a killed program leaves them behind,
// and the next start (and the next publication of the same kind) removes
// them. Only real folders of these names are removed, never through a link
// and never what a link inside them points to.
#include <QString>
#include <QStringList>

namespace vnk {

// ".<name>.part-XXXXXX" beside `target` (the disk's "<title>.DSK", the web's
// "<name>.WEB"): the template for a QTemporaryDir.
QString PublicationStagingTemplate(const QString& target);
bool IsPublicationStagingName(const QString& fileName);
// The staging folders of earlier publications to `target`, beside it.
void RemovePublicationLeftovers(const QString& target);

// "<project folder>/.ebook-XXXXXX": where older copies made the e-book's
// pages (the e-book now works in a job folder of the work area).
bool IsEBookStagingName(const QString& fileName);
// The e-book work folders in `projectFolder`.
void RemoveEBookLeftovers(const QString& projectFolder);
// Those of every project of the data folder: for the start, when no job runs.
QStringList EBookLeftoversOfAllProjects();

// Whether `path` is a real folder whose name `isStaging` accepts.
bool IsRemovableStagingFolder(const QString& path, bool (*isStaging)(const QString& fileName));
// Removes `path` when it is a real folder whose name `isStaging` accepts.
bool RemoveStagingFolder(const QString& path, bool (*isStaging)(const QString& fileName));

} // namespace vnk
