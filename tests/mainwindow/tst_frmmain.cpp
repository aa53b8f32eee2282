/*
 * Drives the real frmMain window through its load, menus, panes, database page cache and unload.
 * Every case builds a fresh TestHome. Most cases get their window from mainOnProject, which makes
 * project P current, loads the window and shows it. Others call Form_Load themselves, to see what
 * the load chooses when the settings point elsewhere or nowhere. The cases share process-wide
 * state, such as SysSettings, CurrentDB and DBPath, so each one sets the settings it relies on
 * before building its window. The font case has to run first, because it looks at what the process
 * has mapped before any window has existed.
 */
#include "TestDialogs.h"
#include "TestHome.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "catalog/search/SearchBar.h"
#include "catalog/RecordList.h"
#include "app/mainwindow/ProjectListPane.h"
#include "records/attachments/AttachmentPane.h"
#include "app/mainwindow/frmMain.h"
#include "catalog/templates/frmTemplate.h"
#include "core/dbmanager/frmDbManage.h"
#include "app/mainwindow/MainMenus.h"
#include "platform/Database.h"
#include "platform/Forms.h"
#include "platform/browser/DocScheme.h"

#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QHeaderView>
#include <QTreeView>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <QTreeWidget>
#include <QtTest>
#include <sqlite3.h>

using namespace vnk;

namespace {
// The main window loaded and shown on project "P" of `home`.
std::unique_ptr<frmMain> mainOnProject(TestHome& home)
{
    home.createCurrentProject("P");
    SetDefaultConfig();
    // Assigned after SetDefaultConfig so that the defaults cannot replace it and Form_Load reopens
    // P, instead of choosing a project the way missingLastProjectOpensLastByName shows.
    SysSettings.LastProject = QStringLiteral("P");
    auto w = std::make_unique<frmMain>();
    // The window is loaded before it is shown. Cases that click in it or read painted state still
    // wait with qWaitForWindowExposed.
    w->Form_Load();
    w->show();
    // Callers declare their TestHome before taking the window, so the unique_ptr destroys the
    // window before the home goes.
    return w;
}
} // namespace

// Each private slot is one QtTest case, and QTest::qExec runs them in declaration order. That
// order matters for the first case.
class TestFrmMain : public QObject {
    Q_OBJECT
private slots:
    // Nothing in the main window is drawn in the bold face of the interface's
    // sans font, so the process does not hold it (about 5 MB): the lists'
    // headers measure their Chinese titles in the face they draw them in.
    // First of the tests, before any other window of the process needs it.
    void windowHoldsNoFaceItNeverDraws()
    {
        // Reads the process's memory-map listing, which names every file mapped in, font files
        // included. Where /proc cannot be opened it returns an empty string, so the contains
        // checks pass and the case then skips at the regular-face check.
        const auto mappedFonts = [] {
            QFile maps(QStringLiteral("/proc/self/maps"));
            return maps.open(QIODevice::ReadOnly) ? QString::fromUtf8(maps.readAll()) : QString();
        };
        // Checked before any window exists, so a bold face found mapped later can only have come
        // from the main window.
        QVERIFY2(!mappedFonts().contains(QLatin1String("NotoSansCJK-Bold")), "held before the window");
        TestHome home;
        auto w = mainOnProject(home);
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Asking each header for its size hint makes it measure its titles now, which is the
        // moment a face used for measuring would be loaded.
        for (QTreeView* list : {static_cast<QTreeView*>(w->ListView), static_cast<QTreeView*>(w->projectPane->lvProjects)})
            list->header()->sizeHint();
        // Lets pending layout and font work run before the map listing is read a second time.
        QCoreApplication::processEvents();
        const QString fonts = mappedFonts();
        // If the regular face is not mapped, the window never used that family, and the absence of
        // the bold face would prove nothing.
        if (!fonts.contains(QLatin1String("NotoSansCJK-Regular")))
            QSKIP("the interface's Chinese face (Noto Sans CJK) is not installed");
        // The header has to be visible, otherwise a header that never measured anything would pass
        // the final check.
        QVERIFY(w->ListView->header()->isVisible());
        QVERIFY(!fonts.contains(QLatin1String("NotoSansCJK-Bold")));
    }

