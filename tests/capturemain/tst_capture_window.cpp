// The capture through the real main window: the floating window shown and
// hidden by its switches, content dropped on its picture, the save dialog
// filled in with keys and clicks, and the record that comes out of it; and
// the single-file imports from the menu.
#include "../capture/CaptureFixtures.h"
#include "MainWindowFixture.h"
#include "TestDialogs.h"
#include "TestFiles.h"
#include "TestDrops.h"
#include "TestHome.h"
#include "SmallFileSystem.h"
#include "LocalWebServer.h"
#include "TestWait.h"
#include "WindowAnswers.h"
#include "app/mainwindow/MainToolbar.h"
#include "app/mainwindow/frmMain.h"
#include "capture/CaptureCommands.h"
#include "capture/CaptureText.h"
#include "capture/CategoryPicker.h"
#include "capture/frmFloatWindow.h"
#include "capture/frmSaveOptions.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "catalog/keywords/KeywordExtractor.h"
#include "controls/commandbutton/CommandButton.h"
#include "controls/tabs/ctlTabs.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "core/dbmanager/frmDbManage.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "platform/MainHold.h"
#include "platform/WaitBeside.h"
#include "platform/browser/DocScheme.h"
#include "platform/convert/DocumentConverter.h"
#include "platform/browser/WebBrowser.h"
#include "records/html/HttpFetch.h"
#include "records/html/ResourceLocaliser.h"
#include "records/keys/RecordKeys.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QWindow>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>
#include <cstdio>

using namespace vnk;
using namespace capturefixtures;

namespace {

QByteArray utf16(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

void chooseByKeys(QComboBox* box, int index)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(box, Qt::Key_Down);
}

// A web server on 127.0.0.1: "/drip" answers a page 8 bytes a second and
// never ends it, "/page" answers `page` at once, "/photo" a picture, "/big5"
// a page in Big5; anything else is taken and never answered.
struct PageServer : LocalWebServer {
    QByteArray page;
    PageServer()
    {
        answer = [this](QTcpSocket* s, const Request& r) {
            if (r.target == "/page" || r.target == "/dir/page") {
                reply(s, "200 OK", "text/html; charset=utf-8", page);
            } else if (r.target == "/img0.png") {
                reply(s, "200 OK", "image/png", pngBytes());
            } else if (r.target == "/big.png") {
                // 2.6 MB that read as a PNG picture by their first bytes.
                reply(s, "200 OK", "image/png", pngBytes() + QByteArray(2600 * 1024, 'x'));
            } else if (r.target == "/dir/sub/p.gif") {
                reply(s, "200 OK", "image/gif", "GIF89a-sub");
            } else if (r.target == "/loop") {
                reply(s, "302 Found", "text/html", "", "Location: /loop\r\n");
            } else if (r.target == "/to-file") {
                reply(s, "302 Found", "text/html", "", "Location: file:///etc/passwd\r\n");
            } else if (r.target.startsWith("/chain/")) {
                reply(s, "302 Found", "text/html", "", "Location: /chain/" + QByteArray::number(r.target.mid(7).toInt() + 1) + "\r\n");
            } else if (r.target == "/missing") {
                reply(s, "404 Not Found", "text/html", "<p>not here</p>");
            } else if (r.target == "/photo") {
                reply(s, "200 OK", "image/png", pngBytes());
            } else if (r.target == "/big5") {
                // Its charset in the header alone.
                reply(s, "200 OK", "text/html; charset=big5", QStringEncoder("Big5").encode(QStringLiteral("<p>繁體中文網頁</p>")));
            } else if (r.target == "/drip") {
                s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n");
                auto* drip = new QTimer(s);
                connect(drip, &QTimer::timeout, s, [s] { s->write("<p>drip</p>", 8); });
                drip->start(1000);
            }
        };
    }
};

// The capture of a page from `source` in the dialog: the selection dropped
// on the floating window, the save mode chosen by keys.
frmSaveOptions* captureFrom(frmFloatWindow* fw, const QString& source, int mode)
{
    fw->browserCaption = [] { return QStringLiteral("页 - 浏览器"); };
    QMimeData selection;
    selection.setHtml(QStringLiteral("<p>选中的部分</p>"));
    selection.setData(QStringLiteral("text/x-moz-url-priv"), utf16(source));
    dropOn(fw->Image1, &selection);
    frmSaveOptions* d = fw->saveDialog();
    if (d)
        chooseByKeys(d->Combo2, mode);
    return d;
}

struct Fixture : MainWindowFixture {
    Fixture() : MainWindowFixture(QStringLiteral("('01','甲'), ('0100','子')")) {}
    frmFloatWindow* floatWindow() const { return floatWindowOf(w.get()); }
    // The floating window shown by its tool-bar key, no browser beside it;
    // null when it did not show.
    frmFloatWindow* showFloatWindow()
    {
        w->Toolbar->click(9);
        frmFloatWindow* fw = floatWindow();
        if (!fw || !fw->isVisible())
            return nullptr;
        fw->browserCaption = [] { return QString(); };
        return fw;
    }
};

} // namespace

class TestCaptureWindow : public QObject {
    Q_OBJECT
private slots:
    void captureSavedAndAppended()
    {
        Fixture f;
        // The main window is left as the user has it: maximised.
        f.w->showMaximized();
        QTRY_VERIFY(f.w->isMaximized());
        QSignalSpy shown(f.w->ListView, &RecordList::showRecordRequested);
        f.w->Toolbar->click(9);
        frmFloatWindow* fw = f.floatWindow();
        QVERIFY(fw && fw->isVisible());
        QVERIFY(f.w->menus.mnuFloatWindowSwitcher->isChecked());
        QCOMPARE(fw->x(), f.w->frameGeometry().left() + 700);
        fw->browserCaption = [] { return QStringLiteral("新闻标题 - 网站 - Chromium"); };
        clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(QStringLiteral("C01")));
        QCOMPARE(SysSettings.LastNode, QStringLiteral("01"));

        // A selection out of a browser.
        QMimeData selection;
        selection.setHtml(QStringLiteral("<!--StartFragment--><p>第一段</p><script>alert(1)</script>"
                                         "<iframe src=\"http://x/\"></iframe><p>第二段</p><!--EndFragment-->"));
        selection.setText(QStringLiteral("第一段\n第二段"));
        selection.setData(QStringLiteral("text/x-moz-url-priv"), utf16(QStringLiteral("https://news.example.com/a.htm")));
        QSignalSpy captured(fw, &frmFloatWindow::captured);
        dropOn(fw->Image1, &selection);
        QCOMPARE(captured.size(), 1);
        frmSaveOptions* d = fw->saveDialog();
        QVERIFY(d && d->isVisible());
        QVERIFY(!f.w->isEnabled());
        QCOMPARE(d->txtTitle->text(), QStringLiteral("新闻标题"));
        QCOMPARE(d->txtSource->text(), QStringLiteral("https://news.example.com/a.htm"));
        QCOMPARE(d->txtKeywords->text(), ExtractKeywords(QStringLiteral("新闻标题")));
        QCOMPARE(d->lblCategory->text(), QStringLiteral("当前分类：甲"));
        QVERIFY(!d->Check1->isVisible());
        QVERIFY(fw->strContent.isEmpty() && fw->strSource.isEmpty());
        shot(d, QStringLiteral("capture-dialog"));

