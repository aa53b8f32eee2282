// The main window's command dispatch. The shell registers the commands of the
// window itself (layout, pages, printing, the options page, help); each
// subsystem registers its own. Menu items, tool-bar buttons, popup items and
// status-bar panels run their commands through the registry by key, and an
// item whose command nobody registered is shown disabled.
#include "app/mainwindow/frmMain.h"

#include "app/mainwindow/ProjectListPane.h"
#include "capture/CaptureCommands.h"
#include "catalog/CatalogCommands.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "catalog/search/SearchBar.h"
#include "core/RunState.h"
#include "core/about/frmAbout.h"
#include "core/commands/CommandRegistry.h"
#include "core/tray/SystrayMenu.h"
#include "exchange/ExchangeCommands.h"
#include "publish/PublishCommands.h"
#include "platform/browser/WebBrowser.h"
#include "catalog/templates/TemplateCommands.h"
#include "records/RecordCommands.h"
#include "records/RecordPane.h"
#include "records/tools/ViewExtras.h"

#include <QAction>
#include <QToolButton>

namespace vnk {

namespace {
bool projectOpen()
{
    return !SysSettings.LastProject.isEmpty() && CurrentDB.isOpen();
}
} // namespace

void frmMain::registerCommands()
{
    CommandRegistry& r = *commands;

    // Printing the view page.
    r.add(QStringLiteral("File_Print_Setup"), [this] {
        WebBrowser1->setFocus();
        WebBrowser1->pageSetup();
    });
    r.add({QStringLiteral("File_Print"), QStringLiteral("Toolbar.Print")}, [this] {
        WebBrowser1->setFocus();
        PrintPage();
    });
    r.add(QStringLiteral("File_Print_Preview"), [this] {
        WebBrowser1->setFocus();
        WebBrowser1->printPreview();
    });
    r.add(QStringLiteral("File_Exit"), [this] { Form_Unload(); });

    // Projects.
    r.add(QStringLiteral("mnuFile_NewProject"), [this] { commands->run(QStringLiteral("tbrProjects.Addnew")); });
    r.add(QStringLiteral("mnuFile_OpenProject"), [this] {
        ctlTabs1_TabClick(1, 2);
        setSelectedTab(2);
    });
    projectPane->registerCommands(r);

    // The panes.
    r.add(QStringLiteral("mnuLeftFrameSwitcher"), [this] {
        // The item runs the switch with its check as it stood before the click.
        SwitchLeftFrame(menus.mnuLeftFrameSwitcher->isChecked() ? 0 : 1);
    });
    r.add(QStringLiteral("mnuAttachPaneSwitcher"), [this] {
        m_layout.attachPaneChecked = !menus.mnuAttachPaneSwitcher->isChecked();
        Toolbar->setValue(8, m_layout.AttachPaneMenuClicked());
        menus.mnuAttachPaneSwitcher->setChecked(m_layout.attachPaneChecked);
        placeWidgets();
    });
    r.add(QStringLiteral("Toolbar.Search"), [this] { SwitchSearchBar(Toolbar->value(7)); });
    r.add(QStringLiteral("Toolbar.AttatchPane"), [this] { SwitchAttachPane(Toolbar->value(8)); });
    r.add(QStringLiteral("StatusBar.7"), [this] {
        const bool wasPressed = Toolbar->value(8) == 1;
        Toolbar->setValue(8, wasPressed ? 0 : 1);
        SwitchAttachPane(wasPressed ? 2 : 1);
    });
    // The floating window is the capture's: its switches stand on its command.
    r.addRequiring(QStringLiteral("FloatWindow.Show"), {QStringLiteral("Toolbar.FloatWindow")},
                   [this] { SwitchFloatWindow(Toolbar->value(9)); });
    r.addRequiring(QStringLiteral("FloatWindow.Show"), {QStringLiteral("mnuFloatWindowSwitcher")}, [this] {
        // The menu has flipped its check; the window is shown or hidden to
        // match, never closed, and the tool bar button follows.
        const bool show = menus.mnuFloatWindowSwitcher->isChecked();
        commands->run(show ? QStringLiteral("FloatWindow.Show") : QStringLiteral("FloatWindow.Hide"));
        Toolbar->setValue(9, show ? 1 : 0);
    });

    // Pages of the window itself.
    r.add(QStringLiteral("Help_Home"), [this] { Help_Home_Click(); });
    r.add({QStringLiteral("Help_Manual"), QStringLiteral("Toolbar.Help")}, [this] { Help_Manual_Click(); });
    r.add({QStringLiteral("mnuSysConfig"), QStringLiteral("Toolbar.SysConfig")}, [this] { mnuSysConfig_Click(); });
    r.add(QStringLiteral("Help_About"), [this] { frmAbout::showBox(this); });
    r.add(QStringLiteral("View_ShowTags"), [this] {
        setSelectedTab(3);
        ctlTabs1_TabClick(1, 3);
    });

    // Status panel 2: a category lists only its own records (inset) or its
    // sub-categories' records too (raised); the tree menu's mark follows.
    r.add(QStringLiteral("StatusBar.2"), [this] {
        const bool inset = StatusBar->bevel(2) == MainStatusBar::Raised;
        StatusBar->setBevel(2, inset ? MainStatusBar::Inset : MainStatusBar::Raised);
        TreeView->setExcludeSubclass(inset);
        ListView->Fill_ListView(0, QString());
    }, projectOpen);

    registerCatalogCommands(r, TreeView, ListView, projectOpen);
    registerRecordCommands(r, recordPane, ListView, projectOpen);
    registerTemplateCommands(r, TreeView, this, [this] { recordPane->ShowWebView(); }, projectOpen);
    registerExchangeCommands(r, this, TreeView, ListView, projectOpen, [this] { recordPane->showStoredState(); });
    viewExtras->registerCommands(r, projectOpen);
    registerPublishCommands(r, this, TreeView, projectOpen);
    registerCaptureCommands(r, {this, TreeView, ListView, projectOpen, [this] { return Form_Unload(); },
                                [this](int panel, const QString& text) { StatusBar->setText(panel, text); },
                                [this] {
                                    menus.mnuFloatWindowSwitcher->setChecked(false);
                                    Toolbar->setValue(9, 0);
                                },
                                [this] { return !recordPane || recordPane->confirmLeaveRecord(); }});

    // What leaves the editor (another page in front, a window over it whose
    // end shows the record page) or reads or rewrites the stored records
    // asks about the editor's unsaved record first.
    r.askFirst({QStringLiteral("Data_ExportData"), QStringLiteral("mnuTreeView_ExportData"),
                QStringLiteral("Data_ImportData"), QStringLiteral("mnuTreeView_ImportData"),
                QStringLiteral("Data_ExportCHM"), QStringLiteral("mnuTreeView_ExportCHM"),
                QStringLiteral("System_Publish_Disk"), QStringLiteral("System_Publish_Web"),
                QStringLiteral("System_TemplateManage"), QStringLiteral("mnuSysConfig"),
                QStringLiteral("Toolbar.SysConfig")},
               [this] { return recordPane->confirmLeaveRecord(); });
}

void frmMain::bindCommands()
{
    for (QAction* item : menus.allItems())
        commands->bind(item);
    for (int button = 2; button <= Toolbar->count(); ++button)
        commands->bind(Toolbar->button(button), QStringLiteral("Toolbar.") + Toolbar->key(button), false);
    // The tray's floating-window item keeps its own check mark.
    commands->bind(mnuSystray->mnuSystray_FloatWindow, QStringLiteral("mnuFloatWindowSwitcher"), false);
    connect(Toolbar, &MainToolbar::ButtonClick, this, &frmMain::Toolbar_ButtonClick);
    connect(StatusBar, &MainStatusBar::PanelClick, this, &frmMain::StatusBar_PanelClick);
}

void frmMain::SwitchFloatWindow(int flag)
{
    const bool show = flag == 1;
    menus.mnuFloatWindowSwitcher->setChecked(show);
    commands->run(show ? QStringLiteral("FloatWindow.Show") : QStringLiteral("FloatWindow.Close"));
    if (show)
        activateWindow();
}

void frmMain::Toolbar_ButtonClick(int, const QString& key, int)
{
    // Without an open project the tool bar does nothing.
    if (SysSettings.LastProject.isEmpty())
        return;
    commands->run(QStringLiteral("Toolbar.") + key);
}

void frmMain::StatusBar_PanelClick(int panel)
{
    commands->run(QStringLiteral("StatusBar.%1").arg(panel));
}

} // namespace vnk
