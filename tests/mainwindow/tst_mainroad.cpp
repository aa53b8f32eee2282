// The first minutes of a new user, through the real main window: keys typed
// into the focused search box, clicks on the visible tree and list items,
// the menu items and tool-bar buttons a user presses.
#include "TestDialogs.h"
#include "TestHome.h"
#include "TestKeys.h"
#include "TestWait.h"
#include "WindowAnswers.h"
#include "app/mainwindow/ProjectListPane.h"
#include "common/QtChinese.h"
#include "app/mainwindow/frmMain.h"
#include "MainWindowFixture.h"
#include "records/RecordPane.h"
#include "app/mainwindow/MainToolbar.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "catalog/search/SearchBar.h"
#include "catalog/search/SearchQueries.h"
#include "controls/tabs/ctlTabs.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/commands/CommandRegistry.h"
#include "platform/Database.h"
#include "platform/Forms.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace vnk;

namespace {

// A project with two categories and a few records; the main window loaded
// and shown as at start-up.
struct Road {
    TestHome home;
    MessageBoxes boxes{vbYes};
    std::unique_ptr<frmMain> w;

    explicit Road(const QString& lastNode = {}, bool searchBar = true, const QStringList& otherProjects = {})
    {
        for (const QString& name : otherProjects)
            home.createProject(name);
        home.createCurrentProject("P");
        Database db;
        db.open(ProjectDatabaseFile("P"));
        db.execute("INSERT INTO tblCategory (ClassID, Category) VALUES ('01','甲类'), ('02','乙类')");
        db.execute("INSERT INTO tblMain (ClassID, Title, Content, TimeEdit) VALUES "
                   "('01','令人兴奋的消息','一','2026-01-01 00:00:00'), ('01','平常的一天','二','2026-01-02 00:00:00'),"
                   "('02','兴奋剂','三','2026-01-03 00:00:00'), ('98','中转','四','2026-01-04 00:00:00')");
        db.close();
        SetDefaultConfig();
        SysSettings.ShowSearchBar = searchBar ? QStringLiteral("True") : QStringLiteral("False");
        SysSettings.LastNode = lastNode;
        w = openMainWindow({1100, 720});
        w->activateWindow();
    }

    QStringList listTitles() const
    {
        QStringList t;
        for (int i = 0; i < w->ListView->rowCount(); ++i)
            t << w->ListView->textAt(i);
        return t;
    }
    QStringList scopeEntries() const
    {
        QStringList e;
        for (int i = 0; i < w->fraSearch->comClass->count(); ++i)
            e << w->fraSearch->comClass->itemText(i);
        return e;
    }
    void clickItem(QTreeWidget* view, QTreeWidgetItem* item, Qt::MouseButton button = Qt::LeftButton)
    {
        view->scrollToItem(item);
        QTest::mouseClick(view->viewport(), button, {}, view->visualItemRect(item).center());
    }
    void clickNode(const QString& key) { clickItem(w->TreeView, w->TreeView->nodeByKey(key)); }
    void clickButton(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center()); }
    // Typed text arrives as key events on the widget that has the focus.
    static void type(const QString& text) { typeChars(text); }
};

// With VNK_SHOT_DIR set, a picture of the window for a person to look at.
void shot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("VNK_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

bool boxShown(const MessageBoxes& boxes, const QString& text)
{
    return boxes.prompts().contains(text);
}

} // namespace

