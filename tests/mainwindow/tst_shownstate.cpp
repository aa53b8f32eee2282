// What the user reads in the main window is what the data says, through real
// clicks and keys: the record page's menu, titles with katakana tokens, the
// status bar after the actions that change it, the list's sort marks, the
// project page after a deletion and the chart's legend.
#include "DamagedDb.h"
#include "TestDialogs.h"
#include "TestHome.h"
#include "TestKeys.h"
#include "TestWait.h"
#include "app/mainwindow/MainStatusBar.h"
#include "app/mainwindow/ProjectListPane.h"
#include "app/mainwindow/frmMain.h"
#include "MainWindowFixture.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "catalog/search/SearchBar.h"
#include "common/QtChinese.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/dbmanager/frmDbManage.h"
#include "app/mainwindow/MainMenus.h"
#include "platform/Database.h"
#include "platform/Forms.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"

#include <QComboBox>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest>

using namespace vnk;

namespace {

// The main window on project "P": categories 01 and 02, two records in 01,
// one in 02 and one in the recycle bin.
struct Shown {
    TestHome home;
    MessageBoxes boxes{vbYes};
    std::unique_ptr<frmMain> w;

    explicit Shown(const QStringList& otherProjects = {}, const std::function<void(Database&)>& more = {})
    {
        for (const QString& name : otherProjects)
            home.createProject(name);
        home.createCurrentProject("P");
        Database db;
        db.open(ProjectDatabaseFile("P"));
        db.execute("INSERT INTO tblCategory (ClassID, Category) VALUES ('01','甲类'), ('02','乙类')");
        db.execute("INSERT INTO tblMain (IDKey, ClassID, Title, Content, Others, TimeEdit) VALUES "
                   "('20260101000000001','01','Jn1;ンJn23;ム与唐朝','<p>正文 Jn0;</p>','备注 Jn11;ケット','2026-01-01 00:00:00'),"
                   "('20260101000000002','01','平常的一天','二','','2026-01-03 00:00:00'),"
                   "('20260101000000003','02','兴奋剂','三','','2026-01-02 00:00:00'),"
                   "('20260101000000004','99','废弃','四','','2026-01-04 00:00:00')");
        if (more)
            more(db);
        db.close();
        SetDefaultConfig();
        w = openMainWindow({1200, 760});
        w->activateWindow();
    }

    QString panel(int n) const { return w->StatusBar->text(n); }
    QString sum(qint64 listed) const { return QStringLiteral("Sum: %1 / %2").arg(listed).arg(RecordTotal); }
    void clickNode(const QString& key, Qt::MouseButton button = Qt::LeftButton)
    {
        QTreeWidgetItem* node = w->TreeView->nodeByKey(key);
        QVERIFY(node);
        w->TreeView->scrollToItem(node);
        QTest::mouseClick(w->TreeView->viewport(), button, {}, w->TreeView->visualItemRect(node).center());
    }
    void clickRow(int row)
    {
        RecordList* list = w->ListView;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->indexOfRow(row)).center());
    }
    int rowOf(const QString& shownTitle) const
    {
        for (int i = 0; i < w->ListView->rowCount(); ++i)
            if (w->ListView->textAt(i) == shownTitle)
                return i;
        return -1;
    }
    void clickHeader(int section)
    {
        QHeaderView* h = w->ListView->header();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2));
    }
    QStringList headers() const
    {
        return {w->ListView->model()->headerData(0, Qt::Horizontal).toString(),
                w->ListView->model()->headerData(1, Qt::Horizontal).toString()};
    }
    QJsonObject pageJson(const QString& script)
    {
        return QJsonDocument::fromJson(w->WebBrowser1->evaluate(script).toString().toUtf8()).object();
    }
    static void type(const QString& text) { typeChars(text); }
};

// With VNK_SHOT_DIR set, a picture of `w` for a person to look at.
void shot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("VNK_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QMenu* shownPopup()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

} // namespace

