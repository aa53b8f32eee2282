// The record pane in the real main window: its commands run from the menus,
// the tool bars and the list with real clicks and keys, its addresses only
// from the pages the program wrote for them.
#include "RecordWindow.h"
#include "TestDrops.h"
#include "capture/SingleFileImport.h"
#include "core/ProjectDb.h"
#include "platform/MainHold.h"

#include <QPushButton>
#include <QTabWidget>
#include <QLabel>

#include "app/mainwindow/MainStatusBar.h"
#include "catalog/search/SearchBar.h"

#include <QComboBox>

namespace {

// A small picture file, as a user has one on disk.
bool writePicture(const QString& path)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return image.save(path, "PNG");
}

// The bar's search as a user runs it: a click into the box, the text typed, Enter.
void searchFromTheBar(Fixture& f, const QString& text)
{
    SearchBar* bar = f.w->fraSearch;
    QTest::mouseClick(bar->txtSearchString, Qt::LeftButton, {}, bar->txtSearchString->rect().center());
    QWidget* box = QApplication::focusWidget();
    QVERIFY(box && (box == bar->txtSearchString || bar->txtSearchString->isAncestorOf(box)));
    typeText(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace

class TestRecordWindow : public QObject {
    Q_OBJECT

private slots:
    void viewEditSaveThroughTheWindow()
    {
        Fixture f;
        WebBrowser* view = f.w->WebBrowser1;
        WebBrowser* editor = f.w->WebBrowser2;
        f.clickNode("C01");
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 2, kWait);
        f.clickRecord(f.first);
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("第一篇"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(view->isDocumentComplete(), kWait);
        QCOMPARE(f.w->addresses->shownPage(view), PageKind::Record);
        testShot(f.w.get(), "window-record");

        // A link to a command address inside a record is refused.
        QSignalSpy refused(f.w->addresses, &AddressRouter::refused);
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, centreOf(view, "document.getElementById('cmd')"));
        QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 1, kWait);
        QVERIFY(f.messages.isEmpty());

        // The mode button opens the editor on the record.
        f.w->Toolbar->button(4)->click();
        QCOMPARE(SysMode, EditMode::Edit);
        QTRY_VERIFY_WITH_TIMEOUT(f.editorUp(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(editor->elementValue("title"), QStringLiteral("第一篇"), kWait);
        QCOMPARE(f.w->addresses->shownPage(editor), PageKind::Editor);

        // Typed keywords, saved with Ctrl+S from the window.
        QTest::mouseClick(editor->focusProxy(), Qt::LeftButton, {}, centreOf(editor, "document.getElementById('keywords')"));
        QTest::keyClick(editor->focusProxy(), Qt::Key_End);
        QTest::keyClicks(editor->focusProxy(), " kw");
        QTRY_COMPARE_WITH_TIMEOUT(editor->elementValue("keywords"), QStringLiteral("知识 kw"), kWait);
        f.pressSave();
        QTRY_COMPARE_WITH_TIMEOUT(f.field(f.first, "Keywords"), QStringLiteral("知识 kw"), kWait);
        QCOMPARE(f.messages, QStringList{" 修改记录已经保存 "});
        testShot(f.w.get(), "window-editor");

        // The mode button again: back to the record page.
        f.w->Toolbar->button(4)->click();
        QCOMPARE(SysMode, EditMode::View);
        QTRY_COMPARE_WITH_TIMEOUT(f.w->addresses->shownPage(view), PageKind::Record, kWait);
    }

    void newRecordFromTheMenuAndPopup()
    {
        Fixture f;
        f.clickNode("C01");
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 2, kWait);
        QGuiApplication::clipboard()->setText(QStringLiteral("剪贴板的标题"));
        f.w->menus.Edit_CreateNew->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 3, kWait);
        const qint64 id = CurrentDB.scalar("SELECT max(ID) FROM tblMain").toLongLong();
        QCOMPARE(f.field(id, "Title"), QStringLiteral("剪贴板的标题"));
        QCOMPARE(f.field(id, "ClassID"), QStringLiteral("01"));
        QCOMPARE(f.field(id, "Creator"), QStringLiteral("测试员"));
        QCOMPARE(SysMode, EditMode::Edit);
        QCOMPARE(f.w->ListView->textAt(0), QStringLiteral("剪贴板的标题"));

        // The list's popup item inserts an inner link into the editor.
        f.clickRecord(f.second);
        QAction* link = f.w->ListView->action("mnuListView_InsertInnerLink");
        QVERIFY(link->isEnabled());
        link->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(f.w->WebBrowser2->evaluate("CKEDITOR.instances.editorArea.getData()").toString()
                                     .contains("http://PID20260101000000102"),
                                 kWait);
    }

    // An inner link asked for while the next record's body is on its way
    // lands at the end of that body once it is in. Put in while the page did
    // not have the keyboard (a new record's title being typed in the list),
    // the body held no caret: the insertion failed and the link was lost
    // without a word.
    void anInnerLinkWaitsForTheBodyOnItsWay()
    {
        Fixture f;
        f.clickNode("C01");
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 2, kWait);
        f.w->menus.Edit_CreateNew->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 3, kWait);
        WebBrowser* editor = f.w->WebBrowser2;
        QTRY_VERIFY_WITH_TIMEOUT(editor->evaluate("vnkBodyLoaded()").toBool(), kWait);
        QVERIFY(f.holdBodies());
        f.clickRecord(f.second);
        QTRY_COMPARE_WITH_TIMEOUT(editor->evaluate("vnkHeld.length").toInt(), 1, kWait);
        f.w->ListView->action("mnuListView_InsertInnerLink")->trigger();
        QVERIFY(f.letBodiesGo());
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(QStringLiteral("第二篇")), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains("http://PID20260101000000102"), kWait);
        QVERIFY2(f.body().startsWith(QStringLiteral("<p>第二篇<a")), qPrintable(f.body()));
    }

    // The body comes into the editor after the click on its row, while the
    // window goes on. A save, a conversion or another record before it is in
    // never takes the body shown before it (nor an empty one), and the body
    // asked for last is the one that comes in.
    void bodyOnItsWayWhenTheUserSavesOrMovesOn()
    {
        Fixture f;
        f.editListedRecord(f.first);
        const QStringList first = f.row(f.first), second = f.row(f.second);
        WebBrowser* editor = f.w->WebBrowser2;
        // The page's requests wait until the test lets them go.
        QVERIFY(f.holdBodies());
        f.clickRecord(f.second);
        QTRY_COMPARE_WITH_TIMEOUT(editor->elementValue("title"), QStringLiteral("第二篇"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(editor->evaluate("vnkHeld.length").toInt(), 1, kWait);
        QVERIFY(!editor->evaluate("vnkBodyLoaded()").toBool());
        QVERIFY(f.body().contains(QStringLiteral("第一篇的正文")));

        // The conversion waits for the body, and says so; a save takes the
        // body handed over.
        f.messages.clear();
        f.w->menus.Tool_F2J->trigger();
        QCOMPARE(f.messages, QStringList{QStringLiteral("正文正在载入，请稍候再转换。")});
        f.typeIntoBox("keywords", QStringLiteral(" kw"));
        f.pressSave();
        QTRY_COMPARE_WITH_TIMEOUT(f.field(f.second, "Keywords"), QStringLiteral("知识 kw"), kWait);
        QCOMPARE(f.field(f.second, "Content"), second[3]);
        QCOMPARE(f.row(f.first), first);

        // Another record before the body came: nothing to ask.
        f.messages.clear();
        f.clickRecord(f.first);
        QTRY_COMPARE_WITH_TIMEOUT(editor->elementValue("title"), QStringLiteral("第一篇"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(editor->evaluate("vnkHeld.length").toInt(), 2, kWait);
        QVERIFY(f.messages.isEmpty());
        // Both let go, the older first: only the body asked for last comes in.
        QVERIFY(f.letBodiesGo());
        QTRY_VERIFY_WITH_TIMEOUT(editor->evaluate("vnkBodyLoaded()").toBool(), kWait);
        QVERIFY(f.body().contains(QStringLiteral("第一篇的正文")));
        QVERIFY(!f.body().contains(QStringLiteral("第二篇")));
        // Untouched, it is left without a word and stays as stored.
        f.clickRecord(f.second);
        QTRY_COMPARE_WITH_TIMEOUT(editor->elementValue("title"), QStringLiteral("第二篇"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(editor->evaluate("vnkHeld.length").toInt(), 1, kWait);
        QVERIFY(editor->evaluate("(function(){vnkHeld.shift()();return true;})()").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(QStringLiteral("第二篇")), kWait);
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(f.row(f.first), first);
        QCOMPARE(f.field(f.second, "Content"), second[3]);
    }

    // Leaving a record with changes not saved asks first: Cancel stays on it
    // (the list's selection put back), No drops them, Yes saves them; a
    // record without changes is left without a word; the end of the program
    // asks before its own question.
    void leavingAnEditedRecordAsks()
    {
        Fixture f;
        f.editListedRecord(f.first);
        const QStringList first = f.row(f.first), second = f.row(f.second);

        f.editRecord(f.second);
        f.editRecord(f.first);
        QVERIFY(f.messages.isEmpty());

        f.typeIntoBody(QStringLiteral("新写的一句"));
        f.answer = [](const QString&) { return int(vbCancel); };
        f.clickRecord(f.second);
        QCOMPARE(f.messages, QStringList{kLeaveQuestion});
        QCOMPARE(f.w->ListView->currentKey(), QStringLiteral("ID%1").arg(f.first));
        QCOMPARE(f.w->WebBrowser2->elementValue("title"), QStringLiteral("第一篇"));
        QVERIFY(f.body().contains(QStringLiteral("新写的一句")));
        // The record in the editor again: it stays as typed, nothing asked.
        f.w->menus.Edit_Modify->trigger();
        QVERIFY(f.body().contains(QStringLiteral("新写的一句")));
        QCOMPARE(f.messages, QStringList{kLeaveQuestion});

        f.messages.clear();
        f.answer = [](const QString&) { return int(vbNo); };
        f.clickRecord(f.second);
        QCOMPARE(f.messages, QStringList{kLeaveQuestion});
        QTRY_COMPARE_WITH_TIMEOUT(f.w->WebBrowser2->elementValue("title"), QStringLiteral("第二篇"), kWait);
        QCOMPARE(f.row(f.first), first);

        // A box typed into, then another category: Yes saves.
        QTRY_VERIFY_WITH_TIMEOUT(f.w->WebBrowser2->evaluate("vnkBodyLoaded()").toBool(), kWait);
        f.typeIntoBox("author", QStringLiteral("沈括"));
        f.messages.clear();
        f.answer = [](const QString&) { return int(vbYes); };
        f.clickNode("C");
        QCOMPARE(f.messages, (QStringList{kLeaveQuestion, QStringLiteral(" 修改记录已经保存 ")}));
        QCOMPARE(f.field(f.second, "Author"), QStringLiteral("沈括"));
        QCOMPARE(f.w->TreeView->selectedKey(), QStringLiteral("C"));

        // Closing the program: the record first, then the program's question.
        f.typeIntoBody(QStringLiteral("关闭前"));
        f.messages.clear();
        f.answer = [](const QString& prompt) { return prompt.contains(QStringLiteral("退出")) ? int(vbNo) : int(vbYes); };
        f.w->close();
        QCOMPARE(f.messages, (QStringList{kLeaveQuestion, QStringLiteral(" 修改记录已经保存 "), QStringLiteral("真要退出吗？")}));
        QVERIFY(f.field(f.second, "Content").contains(QStringLiteral("关闭前")));
        QVERIFY(f.w->isVisible());
        // Saved: nothing more to ask.
        f.messages.clear();
        f.w->close();
        QCOMPARE(f.messages, QStringList{QStringLiteral("真要退出吗？")});
        QCOMPARE(f.row(f.first), first);
        QVERIFY(second != f.row(f.second));
    }

    // A record saved untouched is left without a question. The editor tools
    // rewrite the body's input and reload the editing surface from it: that
    // still counts as a change when the record is left.
    void bodyRewrittenByTheToolsCountsAsAChange()
    {
        Fixture f;
        f.editListedRecord(f.first);
        f.pressSave();
        QTRY_COMPARE_WITH_TIMEOUT(f.messages, QStringList{QStringLiteral(" 修改记录已经保存 ")}, kWait);
        f.messages.clear();
        f.editRecord(f.second);
        f.editRecord(f.first);
        QVERIFY(f.messages.isEmpty());

        f.w->menus.Tool_J2F->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(QStringLiteral("知識管理")), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(f.w->WebBrowser2->evaluate("vnkBodyLoaded()").toBool(), kWait);
        f.answer = [](const QString&) { return int(vbCancel); };
        f.clickRecord(f.second);
        QCOMPARE(f.messages, QStringList{kLeaveQuestion});
        QCOMPARE(f.w->ListView->currentKey(), QStringLiteral("ID%1").arg(f.first));

        f.messages.clear();
        f.answer = [](const QString&) { return int(vbYes); };
        f.clickRecord(f.second);
        QCOMPARE(f.messages, (QStringList{kLeaveQuestion, QStringLiteral(" 修改记录已经保存 ")}));
        QVERIFY(f.field(f.first, "Content").contains(QStringLiteral("知識管理")));
    }

    // Another project, or the database manager whose jobs close this one,
    // asks first about the editor's unsaved record: Cancel keeps the project
    // open and the editor as typed, Yes saves it before the other opens.
    void leavingTheProjectAsks()
    {
        Fixture f({QStringLiteral("Q")});
        f.editListedRecord(f.first);
        f.typeIntoBody(QStringLiteral("换项目前"));
        const QString caption = f.w->windowTitle();

        f.w->menus.mnuFile_OpenProject->trigger();
        QTreeWidget* projects = f.w->projectPane->lvProjects;
        QTRY_VERIFY_WITH_TIMEOUT(projects->isVisible() && projects->topLevelItemCount() == 2, kWait);
        QTreeWidgetItem* other = projects->findItems("Q", Qt::MatchExactly).value(0);
        QVERIFY(other);
        auto openOther = [&] {
            const QPoint at = projects->visualItemRect(other).center();
            QTest::mouseClick(projects->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(projects->viewport(), Qt::LeftButton, {}, at);
        };

        f.answer = [](const QString&) { return int(vbCancel); };
        openOther();
        QCOMPARE(f.messages, QStringList{kLeaveQuestion});
        QCOMPARE(SysSettings.LastProject, QStringLiteral("P"));
        QCOMPARE(f.w->windowTitle(), caption);
        QCOMPARE(projects->currentItem()->text(0), QStringLiteral("P"));
        QVERIFY(f.body().contains(QStringLiteral("换项目前")));
        f.messages.clear();
        f.w->menus.System_DbManage->trigger();
        QCOMPARE(f.messages, QStringList{kLeaveQuestion});
        QVERIFY(!f.w->findChild<frmDbManage*>());
        QVERIFY(f.body().contains(QStringLiteral("换项目前")));
        QVERIFY(!f.field(f.first, "Content").contains(QStringLiteral("换项目前")));

        f.messages.clear();
        f.answer = [](const QString&) { return int(vbYes); };
        openOther();
        QCOMPARE(f.messages, (QStringList{kLeaveQuestion, QStringLiteral(" 修改记录已经保存 ")}));
        QCOMPARE(SysSettings.LastProject, QStringLiteral("Q"));
        Database p;
        QVERIFY(p.open(ProjectDatabaseFile("P")));
        QVERIFY(p.scalar("SELECT Content FROM tblMain WHERE ID = ?", {f.first}).toString().contains(QStringLiteral("换项目前")));
    }

    // The database manager's job closes the project's database only while
    // the main window is held, and asks about the editor's typing first; the
    // project is open again when the job ends, so typing and saving beside
    // the manager work, and closing the manager keeps what the editor holds.
    void databaseManagerJobLeavesTheWindowOnAnOpenDatabase()
    {
        Fixture f;
        f.editListedRecord(f.first);
        f.typeIntoBody(QStringLiteral("XYZ7"));
        f.answer = [](const QString&) { return int(vbYes); };
        f.w->menus.System_DbManage->trigger();
        QCOMPARE(f.messages, (QStringList{kLeaveQuestion, QStringLiteral(" 修改记录已经保存 ")}));
        QVERIFY(f.field(f.first, "Content").contains(QStringLiteral("XYZ7")));
        frmDbManage* manager = nullptr;
        for (frmDbManage* m : f.w->findChildren<frmDbManage*>())
            if (m->isVisible())
                manager = m;
        QVERIFY(manager);
        QVERIFY(f.w->isEnabled()); // modeless: the window stays the user's

        // Typed while the manager is open (the main window activated, as a
        // click on it does): the compaction asks first.
        auto toMainWindow = [&f] {
            f.w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
        };
        toMainWindow();
        f.typeMoreIntoBody(QStringLiteral("Q8"));
        f.messages.clear();
        manager->tabstrp->setCurrentIndex(2);
        QTest::mouseClick(manager->cmdCompactDB, Qt::LeftButton);
        QCOMPARE(f.messages, (QStringList{kLeaveQuestion, QStringLiteral(" 修改记录已经保存 ")}));
        QVERIFY(!CurrentDB.isOpen());
        QVERIFY(!f.w->isEnabled());
        QCOMPARE(MainHold::of(f.w.get())->jobNames(), QStringList{QStringLiteral("数据库管理")});
        QTRY_COMPARE_WITH_TIMEOUT(manager->Label1[2]->text(), QStringLiteral("数据库压缩与修复作业已完成"), kWait);
        QVERIFY(CurrentDB.isOpen());
        QVERIFY(f.w->isEnabled());
        QVERIFY(f.field(f.first, "Content").contains(QStringLiteral("Q8")));

        // After the job: typed and saved with Ctrl+S, then with 保存.
        f.messages.clear();
        toMainWindow();
        f.editListedRecord(f.first);
        f.typeIntoBody(QStringLiteral("R9"));
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.field(f.first, "Content").contains(QStringLiteral("R9")), kWait);
        f.typeMoreIntoBody(QStringLiteral("S0"));
        QTest::mouseClick(f.w->Toolbar->button(3), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f.field(f.first, "Content").contains(QStringLiteral("S0")), kWait);
        QCOMPARE(f.messages, (QStringList{QStringLiteral(" 修改记录已经保存 "), QStringLiteral(" 修改记录已经保存 ")}));

        // Typed, then the manager closed: no question, nothing reloaded, the
        // typing still in the editor and saved after.
        f.typeMoreIntoBody(QStringLiteral("T1"));
        f.messages.clear();
        QTest::mouseClick(manager->CmdTabClose, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!f.w->findChild<frmDbManage*>(), kWait);
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(SysMode, EditMode::Edit);
        QVERIFY(f.editorUp());
        QVERIFY(f.body().contains(QStringLiteral("T1")));
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.field(f.first, "Content").contains(QStringLiteral("T1")), kWait);
        QCOMPARE(f.messages, QStringList{QStringLiteral(" 修改记录已经保存 ")});

        // A save that cannot write (the database closed, as another job
        // closes it) says so, and the typing stays in the editor.
        f.typeMoreIntoBody(QStringLiteral("U2"));
        CloseAllDB();
        f.messages.clear();
        QVERIFY(!f.w->recordPane->confirmLeaveRecord());
        QCOMPARE(f.messages.size(), 2);
        QCOMPARE(f.messages[0], kLeaveQuestion);
        QVERIFY2(f.messages[1].startsWith(QStringLiteral("记录没有保存：")), qPrintable(f.messages[1]));
        QVERIFY(f.body().contains(QStringLiteral("U2")));
    }

    // Released, the mode button leaves the editor for the record page: with
    // changes not saved it asks first. Cancel keeps the editor in front as
    // typed, No drops the changes, Yes stores them before the page shows.
    void modeButtonAsksBeforeLeavingTheEditor()
    {
        Fixture f;
        f.editListedRecord(f.first);
        const QStringList first = f.row(f.first);
        QToolButton* mode = f.w->Toolbar->button(4);
        WebBrowser* view = f.w->WebBrowser1;
        f.typeIntoBody(QStringLiteral("未保存的话"));

        f.answer = [](const QString&) { return int(vbCancel); };
        mode->click();
        QCOMPARE(f.messages, QStringList{kLeaveQuestion});
        QVERIFY(mode->isChecked());
        QCOMPARE(SysMode, EditMode::Edit);
        QVERIFY(f.body().contains(QStringLiteral("未保存的话")));
        QCOMPARE(f.row(f.first), first);

        f.messages.clear();
        f.answer = [](const QString&) { return int(vbNo); };
        mode->click();
        QCOMPARE(f.messages, QStringList{kLeaveQuestion});
        QVERIFY(!mode->isChecked());
        QCOMPARE(SysMode, EditMode::View);
        QTRY_COMPARE_WITH_TIMEOUT(f.w->addresses->shownPage(view), PageKind::Record, kWait);
        QCOMPARE(f.row(f.first), first);
        // Pressed again: the record as stored, without a question.
        f.messages.clear();
        f.editRecord(f.first);
        QVERIFY(!f.body().contains(QStringLiteral("未保存的话")));
        QVERIFY(f.messages.isEmpty());

        f.typeIntoBody(QStringLiteral("要保存的话"));
        f.answer = [](const QString&) { return int(vbYes); };
        mode->click();
        QCOMPARE(f.messages, (QStringList{kLeaveQuestion, QStringLiteral(" 修改记录已经保存 ")}));
        QVERIFY(!mode->isChecked());
        QVERIFY(f.field(f.first, "Content").contains(QStringLiteral("要保存的话")));
        QTRY_VERIFY_WITH_TIMEOUT(view->evaluate("document.body.innerText").toString().contains(QStringLiteral("要保存的话")),
                                 kWait);
    }

    // The title box follows a rename in the list: a title typed into the
    // list after a new record was made is not undone by the next save.
    void titleBoxFollowsTheList()
    {
        Fixture f;
        f.clickNode("C01");
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 2, kWait);
        QGuiApplication::clipboard()->setText(QStringLiteral("剪贴板里的猜测"));
        f.w->menus.Edit_CreateNew->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 3, kWait);
        const qint64 id = CurrentDB.scalar("SELECT max(ID) FROM tblMain").toLongLong();
        // The title opens for typing in the list.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QLineEdit*>(QApplication::focusWidget()), kWait);
        QLineEdit* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        box->selectAll();
        typeText(box, QStringLiteral("我的标题"));
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(f.field(id, "Title"), QStringLiteral("我的标题"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(f.w->WebBrowser2->elementValue("title"), QStringLiteral("我的标题"), kWait);

        QTRY_VERIFY_WITH_TIMEOUT(f.w->WebBrowser2->evaluate("vnkBodyLoaded()").toBool(), kWait);
        f.typeIntoBody(QStringLiteral("正文"));
        f.pressSave();
        QTRY_VERIFY2_WITH_TIMEOUT(f.field(id, "Content").contains(QStringLiteral("正文")),
                                  qPrintable(f.messages.join('|') + f.field(id, "Content")), kWait);
        QCOMPARE(f.field(id, "Title"), QStringLiteral("我的标题"));
        QCOMPARE(f.w->ListView->textAt(0), QStringLiteral("我的标题"));
    }

    // The boxes show plain text; a record saved twice without a touch keeps
    // every field byte for byte, whatever another writer stored.
    void untouchedFieldsStayByteForByte()
    {
        Fixture f;
        const QString title = QString(110, QChar(u'长')) + QStringLiteral("]");
        CurrentDB.execute("UPDATE tblMain SET Title = ?, Author = '作者]', Others = ?, Source = ?, "
                          "Content = '<P>第二篇 ガ &amp; <B>粗</B></P>' WHERE ID = ?",
                          {title, QStringLiteral("备注 ガ Jn3;"), QStringLiteral("梦溪笔谈&nbsp;卷十八<BR>沈括"), f.second});
        const QStringList before = f.row(f.second);
        f.clickNode("C01");
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 2, kWait);
        f.editRecord(f.second);
        QCOMPARE(f.w->WebBrowser2->elementValue("source"), QStringLiteral("梦溪笔谈 卷十八 沈括"));
        for (int i = 0; i < 2; ++i) {
            f.messages.clear();
            f.pressSave();
            QTRY_COMPARE_WITH_TIMEOUT(f.messages, QStringList{QStringLiteral(" 修改记录已经保存 ")}, kWait);
            QCOMPARE(f.row(f.second), before);
        }
        // A typed source is stored as the box shows it, in HTML.
        f.typeIntoBox("source", QStringLiteral(" 卷一"));
        f.pressSave();
        QTRY_COMPARE_WITH_TIMEOUT(f.field(f.second, "Source"),
                                  QStringLiteral("梦溪笔谈&nbsp;卷十八&nbsp;沈括&nbsp;卷一"), kWait);
        QCOMPARE(f.field(f.second, "Title"), title);
    }

    // Another record in the editor starts at its top, wherever the one
    // before was scrolled to.
    void anotherRecordInTheEditorStartsAtItsTop()
    {
        Fixture f;
        QString longBody;
        for (int i = 0; i < 300; ++i)
            longBody += QStringLiteral("<p>段落 %1</p>").arg(i);
        CurrentDB.execute("UPDATE tblMain SET Content = ?", {longBody});
        f.editListedRecord(f.first);
        f.typeIntoBody(QStringLiteral("end"));
        const QString scrolled = QStringLiteral("CKEDITOR.instances.editorArea.window.$.scrollY");
        QTRY_VERIFY_WITH_TIMEOUT(f.w->WebBrowser2->evaluate(scrolled).toDouble() > 100, kWait);
        f.answer = [](const QString&) { return int(vbNo); };
        f.editRecord(f.second);
        QTRY_COMPARE_WITH_TIMEOUT(f.w->WebBrowser2->evaluate(scrolled).toDouble(), 0.0, kWait);
        QCOMPARE(f.field(f.first, "Content"), longBody);
    }

    // A long body (laid out in runs in the editor) converts as a short one.
    void aLongBodyConverts()
    {
        Fixture f;
        QString longBody;
        for (int i = 0; longBody.size() < 300000; ++i)
            longBody += QStringLiteral("<p>第%1段：知识管理的正文。</p>\n").arg(i);
        CurrentDB.execute("UPDATE tblMain SET Content = ?", {longBody});
        f.editListedRecord(f.first);
        QTRY_VERIFY_WITH_TIMEOUT(f.w->WebBrowser2->evaluate("vnkBodyLoaded()").toBool(), kWait);
        f.w->menus.Tool_J2F->trigger();
        f.answer = [](const QString&) { return int(vbYes); };
        f.messages.clear();
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(!f.messages.isEmpty(), kWait);
        QCOMPARE(f.messages, QStringList{QStringLiteral(" 修改记录已经保存 ")});
        QVERIFY(f.field(f.first, "Content").contains(QStringLiteral("知識管理")));
        QVERIFY(!f.field(f.first, "Content").contains(QStringLiteral("知识管理")));
    }

    // A record found by a search and saved stays where it lies: the status
    // bar keeps its category, the last category is not moved to the
    // transfer category, and the list's 更新时间 shows the save at once.
    void updateSavedFromSearchResultsStaysInItsCategory()
    {
        Fixture f;
        f.clickNode("C");
        searchFromTheBar(f, QStringLiteral("第一篇"));
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 1, kWait);
        f.editRecord(f.first);
        QVERIFY(f.w->TreeView->selectedKey().size() < 3); // no category of its own
        const QString node = SysSettings.LastNode;
        QCOMPARE(f.w->StatusBar->text(5), QStringLiteral("ClassName: 资料"));
        const int row = f.w->ListView->rowOfKey(QStringLiteral("ID%1").arg(f.first));
        QCOMPARE(f.w->ListView->textAt(row, 1), QStringLiteral("26-01-01 00:00"));

        f.typeIntoBox("author", QStringLiteral("沈括"));
        f.messages.clear();
        f.pressSave();
        QTRY_COMPARE_WITH_TIMEOUT(f.field(f.first, "Author"), QStringLiteral("沈括"), kWait);
        QCOMPARE(f.messages, QStringList{QStringLiteral(" 修改记录已经保存 ")});
        QCOMPARE(f.field(f.first, "ClassID"), QStringLiteral("01"));
        QCOMPARE(f.w->StatusBar->text(5), QStringLiteral("ClassName: 资料"));
        QCOMPARE(SysSettings.LastNode, node);
        const QString saved = QDateTime::fromString(f.field(f.first, "TimeEdit"), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                  .toString(QStringLiteral("yy-MM-dd HH:mm"));
        QVERIFY(!saved.startsWith(QStringLiteral("26-01-01")));
        QCOMPARE(f.w->ListView->textAt(f.w->ListView->rowOfKey(QStringLiteral("ID%1").arg(f.first)), 1), saved);
    }

    // A source address typed with a user and password is stored and shown
    // on the record page without the password.
    void sourceIsStoredWithoutItsPassword()
    {
        Fixture f;
        f.editListedRecord(f.first);
        f.typeIntoBox("source", QStringLiteral("http://me:secret@example.com/a"));
        f.messages.clear();
        f.pressSave();
        QTRY_COMPARE_WITH_TIMEOUT(f.field(f.first, "Source"), QStringLiteral("http://me@example.com/a"), kWait);
        f.w->Toolbar->button(4)->click(); // back to the record page
        QTRY_COMPARE_WITH_TIMEOUT(f.w->WebBrowser1->title(), QStringLiteral("第一篇"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(f.w->WebBrowser1->isDocumentComplete(), kWait);
        const QString page = f.w->WebBrowser1->evaluate("document.documentElement.outerHTML").toString();
        QVERIFY(page.contains(QStringLiteral("me@example.com/a")));
        QVERIFY(!page.contains(QStringLiteral("secret")));
    }

    // The scope box and the search agree: "所有分类" searches the whole
    // project, however the box came to read it, and the category's entry
    // only that category.
    void searchScopeIsWhatTheBoxReads()
    {
        Fixture f;
        QComboBox* scope = f.w->fraSearch->comClass;
        QCOMPARE(scope->count(), 1);
        QCOMPARE(scope->currentText(), QStringLiteral("所有分类"));
        // A new record from the root goes into the transfer category, which
        // becomes the current one; the box still reads "所有分类".
        QGuiApplication::clipboard()->clear();
        f.w->Toolbar->button(2)->click();   // 新建
        QTRY_COMPARE_WITH_TIMEOUT(CurrentDB.scalar("SELECT count(*) FROM tblMain WHERE ClassID = '98'").toInt(), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QLineEdit*>(QApplication::focusWidget()), kWait);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(scope->currentText(), QStringLiteral("所有分类"));
        f.messages.clear();
        searchFromTheBar(f, QStringLiteral("第一篇"));
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 1, kWait);
        QCOMPARE(f.w->ListView->textAt(0), QStringLiteral("第一篇"));
        QVERIFY(f.messages.isEmpty());

        // A category clicked: its entry searches it alone, "所有分类" everything.
        f.clickNode("C01");
        QTRY_COMPARE_WITH_TIMEOUT(scope->count(), 2, kWait);
        QCOMPARE(scope->currentText(), QStringLiteral("资料"));
        searchFromTheBar(f, QStringLiteral("VNK"));
        QTRY_COMPARE_WITH_TIMEOUT(f.messages, QStringList{QStringLiteral("无相关记录 ！")}, kWait);
        scope->setFocus();
        QTest::keyClick(scope, Qt::Key_Down);
        QCOMPARE(scope->currentText(), QStringLiteral("所有分类"));
        searchFromTheBar(f, QStringLiteral("VNK"));
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 1, kWait);
        QCOMPARE(f.w->ListView->textAt(0), QStringLiteral("新建 VNK 文档"));
    }

    // Every key that moves the list to another row shows that row's record:
    // the page, the key in the status bar and the next Up or Down agree with
    // the marked row.
    void keysThatMoveTheListShowTheRow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("fromFirstRow");
        QTest::newRow("End") << int(Qt::Key_End) << true;
        QTest::newRow("Home") << int(Qt::Key_Home) << false;
        QTest::newRow("PageDown") << int(Qt::Key_PageDown) << true;
        QTest::newRow("PageUp") << int(Qt::Key_PageUp) << false;
    }
    void keysThatMoveTheListShowTheRow()
    {
        QFETCH(int, key);
        QFETCH(bool, fromFirstRow);
        Fixture f;
        {
            Database db;
            QVERIFY(db.open(ProjectDatabaseFile("P")));
            QVERIFY(db.execute("INSERT INTO tblMain (IDKey, ClassID, Title, Content, TimeEdit) VALUES "
                               "('20260101000000103','01','第三篇','<p>第三篇</p>','2026-01-03 00:00:00')"));
        }
        const QStringList titles = {QStringLiteral("第三篇"), QStringLiteral("第二篇"), QStringLiteral("第一篇")};
        f.clickNode("C01");
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 3, kWait);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(f.w->ListView->textAt(row), titles[row]);
        WebBrowser* view = f.w->WebBrowser1;
        const int start = fromFirstRow ? 0 : 2;
        const int end = fromFirstRow ? 2 : 0;
        RecordList* list = f.w->ListView;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->indexOfRow(start)).center());
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), titles[start], kWait);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), titles[end], kWait);
        QCOMPARE(list->currentKey(), QStringLiteral("ID") + SysSettings.LastItem);
        QCOMPARE(f.w->StatusBar->text(6), QStringLiteral("IDKey: 2026010100000010%1").arg(3 - end));
        // The next step goes on from the row shown.
        QTest::keyClick(QApplication::focusWidget(), fromFirstRow ? Qt::Key_Up : Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), titles[1], kWait);
    }

    void markerPensFromTheToolBar()
    {
        Fixture f;
        f.clickNode("C01");
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 2, kWait);
        f.clickRecord(f.second);
        QTRY_COMPARE_WITH_TIMEOUT(f.w->WebBrowser1->title(), QStringLiteral("第二篇"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(f.w->WebBrowser1->isDocumentComplete(), kWait);
        f.w->WebBrowser1->evaluate("(function(){var r=document.createRange();"
                                   "r.selectNodeContents(document.querySelector('#iContent p'));"
                                   "getSelection().removeAllRanges();getSelection().addRange(r);})()");
        QTest::mouseClick(f.w->tbrMarker->button("red"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f.field(f.second, "Content").contains("background-color: rgb(255, 0, 0)"), kWait);
        // The next record page takes the pen over.
        f.clickRecord(f.first);
        QTRY_COMPARE_WITH_TIMEOUT(f.w->WebBrowser1->title(), QStringLiteral("第一篇"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(f.w->WebBrowser1->elementValue("sMarkerMode"), QStringLiteral("TRUE"), kWait);
        QCOMPARE(f.w->WebBrowser1->elementValue("sBackColor"), QStringLiteral("#FF0000"));
    }

    // A picture typed into the body's source by its file address is stored
    // with the record at the save, as a fetched one is; a file that is no
    // picture keeps its address.
    void picturesNamedByFileAddressAreStoredAtTheSave()
    {
        Fixture f;
        QTemporaryDir dir;
        const QString png = dir.filePath("pic.png");
        QVERIFY(writePicture(png));
        const QString notes = dir.filePath("notes.jpg");
        {
            QFile text(notes);
            QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not a picture") > 0);
        }
        f.editListedRecord(f.second);
        const QString typed = "<p><img src=\"" + QUrl::fromLocalFile(png).toString() + "\"><img src=\""
                              + QUrl::fromLocalFile(notes).toString() + "\"></p>";
        f.typeIntoSource(typed);
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(" 修改记录已经保存 "), kWait);

        const QStringList stored = QDir(ProjectAttachmentFolder("P")).entryList(QDir::Files);
        QCOMPARE(stored.size(), 1);
        QFile copy(QDir(ProjectAttachmentFolder("P")).filePath(stored.first()));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QFile original(png);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), original.readAll());
        const QString content = f.field(f.second, "Content");
        QVERIFY2(content.contains("<img src=\"" + stored.first() + "\""), qPrintable(content));
        QVERIFY(content.contains(QUrl::fromLocalFile(notes).toString()));
        QVERIFY(!content.contains(png));
    }
    // Text another program drags into the editor's page is taken as a copy,
    // also when it proposes a move: its source keeps the text.
    void textDraggedIntoTheEditorIsACopy()
    {
        Fixture f;
        f.editListedRecord(f.second);
        WebBrowser* editor = f.w->WebBrowser2;
        QMimeData text;
        text.setText(QStringLiteral("拖来的文字"));
        const QPoint at = centreOf(editor, "document.querySelector('.cke_wysiwyg_frame')");
        const DragAnswer answer = dragFromOutside(editor, &text, at);
        QCOMPARE(answer.told(), Qt::CopyAction);
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(QStringLiteral("拖来的文字")), kWait);
    }

    // Styles typed into the body's source, plain or after a comment form
    // that the browser ends at once, style the record once it is saved,
    // never the record page around it.
    void stylesTypedIntoTheSourceStayInTheRecord_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::newRow("plain") << QString();
        QTest::newRow("<!-->") << QStringLiteral("<!-->");
        QTest::newRow("<!--->") << QStringLiteral("<!--->");
    }
    void stylesTypedIntoTheSourceStayInTheRecord()
    {
        QFETCH(QString, opener);
        Fixture f;
        f.editListedRecord(f.second);
        f.typeIntoSource(opener + "<style>body{background:#00ff00}</style>");
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(" 修改记录已经保存 "), kWait);
        const QString content = f.field(f.second, "Content");
        QVERIFY2(content.contains(".vnk-own-style{background:#00ff00}"), qPrintable(content));

        // The record page: the record's block is green, the page is not.
        f.w->Toolbar->button(4)->click();
        WebBrowser* view = f.w->WebBrowser1;
        const auto background = [view](const char* element) {
            return view->evaluate(QStringLiteral("(function(){var e=%1;return e?getComputedStyle(e).backgroundColor:'none';})()")
                                      .arg(QLatin1String(element)))
                .toString();
        };
        const QString lime = QStringLiteral("rgb(0, 255, 0)");
        QTRY_COMPARE_WITH_TIMEOUT(background("document.querySelector('#iContent .vnk-own-style')"), lime, kWait);
        QVERIFY(background("document.body") != lime);
        QVERIFY(background("document.getElementById('iContent')") != lime);
    }

    // An imported page with its own styles keeps its look through an edit
    // and a save: its background and its borders stay where they were (a
    // picture of the record page, before and after).
    void importedStyledPageKeepsItsLookThroughASave()
    {
        Fixture f;
        QTemporaryDir dir;
        const QString file = dir.filePath("styled.htm");
        {
            QFile page(file);
            QVERIFY(page.open(QIODevice::WriteOnly));
            page.write("<html><head><meta charset=\"utf-8\"><title>\xe6\xa0\xb7\xe5\xbc\x8f</title>"
                       "<style>body{background:#00ff00} p{border:4px solid #ff0000;color:#0000ff}</style></head>"
                       "<body><p>\xe5\xb8\xa6\xe6\xa0\xb7\xe5\xbc\x8f\xe7\x9a\x84\xe6\xad\xa3\xe6\x96\x87</p></body></html>");
        }
        const ImportedPage imported = ReadImportedPage(file);
        QVERIFY(imported.ok);
        QVERIFY(CurrentDB.execute("UPDATE tblMain SET Content = ? WHERE ID = ?", {imported.content, f.second}));

        WebBrowser* view = f.w->WebBrowser1;
        struct Look {
            int lime = 0;
            int red = 0;
        };
        const auto look = [view] {
            const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
            Look l;
            for (int y = 0; y < shot.height(); ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
                for (int x = 0; x < shot.width(); ++x) {
                    l.lime += line[x] == qRgb(0, 255, 0);
                    l.red += line[x] == qRgb(255, 0, 0);
                }
            }
            return l;
        };
        const auto near = [](int a, int b) { return std::abs(a - b) <= std::max(a, b) / 20; };
        f.clickNode("C01");
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 2, kWait);
        f.clickRecord(f.second);
        QTRY_VERIFY_WITH_TIMEOUT(look().lime > 1000 && look().red > 100, kWait);
        const Look before = look();
        testShot(view, "styled-page-before");

        f.editRecord(f.second);
        f.typeIntoBody(QStringLiteral("改"));
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(" 修改记录已经保存 "), kWait);
        const QString content = f.field(f.second, "Content");
        QVERIFY2(content.contains(QStringLiteral("改")), qPrintable(content));
        QCOMPARE(content.count("vnk-own-style\""), 1);
        QVERIFY2(!content.contains("<title", Qt::CaseInsensitive) && !content.contains("<html", Qt::CaseInsensitive),
                 qPrintable(content));

        f.w->Toolbar->button(4)->click();
        QTRY_VERIFY_WITH_TIMEOUT(view->evaluate("document.getElementById('iContent').textContent").toString().contains(
                                     QStringLiteral("改")),
                                 kWait);
        QTRY_VERIFY_WITH_TIMEOUT(near(look().lime, before.lime) && near(look().red, before.red), kWait);
        testShot(view, "styled-page-after");
    }

    // Pictures stored at a save change their sources in the editor in
    // place: the same elements stay (with the caret and the undo steps), the
    // keys typed after the save stay and count as a change, and a save
    // without them writes the same body again.
    void picturesStoredAtASaveChangeInPlace()
    {
        Fixture f;
        QTemporaryDir dir;
        const QString png = dir.filePath("pic & more.png");
        QVERIFY(writePicture(png));
        f.editListedRecord(f.second);
        WebBrowser* editor = f.w->WebBrowser2;
        f.typeIntoBody(QStringLiteral("图前"));
        QVERIFY(f.w->recordPane->insertIntoEditor("<img src=\"" + QUrl::fromLocalFile(png).toString() + "\">"));
        const QString picture = "CKEDITOR.instances.editorArea.editable().$.querySelector('img')";
        QTRY_VERIFY_WITH_TIMEOUT(editor->evaluate("(function(){var i=" + picture + ";if(!i)return false;i.vnkSame=true;return true;})()").toBool(), kWait);
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(" 修改记录已经保存 "), kWait);
        const QStringList stored = QDir(ProjectAttachmentFolder("P")).entryList(QDir::Files);
        QCOMPARE(stored.size(), 1);
        const QString content = f.field(f.second, "Content");
        QVERIFY2(content.contains("src=\"" + stored.first() + "\""), qPrintable(content));
        QTRY_VERIFY_WITH_TIMEOUT(editor->evaluate("vnkBodyLoaded()").toBool(), kWait);
        QVERIFY(editor->evaluate(picture + ".vnkSame===true").toBool());
        QCOMPARE(editor->evaluate(picture + ".getAttribute('data-cke-saved-src')").toString(),
                 editorAttachmentPrefix("P") + stored.first());
        QVERIFY(!editor->evaluate("vnkBodyChanged()").toBool());
        QVERIFY(!f.w->recordPane->hasUnsavedChanges());

        f.typeMoreIntoBody(QStringLiteral("图后"));
        QVERIFY(f.w->recordPane->hasUnsavedChanges());
        f.messages.clear();
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(" 修改记录已经保存 "), kWait);
        QVERIFY(f.field(f.second, "Content").contains(QStringLiteral("图后")));
        QCOMPARE(f.field(f.second, "Content").count(stored.first()), 1);
        QCOMPARE(QDir(ProjectAttachmentFolder("P")).entryList(QDir::Files).size(), 1);
    }
};

int main(int argc, char** argv)
{
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    TestRecordWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_recordwindow.moc"
