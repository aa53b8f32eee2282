#pragma once
#include <QWidget>

class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace vnk {

class CommandRegistry;
class ProjectCommands;
struct MainMenus;

// Page 2 of the left tab strip: the project tool bar and the list of every
// project, with the information page, opening, sorting and the menu.
class ProjectListPane : public QWidget {
    Q_OBJECT
public:
    ProjectListPane(ProjectCommands* commands, MainMenus* menus, QWidget* parent = nullptr);

    QToolBar* tbrProjects = nullptr;
    QTreeWidget* lvProjects = nullptr;

    // Fills the list from the project folders; selects and marks the open one.
    void Load_Projects();
    QString selectedName() const;
    void markOpenProject();
    // The tool bar's buttons by key ("Addnew", "Rename", "Delete", "Import", "Export", "Property").
    void tbrProjects_ButtonClick(const QString& key);
    // The project commands of the tool bar, the menu bar and the popup.
    void registerCommands(CommandRegistry& registry);
    void ColumnClick(int column);
    void lvProjects_MouseUp(Qt::MouseButton button, const QPoint& globalPos);

signals:
    // The information page of a project, for the view browser.
    void htmlPageRequested(const QString& html);
    // A project was opened by a double-click.
    void openRequested(const QString& name);
    // Creating a project starts by showing this page.
    void projectsPageRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void databaseReopened(bool ok);
    void showInfoPage();
    void startRename();
    void moveRowToTop(const QString& name);

    ProjectCommands* m_commands;
    MainMenus* m_menus;
    int m_sortColumn = 0;
    Qt::SortOrder m_order = Qt::AscendingOrder;
    bool m_sortedOnce = false;
};

} // namespace vnk
