// The main window with its real browsers: the home page's search, the options
// page and the command addresses that only the program's own pages may use.
#include "TestWait.h"
#include "TestHome.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "catalog/search/SearchBar.h"
#include "catalog/tags/TagsView.h"
#include "core/AppPaths.h"
#include "core/Md5.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "app/mainwindow/ProjectListPane.h"
#include "app/mainwindow/frmMain.h"
#include "MainWindowFixture.h"
#include "platform/Forms.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace vnk;

// With VNK_SHOT_DIR set, the tests leave pictures of what they show there.
static void shot(QWidget* w, const QString& name)
{
    // When VNK_SHOT_DIR is empty or unset, no picture is taken and nothing waits.
    const QString dir = qEnvironmentVariable("VNK_SHOT_DIR");
    if (!dir.isEmpty()) {
        // A picture for a person to look at, after the page has painted.
        waitUntil([w] { return w->grab().toImage().pixelColor(w->width() / 2, w->height() / 2) != Qt::white; }, 3000);
        w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
}

class TestMainPages : public QObject {
    Q_OBJECT

    struct Fixture {
        // Members are built in order, the home first. The constructor then fills the project and
        // opens the window.
        TestHome home;
        std::unique_ptr<frmMain> w;
        QStringList messages;
        Fixture()
        {
            home.createCurrentProject("P");
            Database db;
            db.open(ProjectDatabaseFile("P"));
            db.execute("INSERT INTO tblCategory (ClassID, Category) VALUES ('01','甲'), ('02','乙')");
            // Four records. The 01 record is bookmarked, and the 0201 record sits in a
            // sub-category of 02. Key 99 names none of the inserted categories, and the 02 record
            // matches no search used here. The searches, panels and tags below depend on this set.
            db.execute("INSERT INTO tblMain (ClassID, Title, Content, BookMark, TimeEdit, Keywords) VALUES "
                       "('01','知识管理','正文一',-1,'2026-01-01 00:00:00','知识 管理'),"
                       "('0201','Qt 笔记','正文二',0,'2026-01-02 00:00:00','Qt 知识'),"
                       "('99','旧的知识','正文三',0,'2026-01-03 00:00:00',''), ('02','其他','无关',0,'2026-01-04 00:00:00','')");
            db.close();
            SetDefaultConfig();
            // Every message box is answered OK and its prompt is kept in messages, so a case can
            // check what was said without a box blocking it.
            setMsgBoxHandler([this](const MsgBoxRequest& r) {
                messages << r.prompt;
                return int(vbOK);
            });
            w = openMainWindow({1000, 700});
        }
        ~Fixture()
        {
            // The window is destroyed before the handler is cleared, so boxes raised while the
            // window closes still reach the handler.
            w.reset();
            setMsgBoxHandler(nullptr);
        }
        // Returns the titles of the list's rows in display order.
        QStringList listTitles() const
        {
            QStringList t;
            for (int i = 0; i < w->ListView->rowCount(); ++i)
                t << w->ListView->textAt(i);
            return t;
        }
    };

private slots:
    void homePageSearchListsRecords()
    {
        Fixture f;
        WebBrowser* view = f.w->WebBrowser1;
        QVERIFY(waitUntil([&] { return view->isDocumentComplete(); }));
        QVERIFY(view->setElementValue("searchstring", QStringLiteral("知识")));
        QVERIFY(view->clickElement("searchbutton"));
        // The whole project, the recycle bin included, newest first.
        waitUntil([&] { return f.listTitles() == QStringList({"旧的知识", "知识管理"}); });
        // The 0201 record has "知识" only in its keywords and is not listed. Record 99, edited later
        // than 01, comes first.
        QCOMPARE(f.listTitles(), QStringList({"旧的知识", "知识管理"}));
        // The list is shown on tab 1 after the search.
        QCOMPARE(f.w->SelectedTab(), 1);
        QString shown;
        QVERIFY2(waitUntil([&] { return (shown = view->documentText()).contains(QStringLiteral("知识")); }),
                 qPrintable(QStringLiteral("%1 shows: %2").arg(view->url().toString(), shown.left(300))));
        // The term is kept in tmpSearchstring once the search has run.
        QCOMPARE(tmpSearchstring, QStringLiteral("知识"));
        shot(f.w.get(), "page-search");
    }

    void searchBarAndStatusPanels()
    {
        Fixture f;
        f.w->TreeView->selectKey("C02");
        SysSettings.LastNode = "02";
        f.w->fraSearch->comClass->setCurrentIndex(0);
        f.w->fraSearch->setSearchBoxText("qt");
        f.w->fraSearch->cmdSearch_Click();
        // The lower-case "qt" finds "Qt 笔记", so the match ignores case.
        QCOMPARE(f.listTitles(), QStringList({"Qt 笔记"}));
        // Panel 2 raised: sub-categories listed; a click insets it and lists the category alone.
        f.w->ListView->Fill_ListView(0, {});
        QCOMPARE(f.listTitles().size(), 2);
        QCOMPARE(f.w->StatusBar->bevel(2), MainStatusBar::Raised);
        // Clicking panel 2 insets it and excludes the sub-categories. A second click restores
        // them.
        f.w->StatusBar_PanelClick(2);
        QCOMPARE(f.w->StatusBar->bevel(2), MainStatusBar::Inset);
        QVERIFY(f.w->TreeView->excludeSubclass());
        QCOMPARE(f.listTitles(), QStringList({"其他"}));
        f.w->StatusBar_PanelClick(2);
        QVERIFY(!f.w->TreeView->excludeSubclass());
        // Panel 3: the bookmarks of every category.
        f.w->StatusBar_PanelClick(3);
        // Only 知识管理 has BookMark −1.
        QCOMPARE(f.listTitles(), QStringList({"知识管理"}));
        // Panel 7 flips the attachment pane with tool bar button 8.
        const int before = f.w->Toolbar->value(8);
        f.w->StatusBar_PanelClick(7);
        // Button 8 toggles between 0 and 1, and the pane has a height exactly when the button
        // reads 1.
        QCOMPARE(f.w->Toolbar->value(8), 1 - before);
        QCOMPARE(f.w->fraBottom->height() > 0, before == 0);
    }

    // A category reached with the arrow keys is listed and becomes the
    // search scope, as a clicked one does: the box never names another
    // category than the one the tree marks.
    void treeKeysMoveTheScope()
    {
        Fixture f;
        CategoryTree* tree = f.w->TreeView;
        tree->expandAll();
        QTreeWidgetItem* first = tree->nodeByKey("C01");
        QVERIFY(first);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(first).center());
        QCOMPARE(f.w->fraSearch->comClass->currentText(), QStringLiteral("甲"));
        QCOMPARE(f.listTitles(), QStringList{"知识管理"});
        // Keys go to whichever widget has focus, so the case waits until that widget is the tree.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(tree), 30000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(tree->selectedKey(), QStringLiteral("C02"));
        QCOMPARE(f.w->fraSearch->comClass->currentText(), QStringLiteral("乙"));
        // Tree key C02 corresponds to LastNode 02, the key without its leading C.
        QCOMPARE(SysSettings.LastNode, QStringLiteral("02"));
        QCOMPARE(f.listTitles().size(), 2);
        QVERIFY(f.listTitles().contains("Qt 笔记"));
    }

    void optionsPageSaves()
    {
        Fixture f;
        WebBrowser* view = f.w->WebBrowser1;
        f.w->mnuSysConfig_Click();
        QVERIFY(waitUntil([&] { return view->isDocumentComplete(); }));
        // Waits until FontName shows the current setting, SimSun under the default configuration,
        // before changing it.
        waitUntil([&] { return view->elementValue("FontName") == QStringLiteral("SimSun"); });
        QCOMPARE(view->elementValue("FontName"), QStringLiteral("SimSun"));
        shot(f.w.get(), "options-page");
        QVERIFY(view->setElementValue("FontName", "SimHei"));
        QVERIFY(view->setElementChecked("ShowTitle", false));
        // Both password fields are given the same value.
        QVERIFY(view->setElementValue("password2", "pw"));
        QVERIFY(view->setElementValue("password3", "pw"));
        QVERIFY(view->clickElement("SaveConfig"));
        // Saving is confirmed through a message box, which the fixture records.
        QVERIFY(waitUntil([&] { return f.messages.contains(QStringLiteral("成功保存当前设置！")); }));
        QCOMPARE(SysSettings.FontName, QStringLiteral("SimHei"));
        QCOMPARE(SysSettings.ShowTitle, QStringLiteral("False"));
        QFile file(ConfigFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray xml = file.readAll();
        QVERIFY(xml.contains("<FontName>SimHei</FontName>"));
        // The password is written as its MD5, and the plain text never appears as a value between
        // tags.
        QVERIFY(xml.contains("<SysPassword>" + MD5String("pw").toLatin1() + "</SysPassword>"));
        QVERIFY(!xml.contains(">pw<"));
    }

    void commandAddressesOnlyFromTheirOwnPage()
    {
        Fixture f;
        WebBrowser* view = f.w->WebBrowser1;
        // A program page that is not the options page asks to save the settings.
        f.w->ShowHtmlPage("<html><body><a id='go' href='%SAVECONFIG%'>go</a>"
                          "<a id='find' href='%SEARCH%'>find</a></body></html>");
        QVERIFY(waitUntil([&] { return view->isDocumentComplete(); }));
        QSignalSpy refused(f.w->addresses, &AddressRouter::refused);
        QVERIFY(view->clickElement("go"));
        QVERIFY(view->clickElement("find"));
        // Both addresses are refused, so no settings file is written, no message is raised and no
        // search text is set.
        QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 2, 60000);
        QVERIFY(!QFileInfo::exists(ConfigFilePath()));
        QVERIFY(f.messages.isEmpty());
        QVERIFY(tmpSearchstring.isEmpty());
    }

    void projectListShowsInformationAndOpens()
    {
        Fixture f;
        f.home.createProject("Second");
        // A folder that appears after start-up is listed once the list is filled again.
        f.w->projectPane->Load_Projects();
        f.w->menus.mnuFile_OpenProject->trigger();
        QCOMPARE(f.w->SelectedTab(), 2);
        QTreeWidget* list = f.w->projectPane->lvProjects;
        QCOMPARE(list->topLevelItemCount(), 2);
        QTreeWidgetItem* second = list->findItems("Second", Qt::MatchExactly).value(0);
        QVERIFY(second);
        list->setCurrentItem(second);
        // The list's signals are emitted directly instead of clicking in it.
        emit list->itemClicked(second, 0);
        QVERIFY(waitUntil([&] { return f.w->WebBrowser1->documentText().contains(QStringLiteral("项目名称： Second")); }));
        shot(f.w.get(), "project-page");
        emit list->itemDoubleClicked(second, 0);
        // The double click opens Second at once, with no wait.
        QCOMPARE(SysSettings.LastProject, QStringLiteral("Second"));
        QVERIFY(f.w->windowTitle().endsWith("Second - Velnomark"));
        QCOMPARE(f.w->SelectedTab(), 1);
        QCOMPARE(f.w->TreeView->topLevelItemCount() > 0, true);
    }

    void builtCommandsAreEnabled()
    {
        Fixture f;
        for (QAction* a : {f.w->menus.mnuFile_NewProject, f.w->menus.File_Print, f.w->menus.Edit_Delete,
                           f.w->menus.View_ShowTags, f.w->menus.mnuSysConfig, f.w->menus.Help_About,
                           f.w->menus.Tool_Camera, f.w->menus.Data_ExportData, f.w->menus.Data_ExportCHM,
                           f.w->menus.System_Publish_Disk, f.w->menus.Edit_CreateNew, f.w->menus.File_Import_Html,
                           f.w->menus.File_Import_Word, f.w->menus.Data_ImportFiles})
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        // Tool bar buttons 9, 2 and 5 are built and enabled too.
        QVERIFY(f.w->Toolbar->button(9)->isEnabled());
        QVERIFY(f.w->Toolbar->button(2)->isEnabled());
        QVERIFY(f.w->Toolbar->button(5)->isEnabled());
        // The popups' items that other parts answer show the same way.
        QVERIFY(f.w->TreeView->action("mnuTreeView_ImportFiles")->isEnabled());
        QVERIFY(f.w->TreeView->action("mnuTreeView_ExportData")->isEnabled());
        QVERIFY(f.w->TreeView->action("mnuTreeview_Expand")->isEnabled());
        QVERIFY(f.w->ListView->action("mnuListView_Edit")->isEnabled());
        QVERIFY(f.w->ListView->action("mnuListView_Delete")->isEnabled());
        // The tags page fills on its first showing and counts into panel 1.
        f.w->menus.View_ShowTags->trigger();
        QCOMPARE(f.w->SelectedTab(), 3);
        // The keywords give three distinct tags: 知识, 管理 and Qt.
        QCOMPARE(f.w->StatusBar->text(1), QStringLiteral("TAGs: 3"));
        QCOMPARE(f.w->lvTags->rowCount(), 3);
        shot(f.w.get(), "tags-page");
    }
};

int main(int argc, char** argv)
{
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    TestMainPages test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpages.moc"