    void loadWithoutProjectsShowsProjectPage()
    {
        TestHome home;
        SetDefaultConfig();
        frmMain w;
        QSignalSpy pages(&w, &frmMain::tabPageShown);
        QList<int> values;
        QStringList texts;
        // The first callback receives the progress values and the second the status texts,
        // collected in the order the load reports them.
        w.Form_Load({[&](int v) { values << v; }, [&](const QString& t) { texts << t; }});
        // The whole sequence is compared, so a load step that is added or dropped changes the
        // expected list.
        QCOMPARE(values, QList<int>({30, 40, 70, 80, 90}));
        QCOMPARE(texts.first(), QStringLiteral("loading system framework..."));
        QCOMPARE(texts.last(), QStringLiteral("Loading Current Project..."));
        // The home has no project folder, so no project is chosen and no database is opened.
        QVERIFY(SysSettings.LastProject.isEmpty());
        QVERIFY(!CurrentDB.isOpen());
        // tabPageShown fires once, with page 2. On that page framer[1] shows and framer[0] stays
        // hidden.
        QCOMPARE(pages.count(), 1);
        QCOMPARE(pages.first().at(0).toInt(), 2);
        QVERIFY(w.framer[1]->isVisibleTo(&w));
        QVERIFY(!w.framer[0]->isVisibleTo(&w));
    }

    void missingLastProjectOpensLastByName()
    {
        TestHome home;
        home.createProject("Alpha");
        home.createProject("Beta");
        SetDefaultConfig();
        // "Gone" has no folder, so the load has to pick between Alpha and Beta. Beta, the last of
        // the two by name, is expected.
        SysSettings.LastProject = QStringLiteral("Gone");
        frmMain w;
        // projectOpened fires exactly once for the fallback project, even though the saved name
        // failed.
        QSignalSpy opened(&w, &frmMain::projectOpened);
        w.Form_Load();
        QCOMPARE(SysSettings.LastProject, QStringLiteral("Beta"));
        QVERIFY(CurrentDB.isOpen());
        QCOMPARE(opened.count(), 1);
        QVERIFY(w.windowTitle().endsWith(QStringLiteral("Beta - Velnomark")));
        // DBPath is the chosen project's database folder with a trailing slash added.
        QCOMPARE(DBPath, ProjectDatabaseFolder("Beta") + "/");
        // The project list is filled during the load, the open project selected.
        QTreeWidget* list = w.projectPane->lvProjects;
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(w.projectPane->selectedName(), QStringLiteral("Beta"));
    }

