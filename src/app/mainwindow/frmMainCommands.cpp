// The main window's command dispatch: menus, the main tool bar and the
// clickable status bar panels. Commands whose windows come with a later part
// of the program stay disabled until then.
#include "app/mainwindow/frmMain.h"

#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "catalog/search/SearchBar.h"
#include "core/RunState.h"
#include "catalog/CommandGuards.h"
#include "app/mainwindow/ProjectListPane.h"
#include "platform/Forms.h"
#include "core/tray/SystrayMenu.h"
#include "platform/browser/WebBrowser.h"

#include <QToolButton>
#include <QTreeWidget>

namespace vnk {

static bool projectOpen()
{
    return !SysSettings.LastProject.isEmpty() && CurrentDB.isOpen();
}

void frmMain::wireDispatch()
{
    connect(Toolbar, &MainToolbar::ButtonClick, this, &frmMain::Toolbar_ButtonClick);
    connect(StatusBar, &MainStatusBar::PanelClick, this, &frmMain::StatusBar_PanelClick);
    connect(ListView, &RecordList::attachmentsClearRequested, lvAttachment, &QTreeWidget::clear);
    connect(projectPane, &ProjectListPane::htmlPageRequested, this, [this](const QString& html) { ShowHtmlPage(html); });
    connect(fraSearch, &SearchBar::writeViewPage, this, [this](const QString& html) {
        m_homeDocument = ShowHtmlPage(html);
    });

    connect(menus.File_Print_Setup, &QAction::triggered, this, [this] {
        WebBrowser1->setFocus();
        WebBrowser1->pageSetup();
    });
    connect(menus.File_Print, &QAction::triggered, this, [this] {
        WebBrowser1->setFocus();
        PrintPage();
    });
    connect(menus.File_Print_Preview, &QAction::triggered, this, [this] {
        WebBrowser1->setFocus();
        WebBrowser1->printPreview();
    });
    connect(menus.Edit_Delete, &QAction::triggered, this, [this] {
        if (projectOpen())
            ListView->DeleteSelectedRecords();
    });
    connect(menus.mnuSysConfig, &QAction::triggered, this, &frmMain::mnuSysConfig_Click);
    connect(menus.Data_ImportData, &QAction::triggered, this, &frmMain::StartImportData);
    connect(menus.Data_ExportData, &QAction::triggered, this, &frmMain::StartExportData);
    connect(menus.Data_ExportCHM, &QAction::triggered, this, &frmMain::StartExportCHM);
    connect(TreeView, &CategoryTree::importDataRequested, this, &frmMain::StartImportData);
    connect(TreeView, &CategoryTree::exportDataRequested, this, &frmMain::StartExportData);
    connect(TreeView, &CategoryTree::exportChmRequested, this, &frmMain::StartExportCHM);

    // Commands of parts not built yet (the record editor and its extras, the
    // floating window, imports, packages and publishing) are shown disabled.
    for (QAction* a : {menus.File_Saveas_Htm, menus.File_Saveas_Doc, menus.Edit_CreateNew, menus.Edit_Save,
                       menus.Edit_Modify, menus.mnuFloatWindowSwitcher, menus.View_Edit, menus.View_Web,
                       menus.View_PieChart, menus.File_Import_Html, menus.File_Import_Word, menus.Data_ImportFiles,
                       menus.Data_ImportData, menus.Data_ExportData, menus.Data_ExportCHM, menus.System_Publish_Web,
                       menus.System_Publish_Disk, menus.Tool_Camera, menus.Tool_Mspaint, menus.Tool_Calc,
                       menus.Tool_Notepad, menus.Tool_F2J, menus.Tool_J2F})
        a->setEnabled(false);
    for (int button : {2, 3, 4, 9})
        Toolbar->button(button)->setEnabled(false);
    for (const char* name : {"mnuTreeView_ImportFiles", "mnuTreeView_ImportData", "mnuTreeView_ExportData",
                             "mnuTreeView_ExportCHM"})
        if (QAction* a = TreeView->action(QString::fromLatin1(name)))
            a->setEnabled(false);
    mnuSystray->mnuSystray_FloatWindow->setEnabled(false);
}

void frmMain::Toolbar_ButtonClick(int, const QString& key, int value)
{
    if (SysSettings.LastProject.isEmpty())
        return;
    if (key == QLatin1String("Delete"))
        ListView->DeleteSelectedRecords();
    else if (key == QLatin1String("Print"))
        PrintPage();
    else if (key == QLatin1String("Search"))
        SwitchSearchBar(value);
    else if (key == QLatin1String("AttatchPane"))
        SwitchAttachPane(value);
    else if (key == QLatin1String("SysConfig"))
        mnuSysConfig_Click();
    else if (key == QLatin1String("Help"))
        Help_Manual_Click();
}

void frmMain::StatusBar_PanelClick(int panel)
{
    switch (panel) {
    case 2:
        if (!projectOpen())
            return;
        // Inset: a category lists only its own records; the tree menu's mark follows.
        if (StatusBar->bevel(2) == MainStatusBar::Raised) {
            StatusBar->setBevel(2, MainStatusBar::Inset);
            TreeView->setExcludeSubclass(true);
        } else {
            StatusBar->setBevel(2, MainStatusBar::Raised);
            TreeView->setExcludeSubclass(false);
        }
        ListView->Fill_ListView(0, QString());
        break;
    case 3:
        View_Bookmark_Click(1);
        break;
    case 4:
        if (projectOpen())
            ListView->Fill_ListView(10, QString());
        break;
    case 7: {
        const bool wasPressed = Toolbar->value(8) == 1;
        Toolbar->setValue(8, wasPressed ? 0 : 1);
        SwitchAttachPane(wasPressed ? 2 : 1);
        break;
    }
    default:
        break; // 8, the picture viewer, comes with the record view
    }
}

void frmMain::StartImportData()
{
    if (!CheckImportTarget(TreeView->selectedKey()))
        return;
    NewCategoryID = TreeView->GetNewClassID(TreeView->selectedKey(), -1);
}

void frmMain::StartExportData()
{
    CheckExportSource(TreeView->selectedKey());
}

void frmMain::StartExportCHM()
{
    CheckExportSource(TreeView->selectedKey());
}

} // namespace vnk
