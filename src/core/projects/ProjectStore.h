#pragma once
// Projects as folders of PROJECTS/: listing, creation, opening, renaming,
// deleting, copying in and out, and the data of the properties window and of
// the project information page. No widgets here; the windows and the main
// window's project list call these and show the messages they give.
#include <QDateTime>
#include <QList>
#include <QString>

namespace vnk {

// The outcome of one project job: ok, or the message to show (with its icon,
// one of the vb* message box constants).
struct JobResult {
    bool ok = false;
    QString message;
    int icon = 0;
    explicit operator bool() const { return ok; }
    static JobResult success(const QString& message = {}, int icon = 0) { return {true, message, icon}; }
    static JobResult failure(const QString& message, int icon) { return {false, message, icon}; }
};

// ---- names -----------------------------------------------------------------

enum class ProjectNameCheck { Ok, Empty, IllegalCharacters, InUse };

// The nine characters a project name may not hold: \ / : * ? " < > |
bool hasRefusedNameCharacter(const QString& name);
// A name is a plain folder name directly inside PROJECTS/: not empty, none of
// the nine refused characters, no control characters, no "." or "..", no
// leading or trailing blanks, and no name already there (in any letter case;
// `except` names a folder that may match, for a rename of the letter case).
ProjectNameCheck checkProjectName(const QString& name, const QString& except = {});
// The fixed message for a refused name.
QString projectNameMessage(ProjectNameCheck check);

// ---- the list --------------------------------------------------------------

struct ProjectRow {
    QString name;
    QDateTime created;   // of Database/database.mdb; invalid when it is missing
    QDateTime modified;
    QDateTime accessed;
    bool hasDatabase = false;
};

// The project folders of PROJECTS/ (created when missing), sorted by name.
QList<ProjectRow> Load_Projects();
ProjectRow projectRow(const QString& name);
bool projectExists(const QString& name);
bool isOpenProject(const QString& name);

// ---- creation and opening --------------------------------------------------

// Creates PROJECTS/<name> with Database/database.mdb (a copy of VNK.QTX) and
// Attachment/. A partial folder is removed again on failure.
JobResult createProject(const QString& name);
// Makes `name` the open project: LastProject, DBPath and Load_DB. When the
// database cannot be opened, the previous project stays open.
JobResult openProject(const QString& name);

// ---- rename, delete, copies ------------------------------------------------

// Renames the project folder. `typed` is the text as entered; blanks around
// it are removed. The open project is refused.
JobResult renameProject(const QString& oldName, const QString& typed);
// Deletes the project folder with everything in it (read-only entries too).
JobResult deleteProject(const QString& name);

// A chosen folder that may be imported: its name and whether it holds a
// project database.
struct ImportCandidate {
    QString folder;       // without trailing "/"
    QString name;         // the folder's own name
    bool hasDatabase = false;
    bool nameInUse = false; // a project of that name is there already
};
ImportCandidate inspectImportFolder(const QString& chosenFolder);
// Copies the chosen folder into PROJECTS/<name>, merging into an existing
// project of that name. Refuses the open project and a copy onto itself.
JobResult importProject(const ImportCandidate& candidate);
// Copies the project folder into targetFolder/<name>, merging when it exists.
// Refuses the open project and a target inside the project itself.
JobResult exportProject(const QString& name, const QString& targetFolder);
// True when targetFolder/<name> exists (the export asks before merging).
bool exportTargetExists(const QString& name, const QString& targetFolder);

// ---- properties and the information page ----------------------------------

// Total size of the files below a folder; sub-folders whose names begin with
// "." are not entered and links are not followed.
qint64 folderSize(const QString& folder);

struct ProjectProperties {
    QString name;
    bool isOpen = false;    // the name is shown as a fixed label
    QString location;       // "位置: " + folder
    QString size;           // "大小: " + megabytes with one decimal + "M"
    QString lastEditTime;   // "修改时间: " + the list's modification date
};
ProjectProperties projectProperties(const QString& name);
// The size label's number: bytes / 1,000,000 with one decimal digit.
QString megabytesText(qint64 bytes);

// The project information page: ProjectPageTemplate with every value escaped.
QString projectInfoPage(const QString& name);

} // namespace vnk