class TestShownState : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { LoadQtChinese(QCoreApplication::instance()); }

    // The record page's right-click menu (no menu of the program's own set):
    // the engine's, in Chinese, without going back to an older copy of the
    // record or showing the source the program wrote.
    void recordPageMenuIsChineseAndStaysOnTheRecord()
    {
        Shown s;
        SysSettings.ShowSysMenu = QStringLiteral("False");
        s.clickNode(QStringLiteral("C01"));
        s.clickRow(s.rowOf(QStringLiteral("平常的一天")));
        WebBrowser* view = s.w->WebBrowser1;
        QVERIFY(waitUntil([&] { return view->isDocumentComplete() && view->title() == QStringLiteral("平常的一天"); }));
        // A second record was shown before it: the engine has a page to go back to.
        s.clickRow(s.rowOf(QStringLiteral("ガンダム与唐朝")));
        QVERIFY(waitUntil([&] { return view->isDocumentComplete() && view->title() == QStringLiteral("ガンダム与唐朝"); }));

        struct Case {
            const char* what;
            QString select; // script run before the right-click, "" for none
        };
        const Case cases[] = {
            {"blank page area", QString()},
            {"selected text", QStringLiteral("var r=document.createRange();r.selectNodeContents(document.getElementById('iContent'));"
                                             "getSelection().removeAllRanges();getSelection().addRange(r);1")},
        };
        const QStringList navigation{QStringLiteral("Back"), QStringLiteral("Forward"), QStringLiteral("Reload"),
                                     QStringLiteral("View page source"), QStringLiteral("Save page"),
                                     QStringLiteral("后退"), QStringLiteral("前进"), QStringLiteral("重新加载"),
                                     QStringLiteral("查看页面源代码"), QStringLiteral("保存页面")};
        // The page counts the buttons it saw go up: the clicks of one case
        // reach it before the next case's selection is made (the selection
        // is made by script, which may overtake clicks still on their way).
        QVERIFY(view->evaluate(QStringLiteral("window.addEventListener('mouseup',function(){window.vnkUps=(window.vnkUps||0)+1},true);1"))
                    .isValid());
        int ups = 0;
        for (const Case& c : cases) {
            QPoint at(30, view->height() - 30);
            if (!c.select.isEmpty()) {
                QVERIFY(view->evaluate(c.select).isValid());
                // The reader sees the text selected before the right-click.
                QVERIFY2(waitUntil([&] { return !view->selectedText().isEmpty(); }), c.what);
                const QJsonObject r = s.pageJson(QStringLiteral(
                    "var b=document.getElementById('iContent').getBoundingClientRect();"
                    "JSON.stringify({x:b.left+4,y:b.top+b.height/2})"));
                at = QPoint(qRound(r["x"].toDouble()), qRound(r["y"].toDouble()));
            }
            QTest::mouseClick(view->focusProxy(), Qt::RightButton, {}, at);
            if (c.select.isEmpty()) {
                // Only navigation was on offer there: nothing of it shows.
                QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, at);
                ups += 2;
                QVERIFY2(waitUntil([&] { return view->evaluate(QStringLiteral("window.vnkUps||0")).toInt() >= ups; }), c.what);
                QVERIFY2(!shownPopup(), c.what);
                continue;
            }
            QVERIFY2(waitUntil([] { return shownPopup() != nullptr; }), c.what);
            QMenu* menu = shownPopup();
            QStringList texts;
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && a->isVisible())
                    texts << a->text().remove(QLatin1Char('&'));
            QVERIFY2(texts.contains(QStringLiteral("复制")), qPrintable(texts.join('|')));
            for (const QString& text : texts) {
                QVERIFY2(!navigation.contains(text), qPrintable(text));
                // Chinese throughout: no word of English letters.
                QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}"))), qPrintable(text));
            }
            QVERIFY(!menu->actions().contains(view->pageAction(QWebEnginePage::Back)));
            shot(menu, QStringLiteral("page-menu"));
            menu->close();
        }
        QCOMPARE(view->title(), QStringLiteral("ガンダム与唐朝"));
    }

    // Katakana stored as tokens reads as katakana in the list, its tips, the
    // record page and the editor's fields.
    void katakanaTokensReadAsKatakana()
    {
        Shown s;
        s.clickNode(QStringLiteral("C01"));
        const int row = s.rowOf(QStringLiteral("ガンダム与唐朝"));
        QVERIFY2(row >= 0, qPrintable(s.w->ListView->textAt(0) + '|' + s.w->ListView->textAt(1)));
        const QModelIndex item = s.w->ListView->indexOfRow(row);
        QCOMPARE(item.data(Qt::DisplayRole).toString(), QStringLiteral("ガンダム与唐朝"));
        QCOMPARE(item.data(Qt::ToolTipRole).toString(), QStringLiteral("ガンダム与唐朝"));

        s.clickRow(row);
        WebBrowser* view = s.w->WebBrowser1;
        QVERIFY(waitUntil([&] { return view->isDocumentComplete() && view->title() == QStringLiteral("ガンダム与唐朝"); }));
        QCOMPARE(view->elementValue("iTitle"), QStringLiteral("ガンダム与唐朝"));
        QVERIFY2(view->elementValue("iOthers").endsWith(QStringLiteral("备注 ポケット")), qPrintable(view->elementValue("iOthers")));
        QVERIFY(view->elementValue("iContent").contains(QStringLiteral("正文 ゴ")));

        // The editor's fields, and a save keeps the stored form.
        QTest::mouseDClick(s.w->ListView->viewport(), Qt::LeftButton, {},
                           s.w->ListView->visualRect(s.w->ListView->indexOfRow(row)).center());
        WebBrowser* editor = s.w->WebBrowser2;
        QVERIFY(waitUntil([&] { return editor->isDocumentComplete() && editor->elementValue("title") == QStringLiteral("ガンダム与唐朝"); }));
        QCOMPARE(editor->elementValue("others"), QStringLiteral("备注 ポケット"));
        QCOMPARE(CurrentDB.scalar("SELECT Title FROM tblMain WHERE IDKey = '20260101000000001'").toString(),
                 QStringLiteral("Jn1;ンJn23;ム与唐朝"));
    }

    // Panel 1 counts the rows beside it, panel 5 names the category, after
    // every action that changes them.
    void statusBarFollowsEachAction()
    {
        Shown s;
        QVERIFY(RecordTotal == 4);
        s.clickNode(QStringLiteral("C01"));
        QCOMPARE(s.panel(1), s.sum(2));

        // Deleting a record from the list by its key.
        s.clickRow(0);
        QTest::keyClick(s.w->ListView, Qt::Key_Delete);
        QCOMPARE(s.w->ListView->rowCount(), 1);
        QCOMPARE(s.panel(1), QStringLiteral("Sum: 1 / 4"));

        // A search without hits: the count of the empty list.
        QComboBox* box = s.w->fraSearch->txtSearchString;
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton, {}, box->lineEdit()->rect().center());
        s.type(QStringLiteral("没有这个词"));
        pressKey(Qt::Key_Return);
        QCOMPARE(s.w->ListView->rowCount(), 0);
        QVERIFY(s.boxes.shown(QStringLiteral("无相关记录")));
        QCOMPARE(s.panel(1), QStringLiteral("Sum: 0 / 4"));
        shot(s.w.get(), QStringLiteral("status-search-without-hits"));

        // Emptying the recycle bin (two records in it now).
        s.clickNode(QStringLiteral("E"));
        QCOMPARE(s.panel(1), QStringLiteral("Sum: 2 / 4"));
        s.clickNode(QStringLiteral("E"), Qt::RightButton);
        s.w->TreeView->action(QStringLiteral("mnuTreeview_DumpTrashbin"))->trigger();
        QCOMPARE(s.w->ListView->rowCount(), 0);
        QCOMPARE(s.panel(1), QStringLiteral("Sum: 0 / 2"));
        shot(s.w.get(), QStringLiteral("status-bin-emptied"));

        // A new category below 02: empty, and named.
        s.clickNode(QStringLiteral("C02"));
        QCOMPARE(s.panel(1), QStringLiteral("Sum: 1 / 2"));
        InputBoxes answer([](const QString&, const QString&, QString& text) {
            text = QStringLiteral("新的子类");
            return true;
        });
        s.clickNode(QStringLiteral("C02"), Qt::RightButton);
        s.w->TreeView->action(QStringLiteral("mnuTreeview_AddSubcat"))->trigger();
        QCOMPARE(s.w->TreeView->selectedKey(), QStringLiteral("C0200"));
        QCOMPARE(s.panel(1), QStringLiteral("Sum: 0 / 2"));
        QCOMPARE(s.panel(5), QStringLiteral("ClassName: 新的子类"));

        // A rename through the node's label: the panel takes the new name.
        s.clickNode(QStringLiteral("C02"), Qt::RightButton);
        QCOMPARE(s.panel(5), QStringLiteral("ClassName: 乙类"));
        s.w->TreeView->action(QStringLiteral("mnuTreeview_RenCat"))->trigger();
        QVERIFY(waitUntil([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }));
        auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        edit->selectAll();
        s.type(QStringLiteral("丙类"));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return s.w->TreeView->nodeByKey(QStringLiteral("C02"))->text(0) == QStringLiteral("丙类"); }));
        QCOMPARE(s.panel(5), QStringLiteral("ClassName: 丙类"));
        shot(s.w.get(), QStringLiteral("status-renamed"));
        QCOMPARE(CurrentDB.scalar("SELECT Category FROM tblCategory WHERE ClassID = '02'").toString(), QStringLiteral("丙类"));
    }

    // A project whose file went bad under the running program: the database
    // manager saves a copy of it as it is, the project then cannot be opened
    // again, and the window no longer shows the tree, list and count of the
    // file that was.
    void projectThatCannotReopenShowsNothingOfIt()
    {
        Shown s;
        s.clickNode(QStringLiteral("C01"));
        QCOMPARE(s.w->ListView->rowCount(), 2);
        QCOMPARE(s.panel(1), s.sum(2));
        QVERIFY(damage::smashPage(ProjectDatabaseFile("P"), 1));

        s.w->menus.System_DbManage->trigger();
        frmDbManage* manager = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<frmDbManage*>(top); m && m->isVisible())
                manager = m;
        QVERIFY(manager);
        QSignalSpy finished(manager, &frmDbManage::jobFinished);
        QTest::mouseClick(manager->cmdBackupDB, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return finished.size() == 1; }));
        // The copy as it is was offered and made; the reopen was refused.
        QVERIFY(s.boxes.shown(QStringLiteral("是否将数据库文件按原样复制为备份")));
        QVERIFY2(s.boxes.shown(QStringLiteral("无法打开项目数据库")), qPrintable(s.boxes.prompts().join('|')));
        QVERIFY(!CurrentDB.isOpen());
        QCOMPARE(s.w->TreeView->topLevelItemCount(), 0);
        QCOMPARE(s.w->ListView->rowCount(), 0);
        QVERIFY2(!s.panel(1).startsWith(QStringLiteral("Sum")), qPrintable(s.panel(1)));
        manager->close();
    }

    // One sort mark, on the column last clicked, and none on the next listing.
    void oneSortMarkOnTheSortedColumn()
    {
        Shown s;
        s.clickNode(QStringLiteral("C01"));
        s.clickHeader(1);
        const QStringList afterDate = s.headers();
        QCOMPARE(afterDate.at(0), QStringLiteral("标题"));
        QVERIFY2(afterDate.at(1).startsWith(QStringLiteral("更新时间 ")), qPrintable(afterDate.at(1)));
        s.clickHeader(0);
        QCOMPARE(s.headers().at(1), QStringLiteral("更新时间"));
        QVERIFY2(s.headers().at(0).startsWith(QStringLiteral("标题 ")), qPrintable(s.headers().at(0)));
        s.clickNode(QStringLiteral("C02"));
        QCOMPARE(s.headers(), (QStringList{QStringLiteral("标题"), QStringLiteral("更新时间")}));
    }

    // After a project is deleted, the page describes the row selected then.
    void projectPageForgetsADeletedProject()
    {
        Shown s({QStringLiteral("旧项目")});
        s.w->setSelectedTab(2);
        QTreeWidget* projects = s.w->projectPane->lvProjects;
        QVERIFY(waitUntil([&] { return projects->topLevelItemCount() == 2; }));
        QTreeWidgetItem* row = projects->findItems(QStringLiteral("旧项目"), Qt::MatchExactly).value(0);
        QVERIFY(row);
        QTest::mouseClick(projects->viewport(), Qt::LeftButton, {}, projects->visualItemRect(row).center());
        WebBrowser* view = s.w->WebBrowser1;
        QVERIFY(waitUntil([&] { return view->isDocumentComplete() && view->documentText().contains(QStringLiteral("旧项目")); }));

        QToolBar* bar = s.w->projectPane->tbrProjects;
        QAction* remove = bar->findChild<QAction*>(QStringLiteral("Delete"));
        QVERIFY(remove);
        QWidget* button = bar->widgetForAction(remove);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QVERIFY(s.boxes.shown(QStringLiteral("旧项目")));
        QCOMPARE(projects->topLevelItemCount(), 1);
        QVERIFY(waitUntil([&] {
            const QString text = view->documentText();
            return view->isDocumentComplete() && !text.contains(QStringLiteral("旧项目"))
                   && text.contains(QStringLiteral("项目名称： P"));
        }));
    }

    // Forty top-level categories: the legend keeps the normal font size,
    // keeps long names inside its box and scrolls.
    void pieLegendStaysLegible()
    {
        Shown s({}, [](Database& db) {
            for (int i = 3; i <= 42; ++i) {
                const QString code = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
                db.execute("INSERT INTO tblCategory (ClassID, Category) VALUES (?, ?)",
                           {code, QStringLiteral("第%1个很长很长的分类名称用来试一试图例的宽度够不够").arg(i)});
                db.execute("INSERT INTO tblMain (ClassID, Title, TimeEdit) VALUES (?, 'x', '2026-01-01 00:00:00')", {code});
            }
        });
        SysMode = EditMode::View;
        s.clickNode(QStringLiteral("C"));
        WebBrowser* view = s.w->WebBrowser1;
        const bool pieShown = waitUntil([&] { return view->isDocumentComplete() && view->title() == QStringLiteral("3D Pie"); });
        QVERIFY2(pieShown, qPrintable(QStringLiteral("complete %1 title '%2' url %3 loads %4 current %5 lost %6")
                                         .arg(view->isDocumentComplete()).arg(view->title(), view->url().toString())
                                         .arg(view->loadsStarted())
                                         .arg(s.w->TreeView->currentItem() ? s.w->TreeView->currentItem()->text(0) : QStringLiteral("-"))
                                         .arg(view->isPageLost())));
        QJsonObject r;
        QVERIFY(waitUntil([&] {
            r = s.pageJson(QStringLiteral(
                "(function(){var l=document.getElementById('pieLegend');if(!l)return '{}';"
                "var rows=l.querySelectorAll('.legendRow'),box=l.getBoundingClientRect(),out=0,small=1e9;"
                "for(var i=0;i<rows.length;i++){var n=rows[i].querySelector('.name');"
                "small=Math.min(small,parseFloat(getComputedStyle(n).fontSize));"
                "var b=n.getBoundingClientRect();if(b.right>box.right+0.5||n.scrollWidth>n.clientWidth+1)out++;}"
                "return JSON.stringify({rows:rows.length,font:small,outside:out,"
                "scrolls:l.scrollHeight>l.clientHeight,overflowY:getComputedStyle(l).overflowY});})()"));
            return r["rows"].toInt() == 42;
        }));
        const int normal = QFontInfo(QApplication::font()).pixelSize();
        QVERIFY2(r["font"].toDouble() >= normal, qPrintable(QStringLiteral("%1 < %2").arg(r["font"].toDouble()).arg(normal)));
        QCOMPARE(r["outside"].toInt(), 0);
        QVERIFY(r["scrolls"].toBool());
        QCOMPARE(r["overflowY"].toString(), QStringLiteral("auto"));
        view->evaluate(QStringLiteral("document.getElementById('pieLegend').scrollTop=120;1"));
        shot(s.w.get(), QStringLiteral("pie-legend"));
    }
};

int main(int argc, char** argv)
{
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    TestShownState test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_shownstate.moc"
