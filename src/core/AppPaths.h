#pragma once
#include <QString>

namespace vnk {

// Every folder of the program folder and of a project, each with one
// spelling. The program folder is the executable's folder unless the
// environment variable VELNOMARK_HOME names another.
QString ProgramFolder();
QString ResourcesFolder();           // <program>/resources
QString ConfigFilePath();            // <program>/resources/config.xml
QString TemplateDatabasePath();      // <program>/resources/VNK.QTX
QString WordLibPath();               // <program>/resources/wordLib1.dat
QString EditorFolder();              // <program>/resources/Editor
QString HelpFolder();                // <program>/resources/help
QString ImageFolder();               // <program>/resources/Image (page backgrounds, the deleted page's picture)
QString PublishDiskFolder();         // <program>/resources/PUBLISH/DISK
QString PublishWebFolder();          // <program>/resources/PUBLISH/WEB
QString ProjectsFolder();            // <program>/PROJECTS
QString ProgramTempFolder();         // <program>/TEMP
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
// The private import work folder of this user (mode 0700).
QString ImportWorkFolder();

// Links are never followed: a project folder, its database and the settings
// file that are symbolic links (or lie below one inside the program folder)
// are refused, neither opened nor written through. The first part of `path`
// that is a link, from the program folder down; "" when there is none.
QString LinkedPartOf(const QString& path);
// The message that refuses `path` for a link; "" when `path` may be used.
QString LinkRefusal(const QString& path);

} // namespace vnk