class TestMainRoad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { LoadQtChinese(QCoreApplication::instance()); }

    // The search box: keys go to the box that has the focus.
    void searchBoxKeys()
    {
        Road r;
        QComboBox* box = r.w->fraSearch->txtSearchString;
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton, {}, box->lineEdit()->rect().center());
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() && box->isAncestorOf(QApplication::focusWidget())
                                       || QApplication::focusWidget() == box; }));

        r.type(QStringLiteral("a"));
        pressKey(Qt::Key_Return);
        QVERIFY(boxShown(r.boxes, SearchLengthMessage()));

        box->setEditText(QString());
        r.type(QStringLiteral("兴奋"));
        QCOMPARE(box->currentText(), QStringLiteral("兴奋"));
        pressKey(Qt::Key_Enter);
        // Scope entry 0 is the root at start: the whole project but the bin.
        QCOMPARE(r.listTitles(), QStringList({"兴奋剂", "令人兴奋的消息"}));
        QCOMPARE(tmpSearchstring, QStringLiteral("兴奋"));
        QCOMPARE(box->currentText(), QString()); // emptied by the listing

        const int before = r.boxes.seen.size();
        r.type(QStringLiteral("ab[c:"));
        QCOMPARE(box->currentText(), QStringLiteral("abc"));
        QCOMPARE(r.boxes.seen.size(), before + 2);
        QCOMPARE(r.boxes.prompts().last(), SearchRefusedCharMessage());
    }

    // A search through every record's content reads off the window's thread:
    // while it runs, the window's event loop turns and a busy box shows.
    void contentSearchShowsProgress()
    {
        Road r;
        setListProgressDelay(0);
        r.w->fraSearch->comFields->setCurrentIndex(1); // 内容
        // Seen as it shows: a quick read may end before the event loop turns.
        bool seenWhileEmpty = false;
        ShownWatch watch(QStringLiteral("frmListProgress"), [&](QWidget* shownBox) {
            seenWhileEmpty = shownBox->isVisible() && r.w->ListView->rowCount() == 0;
        });
        QComboBox* box = r.w->fraSearch->txtSearchString;
        box->setFocus();
        r.type(QStringLiteral("三"));
        r.type(QStringLiteral("*"));
        pressKey(Qt::Key_Return);
        setListProgressDelay(1000);
        QCOMPARE(watch.shown, 1);
        QVERIFY(seenWhileEmpty);
        QCOMPARE(r.listTitles(), QStringList({"兴奋剂"}));
        QVERIFY(!r.w->findChild<QProgressDialog*>(QStringLiteral("frmListProgress")));
    }

    // A long listing: rows read as they scroll into sight, the header sorts.
    void longListReadsRowsAsTheyShow()
    {
        Road r;
        // Written through the program's own connection, as its imports do.
        Database& db = CurrentDB;
        db.execute("INSERT INTO tblCategory (ClassID, Category) VALUES ('03','长列表')");
        QVERIFY2(db.begin(), qPrintable(db.lastError()));
        for (int i = 1; i <= 450; ++i)
            db.execute("INSERT INTO tblMain (ClassID, Title, TimeEdit, BookMark) VALUES ('03', ?, ?, ?)",
                       {QStringLiteral("第%1条").arg(i, 3, 10, QLatin1Char('0')),
                        QStringLiteral("2026-02-%1 00:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')), i == 7 ? -1 : 0});
        QVERIFY2(db.commit(), qPrintable(db.lastError()));
        RecordTotal = 454;
        r.w->TreeView->Fill_TreeCategories();
        r.clickNode(QStringLiteral("C03"));
        RecordList* list = r.w->ListView;
        QCOMPARE(list->rowCount(), 450);
        QCOMPARE(r.w->StatusBar->text(1), QStringLiteral("Sum: 450 / 454"));
        // Bookmarked first, then the newest.
        QCOMPARE(list->textAt(0), QStringLiteral("第007条"));
        QCOMPARE(list->textAt(1), QStringLiteral("第450条"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->indexOfRow(0)).center());
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(list->currentIndex().row(), 449);
        QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("第001条"));
        QCOMPARE(list->indexOfRow(449).data(Qt::ToolTipRole).toString(), QStringLiteral("第001条"));
        // "标题" twice: one way, then the other; the current record stays current.
        QHeaderView* header = list->header();
        const QPoint title(header->sectionViewportPosition(0) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
        QCOMPARE(list->textAt(0), QStringLiteral("第450条"));
        QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("标题 ▽"));
        QCOMPARE(list->textAt(list->currentIndex().row()), QStringLiteral("第001条"));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
        QCOMPARE(list->textAt(0), QStringLiteral("第001条"));
        QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("标题 △"));
    }

    // The scope box after node clicks, and at start-up with a restored category.
    void scopeBoxKeepsAllCategories()
    {
        {
            Road r;
            QCOMPARE(r.scopeEntries(), QStringList({"所有分类"}));
            for (const QString& key : {QStringLiteral("C01"), QStringLiteral("C02"), QStringLiteral("E")}) {
                r.clickNode(key);
                const QString name = r.w->TreeView->nodeByKey(key)->text(0);
                QCOMPARE(r.scopeEntries(), QStringList({name, "所有分类"}));
                QCOMPARE(r.w->fraSearch->comClass->currentIndex(), 0);
            }
            r.w->fraSearch->comClass->showPopup();
            shot(r.w.get(), "scope-box");
            r.w->fraSearch->comClass->hidePopup();
            // "所有分类" searches the whole project from a category.
            r.clickNode(QStringLiteral("C01"));
            r.w->fraSearch->comClass->setCurrentIndex(1);
            QComboBox* box = r.w->fraSearch->txtSearchString;
            box->setFocus();
            r.type(QStringLiteral("兴奋"));
            pressKey(Qt::Key_Return);
            QCOMPARE(r.listTitles(), QStringList({"兴奋剂", "令人兴奋的消息"}));
        }
        Road restored(QStringLiteral("02"));
        QCOMPARE(restored.scopeEntries(), QStringList({"乙类", "所有分类"}));
        QCOMPARE(restored.w->fraSearch->comClass->currentIndex(), 0);
    }

    // Without a record editor, nothing takes the program into an edit mode.
    void doubleClickWithoutEditorChangesNothing()
    {
        Road r;
        r.clickNode(QStringLiteral("C01"));
        const QPoint at = r.w->ListView->visualRect(r.w->ListView->indexOfRow(0)).center();
        QTest::mouseClick(r.w->ListView->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(r.w->ListView->viewport(), Qt::LeftButton, {}, at);
        if (!r.w->commands->available(QStringLiteral("mnuListView_Edit"))) {
            QCOMPARE(SysMode, EditMode::View);
            QCOMPARE(r.w->Toolbar->value(4), 0);
            for (const QString& key : RecordList::editorCommandKeys())
                QVERIFY2(!r.w->ListView->action(key)->isEnabled(), qPrintable(key));
        } else {
            // With the editor there, the double-click opens the record in it.
            QCOMPARE(SysMode, EditMode::Edit);
            QCOMPARE(r.w->Toolbar->value(4), 1);
        }
    }

    // Delete in the list shows the deleted page with its picture.
    void deletedPageShowsItsPicture()
    {
        Road r;
        r.clickNode(QStringLiteral("C01"));
        QTest::mouseClick(r.w->ListView->viewport(), Qt::LeftButton, {},
                          r.w->ListView->visualRect(r.w->ListView->indexOfRow(0)).center());
        QTest::keyClick(r.w->ListView, Qt::Key_Delete);
        QVERIFY(boxShown(r.boxes, QStringLiteral(" 真的要删除所选记录吗？ ")));
        QCOMPARE(r.listTitles().size(), 1);
        WebBrowser* view = r.w->WebBrowser1;
        QVERIFY2(waitUntil([&] { return view->isDocumentComplete() && view->documentHtml().contains("file_deleted.gif"); }),
                 qPrintable(QStringLiteral("complete %1: %2").arg(view->isDocumentComplete()).arg(view->documentHtml().left(300))));
        QVERIFY(waitUntil([&] {
            return view->evaluate(QStringLiteral("document.images.length && document.images[0].complete "
                                                 "? document.images[0].naturalWidth : 0")).toInt() > 0;
        }));
        if (!qEnvironmentVariableIsEmpty("VNK_SHOT_DIR")) {
            // The picture once the page has painted it (the red cross).
            waitUntil([&] {
                const QImage page = view->grab().toImage();
                for (int y = 100; y < 240 && y < page.height(); ++y)
                    if (page.pixelColor(page.width() / 2, y).red() > 180 && page.pixelColor(page.width() / 2, y).green() < 90)
                        return true;
                return false;
            }, 10000);
            shot(r.w.get(), "deleted-page");
        }
    }

    // Panel 1 shows the total of the project just opened, and has room for large totals.
    void statusPanelShowsTheProjectsSum()
    {
        Road r({}, true, {QStringLiteral("Empty")});
        QCOMPARE(r.w->StatusBar->text(1), QStringLiteral("Sum: 4"));
        r.w->setSelectedTab(2);
        QTreeWidget* projects = r.w->projectPane->lvProjects;
        QVERIFY(waitUntil([&] { return projects->topLevelItemCount() == 2; }));
        QTreeWidgetItem* row = projects->findItems(QStringLiteral("Empty"), Qt::MatchExactly).value(0);
        QVERIFY(row);
        const QPoint at = projects->visualItemRect(row).center();
        QTest::mouseClick(projects->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(projects->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(SysSettings.LastProject, QStringLiteral("Empty"));
        QCOMPARE(r.w->StatusBar->text(1), QStringLiteral("Sum: 0"));

        QLabel* panel = r.w->StatusBar->panel(1);
        const QString big = QStringLiteral("Sum: 98000 / 100000");
        QVERIFY(panel->fontMetrics().horizontalAdvance(big) <= panel->contentsRect().width() - 2 * panel->indent());
    }

    // The options page's 确定 saves every time it is pressed.
    void optionsSaveTwice()
    {
        Road r;
        r.w->menus.mnuSysConfig->trigger();
        WebBrowser* view = r.w->WebBrowser1;
        QVERIFY(waitUntil([&] { return view->isDocumentComplete() && view->elementValue("FontName") == "SimSun"; }));
        QVERIFY(view->clickElement("ShowTitle"));
        QVERIFY(view->clickElement("SaveConfig"));
        QVERIFY(waitUntil([&] { return r.boxes.prompts().count(QStringLiteral("成功保存当前设置！")) == 1; }));
        QCOMPARE(SysSettings.ShowTitle, QStringLiteral("False"));
        QVERIFY(view->clickElement("ShowTitle"));
        QVERIFY(view->clickElement("SaveConfig"));
        QVERIFY(waitUntil([&] { return r.boxes.prompts().count(QStringLiteral("成功保存当前设置！")) == 2; }));
        QCOMPARE(SysSettings.ShowTitle, QStringLiteral("True"));

        // Every background picture the page offers is there.
        for (int i = 1; i <= 10; ++i) {
            const QString file = QDir(ImageFolder()).filePath(QStringLiteral("BG%1.JPG").arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY2(!QImage(file).isNull(), qPrintable(file));
        }
        QVERIFY(view->setElementValue("BackImage", "BG02.JPG"));
        view->evaluate(QStringLiteral("window.bg = new Image(); bg.src = document.getElementById('ImagePath').value + "
                                      "document.getElementById('BackImage').value; 1"));
        QVERIFY(waitUntil([&] { return view->evaluate(QStringLiteral("bg.complete ? bg.naturalWidth : 0")).toInt() == 96; }));
    }

    // 新建项目 from the File menu: the project list first, the new row on top;
    // 导出 with no row selected says so.
    void newProjectFromTheMenuAndExportWithoutSelection()
    {
        Road r;
        r.home.createProject("Zeta");
        r.w->setSelectedTab(1);
        int tabWhenAsked = 0;
        InputBoxes inputs([&](const QString&, const QString&, QString& text) {
            tabWhenAsked = r.w->SelectedTab();
            text = QStringLiteral("  Alpha  ");
            return true;
        });
        r.w->menus.mnuFile_NewProject->trigger();
        QCOMPARE(tabWhenAsked, 2);
        QVERIFY(r.w->framer[1]->isVisible());
        QTreeWidget* projects = r.w->projectPane->lvProjects;
        QCOMPARE(projects->topLevelItem(0)->text(0), QStringLiteral("Alpha"));
        QVERIFY(projects->topLevelItem(0)->isSelected());
        QCOMPARE(SysSettings.LastProject, QStringLiteral("Alpha"));

        // Ctrl+click takes the selection away; then the tool bar's export.
        QTest::mouseClick(projects->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          projects->visualItemRect(projects->topLevelItem(0)).center());
        QVERIFY(projects->selectedItems().isEmpty());
        QWidget* exportButton = r.w->projectPane->tbrProjects->widgetForAction(
            r.w->projectPane->tbrProjects->findChild<QAction*>(QStringLiteral("Export")));
        r.clickButton(exportButton);
        QVERIFY(boxShown(r.boxes, QStringLiteral("请选择要导出的项目。")));
    }

    // The search bar takes the cursor when shown; the hidden left pane's tab
    // captions never show through the tool bar.
    void searchBarFocusAndHiddenLeftPane()
    {
        Road r({}, false);
        QVERIFY(!r.w->fraSearch->isVisible());
        r.clickButton(r.w->Toolbar->button(7));
        QVERIFY(r.w->fraSearch->isVisible());
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == r.w->fraSearch->txtSearchString; }));

        r.clickButton(r.w->picSwitcher[1]);
        QVERIFY(r.w->picSwitcher[0]->isVisible());
        QVERIFY(r.w->fraToolbar->width() >= r.w->fraRight->width());
        // The frames over the hidden pane look the same whether the pane
        // under them is there or not.
        const auto framesPicture = [&] {
            const QRect area = r.w->fraToolbar->geometry().united(r.w->fraSearch->geometry());
            return r.w->client->grab(area).toImage();
        };
        const QImage withPane = framesPicture();
        r.w->fraLeft->hide();
        const QImage withoutPane = framesPicture();
        r.w->fraLeft->show();
        QCOMPARE(withPane, withoutPane);
        shot(r.w.get(), "left-pane-hidden");
    }

    // Qt's own buttons speak Chinese, and a small message box shows its whole title.
    // The editor fills its pane below the boxes and no more: the caret run
    // down past the foot of a long body scrolls the body, never the boxes
    // (分类, 标题 ...) or the tool bar, for this record and the next.
    void editorFitsItsPane()
    {
        Road r;
        QVERIFY(QTest::qWaitForWindowActive(r.w.get()));
        r.clickNode(QStringLiteral("C01"));
        RecordList* list = r.w->ListView;
        QVERIFY(waitUntil([&] { return list->rowCount() == 2; }));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->indexOfRow(0)).center());
        r.w->Toolbar->button(4)->click(); // 编辑
        WebBrowser* editor = r.w->WebBrowser2;
        const auto loaded = [&](const QString& title) {
            return r.w->recordPane->editorPage().isShown() && r.w->recordPane->editorPage().editorReady()
                   && editor->elementValue(QStringLiteral("title")) == title
                   && editor->evaluate(QStringLiteral("vnkBodyLoaded()")).toBool();
        };
        QVERIFY(waitUntil([&] { return loaded(list->textAt(0)); }));
        // Where the page stands in its pane, in the page's pixels.
        const auto layout = [&] {
            return QJsonDocument::fromJson(
                       editor
                           ->evaluate(QStringLiteral(
                               "JSON.stringify({scrolled: window.scrollY, page: document.documentElement.scrollHeight,"
                               " pane: window.innerHeight,"
                               " box: document.getElementById('category').getBoundingClientRect().top,"
                               " bar: document.querySelector('.cke_top').getBoundingClientRect().top,"
                               " foot: document.querySelector('.cke').getBoundingClientRect().bottom})"))
                           .toString()
                           .toUtf8())
                .object();
        };
        const auto fits = [&] {
            const QJsonObject o = layout();
            return o[QStringLiteral("scrolled")].toDouble() == 0 && o[QStringLiteral("box")].toDouble() >= 0
                   && o[QStringLiteral("page")].toDouble() <= o[QStringLiteral("pane")].toDouble()
                   && o[QStringLiteral("foot")].toDouble() <= o[QStringLiteral("pane")].toDouble()
                   && o[QStringLiteral("foot")].toDouble() >= o[QStringLiteral("pane")].toDouble() - 4;
        };
        QVERIFY2(waitUntil(fits), QJsonDocument(layout()).toJson());

        // The caret taken down through many new lines.
        const QJsonObject frame = QJsonDocument::fromJson(
            editor->evaluate(QStringLiteral("(function(){var r=document.querySelector('.cke_wysiwyg_frame')"
                                            ".getBoundingClientRect();return JSON.stringify({x:r.left+r.width/2,"
                                            "y:r.top+20});})()")).toString().toUtf8()).object();
        QTest::mouseClick(editor->focusProxy(), Qt::LeftButton, {},
                          QPoint(qRound(frame[QStringLiteral("x")].toDouble()), qRound(frame[QStringLiteral("y")].toDouble())));
        QWidget* typed = QApplication::focusWidget();
        QVERIFY(typed);
        QTest::keyClick(typed, Qt::Key_End, Qt::ControlModifier);
        for (int i = 0; i < 80; ++i)
            QTest::keyClick(typed, Qt::Key_Return);
        QTest::keyClicks(typed, "end");
        QVERIFY(waitUntil([&] {
            return editor->evaluate(QStringLiteral("CKEDITOR.instances.editorArea.getData()")).toString().contains("end");
        }));
        QVERIFY2(fits(), QJsonDocument(layout()).toJson());
        QVERIFY(layout()[QStringLiteral("bar")].toDouble() > layout()[QStringLiteral("box")].toDouble());
        shot(r.w.get(), QStringLiteral("editor-caret-at-foot"));

        // The next record (its save question answered), then a lower window.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->indexOfRow(1)).center());
        QVERIFY(waitUntil([&] { return loaded(list->textAt(1)); }));
        QVERIFY2(waitUntil(fits), QJsonDocument(layout()).toJson());
        r.w->resize(1000, 600);
        QVERIFY2(waitUntil([&] { return fits() && layout()[QStringLiteral("pane")].toDouble() < 600; }),
                 QJsonDocument(layout()).toJson());
    }

    void chineseButtonsAndWholeTitles()
    {
        QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Open);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QCOMPARE(buttons.button(QDialogButtonBox::Open)->text(), QStringLiteral("打开"));

        int width = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                width = box->width();
                box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->buttons().first()->click();
            }
        });
        poll.start(20);
        MsgBox(QStringLiteral("好"), vbOKOnly);
        poll.stop();
        const int title = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(ProgramTitle());
        QVERIFY2(width >= title + 150, qPrintable(QString::number(width)));
    }
};

int main(int argc, char** argv)
{
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    app.setApplicationDisplayName(ProgramTitle());
    TestMainRoad test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainroad.moc"
