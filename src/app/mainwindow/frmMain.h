#pragma once
#include "app/mainwindow/MainLayout.h"
#include "app/mainwindow/MainMenus.h"
#include "app/mainwindow/MainStatusBar.h"
#include "app/mainwindow/MainToolbar.h"
#include "app/mainwindow/SliderBar.h"
#include "core/commands/AddressRouter.h"
#include "core/options/OptionsPage.h"
#include "core/startup/frmSplash.h"

#include <QMainWindow>
#include <functional>

class QLabel;
class QToolBar;
class QTreeWidget;

namespace vnk {

enum class ExitStep;
class HighlighterBar;
class RecordPane;

class AttachmentPane;
class CategoryTree;
class CommandRegistry;
class WebBrowser;
class SearchBar;
class TagsView;
class ProjectCommands;
class ProjectListPane;
class RecordList;
class Resizer;
class SystrayMenu;
class ViewExtras;
class ctlTabs;

// The main window: a shell of panes, menus, tool bars and the status bar.
// What each subsystem shows in it lives in that subsystem's own classes.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    // How long the user leaves the program alone before what a burst of
    // clicks took in memory goes back: longer than between two clicks.
    static constexpr int kIdleReleaseMs = 5000;

    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The load: runs once during start-up while the window is hidden.
    void Form_Load(const LoadProgress& progress = {});
    void Load_Project();
    // The exit routine: asks, writes the settings, closes the databases and
    // every window, after the running jobs have ended and said so. False
    // when the user said no.
    bool Form_Unload();
    // The program ended from outside (a logout, SIGTERM), where no box can be
    // answered: nothing is asked, the editor's unsaved typing is kept in a
    // page of its own (the record left as stored), running jobs stop as
    // after the quit question's 是, and the exit routine runs.
    void endUnattended();

    // Layout (twips arithmetic in MainLayout, applied to the widgets).
    void ApplyLayout();
    void AlignSplitters();
    void SwitchLeftFrame(int flag);
    void SwitchSearchBar(int value = 0);
    void SwitchAttachPane(int flag);
    void SwitchFloatWindow(int flag);
    void ctlTabs1_TabClick(int previousPage, int newPage);

    // Pages and commands of the window itself.
    void Help_Home_Click();
    void Help_Manual_Click();
    // Writes a page the program built into the view browser; its document
    // id. The kind says which command addresses the page may ask for.
    quint64 ShowHtmlPage(const QString& html, PageKind kind = PageKind::None);
    void mnuSysConfig_Click();
    // The light grey page with the deleted-record picture, after a deletion.
    void ShowDeletedPage();
    void PrintPage();
    void Toolbar_ButtonClick(int button, const QString& key, int value);
    void StatusBar_PanelClick(int panel);

    MainLayout& layoutState() { return m_layout; }
    MainStatusBar* statusBarPanels() const { return StatusBar; }

    // Every command of the window, and the addresses of its pages.
    CommandRegistry* commands = nullptr;
    AddressRouter* addresses = nullptr;

    // Controls, under their own names.
    MainMenus menus;
    SystrayMenu* mnuSystray = nullptr;
    MainToolbar* Toolbar = nullptr;
    HighlighterBar* tbrMarker = nullptr;
    MainStatusBar* StatusBar = nullptr;
    QWidget* client = nullptr;
    QWidget* fraLeft = nullptr;
    QWidget* fraRight = nullptr;
    QWidget* fraBottom = nullptr;
    SearchBar* fraSearch = nullptr;
    QWidget* fraToolbar = nullptr;
    SliderBar* pctVerticalSlider = nullptr;
    SliderBar* pctHorizontalSlider = nullptr;
    QWidget* pctVerticalShadow = nullptr;
    QWidget* pctHorizontalShadow = nullptr;
    QLabel* picSwitcher[2] = {nullptr, nullptr};
    ctlTabs* ctlTabs1 = nullptr;
    QWidget* framer[3] = {nullptr, nullptr, nullptr};
    Resizer* Resizer1 = nullptr;
    CategoryTree* TreeView = nullptr;
    RecordList* ListView = nullptr;
    ProjectCommands* projectCommands = nullptr;
    ProjectListPane* projectPane = nullptr;
    TagsView* lvTags = nullptr;
    WebBrowser* WebBrowser1 = nullptr; // the record view
    WebBrowser* WebBrowser2 = nullptr; // the editor page
    RecordPane* recordPane = nullptr;  // the record page and the editor over the two browsers
    // The attachment pane with its list and tool bar, the pie chart, saving
    // the page, the picture viewer and the Tool menu.
    ViewExtras* viewExtras = nullptr;
    AttachmentPane* attachmentPane = nullptr;
    QTreeWidget* lvAttachment = nullptr;
    QToolBar* tbrAttachment = nullptr;

    // The selected tab of the left tab strip (1 to 3).
    int SelectedTab() const;
    void setSelectedTab(int tab);
    // Opening a project from the list or by creation: caption, tree, list.
    void projectWasOpened(const QString& name, bool fromList);
    // Tree, list and record of LastNode and LastItem, as at start-up.
    void restoreLastPosition();
    // How the exit routine ends the program (tests replace it).
    void setEndProgram(std::function<void()> end) { m_endProgram = std::move(end); }

signals:
    // What the subsystems and the start-up attach to.
    void tabPageShown(int page, int selectedTab);
    void projectOpened();
    void showRecordRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanes();
    void registerCommands();
    void registerAddresses();
    void bindCommands();
    void readWindowSize();
    void placeWidgets();
    void placeLeftPaneContents();
    void buildLeftPane();
    void buildBrowsers();
    void buildViewExtras();
    void placeBrowsers();
    void bringToFront(WebBrowser* browser);
    void Form_Resize();
    // Gives back what the project's database and the heap hold unused.
    void releaseMemory();
    // The search bar's category box back to "所有分类" alone.
    void resetSearchScope();

    MainLayout m_layout;
    // None; the quit question is open; the jobs are ending; the exit routine ran.
    enum class QuitState { None, Asking, Waiting, Ended };
    QuitState m_quit = QuitState::None;
    bool m_endingUnattended = false;
    // Where an exit asked for stands now; true when the window may close.
    bool followExit(ExitStep step);
    bool m_treeSized = false;
    OptionsPage m_options;
    std::function<void()> m_endProgram;
};

} // namespace vnk
