// The left pane of the main window: the tab strip with the category tree and
// record list, the project list and the tags.
#include "app/mainwindow/frmMain.h"

#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "catalog/search/SearchBar.h"
#include "catalog/tags/TagsView.h"
#include "controls/resizer/Resizer.h"
#include "controls/tabs/ctlTabs.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "app/mainwindow/ProjectListPane.h"
#include "core/projects/ProjectCommands.h"
#include "core/projects/ProjectStore.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QDir>
#include <QToolBar>
#include <QTreeWidget>

namespace vnk {

// Builds the three-page tab strip and its pages and wires them to one another, to the tool bar,
// the status bar and the search bar. Tabs are numbered from 1, while their page widgets in framer
// are indexed from 0.
void frmMain::buildLeftPane()
{
    ctlTabs1 = new ctlTabs(fraLeft);
    ctlTabs1->setObjectName(QStringLiteral("ctlTabs1"));
    ctlTabs1->setTabs(3);
    ctlTabs1->setCaption(1, QStringLiteral("当前项目"));
    ctlTabs1->setCaption(2, QStringLiteral("所有项目"));
    ctlTabs1->setCaption(3, QStringLiteral("标签(TAGs)"));
    ctlTabs1->setTabsWidth(82);
    ctlTabs1->setTabsHeight(22);
    ctlTabs1->setStyle(0);
    ctlTabs1->setCaptionAlignment(4);
    ctlTabs1->setUseFocusRect(true);
    QFont tabFont = mapFont(QStringLiteral("宋体"), 9);
    ctlTabs1->setTabFont(tabFont);
    // The active tab gets the same font in bold. The plain version has already been handed to the
    // inactive tabs.
    tabFont.setBold(true);
    ctlTabs1->setTabFontActive(tabFont);
    ctlTabs1->setTabColor(0x80000010);
    ctlTabs1->setTabColorActive(0x8000000F);
    ctlTabs1->setTextColor(0x80000014);
    ctlTabs1->setTextColorActive(0);
    ctlTabs1->setSelectedTab(1);

    // Only framer[0] starts visible, matching tab 1 selected just above.
    for (int i = 0; i < 3; ++i) {
        framer[i] = new QWidget(ctlTabs1);
        framer[i]->setObjectName(QStringLiteral("framer%1").arg(i + 1));
        framer[i]->setVisible(i == 0);
    }

    // Page 1: the category tool bar over the tree and the record list.
    TreeView = new CategoryTree();
    ListView = new RecordList();
    // The tree and the list each hold the other, so a category chosen in the tree can fill the
    // list.
    TreeView->setRecordList(ListView);
    ListView->setCategoryTree(TreeView);
    // The list reads its mode from tool bar button 4, and the signal below pushes a change made in
    // the list back to that button.
    ListView->setModeButtonQuery([this] { return Toolbar->value(4) == 1; });
    QToolBar* tbrCommands = TreeView->commandBar();
    tbrCommands->setParent(framer[0]);
    Resizer1 = new Resizer(framer[0]);
    Resizer1->setObjectName(QStringLiteral("Resizer1"));
    TreeView->setParent(Resizer1);
    ListView->setParent(Resizer1);
    Resizer::setListViewKind(ListView);
    Resizer1->setOrientation(0);
    Resizer1->setSeparatorSize(50);
    Resizer1->setBorderStyle(0);
    Resizer1->setMinControlSize1(300);
    Resizer1->setMinControlSize2(600);
    connect(Resizer1, &Resizer::PaneMoved, this, [this] {
        // The attachment tool bar keeps level with the attachment list.
        tbrAttachment->move(tbrAttachment->x(), lvAttachment->y());
    });
    connect(TreeView, &CategoryTree::statusText, StatusBar, &MainStatusBar::setText);
    connect(ListView, &RecordList::statusText, StatusBar, &MainStatusBar::setText);
    connect(ListView, &RecordList::modeButtonChanged, this, [this](bool down) { Toolbar->setValue(4, down ? 1 : 0); });

    // Page 2: the projects.
    projectCommands = new ProjectCommands(this);
    projectPane = new ProjectListPane(projectCommands, &menus, framer[1]);
    // The title names the project being opened while its open lasts: a
    // large project's first open shows a box for a while.
    connect(projectCommands, &ProjectCommands::projectOpening, this,
            [this](const QString& name) { setWindowTitle(ProjectCaption(name)); });
    connect(projectPane, &ProjectListPane::projectsPageRequested, this, [this] { setSelectedTab(2); });
    // A project opened from the list, rather than just created, passes fromList true and brings
    // tab 1 to the front.
    connect(projectCommands, &ProjectCommands::projectOpened, this, [this](const QString& name, bool created) {
        // The category and record last shown were the other project's (or
        // this one's before it was opened again): it starts afresh.
        SysSettings.LastNode.clear();
        SysSettings.LastItem.clear();
        projectWasOpened(name, !created);
    });

    // Page 3: the tags.
    lvTags = new TagsView(framer[2]);
    connect(lvTags, &TagsView::statusText, this, [this](const QString& text) { StatusBar->setText(1, text); });
    connect(lvTags, &TagsView::selectFirstTab, this, [this] { setSelectedTab(1); });
    connect(lvTags, &TagsView::listByTag, this, [this](const QString& tag) { ListView->Fill_ListView(0, tag); });

    // The search bar lists into the record list.
    connect(TreeView, &CategoryTree::searchScopeChanged, fraSearch, &SearchBar::setCategoryName);
    connect(ListView, &RecordList::searchTextClearRequested, fraSearch, &SearchBar::clearSearchBox);
    connect(fraSearch, &SearchBar::searchRequested, this, [this] {
        ListView->searchFill(tmpSearchstring, SearchFieldName(fraSearch->fieldIndex()), fraSearch->scopeIndex());
    });
    connect(fraSearch, &SearchBar::pageSearchListed, this, [this](const ListFill& fill) {
        ListView->showFill(fill);
    });

    connect(ctlTabs1, &ctlTabs::TabClick, this, &frmMain::ctlTabs1_TabClick);
}

int frmMain::SelectedTab() const
{
    return ctlTabs1->SelectedTab();
}

void frmMain::setSelectedTab(int tab)
{
    ctlTabs1->setSelectedTab(tab);
}

// All offsets are in twips. For example, a client height of 6000 twips gives a strip of 5700,
// pages of 5370 starting at 360, and a resizer of 4970. Every height is clamped at zero for a
// window too small.
void frmMain::placeLeftPaneContents()
{
    const int paneWidth = fraLeft->width();
    const int stripHeight = std::max(0, twipsToPixels(m_layout.clientHeight - 300));
    ctlTabs1->setGeometry(0, 0, paneWidth, stripHeight);
    const int pageHeight = std::max(0, stripHeight - twipsToPixels(330));
    for (QWidget* page : framer)
        page->setGeometry(0, twipsToPixels(360), paneWidth, pageHeight);
    const int inner = std::max(0, paneWidth - twipsToPixels(10));
    // The command bar overhangs the pane by 15 twips on the left, and its width grows by the same
    // amount so its right edge still meets the pane's.
    TreeView->commandBar()->setGeometry(twipsToPixels(-15), 0, paneWidth + twipsToPixels(15), twipsToPixels(360));
    const int resizerHeight = std::max(0, stripHeight - twipsToPixels(730));
    Resizer1->setGeometry(0, twipsToPixels(375), inner, resizerHeight);
    // m_treeSized makes the half split happen once only. The 1500-twip threshold keeps an early,
    // tiny layout from fixing the split; later layouts leave the user's split alone.
    if (!m_treeSized && resizerHeight > twipsToPixels(1500)) {
        // The first real size: the tree takes the upper half.
        m_treeSized = true;
        TreeView->resize(TreeView->width(), resizerHeight / 2);
        Resizer1->layoutPanes();
    }
    // The project pane and the tag list are placed within their own pages, so their origin is 0,0.
    projectPane->setGeometry(0, 0, paneWidth, pageHeight);
    lvTags->setGeometry(0, 0, inner, std::max(0, stripHeight - twipsToPixels(380)));
}

// Every page is hidden first, so a page number outside 1 to 3 leaves none shown.
void frmMain::ctlTabs1_TabClick(int, int newPage)
{
    Hourglass wait;
    for (QWidget* page : framer)
        page->hide();
    if (newPage >= 1 && newPage <= 3)
        framer[newPage - 1]->show();
    // The fills follow the strip's selection, not the page received.
    if (SelectedTab() == 2 && projectPane->lvProjects->topLevelItemCount() == 0)
        projectPane->Load_Projects();
    if (SelectedTab() == 3 && lvTags->rowCount() == 0)
        lvTags->Fill_TagList();
    if (SelectedTab() == 3)
        StatusBar->setText(1, QStringLiteral("TAGs: %1").arg(lvTags->rowCount()));
    emit tabPageShown(newPage, SelectedTab());
}

// Clearing the tags here means they are refilled from the new project the next time tab 3 is
// shown, through the empty check in ctlTabs1_TabClick.
void frmMain::projectWasOpened(const QString& name, bool fromList)
{
    setWindowTitle(ProjectCaption(name));
    lvTags->clearTags();
    TreeView->clear();
    ListView->clear();
    if (fromList) {
        setSelectedTab(1);
    }
    // The tree is refilled only after the list is cleared, so nothing from the previous project
    // remains in either.
    TreeView->Fill_TreeCategories();
    projectPane->markOpenProject();
}

// The tree is filled before either lookup, because the remembered category and record are found by
// their keys in the filled views.
void frmMain::restoreLastPosition()
{
    projectPane->markOpenProject();
    TreeView->clear();
    ListView->clear();
    TreeView->Fill_TreeCategories();
    if (!SysSettings.LastNode.isEmpty()) {
        // The list is filled only when the remembered category is still found. With no category,
        // or a missing one, the list stays empty, so the record lookup below fails and the home
        // page shows.
        if (TreeView->selectKey(QStringLiteral("C") + SysSettings.LastNode)) {
            fraSearch->setCategoryName(TreeView->currentItem() ? TreeView->currentItem()->text(0) : QString());
            ListView->Fill_ListView(0, QString());
        }
    }
    // The selection is cleared first, so a failed record lookup leaves nothing selected that could
    // be shown in its place.
    ListView->clearSelection();
    if (!SysSettings.LastItem.isEmpty() && ListView->selectKey(QStringLiteral("ID") + SysSettings.LastItem)) {
        emit showRecordRequested();
    } else {
        Help_Home_Click();
    }
}

} // namespace vnk