        // The title button switches between the browser's title and the text's first line.
        click(d->cmdTitle);
        QCOMPARE(d->txtTitle->text(), QStringLiteral("第一段"));
        click(d->cmdTitle);
        QCOMPARE(d->txtTitle->text(), QStringLiteral("新闻标题"));
        clickNode(d->TreeView, d->TreeView->nodeByKey(QStringLiteral("C0100")));
        QCOMPARE(d->lblCategory->text(), QStringLiteral("当前分类：子"));
        typeInto(d->txtAuthor, QStringLiteral("记者"));
        QSignalSpy closed(d, &frmSaveOptions::unloaded);
        click(d->cmdSave);
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 60000);
        QVERIFY(f.w->isEnabled());
        const QStringList saved = f.rows(QStringLiteral("SELECT ID, ClassID, Title, Author, Content, Source, Creator FROM tblMain"));
        QCOMPARE(saved.size(), 1);
        const QString id = saved.first().section(QLatin1Char('|'), 0, 0);
        QCOMPARE(saved.first().section(QLatin1Char('|'), 1),
                 QStringLiteral("0100|新闻标题|记者|<p>第一段</p><p>第二段</p>|https://news.example.com/a.htm|writer"));
        QCOMPARE(f.w->ListView->textAt(0), QStringLiteral("新闻标题"));
        QCOMPARE(f.w->ListView->currentKey(), f.w->ListView->keyAt(0));
        QVERIFY(!f.w->ListView->textAt(0, 1).isEmpty());
        QCOMPARE(f.w->statusBarPanels()->text(1), QStringLiteral("Sum: 1 / 1"));
        QVERIFY(f.w->isMaximized());
        QCOMPARE(SysSettings.LastItem, id);
        QCOMPARE(SysSettings.LastNode, QStringLiteral("0100"));
        QCOMPARE(f.w->TreeView->selectedKey(), QStringLiteral("C0100"));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(SysMode, EditMode::View);

        // The same page again: asked, and No stores nothing.
        {
            MessageBoxes boxes(vbNo);
            dropOn(fw->Image1, &selection);
            d = fw->saveDialog();
            QVERIFY(d && d->Check1->isVisible());
            QSignalSpy closedAgain(d, &frmSaveOptions::unloaded);
            click(d->cmdSave);
            QTRY_COMPARE_WITH_TIMEOUT(closedAgain.size(), 1, 60000);
            QCOMPARE(boxes.prompts(), QStringList{QStringLiteral(" 已保存过该网页内容，\r\n\r\n 是否重新保存？")});
            QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM tblMain")), QStringList{QStringLiteral("1")});
            QVERIFY(f.w->isEnabled());
        }

        // Plain text appended to the open record, as text, after a rule.
        // Without a browser window the text's first line is the title.
        fw->browserCaption = [] { return QString(); };
        QMimeData text;
        text.setText(QStringLiteral("追加 <的> 文字\n第二行"));
        dropOn(fw->Image1, &text);
        d = fw->saveDialog();
        QVERIFY(d->Check1->isVisible());
        QCOMPARE(d->Check1->text(), QStringLiteral("追加到[ 新闻标题… ]"));
        QCOMPARE(d->txtTitle->text(), QStringLiteral("追加 <的> 文字"));
        d->Check1->setFocus();
        QTest::keyClick(d->Check1, Qt::Key_Space);
        QVERIFY(d->Check1->isChecked());
        chooseByKeys(d->Combo1, 3);
        chooseByKeys(d->Combo2, 4);
        QCOMPARE(d->Combo2->currentText(), QStringLiteral("保存网页中选中部分的文字（TEXT 格式）"));
        QSignalSpy appended(d, &frmSaveOptions::unloaded);
        click(d->cmdSave);
        QTRY_COMPARE_WITH_TIMEOUT(appended.size(), 1, 60000);
        QCOMPARE(f.rows(QStringLiteral("SELECT ClassID, Title, Author, Content FROM tblMain")),
                 QStringList{QStringLiteral("0100|新闻标题|记者|<p>第一段</p><p>第二段</p><HR>")
                             + PlainTextToHtml(QStringLiteral("追加 <的> 文字\n第二行"))});
        QCOMPARE(f.w->ListView->rowCount(), 1);
        QCOMPARE(shown.size(), 2);
    }

    // The filter page's option turns the question about a saved page off.
    // The database manager open beside the main window does not close the
    // project under the save dialog: its job waits, says which window it
    // waits for, and runs once the dialog has saved and closed.
    void databaseManagerWaitsForTheSaveDialog()
    {
        Fixture f;
        f.w->show();
        QPointer<frmDbManage> manager = frmDbManage::showFor(f.w.get());
        QVERIFY(manager && manager->isVisible());
        f.w->Toolbar->click(9);
        frmFloatWindow* fw = f.floatWindow();
        QVERIFY(fw && fw->isVisible());
        clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(QStringLiteral("C01")));
        frmSaveOptions* d = captureFrom(fw, QStringLiteral("https://news.example.com/b.htm"), 0);
        QVERIFY(d && d->isVisible());

        MessageBoxes boxes;
        QSignalSpy finished(manager.data(), &frmDbManage::jobFinished);
        manager->tabstrp->setCurrentIndex(2);
        click(manager->cmdCompactDB);
        QVERIFY2(boxes.shown(QStringLiteral("“保存选项”窗口正在使用项目数据库")), qPrintable(boxes.seen.value(0).prompt));
        QVERIFY(CurrentDB.isOpen());
        QVERIFY(!manager->isBusy());
        QVERIFY(finished.isEmpty());

        QSignalSpy closed(d, &frmSaveOptions::unloaded);
        click(d->cmdSave);
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 60000);
        QCOMPARE(f.rows(QStringLiteral("SELECT Source FROM tblMain")),
                 QStringList{QStringLiteral("https://news.example.com/b.htm")});
        QCOMPARE(boxes.seen.size(), 1); // the save said nothing

        click(manager->cmdCompactDB);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QVERIFY(finished[0][0].toBool());
        QCOMPARE(manager->Label1[2]->text(), QStringLiteral("数据库压缩与修复作业已完成"));
        QVERIFY(CurrentDB.isOpen());
        QCOMPARE(boxes.seen.size(), 1);
        manager->close();
    }

    // A capture saved onto a full disk or a read-only one: the dialog stays
    // with what was captured, and the box says why in the user's words.
    void saveOntoAFullOrReadOnlyDiskSaysWhy_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("told");
        QTest::newRow("full") << false << QStringLiteral("保存失败：磁盘空间不足");
        QTest::newRow("read-only") << true << QStringLiteral("保存失败：数据库文件只读，无法写入");
    }
    void saveOntoAFullOrReadOnlyDiskSaysWhy()
    {
        QFETCH(bool, readOnly);
        QFETCH(QString, told);
        Fixture f;
        // The project's database moves onto a file system of its own with no
        // room beside it.
        CloseAllDB();
        SmallFolder small(DBPath, 0, readOnly ? SmallFileSystem::ReadOnly : SmallFileSystem::Writable);
        if (!small.ok())
            QSKIP(qPrintable(small.why()));
        QVERIFY2(Load_DB(), qPrintable(LoadDbError()));

        f.w->Toolbar->click(9);
        frmFloatWindow* fw = f.floatWindow();
        QVERIFY(fw && fw->isVisible());
        clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(QStringLiteral("C01")));
        frmSaveOptions* d = captureFrom(fw, QStringLiteral("https://news.example.com/c.htm"), 0);
        QVERIFY(d && d->isVisible());
        const QString title = d->txtTitle->text();
        MessageBoxes boxes;
        click(d->cmdSave);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 1, 60000);
        QCOMPARE(boxes.seen[0].prompt, told);
        QVERIFY(d->isVisible());
        QVERIFY(d->cmdSave->isEnabled());
        QCOMPARE(d->txtTitle->text(), title);
        QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM tblMain")), QStringList{QStringLiteral("0")});
        click(d->cmdCancel);
    }

    void filterPageTurnsTheQuestionOff()
    {
        Fixture f;
        f.w->Toolbar->click(9);
        frmFloatWindow* fw = f.floatWindow();
        fw->browserCaption = [] { return QStringLiteral("页 - 浏览器"); };
        QMimeData selection;
        selection.setHtml(QStringLiteral("<p>内容</p>"));
        selection.setData(QStringLiteral("text/x-moz-url-priv"), utf16(QStringLiteral("https://example.com/p")));
        MessageBoxes boxes;
        for (int round = 0; round < 2; ++round) {
            dropOn(fw->Image1, &selection);
            frmSaveOptions* d = fw->saveDialog();
            QVERIFY(d);
            if (round == 1) {
                QVERIFY(!d->framer[2]->isVisible());
                QTest::mouseClick(d->ctlTabs1, Qt::LeftButton, {}, d->ctlTabs1->geometryNow().full[1].fillRect().center());
                QVERIFY(d->framer[2]->isVisible() && !d->framer[1]->isVisible());
                d->Check5->setFocus();
                QTest::keyClick(d->Check5, Qt::Key_Space);
                QVERIFY(!d->Check5->isChecked());
            }
            QSignalSpy closed(d, &frmSaveOptions::unloaded);
            click(d->cmdSave);
            QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 60000);
        }
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(f.rows(QStringLiteral("SELECT Title, Source FROM tblMain")),
                 (QStringList{QStringLiteral("页|https://example.com/p"), QStringLiteral("页|https://example.com/p")}));
    }

    // A picture file dropped becomes a record showing the picture, stored
    // in the attachment folder; the copy made for the save goes.
    void droppedPictureStored()
    {
        Fixture f;
        f.w->Toolbar->click(9);
        frmFloatWindow* fw = f.floatWindow();
        fw->browserCaption = [] { return QString(); };
        QTemporaryDir dir;
        const QString pic = testfiles::writeFile(dir.filePath(QStringLiteral("照片.png")), pngBytes());
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(pic)});
        dropOn(fw->Image1, &files);
        frmSaveOptions* d = fw->saveDialog();
        QVERIFY(d);
        QCOMPARE(d->lblCategory->text(), QStringLiteral("当前分类：中转站"));
        QCOMPARE(QDir(PendingPicturesFolder()).entryList(QDir::Files).size(), 1);
        QSignalSpy closed(d, &frmSaveOptions::unloaded);
        click(d->cmdSave);
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 60000);
        const QStringList stored = QDir(ProjectAttachmentFolder(QStringLiteral("P"))).entryList(QDir::Files);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(testfiles::readFile(ProjectAttachmentFolder(QStringLiteral("P")) + QLatin1Char('/') + stored.first()), pngBytes());
        QCOMPARE(f.rows(QStringLiteral("SELECT ClassID, Content FROM tblMain")),
                 QStringList{QStringLiteral("98|<IMG src=\"") + stored.first() + QStringLiteral("\"><BR>")});
        QCOMPARE(f.w->TreeView->selectedKey(), QStringLiteral("D"));
        QVERIFY(QDir(PendingPicturesFolder()).entryList(QDir::Files).isEmpty());
    }

    // Cancel, Escape and No to the question about a saved page each close
    // the dialog and give the main window back; the next drop shows one.
    void dialogClosesOnCancelEscapeAndNo()
    {
        Fixture f;
        f.w->Toolbar->click(9);
        frmFloatWindow* fw = f.floatWindow();
        fw->browserCaption = [] { return QStringLiteral("页 - 浏览器"); };
        QMimeData selection;
        selection.setHtml(QStringLiteral("<p>内容</p>"));
        selection.setData(QStringLiteral("text/x-moz-url-priv"), utf16(QStringLiteral("https://example.com/p")));
        const auto shownDialogs = [] {
            int n = 0;
            for (QWidget* top : QApplication::topLevelWidgets())
                n += qobject_cast<frmSaveOptions*>(top) && top->isVisible() ? 1 : 0;
            return n;
        };
        // Stored once, so that a save of the same page asks.
        dropOn(fw->Image1, &selection);
        click(fw->saveDialog()->cmdSave);
        QTRY_VERIFY_WITH_TIMEOUT(!fw->saveDialog() && f.w->isEnabled(), 60000);

        const QList<std::function<void(frmSaveOptions*)>> ways{
            [](frmSaveOptions* d) { click(d->cmdCancel); },
            [](frmSaveOptions* d) {
                click(d->txtAuthor);
                QCOMPARE(QApplication::focusWidget(), d->txtAuthor);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            },
            [](frmSaveOptions* d) {
                MessageBoxes boxes(vbNo);
                click(d->cmdSave);
                QCOMPARE(boxes.seen.size(), 1);
            },
        };
        for (int way = 0; way < ways.size(); ++way) {
            dropOn(fw->Image1, &selection);
            QPointer<frmSaveOptions> d = fw->saveDialog();
            QVERIFY(d && d->isVisible());
            QCOMPARE(shownDialogs(), 1);
            QVERIFY(!f.w->isEnabled());
            // In front of the main window it disabled, kept there as its transient.
            QCOMPARE(d->windowHandle()->transientParent(), f.w->windowHandle());
            QTRY_VERIFY_WITH_TIMEOUT(d->isActiveWindow(), 60000);
            ways[way](d);
            QTRY_VERIFY2_WITH_TIMEOUT(!d || !d->isVisible(), qPrintable(QString::number(way)), 60000);
            QVERIFY(f.w->isEnabled());
            QCOMPARE(shownDialogs(), 0);
        }
        dropOn(fw->Image1, &selection);
        QCOMPARE(shownDialogs(), 1);
        QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM tblMain")), QStringList{QStringLiteral("1")});
    }

    // Keywords emptied in the dialog are the title's words, worked out with
    // the word dictionary while the row is written beside the window.
    void emptiedKeywordsAreTheTitlesWords()
    {
        Fixture f;
        frmFloatWindow* fw = f.showFloatWindow();
        QVERIFY(fw);
        fw->browserCaption = [] { return QStringLiteral("中华人民共和国的首都 - 浏览器"); };
        QMimeData selection;
        selection.setHtml(QStringLiteral("<p>内容</p>"));
        dropOn(fw->Image1, &selection);
        frmSaveOptions* d = fw->saveDialog();
        QVERIFY(d && d->isVisible());
        const QString words = ExtractKeywords(QStringLiteral("中华人民共和国的首都"));
        QVERIFY(!words.isEmpty());
        QCOMPARE(d->txtKeywords->text(), words);
        QTRY_VERIFY_WITH_TIMEOUT(d->isActiveWindow(), 60000);
        click(d->txtKeywords);
        QCOMPARE(QApplication::focusWidget(), d->txtKeywords);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QVERIFY(d->txtKeywords->text().isEmpty());
        QSignalSpy closed(d, &frmSaveOptions::unloaded);
        click(d->cmdSave);
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 60000);
        QCOMPARE(f.rows(QStringLiteral("SELECT Title, Keywords FROM tblMain")),
                 QStringList{QStringLiteral("中华人民共和国的首都|") + words});
    }

    // 保存完整网页 from a server that answers 8 bytes a second: the dialog
    // stays in sight under the program's box, the window paints, a click
    // elsewhere starts nothing, and 取消 gives the dialog back as it was,
    // nothing stored and nothing asked.
    void wholePageFromASlowServerStopsOnCancel()
    {
        Fixture f;
        f.w->Toolbar->click(9);
        PageServer server;
        MessageBoxes boxes;
        CountingButton other;
        QVERIFY(other.exposed());
        QPointer<frmSaveOptions> d = captureFrom(f.floatWindow(), server.base() + QStringLiteral("/drip"), 1);
        QVERIFY(d);
        QCOMPARE(d->Combo2->currentText(), QStringLiteral("保存完整网页（图片+文字）"));
        bool dialogShown = false, painted = false;
        QString text;
        whenJobBoxShows(d, QStringLiteral("frmFetchProgress"), [&](QProgressDialog* box) {
            dialogShown = d->isVisible();
            text = box->labelText();
            shot(box, QStringLiteral("capture-fetch-box"));
            painted = paintsNow(f.w.get());
            systemClick(&other);
            systemClick(box->findChild<QPushButton*>());
        });
        click(d->cmdSave);
        QVERIFY(dialogShown && painted);
        QCOMPARE(text, QStringLiteral("正在下载完整网页，请稍候……"));
        QVERIFY(d && d->isVisible() && d->cmdSave->isEnabled() && d->cmdCancel->isEnabled());
        QVERIFY(!d->findChild<QProgressDialog*>(QStringLiteral("frmFetchProgress"))
                || !d->findChild<QProgressDialog*>(QStringLiteral("frmFetchProgress"))->isVisible());
        QVERIFY(!f.w->isEnabled());
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM tblMain")), QStringList{QStringLiteral("0")});
        QVERIFY(waitUntil([&] { return server.allDropped(); }));
        QCoreApplication::processEvents();
        QCOMPARE(other.clicks, 0);
        // The dialog still closes as ever.
        click(d->cmdCancel);
        QTRY_VERIFY_WITH_TIMEOUT(f.w->isEnabled(), 60000);
    }

    // A whole page with its own style sheet and pictures: the pictures of a
    // dead server show the box over the dialog, whose 取消 keeps them at
    // their addresses; a picture file named by a file address is stored, a
    // file that is no picture is not. On the record page the page's styles
    // reach the record's body only.
    void wholePageKeepsItsStylesToItselfAndItsPicturesStop()
    {
        Fixture f;
        f.w->Toolbar->click(9);
        PageServer server;
        const QString b = server.base();
        QTemporaryDir dir;
        const QString png = testfiles::writeFile(dir.filePath(QStringLiteral("照片.png")), pngBytes());
        const QString fake = testfiles::writeFile(dir.filePath(QStringLiteral("notes.jpg")), "not a picture");
        server.page = (QStringLiteral("<html><head><title>t</title><style>body{background:#ffff00} p{color:red}</style>"
                                      "</head><body><p>正文</p><img src=\"%1/dead1.gif\"><img src=\"%1/dead2.gif\">"
                                      "<img src=\"%2\"><img src=\"%3\"></body></html>")
                           .arg(b, QUrl::fromLocalFile(png).toString(), QUrl::fromLocalFile(fake).toString()))
                          .toUtf8();
        frmSaveOptions* d = captureFrom(f.floatWindow(), b + QStringLiteral("/page"), 1);
        QVERIFY(d);
        // The page comes at once; should its box show on a slow machine, it
        // is let be.
        bool dialogShown = false;
        const QString picturesText = QStringLiteral("正在保存网页中的图片，请稍候……");
        QTimer watch;
        watch.setInterval(20);
        const QPointer<frmSaveOptions> held = d;
        connect(&watch, &QTimer::timeout, this, [&] {
            auto* box = held ? held->findChild<QProgressDialog*>(QStringLiteral("frmFetchProgress")) : nullptr;
            if (!box || !box->isVisible() || box->labelText() != picturesText)
                return;
            watch.stop();
            dialogShown = held->isVisible();
            systemClick(box->findChild<QPushButton*>());
        });
        watch.start();
        QSignalSpy closed(d, &frmSaveOptions::unloaded);
        click(d->cmdSave);
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 60000);
        QVERIFY(dialogShown);

        const QStringList stored = QDir(ProjectAttachmentFolder(QStringLiteral("P"))).entryList(QDir::Files);
        QCOMPARE(stored.size(), 1);
        QVERIFY(stored.first().endsWith(QStringLiteral(".png")));
        QCOMPARE(testfiles::readFile(ProjectAttachmentFolder(QStringLiteral("P")) + QLatin1Char('/') + stored.first()),
                 pngBytes());
        const QString content = f.rows(QStringLiteral("SELECT Content FROM tblMain")).value(0);
        for (const QString& kept : {b + QStringLiteral("/dead1.gif\""), b + QStringLiteral("/dead2.gif\""),
                                    QUrl::fromLocalFile(fake).toString() + QLatin1Char('"'),
                                    QStringLiteral("\"") + stored.first() + QLatin1Char('"')})
            QVERIFY2(content.contains(kept), qPrintable(kept));

        // The record page: the body's rules colour the record's own block.
        WebBrowser* view = f.w->WebBrowser1;
        const auto styleOf = [view](const char* element, const char* property) {
            return view
                ->evaluate(QStringLiteral("(function(){var e=%1;return e?getComputedStyle(e).%2:'';})()")
                               .arg(QLatin1String(element), QLatin1String(property)))
                .toString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(styleOf("document.querySelector('#iContent p')", "color"), QStringLiteral("rgb(255, 0, 0)"),
                                  60000);
        QCOMPARE(styleOf("document.querySelector('#iContent .vnk-own-style')", "backgroundColor"),
                 QStringLiteral("rgb(255, 255, 0)"));
        QVERIFY(styleOf("document.body", "backgroundColor") != QStringLiteral("rgb(255, 255, 0)"));
        QVERIFY(styleOf("document.getElementById('iPageFooter')", "backgroundColor") != QStringLiteral("rgb(255, 255, 0)"));
        shot(f.w.get(), QStringLiteral("capture-own-style"));
    }

    // 保存完整网页 takes the pictures a page names relative to itself from
    // its own server, and one it cannot fetch keeps its full address; a page
    // in the charset its server names reads as written. A page that cannot
    // be fetched, or an answer that is no page, is refused with the reason,
    // the dialog kept and nothing stored.
    void wholePageTakesRelativePicturesAndSaysWhyItFails()
    {
        Fixture f;
        f.w->Toolbar->click(9);
        PageServer server;
        const QString b = server.base();
        server.page = "<p>正文</p><img src='/img0.png'><img src=\"sub/p.gif\"><img src=\"../missing\">"
                      "<a href=\"buffer.html#new\">b</a><a href=\"/\">home</a><a href=\"#top\">top</a>"
                      "<link rel=\"stylesheet\" href=\"s.css\">";
        MessageBoxes boxes;
        const struct {
            const char* path;
            QString why;
        } failing[] = {{"/loop", QStringLiteral("重定向循环")},
                       {"/chain/0", QStringLiteral("转向次数太多")},
                       {"/to-file", QStringLiteral("网页转向了 file:///etc/passwd：只能取 http 和 https 地址的网页")},
                       {"/missing", QStringLiteral("HTTP 404")},
                       {"/photo", QStringLiteral("回答的是 image/png 类型的内容，不是网页")}};
        for (const auto& c : failing) {
            QPointer<frmSaveOptions> d = captureFrom(f.floatWindow(), b + QLatin1String(c.path), 1);
            QVERIFY(d);
            click(d->cmdSave);
            QTRY_VERIFY_WITH_TIMEOUT(boxes.seen.size() == 1, 60000);
            const QString said = boxes.prompts().value(0);
            QVERIFY2(said.startsWith(QStringLiteral("无法下载完整网页：")) && said.contains(c.why)
                         && said.contains(b + QLatin1String(c.path)),
                     qPrintable(said));
            QVERIFY(d && d->isVisible() && d->cmdSave->isEnabled());
            boxes.seen.clear();
            click(d->cmdCancel);
            QTRY_VERIFY_WITH_TIMEOUT(!d || !d->isVisible(), 60000);
        }
        QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM tblMain")), QStringList{QStringLiteral("0")});

        frmSaveOptions* d = captureFrom(f.floatWindow(), b + QStringLiteral("/dir/page"), 1);
        QVERIFY(d);
        QSignalSpy closed(d, &frmSaveOptions::unloaded);
        click(d->cmdSave);
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 60000);
        const QString folder = ProjectAttachmentFolder(QStringLiteral("P"));
        const QString content = f.rows(QStringLiteral("SELECT Content FROM tblMain")).value(0);
        static const QRegularExpression stored(QStringLiteral("src=[\"'](\\d{17}\\.(png|gif))[\"']"));
        QStringList names;
        for (auto it = stored.globalMatch(content); it.hasNext();)
            names << it.next().captured(1);
        QCOMPARE(names.size(), 2);
        QCOMPARE(testfiles::readFile(folder + QLatin1Char('/') + names[0]), pngBytes());
        QCOMPARE(testfiles::readFile(folder + QLatin1Char('/') + names[1]), QByteArray("GIF89a-sub"));
        QVERIFY2(content.contains(QStringLiteral("<img src=\"%1/missing\">").arg(b)), qPrintable(content));
        // Its links lead where they led on the server, not into the project.
        for (const QString& link : {QStringLiteral("href=\"%1/dir/buffer.html#new\"").arg(b), QStringLiteral("href=\"%1/\"").arg(b),
                                    QStringLiteral("href=\"#top\""), QStringLiteral("href=\"%1/dir/s.css\"").arg(b)})
            QVERIFY2(content.contains(link), qPrintable(link + QLatin1Char('\n') + content));

        d = captureFrom(f.floatWindow(), b + QStringLiteral("/big5"), 1);
        QVERIFY(d);
        QSignalSpy big5Closed(d, &frmSaveOptions::unloaded);
        click(d->cmdSave);
        QTRY_COMPARE_WITH_TIMEOUT(big5Closed.size(), 1, 60000);
        QVERIFY(f.rows(QStringLiteral("SELECT Content FROM tblMain WHERE substr(Source, -5) = '/big5'"))
                    .value(0)
                    .contains(QStringLiteral("繁體中文網頁")));
        QVERIFY(boxes.seen.isEmpty());
    }

    // 保存完整网页 onto an attachment folder with room for the small picture
    // only: the record is saved, the large picture keeps its full address
    // and the box names it. With the database's disk full the save is
    // refused, and none of its picture files stays.
    void wholePageOntoAFillingDisk()
    {
        Fixture f;
        f.w->Toolbar->click(9);
        PageServer server;
        const QString b = server.base();
        server.page = "<p>正文</p><img src=\"big.png\"><img src=\"/img0.png\">";
        const QString folder = ProjectAttachmentFolder(QStringLiteral("P"));
        QDir().mkpath(folder);
        {
            SmallFolder small(folder, 400 * 1024);
            if (!small.ok())
                QSKIP(qPrintable(small.why()));
            MessageBoxes boxes;
            frmSaveOptions* d = captureFrom(f.floatWindow(), b + QStringLiteral("/page"), 1);
            QVERIFY(d);
            QSignalSpy closed(d, &frmSaveOptions::unloaded);
            click(d->cmdSave);
            QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 60000);
            const QString content = f.rows(QStringLiteral("SELECT Content FROM tblMain")).value(0);
            const QStringList stored = QDir(folder).entryList(QDir::Files);
            QCOMPARE(stored.size(), 1);
            QCOMPARE(testfiles::readFile(folder + QLatin1Char('/') + stored.first()), pngBytes());
            QVERIFY2(content.contains(QStringLiteral("<img src=\"%1/big.png\">").arg(b)), qPrintable(content));
            QVERIFY2(content.contains(QStringLiteral("<img src=\"%1\">").arg(stored.first())), qPrintable(content));
            QCOMPARE(boxes.seen.size(), 1);
            QVERIFY2(boxes.prompts().first().contains(b + QStringLiteral("/big.png"))
                         && !boxes.prompts().first().contains(QStringLiteral("img0")),
                     qPrintable(boxes.prompts().first()));
        }
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            QFile::remove(folder + QLatin1Char('/') + name);

        CloseAllDB();
        SmallFolder full(DBPath, 0);
        if (!full.ok())
            QSKIP(qPrintable(full.why()));
        QVERIFY2(Load_DB(), qPrintable(LoadDbError()));
        server.page = "<p>另一页</p><img src=\"/img0.png\"><img src=\"sub/p.gif\">";
        MessageBoxes boxes;
        frmSaveOptions* d = captureFrom(f.floatWindow(), b + QStringLiteral("/dir/page"), 1);
        QVERIFY(d);
        click(d->cmdSave);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 1, 60000);
        QCOMPARE(boxes.seen[0].prompt, QStringLiteral("保存失败：磁盘空间不足"));
        QVERIFY(d->isVisible());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
        QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM tblMain")), QStringList{QStringLiteral("1")});
        click(d->cmdCancel);
    }

    // A capture into another category than the list shows: the list then
    // shows that category's records, the new one selected, and a click on
    // a row leads to one of them.
    void captureIntoAnotherCategoryListsIt()
    {
        Fixture f;
        for (int i = 0; i < 3; ++i)
            QVERIFY(CurrentDB.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Content, TimeCreate, TimeEdit)"
                                                     " VALUES (?, '01', ?, '<p>x</p>', '2024-01-01 10:00:00', '2024-01-01 10:00:00')"),
                                      {QStringLiteral("202401011000000%1").arg(i), QStringLiteral("甲的记录 %1").arg(i)}));
        RecordTotal += 3; // written behind the window's count
        f.w->Toolbar->click(9);
        clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(QStringLiteral("C01")));
        QCOMPARE(f.w->ListView->rowCount(), 3);
        frmSaveOptions* d = captureFrom(f.floatWindow(), QStringLiteral("https://news.example.com/other.htm"), 0);
        QVERIFY(d);
        clickNode(d->TreeView, d->TreeView->nodeByKey(QStringLiteral("C0100")));
        QCOMPARE(d->lblCategory->text(), QStringLiteral("当前分类：子"));
        QSignalSpy closed(d, &frmSaveOptions::unloaded);
        click(d->cmdSave);
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 60000);
        QCOMPARE(f.w->TreeView->selectedKey(), QStringLiteral("C0100"));
        QCOMPARE(f.w->ListView->rowCount(), 1);
        QCOMPARE(f.w->ListView->textAt(0), QStringLiteral("页"));
        QCOMPARE(f.w->ListView->currentKey(), f.w->ListView->keyAt(0));
        QCOMPARE(f.w->statusBarPanels()->text(1), QStringLiteral("Sum: 1 / 4"));
        const QString newId = f.rows(QStringLiteral("SELECT ID FROM tblMain WHERE ClassID = '0100'")).value(0);
        QCOMPARE(SysSettings.LastItem, newId);
        QCOMPARE(QString::number(f.w->ListView->idAt(0)), newId);
    }

    // What another program drags in is taken as a copy by every target it
    // reaches, also when it proposes a move: the floating window and a text
    // box of Qt's own. Each still takes the content.
    void outsideDropsAreCopies()
    {
        Fixture f;
        frmFloatWindow* fw = f.showFloatWindow();
        QVERIFY(fw);
        QMimeData text;
        text.setText(QStringLiteral("拖来的文字"));

        const DragAnswer onPicture = dragFromOutside(fw->Image1, &text);
        QCOMPARE(onPicture.enterAction, Qt::CopyAction);
        QCOMPARE(onPicture.told(), Qt::CopyAction);
        frmSaveOptions* d = fw->saveDialog();
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->txtTitle->text(), QStringLiteral("拖来的文字"));
        click(d->cmdCancel);
        QTRY_VERIFY_WITH_TIMEOUT(!fw->saveDialog(), 60000);

        auto* search = f.w->findChild<QComboBox*>(QStringLiteral("txtSearchString"));
        QVERIFY(search && search->lineEdit());
        const DragAnswer onBox = dragFromOutside(search->lineEdit(), &text);
        QCOMPARE(onBox.told(), Qt::CopyAction);
        QCOMPARE(search->lineEdit()->text(), QStringLiteral("拖来的文字"));

    }

    // A drag that cannot be taken now is refused as it enters, with the
    // reason at the pointer: while a job has the project, while a wait
    // holds the input, and for a file whose name is no UTF-8. Nothing is
    // taken or opened.
    void refusedDragsSayWhyAsTheyEnter()
    {
        Fixture f;
        f.w->Toolbar->click(9);
        frmFloatWindow* fw = f.floatWindow();
        QVERIFY(fw && fw->isVisible());
        QMimeData text;
        text.setText(QStringLiteral("拖来的文字"));
        {
            // A job that closed the project's database, as the database
            // manager's do, is named.
            Hold job(f.w.get(), MainHold::Job{QStringLiteral("数据库管理"), [] {}});
            CloseAllDB();
            const DragAnswer refused = dragFromOutside(fw->Image1, &text);
            QVERIFY(!refused.enterAccepted);
            QVERIFY(!refused.dropped);
            QTRY_VERIFY_WITH_TIMEOUT(wordAtPointer().contains(QStringLiteral("「数据库管理」正在进行")), 60000);
            QVERIFY(!fw->saveDialog());
            QVERIFY2(Load_DB(), qPrintable(LoadDbError()));
        }
        {
            // A job that leaves the database open (a batch import) leaves
            // the capture free: the drag is taken.
            Hold job(f.w.get(), MainHold::Job{QStringLiteral("批量导入"), [] {}});
            QToolTip::hideText();
            QTRY_VERIFY_WITH_TIMEOUT(wordAtPointer().isEmpty(), 60000);
            QMimeData idle;
            idle.setText(QStringLiteral("拖来的文字"));
            QDragEnterEvent enter(fw->Image1->rect().center(), Qt::CopyAction | Qt::MoveAction, &idle, Qt::LeftButton, {});
            QApplication::sendEvent(fw->Image1, &enter);
            QVERIFY(enter.isAccepted());
            QCOMPARE(enter.dropAction(), Qt::CopyAction);
            QDragLeaveEvent leave;
            QApplication::sendEvent(fw->Image1, &leave);
        }
        {
            const QString busy = QStringLiteral("正在导入单个 WORD 文档，请稍候。");
            // A drag that entered before the wait began: its drop is refused,
            // never swallowed (swallowed, it kept the last move's "copied").
            const QPoint at = fw->Image1->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, {});
            QApplication::sendEvent(fw->Image1, &enter);
            QVERIFY(enter.isAccepted());
            InputGate gate({}, busy);
            QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, {});
            drop.setAccepted(true);
            QApplication::sendEvent(fw->Image1, &drop);
            QVERIFY(!drop.isAccepted());
            QCOMPARE(drop.dropAction(), Qt::IgnoreAction);
            QVERIFY(!fw->saveDialog());
            // A new drag is refused as it enters.
            QToolTip::hideText();
            QTRY_VERIFY_WITH_TIMEOUT(wordAtPointer().isEmpty(), 60000);
            const DragAnswer refused = dragFromOutside(fw->Image1, &text);
            QVERIFY(!refused.enterAccepted);
            QTRY_COMPARE_WITH_TIMEOUT(wordAtPointer(), busy, 60000);

        }
        QTemporaryDir dir;
        const QByteArray badName = QFile::encodeName(dir.path()) + "/\xFF\xFE" "bad.txt";
        QFile bad;
        QVERIFY(bad.open(std::fopen(badName.constData(), "w"), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        bad.close();
        QMimeData files;
        files.setData(QStringLiteral("text/uri-list"), "file://" + badName.toPercentEncoding("/") + "\r\n");
        const DragAnswer refused = dragFromOutside(fw->Image1, &files);
        QVERIFY(!refused.enterAccepted);
        QTRY_VERIFY_WITH_TIMEOUT(wordAtPointer().contains(QString::fromUtf8(badName)), 60000);
        QVERIFY(!fw->saveDialog());

        // Once nothing stands in the way, the same drag is taken.
        QCOMPARE(dragFromOutside(fw->Image1, &text).told(), Qt::CopyAction);
        QVERIFY(fw->saveDialog());
        click(fw->saveDialog()->cmdCancel);
    }

    // Another program holding the project's database (a database browser's
    // BEGIN EXCLUSIVE): a drag is refused as it enters, with the word, and
    // a drag that came in before the hold is refused at its drop. No dialog
    // opens with an empty tree, nothing is filed. Once the hold ends, the
    // next drag opens the dialog with the whole tree and files the record
    // where the user chose.
    void aDatabaseHeldByAnotherProgramIsSaidAtOnce()
    {
        Fixture f;
        frmFloatWindow* fw = f.showFloatWindow();
        QVERIFY(fw);
        QMimeData text;
        text.setText(QStringLiteral("拖来的文字"));
        const QString held = QStringLiteral("项目数据库正被另一个程序占用");

        CategoryPicker picker;
        QCOMPARE(picker.fill(true), QString());
        Database other;
        QVERIFY(other.open(CurrentDB.path()));
        const QPoint at = fw->Image1->rect().center();
        QDragEnterEvent early(at, Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(fw->Image1, &early);
        QVERIFY(early.isAccepted());
        QVERIFY(other.execute(QStringLiteral("BEGIN EXCLUSIVE")));
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, {});
        drop.setAccepted(true);
        QApplication::sendEvent(fw->Image1, &drop);
        QVERIFY(!drop.isAccepted());
        QTRY_VERIFY_WITH_TIMEOUT(wordAtPointer().contains(held), 60000);
        QVERIFY(!fw->saveDialog());

        QToolTip::hideText();
        QTRY_VERIFY_WITH_TIMEOUT(wordAtPointer().isEmpty(), 60000);
        const DragAnswer refused = dragFromOutside(fw->Image1, &text);
        QVERIFY(!refused.enterAccepted);
        QVERIFY(!refused.dropped);
        QTRY_VERIFY_WITH_TIMEOUT(wordAtPointer().contains(held), 60000);
        QVERIFY(!fw->saveDialog());
        QVERIFY(f.w->isEnabled());
        // A tree read while the hold lasts says why, and keeps what it showed.
        QVERIFY(!picker.fill(true).isEmpty());
        QVERIFY(picker.nodeByKey(QStringLiteral("C0100")));

        QVERIFY(other.execute(QStringLiteral("ROLLBACK")));
        other.close();
        QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM tblMain")), QStringList{QStringLiteral("0")});
        QCOMPARE(dragFromOutside(fw->Image1, &text).told(), Qt::CopyAction);
        frmSaveOptions* d = fw->saveDialog();
        QVERIFY(d && d->isVisible());
        QVERIFY(d->TreeView->nodeByKey(QStringLiteral("C0100")));
        clickNode(d->TreeView, d->TreeView->nodeByKey(QStringLiteral("C0100")));
        QSignalSpy closed(d, &frmSaveOptions::unloaded);
        click(d->cmdSave);
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 60000);
        QCOMPARE(f.rows(QStringLiteral("SELECT ClassID, Title FROM tblMain")), QStringList{QStringLiteral("0100|拖来的文字")});
    }

    // A hold taken after the save dialog opened: 保存 says the database is
    // held by another program, never that it is damaged, and gives the
    // dialog back; once the hold ends the same 保存 files the record.
    void aHoldTakenWhileTheSaveDialogIsOpenIsSaidAsSuch()
    {
        Fixture f;
        frmFloatWindow* fw = f.showFloatWindow();
        QVERIFY(fw);
        QMimeData text;
        text.setText(QStringLiteral("拖来的文字"));
        QCOMPARE(dragFromOutside(fw->Image1, &text).told(), Qt::CopyAction);
        frmSaveOptions* d = fw->saveDialog();
        QVERIFY(d && d->isVisible());
        clickNode(d->TreeView, d->TreeView->nodeByKey(QStringLiteral("C0100")));
        Database other;
        QVERIFY(other.open(CurrentDB.path()));
        QVERIFY(other.execute(QStringLiteral("BEGIN EXCLUSIVE")));
        {
            MessageBoxes boxes;
            click(d->cmdSave);
            QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 1, 60000);
            const QString told = boxes.prompts().first();
            QVERIFY2(told.startsWith(QStringLiteral("保存失败：项目数据库正被另一个程序占用")), qPrintable(told));
            QVERIFY2(!told.contains(QStringLiteral("损坏")), qPrintable(told));
            QTRY_VERIFY_WITH_TIMEOUT(d->isVisible() && d->cmdSave->isEnabled(), 60000);
        }
        QVERIFY(other.execute(QStringLiteral("ROLLBACK")));
        other.close();
        QSignalSpy closed(d, &frmSaveOptions::unloaded);
        click(d->cmdSave);
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 60000);
        QCOMPARE(f.rows(QStringLiteral("SELECT ClassID, Title FROM tblMain")), QStringList{QStringLiteral("0100|拖来的文字")});
    }

    // While a Word document converts, a drag onto the floating window is
    // refused as it enters, with what runs; the import then ends as it
    // would, its failure told.
    void dragDuringAWordImportIsRefusedWithAWord()
    {
        Fixture f;
        MessageBoxes boxes;
        f.w->Toolbar->click(9);
        frmFloatWindow* fw = f.floatWindow();
        QVERIFY(fw && fw->isVisible());
        // A converter that converts nothing and ends when the test says.
        QTemporaryDir bin;
        const QString release = bin.filePath(QStringLiteral("release"));
        const QString fake = testfiles::writeFile(
            bin.filePath(QStringLiteral("soffice")),
            QStringLiteral("#!/bin/sh\nwhile [ ! -e '%1' ]; do /bin/sleep 0.05; done\n").arg(release).toUtf8());
        QVERIFY(QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        NoConverter onlyTheFake(bin.path());
        QTemporaryDir dir;
        const QString doc = testfiles::writeFile(dir.filePath(QStringLiteral("a.doc")), "doc");
        QTimer poll;
        testfiles::answerFileDialog(doc, poll);

        QMimeData text;
        text.setText(QStringLiteral("拖来的文字"));
        DragAnswer during;
        QString word;
        QTimer whileConverting;
        connect(&whileConverting, &QTimer::timeout, [&] {
            if (!MainHold::of(f.w.get())->jobNames().contains(QStringLiteral("导入单个 WORD 文档")))
                return;
            whileConverting.stop();
            during = dragFromOutside(fw->Image1, &text);
            word = wordAtPointer();
            testfiles::writeFile(release, "");
        });
        whileConverting.start(50);
        f.w->menus.File_Import_Word->trigger();
        QVERIFY(!whileConverting.isActive());
        QVERIFY(!during.enterAccepted);
        QCOMPARE(word, QStringLiteral("正在导入单个 WORD 文档，请稍候。"));
        QVERIFY(!fw->saveDialog());
        QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM tblMain")), QStringList{QStringLiteral("0")});
        QCOMPARE(boxes.prompts().size(), 1);
    }

    void floatWindowSwitchesAndMouse()
    {
        Fixture f;
        f.w->menus.mnuFloatWindowSwitcher->trigger();
        frmFloatWindow* fw = f.floatWindow();
        QVERIFY(fw && fw->isVisible());
        QCOMPARE(f.w->Toolbar->value(9), 1);

        // Its popup hides it; the switches show it hidden.
        QTest::mousePress(fw->Image1, Qt::RightButton, {}, fw->Image1->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(fw->mnuBrowser->isVisible(), 60000);
        QCOMPARE(fw->mnuBrowser->actions().size(), 2);
        fw->mnuBrowser->hide();
        fw->mnuBrowser_HideMe->trigger();
        QVERIFY(!fw->isVisible());
        QVERIFY(!f.w->menus.mnuFloatWindowSwitcher->isChecked());
        QCOMPARE(f.w->Toolbar->value(9), 0);
        // Shown again, it is the same window.
        f.w->Toolbar->click(9);
        QCOMPARE(f.floatWindow(), fw);
        QVERIFY(fw->isVisible());

        // A double-click minimises the main window, the next restores it.
        QTest::mouseDClick(fw->Image1, Qt::LeftButton, {}, fw->Image1->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(f.w->isMinimized(), 60000);
        QTest::mouseDClick(fw->Image1, Qt::LeftButton, {}, fw->Image1->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(!f.w->isMinimized(), 60000);

        // Dragged to a new place it follows the pointer, and the double-click
        // after the drag still counts. Each event carries the pointer's place
        // on the screen then; the double-click comes as a widget gets it from
        // the window system: press, release, double-click, release.
        const auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent e(type, fw->Image1->mapFromGlobal(global), global, button, held, Qt::NoModifier);
            QApplication::sendEvent(fw->Image1, &e);
        };
        const QPoint start = fw->pos();
        const QPoint grip = fw->Image1->mapToGlobal(fw->Image1->rect().center());
        send(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
        for (const QPoint step : {QPoint(4, 2), QPoint(30, 20), QPoint(60, 40)})
            send(QEvent::MouseMove, grip + step, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, grip + QPoint(60, 40), Qt::LeftButton, Qt::NoButton);
        QTRY_COMPARE_WITH_TIMEOUT(fw->pos(), start + QPoint(60, 40), 60000);
        for (const bool minimised : {true, false}) {
            const QPoint at = fw->Image1->mapToGlobal(fw->Image1->rect().center());
            send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
            send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
            QTRY_COMPARE_WITH_TIMEOUT(f.w->isMinimized(), minimised, 60000);
        }
        QCOMPARE(fw->pos(), start + QPoint(60, 40));

        // "退出系统" answered No changes nothing.
        {
            MessageBoxes boxes(vbNo);
            fw->mnuBrowser_Unload->trigger();
            QCOMPARE(boxes.prompts(), QStringList{QStringLiteral("真要退出吗？")});
            QVERIFY(f.w->isVisible() && fw->isVisible());
        }
        // Releasing the tool-bar button unloads it.
        QPointer<frmFloatWindow> gone = fw;
        f.w->Toolbar->click(9);
        QTRY_VERIFY_WITH_TIMEOUT(!gone, 60000);
        QVERIFY(!f.w->menus.mnuFloatWindowSwitcher->isChecked());
    }

    void singleFileImports()
    {
        Fixture f;
        QSignalSpy shown(f.w->ListView, &RecordList::showRecordRequested);
        QTemporaryDir dir;
        const QString page = testfiles::writeFile(dir.filePath(QStringLiteral("plan.htm")),
                                                  gbkEncode(QStringLiteral("<title>项目计划</title><p>正文</p>")));
        clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(QStringLiteral("C")));
        QTimer poll;
        testfiles::answerFileDialog(page, poll);
        f.w->menus.File_Import_Html->trigger();
        QCOMPARE(f.rows(QStringLiteral("SELECT ClassID, Title, Source FROM tblMain")),
                 QStringList{QStringLiteral("98|项目计划|") + page});
        QCOMPARE(f.w->TreeView->selectedKey(), QStringLiteral("D"));
        QCOMPARE(f.w->ListView->textAt(0), QStringLiteral("项目计划"));
        QVERIFY(!f.w->ListView->textAt(0, 1).isEmpty());
        QCOMPARE(f.w->statusBarPanels()->text(1), QStringLiteral("Sum: 1 / 1"));
        QCOMPARE(SysSettings.LastItem, f.rows(QStringLiteral("SELECT ID FROM tblMain")).first());
        QCOMPARE(shown.size(), 1);
        QVERIFY(isRecordKey(IDKey.toString()));

        if (!DocumentConverter::available())
            QSKIP("LibreOffice is not installed");
        // A Word document, filed in the category selected.
        const QString rtf = testfiles::writeFile(dir.filePath(QStringLiteral("weekly.rtf")), rtfDocument());
        const DocumentConverter::Result made = DocumentConverter::convert(rtf, QStringLiteral("doc:MS Word 97"), QStringLiteral("doc"));
        QVERIFY2(made.ok, qPrintable(made.error));
        const QString doc = dir.filePath(QStringLiteral("weekly.doc"));
        QVERIFY(QFile::copy(made.outputFile, doc));
        clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(QStringLiteral("C01")));
        QTimer poll2;
        testfiles::answerFileDialog(doc, poll2);
        f.w->menus.File_Import_Word->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 60000);
        QCOMPARE(f.rows(QStringLiteral("SELECT ClassID, Title, Source FROM tblMain ORDER BY ID DESC LIMIT 1")),
                 QStringList{QStringLiteral("01|周报|") + doc});
        QCOMPARE(f.w->ListView->textAt(0), QStringLiteral("周报"));
        QCOMPARE(QDir(ProjectAttachmentFolder(QStringLiteral("P"))).entryList(QDir::Files).size(), 1);

        // Without the converter: its message, and nothing imported.
        QTemporaryDir empty;
        NoConverter hidden(empty.path());
        MessageBoxes boxes;
        QTimer poll3;
        testfiles::answerFileDialog(doc, poll3);
        f.w->menus.File_Import_Word->trigger();
        QCOMPARE(boxes.prompts(), QStringList{DocumentConverter::missingMessage()});
        QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM tblMain")), QStringList{QStringLiteral("2")});
        QCOMPARE(shown.size(), 2);
    }
};

int main(int argc, char** argv)
{
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    TestCaptureWindow t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_capture_window.moc"
