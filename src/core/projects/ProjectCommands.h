#pragma once
// The project commands of the main window's project list, with their
// questions and messages: new, open, rename, delete, import, export,
// properties and the two-project preview. The main
// window owns one, routes its menu items and tool bar buttons here and
// refreshes its list and tree on the signals.
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace vnk {

class frmProperty;
class frmSynchronize;

class ProjectCommands : public QObject {
    Q_OBJECT
public:
    explicit ProjectCommands(QWidget* mainWindow);

    // Hooks for the dialogs (tests replace them).
    // The input box: the typed text, or a null string on Cancel.
    std::function<QString(const QString& prompt, const QString& title, const QString& text)> inputBox;
    // The folder dialog: a folder, or "" on Cancel.
    std::function<QString(const QString& prompt)> browseForFolder;
    // Shows a folder in the file manager.
    std::function<void(const QString& folder)> openFolder;
    // Asked before the open project is closed (another one opened, the
    // database manager): false keeps it open as it is.
    std::function<bool()> mayCloseProject;

    // mnuFile_NewProject_Click: asks a name (again after a refused one),
    // creates the project and opens it.
    bool NewProject();
    // Double-click on a row.
    bool OpenProject(const QString& name);
    // The rename command: false (with the message) for the open project;
    // true when the row may be edited.
    bool StartRename(const QString& name);
    // The end of the row edit: false when refused or failed; the row then
    // keeps its old text.
    bool FinishRename(const QString& oldName, const QString& typed);
    // Asks, then deletes the project folder.
    bool DeleteProject(const QString& name);
    // ImportProject: asks for a folder and copies it into PROJECTS/.
    bool ImportProject();
    // Asks for a target folder and copies the project there.
    bool ExportProject(const QString& name);

    // The windows; each is shown modeless, owned by the main window.
    frmProperty* ShowProperties(const QString& name);
    frmSynchronize* ShowPreview();

signals:
    // The open of project `name` begins (after its creation too): the main
    // window names it in its caption while the open lasts.
    void projectOpening(const QString& name);
    // A project was opened (after creation too): the main window sets its
    // caption, empties the tags, the tree and the record list, fills the tree.
    void projectOpened(const QString& name, bool created);
    // The set of project folders changed: fill the list again.
    void projectsChanged();
    void projectRenamed(const QString& oldName, const QString& newName);
    // Colour the row red while its deletion is asked about, black after.
    void rowMarked(const QString& name, bool red);

private:
    // False, with a word naming it, while a job holds the main window.
    bool jobsAllowOpen();

    QPointer<QWidget> m_main;
};

} // namespace vnk
