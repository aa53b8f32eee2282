#pragma once
#include <QString>
#include <QStringList>

#include <functional>
#include <QTemporaryDir>
#include <memory>

namespace vnk {

// Every folder of the program and of the user's data, each with one
// spelling. The program's own files stay with the executable and are only
// read: the program folder is the executable's folder. The user's data (the
// projects, config.xml, the single-instance lock, the work folders) lives in
// the data folder, $XDG_DATA_HOME/Velnomark (else ~/.local/share/Velnomark),
// so that rebuilding or deleting the program never touches a project. The
// environment variable VELNOMARK_HOME names one folder that serves as both.
QString ProgramFolder();
QString DataFolder();
// Makes the data folder (mode 0700) with its PROJECTS/ when they are
// missing; false when it cannot.
bool MakeDataFolder();
QString ResourcesFolder();           // <program>/resources
QString ConfigFilePath();            // <data>/config.xml
QString TemplateDatabasePath();      // <program>/resources/VNK.QTX
QString WordLibPath();               // <program>/resources/wordLib1.dat
QString EditorFolder();              // <program>/resources/Editor
QString HelpFolder();                // <program>/resources/help
QString ImageFolder();               // <program>/resources/Image (page backgrounds, the deleted page's picture)
QString PublishDiskFolder();         // <program>/resources/PUBLISH/DISK
QString PublishWebFolder();          // <program>/resources/PUBLISH/WEB
QString ProjectsFolder();            // <data>/PROJECTS
QString ProgramTempFolder();         // <data>/TEMP: the default place of a publication
// <data>/work: where jobs make their own work folders. Only the running copy
// that holds the data folder's lock uses it, so what is found there at start
// was left by a copy that was killed.
QString WorkArea();
QString ProjectFolder(const QString& project);
// The parts of any project folder, one of PROJECTS/ or one from elsewhere,
// found without regard to letter case.
QString DatabaseFolderIn(const QString& projectFolder);   // .../Database
QString DatabaseFileIn(const QString& projectFolder);     // .../Database/database.mdb
QString AttachmentFolderIn(const QString& projectFolder); // .../Attachment
QString ProjectDatabaseFolder(const QString& project);  // .../Database
QString ProjectDatabaseFile(const QString& project);    // .../Database/database.mdb
QString ProjectAttachmentFolder(const QString& project); // .../Attachment
// The program's name: the title of its windows and message boxes.
QString ProgramTitle();
// The main window's caption while a project is open: its folder and the name.
QString ProjectCaption(const QString& project);
// A work folder of one job's own (mode 0700) in WorkArea(), named after
// `kind`; removed with the object. isValid() is false when it could not be made.
std::unique_ptr<QTemporaryDir> MakeJobFolder(const QString& kind);
// A work folder of this running copy's own that outlives a job:
// <data>/work/<name>, mode 0700, made when missing.
QString RunningCopyFolder(const QString& name);
// What a copy that was killed left in WorkArea() (see WorkJournal) and,
// from older copies, e-book work folders in the projects. Called at start,
// once this copy holds the data folder's lock. What must be settled before
// a project opens is settled now (`progress` hears of the files settled); the
// folders whose removal can wait come back in `later`, in the order they
// are to go, and the words for the user (a cut batch import) in `told`.
struct WorkLeftovers {
    QStringList later;
    QStringList told;
};
WorkLeftovers SettleWorkLeftovers(const std::function<void(int done, int total)>& progress = {});
// The same with the removal done at once; what the user is to be told comes back.
QStringList RemoveWorkLeftovers();

// Links are never followed: a project folder, its database and the settings
// file that are symbolic links (or lie below one inside the data folder)
// are refused, neither opened nor written through. The first part of `path`
// that is a link, from the program folder down; "" when there is none.
QString LinkedPartOf(const QString& path);
// The message that refuses `path` for a link; "" when `path` may be used.
QString LinkRefusal(const QString& path);

} // namespace vnk