    // 项目管理 → 模板管理... is there to be clicked, and opens the manager
    // over the main window.
    void templateManagerFromTheProjectMenu()
    {
        TestHome home;
        const std::unique_ptr<frmMain> shown = mainOnProject(home);
        frmMain& w = *shown;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QMenuBar* bar = w.menuBar();
        // Opens the menu with a real click on its title in the menu bar, so the path a user takes
        // is exercised rather than only the action.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(w.menus.mnuLvProjects->menuAction()).center());
        QMenu* menu = w.menus.mnuLvProjects;
        // QTRY_* macros poll while processing events, here for up to 60 s, because the popup menu
        // appears asynchronously.
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 60000);
        QAction* item = w.menus.System_TemplateManage;
        // The action must be both visible and enabled, or the click below would land on nothing.
        QVERIFY(item->isVisible() && item->isEnabled());
        QCOMPARE(item->text(), QStringLiteral("模板管理..."));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QWidget* manager = nullptr;
        // The assignment inside the condition keeps the manager that was found for the checks that
        // follow. findChild shows it is parented to the main window.
        QTRY_VERIFY_WITH_TIMEOUT((manager = w.findChild<frmTemplate*>()) && manager->isVisible(), 60000);
        // The main window is disabled while the manager shows, so the manager is modal over it.
        QVERIFY(!w.isEnabled());
        // transientParent ties the manager's native window to the main window's, so the window
        // system keeps it above the main window.
        QCOMPARE(manager->windowHandle()->transientParent(), w.windowHandle());
        QTRY_VERIFY_WITH_TIMEOUT(manager->isActiveWindow(), 60000);
        manager->close();
        // Once the manager closes, the main window is enabled again.
        QTRY_VERIFY_WITH_TIMEOUT(w.isEnabled(), 60000);
    }

    // The database manager, open beside the main window, does not close the
    // project under the template manager: its job says which window it
    // waits for, and runs once that window is closed.
    void databaseJobWaitsForTheTemplateManager()
    {
        TestHome home;
        const std::unique_ptr<frmMain> shown = mainOnProject(home);
        frmMain& w = *shown;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // trigger() returns with the database manager already visible, so that manager is not run
        // as a blocking dialog and the template manager can be opened next to it.
        w.menus.System_DbManage->trigger();
        frmDbManage* dbManager = w.findChild<frmDbManage*>();
        QVERIFY(dbManager && dbManager->isVisible());
        w.menus.System_TemplateManage->trigger();
        frmTemplate* templates = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((templates = w.findChild<frmTemplate*>()) && templates->isVisible(), 60000);

        // MessageBoxes collects the prompts of the boxes raised while it lives. Both prompts() and
        // seen are read below.
        MessageBoxes boxes;
        QSignalSpy finished(dbManager, &frmDbManage::jobFinished);
        // Switches the manager to tab 2 before cmdCompactDB is clicked the way a user would click
        // it.
        dbManager->tabstrp->setCurrentIndex(2);
        QTest::mouseClick(dbManager->cmdCompactDB, Qt::LeftButton);
        // The only box raised is the refusal that names the template manager as the window using
        // the project database.
        QCOMPARE(boxes.prompts(), QStringList{QStringLiteral("“模板管理”窗口正在使用项目数据库，请先关闭后再管理数据库。")});
        QVERIFY(CurrentDB.isOpen());
        // After the refusal no job is running, the project database stays open, and the template
        // manager is left untouched.
        QVERIFY(!dbManager->isBusy());
        QVERIFY(templates->isVisible());

        templates->close();
        // The main window being enabled again shows the template manager is really gone before the
        // retry.
        QTRY_VERIFY_WITH_TIMEOUT(w.isEnabled(), 60000);
        QTest::mouseClick(dbManager->cmdCompactDB, Qt::LeftButton);
        // The same click now runs the compaction, and jobFinished reports it once, with true.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QVERIFY(finished[0][0].toBool());
        // seen still holds a single box, the refusal, so the finished job raised no message.
        QCOMPARE(boxes.seen.size(), 1);
        // The project database is open once the compaction has finished.
        QVERIFY(CurrentDB.isOpen());
        dbManager->close();
    }

    void lastCategoryAndRecordComeBack_data()
    {
        // Each row gives the saved category key, the saved record key, the number of list rows
        // expected and whether a record is expected to be shown.
        QTest::addColumn<QString>("lastNode");
        QTest::addColumn<QString>("lastItem");
        QTest::addColumn<int>("listed");
        QTest::addColumn<bool>("recordShown");
        // Category 0101 lists only its own record. Item "2" is that record, "two", so it comes
        // back selected and shown.
        QTest::newRow("category and record") << "0101" << "2" << 1 << true;
        // Category 01 lists two rows, its own record and the one of sub-category 0101. Item 9 is
        // not among them, so no record is shown.
        QTest::newRow("record of another category") << "01" << "9" << 2 << false;
        // Key 05 names no category, so nothing is listed and nothing is shown.
        QTest::newRow("category gone") << "05" << "1" << 0 << false;
        QTest::newRow("root") << "" << "1" << 0 << false;
    }
    void lastCategoryAndRecordComeBack()
    {
        QFETCH(QString, lastNode);
        QFETCH(QString, lastItem);
        QFETCH(int, listed);
        QFETCH(bool, recordShown);
        TestHome home;
        home.createCurrentProject("P");
        {
            Database db;
            QVERIFY(db.open(ProjectDatabaseFile("P")));
            db.execute("INSERT INTO tblCategory (ClassID, Category) VALUES ('01','a'), ('0101','b')");
            db.execute("INSERT INTO tblMain (ClassID, Title) VALUES ('01','one'), ('0101','two')");
        }
        SetDefaultConfig();
        SysSettings.LastNode = lastNode;
        SysSettings.LastItem = lastItem;
        frmMain w;
        QSignalSpy shown(&w, &frmMain::showRecordRequested);
        w.Form_Load({});
        QCOMPARE(w.ListView->rowCount(), listed);
        // showRecordRequested fires once exactly when the saved record is among the listed rows.
        QCOMPARE(shown.count(), recordShown ? 1 : 0);
        if (recordShown)
            QCOMPARE(w.ListView->textAt(w.ListView->rowOfKey(w.ListView->currentKey())), QStringLiteral("two"));
        // The load keeps both saved values as they were, even when the category or the record is
        // not found.
        QCOMPARE(SysSettings.LastNode, lastNode);
        QCOMPARE(SysSettings.LastItem, lastItem);
    }

    // A minimised window holds little: the project's cached database pages
    // go, and the project reads on as before when the window comes back.
    void minimisingGivesBackTheDatabaseCache()
    {
        TestHome home;
        auto w = mainOnProject(home);
        // 300 records of 4000 characters each, inserted in one transaction, come to well over a
        // megabyte of pages.
        const QString page(4000, QLatin1Char('x'));
        CurrentDB.begin();
        for (int i = 0; i < 300; ++i)
            QVERIFY(CurrentDB.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Content) VALUES (?,?,?,?)"),
                                      {QStringLiteral("20260101%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("01"),
                                       QStringLiteral("记录 %1").arg(i), page}));
        CurrentDB.commit();
        // Returns the bytes of page cache the current connection holds right now, read through
        // sqlite3_db_status. The high-water value is ignored.
        const auto cached = [] {
            int now = 0, highest = 0;
            sqlite3_db_status(CurrentDB.handle(), SQLITE_DBSTATUS_CACHE_USED, &now, &highest, 0);
            return now;
        };
        // Summing every Content reads all the pages back, so the cache is full before it is
        // measured.
        const qint64 total = CurrentDB.scalar(QStringLiteral("SELECT sum(length(Content)) FROM tblMain")).toLongLong();
        QVERIFY(total >= 300 * 4000);
        const int before = cached();
        // At least a megabyte must be cached beforehand, so that a drop to a quarter means
        // something.
        QVERIFY2(before > 1000 * 1000, qPrintable(QString::number(before)));

        w->showMinimized();
        // The wait accepts either a minimised window or a hidden one.
        QTRY_VERIFY_WITH_TIMEOUT(w->isMinimized() || !w->isVisible(), 10000);
        // Minimising must give back at least three quarters of what was cached.
        QVERIFY2(cached() < before / 4, qPrintable(QStringLiteral("%1 of %2").arg(cached()).arg(before)));

        w->showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(w->isVisible() && !w->isMinimized(), 10000);
        // The same sum after the window is restored shows the records still read in full once
        // their pages are loaded again.
        QCOMPARE(CurrentDB.scalar(QStringLiteral("SELECT sum(length(Content)) FROM tblMain")).toLongLong(), total);
    }

    // Left alone after a burst of clicks, the window gives back the
    // project's cached database pages as it does minimised; a click does not
    // give them back itself, and the records read on as before afterwards.
    void leftAloneGivesBackTheDatabaseCache()
    {
        TestHome home;
        home.createCurrentProject("P");
        {
            Database db;
            QVERIFY(db.open(ProjectDatabaseFile("P")));
            // Category 01 holds every record, so LastNode 01 lists all 300 rows at load.
            db.execute("INSERT INTO tblCategory (ClassID, Category) VALUES ('01','a')");
            db.begin();
            const QString page(4000, QLatin1Char('x'));
            for (int i = 0; i < 300; ++i)
                QVERIFY(db.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Content) VALUES (?,?,?,?)"),
                                   {QStringLiteral("20260101%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("01"),
                                    QStringLiteral("记录%1").arg(i), page + QStringLiteral("尾%1尾").arg(i)}));
            db.commit();
        }
        SetDefaultConfig();
        SysSettings.LastProject = QStringLiteral("P");
        SysSettings.LastNode = QStringLiteral("01");
        frmMain w;
        // A fixed size gives the list room for the rows that are clicked below.
        w.resize(1000, 700);
        w.Form_Load();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.ListView->rowCount(), 300);
        const auto cached = [] {
            int now = 0, highest = 0;
            sqlite3_db_status(CurrentDB.handle(), SQLITE_DBSTATUS_CACHE_USED, &now, &highest, 0);
            return now;
        };
        // The pages a listing or a search over the records reads.
        QVERIFY(CurrentDB.scalar(QStringLiteral("SELECT sum(length(Content)) FROM tblMain")).toLongLong() > 300 * 4000);
        const int before = cached();
        QVERIFY2(before > 1000 * 1000, qPrintable(QString::number(before)));

        // Clicks the centre of the given row in the list's viewport, as a user would.
        const auto clickRow = [&](int row) {
            QTest::mouseClick(w.ListView->viewport(), Qt::LeftButton, {},
                              w.ListView->visualRect(w.ListView->indexOfRow(row)).center());
        };
        // The record of a row: its page holds its own end mark.
        const auto showsRecordOf = [&](int row) {
            // The row's title "记录N" becomes the end mark by replacing "记录" with "尾" and adding a
            // closing "尾". For example, 记录7 becomes 尾7尾.
            const QString end = w.ListView->textAt(row).replace(QStringLiteral("记录"), QStringLiteral("尾")) + QStringLiteral("尾");
            return w.WebBrowser1->isDocumentComplete() && w.WebBrowser1->documentHtml().contains(end);
        };
        clickRow(7);
        // Read right after the click, the cache is still more than half of its earlier size, so
        // the click alone does not give the pages back.
        QVERIFY2(cached() > before / 2, qPrintable(QStringLiteral("%1 of %2").arg(cached()).arg(before)));
        QTRY_VERIFY_WITH_TIMEOUT(showsRecordOf(7), 60000);
        // With no further input the cache then falls below a quarter, while the window stays shown
        // and not minimised.
        QTRY_VERIFY2_WITH_TIMEOUT(cached() < before / 4, qPrintable(QStringLiteral("%1 of %2").arg(cached()).arg(before)),
                                  60000);
        QVERIFY(w.isVisible() && !w.isMinimized());

        // A later click still shows its own record, so the pages that were given back are read
        // again.
        clickRow(12);
        QTRY_VERIFY_WITH_TIMEOUT(showsRecordOf(12), 60000);
    }

    // The icons of the window's tool bars and lists show at 16 pixels and
    // hold no picture larger than 32 pixels (the style's standard icons
    // carry one of 128 pixels, held for as long as the window lives).
    void iconsHoldOnlySmallPictures()
    {
        TestHome home;
        auto w = mainOnProject(home);
        QList<QPair<QString, QIcon>> icons;
        // Tool bar buttons are numbered from 1 and read until button(i) returns null. Buttons with
        // no icon are left out.
        for (int i = 1; w->Toolbar->button(i); ++i)
            if (!w->Toolbar->button(i)->icon().isNull())
                icons << qMakePair(QStringLiteral("tool bar %1").arg(i), w->Toolbar->button(i)->icon());
        for (QToolBar* bar : {w->projectPane->tbrProjects, w->attachmentPane->tbrAttachment})
            for (QAction* a : bar->actions())
                icons << qMakePair(a->objectName(), a->icon());
        // A handful of catalog icon indexes are checked along with the bars.
        for (int image : {1, 4, 9, 10, 11})
            icons << qMakePair(QStringLiteral("catalog %1").arg(image), catalogIcon(image));
        // Makes sure the collection is not near empty, which would let the loops below pass with
        // nothing checked.
        QVERIFY(icons.size() > 10);
        for (const auto& [what, icon] : icons) {
            // Each icon must render at 16 pixels at a device pixel ratio of 1.
            QVERIFY2(!icon.pixmap(QSize(16, 16), 1.0).isNull(), qPrintable(what));
            // availableSizes lists the pixmaps the icon holds, and any of them wider or taller
            // than 32 fails the case.
            for (const QSize& size : icon.availableSizes())
                QVERIFY2(size.width() <= 32 && size.height() <= 32,
                         qPrintable(QStringLiteral("%1: %2 px").arg(what).arg(size.width())));
        }
    }

    // The window left maximised starts maximised; left at its own size, it
    // starts at its own size again.
    void maximisedStateComesBackAtTheNextStart()
    {
        TestHome home;
        {
            auto w = mainOnProject(home);
            QVERIFY(!w->isMaximized());
            w->showMaximized();
            QTRY_VERIFY_WITH_TIMEOUT(w->isMaximized(), 60000);
        }
        {
            // No new settings are applied here, so this load relies only on what the earlier
            // window left behind.
            frmMain w;
            w.Form_Load();
            w.show();
            QVERIFY(w.isMaximized());
            w.showNormal();
            QTRY_VERIFY_WITH_TIMEOUT(!w.isMaximized(), 60000);
        }
        frmMain w;
        w.Form_Load();
        w.show();
        QVERIFY(!w.isMaximized());
    }

    void searchBarAndAttachPaneSettings()
    {
        TestHome home;
        SetDefaultConfig();
        // "False" hides the search bar.
        SysSettings.ShowSearchBar = QStringLiteral("False");
        SysSettings.ShowAttachPane = QStringLiteral("true"); // only "True" counts
        frmMain w;
        w.resize(1000, 700);
        w.Form_Load();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Tool bar buttons 7 and 8 show the two switches, and both are off.
        QCOMPARE(w.Toolbar->value(7), 0);
        QCOMPARE(w.Toolbar->value(8), 0);
        QVERIFY(!w.fraSearch->isVisible());
        // Without the search bar the record pane starts at 390 in the layout's twip units. With
        // the bar it starts at 765, as the lines below check.
        QCOMPARE(w.layoutState().fraRight.top, 390);
        QCOMPARE(w.fraBottom->height(), 0);
        // The tool bar's Search button brings the bar back and moves the record pane.
        w.SwitchSearchBar();
        QVERIFY(w.fraSearch->isVisible());
        QCOMPARE(w.layoutState().fraRight.top, 765);
        w.SwitchAttachPane(1);
        // The opened attachment pane is 1430 twips high, converted to pixels for the widget.
        QCOMPARE(w.fraBottom->height(), twipsToPixels(1430));
        // The menu item that switches the pane follows the pane's state.
        QVERIFY(w.menus.mnuAttachPaneSwitcher->isChecked());
    }

    // The first open of a large project makes its list indexes under a box:
    // while it shows, the title names the project being opened, not the one
    // open before. A writer of another program holds the file until the box
    // has been seen.
    void titleNamesTheProjectBeingOpened()
    {
        TestHome home;
        const std::unique_ptr<frmMain> shown = mainOnProject(home);
        frmMain& w = *shown;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.windowTitle().endsWith(QStringLiteral("P - Velnomark")));
        home.createProject("Large");
        // writer is a second connection to Large, opened and filled before the window tries to
        // open it.
        Database writer;
        QVERIFY(writer.open(ProjectDatabaseFile(QStringLiteral("Large"))));
        // Large: ten records of a megabyte each.
        for (int i = 0; i < 10; ++i)
            QVERIFY(writer.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Content) VALUES (?, '01', 'big', ?)"),
                                   {QStringLiteral("b%1").arg(i), QString(512 * 1024, QChar(0x77e5))}));
        // The open transaction keeps the write lock until the watcher below commits it.
        QVERIFY(writer.execute(QStringLiteral("BEGIN IMMEDIATE")));
        QString titleUnderTheBox;
        // Polls every 20 ms for a visible frmListIndexes, whether it is a top-level window or
        // nested in one, and takes the title the first time it is seen.
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, &w, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = top->objectName() == QLatin1String("frmListIndexes")
                                ? top
                                : top->findChild<QWidget*>(QStringLiteral("frmListIndexes"));
                if (!box || !box->isVisible())
                    continue;
                watch.stop();
                titleUnderTheBox = w.windowTitle();
                // The commit comes only after the title has been taken, so the open can finish
                // only once the box has been seen.
                QVERIFY(writer.execute(QStringLiteral("COMMIT")));
                return;
            }
        });
        watch.start();
        // A folder that appears after start-up is listed once the list is filled again.
        w.projectPane->Load_Projects();
        w.menus.mnuFile_OpenProject->trigger();
        QTreeWidget* projects = w.projectPane->lvProjects;
        QTreeWidgetItem* row = projects->findItems(QStringLiteral("Large"), Qt::MatchExactly).value(0);
        QVERIFY(row);
        projects->scrollToItem(row);
        const QPoint at = projects->visualItemRect(row).center();
        // The click selects the row and the double click opens it, as in normal use of the list.
        QTest::mouseClick(projects->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(projects->viewport(), Qt::LeftButton, {}, at);
        // LastProject turns to Large once the open completes, which may take a while because of
        // the held lock.
        QTRY_COMPARE_WITH_TIMEOUT(SysSettings.LastProject, QStringLiteral("Large"), 60000);
        QVERIFY2(titleUnderTheBox.endsWith(QStringLiteral("Large - Velnomark")), qPrintable(titleUnderTheBox));
        // The title still names Large after the box has closed.
        QVERIFY(w.windowTitle().endsWith(QStringLiteral("Large - Velnomark")));
    }

    void exitAsksAndWritesSettings()
    {
        TestHome home;
        home.createCurrentProject("P");
        SetDefaultConfig();
        frmMain w;
        int ended = 0;
        // setEndProgram replaces the program's ending with a counter, so the case can see it
        // called exactly once.
        w.setEndProgram([&] { ++ended; });
        w.Form_Load();
        // Every box is answered No, so the first unload is refused, no settings file is written
        // and the database stays open.
        MessageBoxes boxes(vbNo);
        QVERIFY(!w.Form_Unload());
        QVERIFY(!QFileInfo::exists(ConfigFilePath()));
        QVERIFY(CurrentDB.isOpen());
        boxes.answer = vbYes;
        // Answered Yes, the unload goes ahead: the settings file appears, the database closes and
        // the end callback runs.
        QVERIFY(w.Form_Unload());
        // Each of the two unload attempts asks the same question once.
        QCOMPARE(boxes.prompts(), QStringList({"真要退出吗？", "真要退出吗？"}));
        QVERIFY(QFileInfo::exists(ConfigFilePath()));
        QVERIFY(!CurrentDB.isOpen());
        QCOMPARE(ended, 1);
    }
};

int main(int argc, char** argv)
{
    // The web schemes are registered before the QApplication is constructed, ahead of any browser
    // that a window creates.
    vnk::registerWebSchemes();
    // A full QApplication is used because these cases show real windows.
    QApplication app(argc, argv);
    TestFrmMain test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_frmmain.moc"
