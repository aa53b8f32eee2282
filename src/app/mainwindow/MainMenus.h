/*
 * Holds every menu and menu action of the main window as public raw pointers, all null until build
 * fills them. allItems returns the actions as one list.
 */
#pragma once
#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace vnk {

// The menu bar of the main window, each item under its own name.
struct MainMenus {
    // Each call adds new menus to bar and replaces every pointer below. Actions get owner as their
    // parent.
    void build(QMenuBar* bar, QObject* owner);

    QMenu* File = nullptr;
    QAction* mnuFile_NewProject = nullptr;
    QAction* mnuFile_OpenProject = nullptr;
    QAction* File_Print_Setup = nullptr;
    QAction* File_Print = nullptr;
    QAction* File_Print_Preview = nullptr;
    QAction* File_Saveas_Htm = nullptr;
    QAction* File_Saveas_Doc = nullptr;
    QAction* File_Exit = nullptr;

    QMenu* Edit = nullptr;
    QAction* Edit_CreateNew = nullptr;
    QAction* Edit_Save = nullptr;
    QAction* Edit_Modify = nullptr;
    QAction* Edit_Delete = nullptr;

    QMenu* View = nullptr;
    // These three are checkable; the other actions are plain commands.
    QAction* mnuFloatWindowSwitcher = nullptr;
    QAction* mnuLeftFrameSwitcher = nullptr;
    QAction* mnuAttachPaneSwitcher = nullptr;
    QAction* View_Edit = nullptr;
    QAction* View_Web = nullptr;
    QAction* View_PieChart = nullptr;
    QAction* View_ShowTags = nullptr;
    // A submenu, not an action, so allItems does not include it.
    QMenu* View_ShowBookmark = nullptr;
    // Index 0 and 1 carry the object names View_Bookmark0 and View_Bookmark1.
    QAction* View_Bookmark[2] = {nullptr, nullptr};

    QMenu* DataManagement = nullptr;
    QAction* File_Import_Html = nullptr;
    QAction* File_Import_Word = nullptr;
    QAction* Data_ImportFiles = nullptr;
    QAction* Data_ImportData = nullptr;
    QAction* Data_ExportData = nullptr;
    QAction* Data_ExportCHM = nullptr;
    QAction* System_Publish_Web = nullptr;
    QAction* System_Publish_Disk = nullptr;

    // This menu is shown both on the bar and as the project list's right-click menu.
    QMenu* mnuLvProjects = nullptr;
    QAction* mnuLvProjects_AddNew = nullptr;
    QAction* mnuLvProjects_Rename = nullptr;
    QAction* mnuLvProjects_Export = nullptr;
    QAction* mnuLvProjects_Synchronize = nullptr;
    QAction* mnuLvProjects_Delete = nullptr;
    QAction* System_DbManage = nullptr;
    QAction* System_TemplateManage = nullptr;
    QAction* mnuLvProjects_Property = nullptr;

    QMenu* Tool = nullptr;
    QAction* Tool_Camera = nullptr;
    QAction* Tool_Mspaint = nullptr;
    QAction* Tool_Calc = nullptr;
    QAction* Tool_Notepad = nullptr;
    QMenu* Tool_JFConverter = nullptr;
    QAction* Tool_F2J = nullptr;
    QAction* Tool_J2F = nullptr;
    QAction* mnuSysConfig = nullptr;
    // Built but hidden.
    QAction* Tool_WordCount = nullptr;

    QMenu* Help = nullptr;
    QAction* Help_Home = nullptr;
    QAction* Help_Manual = nullptr;
    QAction* Help_About = nullptr;

    // Every item, for a look over what is wired and what is not.
    QList<QAction*> allItems() const;
};

} // namespace vnk
