// The attachment pane, the pie chart, the picture viewer, saving the page and
// the Tool menu, driven through the real main window.
#include "EngineTrap.h"
#include "PdfColours.h"
#include "../controls/ControlTestUtil.h"
#include "TestDialogs.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "TestLauncher.h"
#include "PageKills.h"
#include "PrintAnswers.h"
#include "SlowConverter.h"
#include "WindowAnswers.h"
#include "app/mainwindow/frmMain.h"
#include "MainWindowFixture.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "controls/picscroll/ucPicScroll.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"
#include "platform/convert/DocumentConverter.h"
#include "records/attachments/AttachmentPane.h"
#include "records/picture/frmFullImage.h"
#include "records/saveas/SavePageAs.h"
#include "records/tools/EditorTools.h"
#include "records/tools/ViewExtras.h"
#include "records/view/HighlighterBar.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include "records/RecordPane.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPdfDocument>
#include <QLabel>
#include <QAbstractButton>
#include <QTemporaryDir>
#include <QScreen>
#include <QWebEnginePage>
#include <csignal>
#include <QtTest>

using namespace vnk;
using namespace testfiles;

namespace {

// A project with two categories and three records, and the main window on it.
struct Fixture {
    TestHome home;
    MessageBoxes boxes{vnk::vbYes};
    std::unique_ptr<frmMain> w;
    // `more` runs on the project's database before the window opens it.
    explicit Fixture(const QStringList& more = {})
    {
        home.createCurrentProject("P");
        Database db;
        db.open(ProjectDatabaseFile("P"));
        db.execute("INSERT INTO tblCategory (ClassID, Category) VALUES ('01','甲'), ('02','乙'), ('0201','乙一')");
        db.execute("INSERT INTO tblMain (ID, IDKey, ClassID, Title, Content, TimeEdit) VALUES "
                   "(1, '20240101000000111', '01', '第一篇', '<p>一</p>', '2026-01-01 00:00:00'),"
                   "(2, '20240101000000222', '0201', '第二篇', '<p>二</p>', '2026-01-02 00:00:00'),"
                   "(3, '20240101000000333', '0201', '第三篇', '<p>三</p>', '2026-01-03 00:00:00')");
        for (const QString& sql : more)
            db.execute(sql);
        db.close();
        SetDefaultConfig();
        w = openMainWindow({1100, 760});
    }
    void clickNode(const QString& key)
    {
        QTreeWidgetItem* node = w->TreeView->nodeByKey(key);
        QVERIFY(node);
        w->TreeView->scrollToItem(node);
        QTest::mouseClick(w->TreeView->viewport(), Qt::LeftButton, {}, w->TreeView->visualItemRect(node).center());
    }
    void clickRecord(const QString& title)
    {
        int row = -1;
        for (int i = 0; i < w->ListView->rowCount() && row < 0; ++i)
            if (w->ListView->textAt(i) == title)
                row = i;
        QVERIFY(row >= 0);
        QTest::mouseClick(w->ListView->viewport(), Qt::LeftButton, {}, w->ListView->visualRect(w->ListView->indexOfRow(row)).center());
    }
    // The record shown in the view by clicks on its category and its row.
    void showRecord(const QString& node, const QString& title)
    {
        clickNode(node);
        clickRecord(title);
        QTRY_VERIFY_WITH_TIMEOUT(w->WebBrowser1->evaluate(QStringLiteral("document.body.innerText")).toString().contains(title),
                                 60000);
    }
    void clickPaneButton(const char* key)
    {
        QAction* a = w->tbrAttachment->findChild<QAction*>(QString::fromLatin1(key));
        QVERIFY(a);
        QTest::mouseClick(w->tbrAttachment->widgetForAction(a), Qt::LeftButton);
    }
    // A page "长页" of 60 sheets in the view.
    // A page of 60 sheets, printed as a long page is, in parts: two sheets a part.
    void showLongPage()
    {
        QString sheets;
        for (int i = 0; i < 60; ++i)
            sheets += QStringLiteral("<div style='height:250mm;break-after:page'>第 %1 页</div>").arg(i + 1);
        w->ShowHtmlPage(QStringLiteral("<html><head><title>长页</title></head><body><div id='all'>%1</div><script>"
                                       "function printParts() { return 30; }"
                                       "function printPart(k) { var s = document.getElementById('all').children;"
                                       " for (var i = 0; i < s.length; ++i) s[i].style.display = k < 0 || (i >> 1) == k ? '' : 'none';"
                                       " return true; }</script></body></html>")
                            .arg(sheets));
    }
    QString viewText() { return w->WebBrowser1->documentText(); }
    // Whether the record's body in the page holds `word`, drawn or not: a
    // long body's blocks are laid out only once drawn, and a busy machine
    // may not have drawn one yet when its load ends.
    bool bodyHolds(const QString& word)
    {
        return w->WebBrowser1
            ->evaluate(QStringLiteral("(function(w){var c=document.getElementById('iContent');"
                                      "return !!c&&c.textContent.indexOf(w)>=0;})(%1)")
                           .arg(WebBrowser::jsLiteral(word)))
            .toBool();
    }
    // The small record shown, then the large one clicked: its load is under way.
    void showSmallThenLarge()
    {
        clickNode(QStringLiteral("C03"));
        QTRY_COMPARE_WITH_TIMEOUT(w->ListView->rowCount(), 2, 60000);
        clickRecord(QStringLiteral("小"));
        QTRY_VERIFY_WITH_TIMEOUT(viewText().contains(QStringLiteral("SMALLBODY")), 60000);
        clickRecord(QStringLiteral("大"));
        QVERIFY(!w->WebBrowser1->isDocumentComplete());
    }
    QString viewTitle() { return w->WebBrowser1->evaluate(QStringLiteral("document.title")).toString(); }
};

// A printed record is told by the colour of its block.
#define COLOUR_BLOCK(colour) "<div style=\"height:80mm;background:" colour ";print-color-adjust:exact;-webkit-print-color-adjust:exact\"></div>"
#define SMALL_BLOCK COLOUR_BLOCK("#ff0000")
#define LARGE_BLOCK COLOUR_BLOCK("#0000ff")

// Category 03 with a small record "小" and one "大" of some megabytes that
// prints on one sheet: its page loads for a while after the click.
const QStringList kSmallAndLarge{
    QStringLiteral("INSERT INTO tblCategory (ClassID, Category) VALUES ('03','丙')"),
    QStringLiteral("INSERT INTO tblMain (ID, IDKey, ClassID, Title, Content, TimeEdit) VALUES "
                   "(4, '20240101000000444', '03', '小', '<p>SMALLBODY</p>" SMALL_BLOCK "', '2026-01-04 00:00:00'),"
                   "(5, '20240101000000555', '03', '大', '<p>LARGEBODY</p>" LARGE_BLOCK "<div style=\"display:none\">'"
                   " || replace(hex(zeroblob(3145728)), '0', 'x') || '</div>', '2026-01-05 00:00:00')")};

frmFullImage* openViewer()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* viewer = qobject_cast<frmFullImage*>(w); viewer && viewer->isVisible())
            return viewer;
    return nullptr;
}

} // namespace

class TestMainWindowExtras : public QObject {
    Q_OBJECT
private slots:
    void pieChartFromTheMenuAndTheRoot()
    {
        Fixture f;
        SysMode = EditMode::Edit;
        f.w->Toolbar->setValue(4, 1);
        f.w->menus.View_PieChart->trigger();
        QCOMPARE(SysMode, EditMode::View);
        QCOMPARE(f.w->Toolbar->value(4), 0);
        QTRY_COMPARE_WITH_TIMEOUT(f.viewTitle(), QStringLiteral("3D Pie"), 60000);
        QCOMPARE(f.w->addresses->shownPage(f.w->WebBrowser1), PageKind::PieChart);
        QCOMPARE(f.w->WebBrowser1->evaluate("document.querySelectorAll('#pieChart g.slice').length").toInt(), 2);
        ctltest::keepShot(f.w.get(), QStringLiteral("main-piechart"));

        // A category's page replaces it; a click on the root brings it back.
        f.w->Help_Home_Click();
        QTRY_VERIFY_WITH_TIMEOUT(f.viewTitle() != QStringLiteral("3D Pie"), 60000);
        f.clickNode(QStringLiteral("C01"));
        f.clickNode(QStringLiteral("C"));
        QTRY_COMPARE_WITH_TIMEOUT(f.viewTitle(), QStringLiteral("3D Pie"), 60000);
    }

    void rootClickListsFirstAndItsChartNeverCoversALaterPage()
    {
        Fixture f;
        f.clickNode(QStringLiteral("C01"));
        QTRY_VERIFY_WITH_TIMEOUT(!f.w->viewExtras->pieChartPending(), 60000);
        // The list is there when the click returns; the chart's counts are
        // read after it, beside the window.
        const quint64 loads = f.w->WebBrowser1->loadsStarted();
        f.clickNode(QStringLiteral("C"));
        QCOMPARE(f.w->ListView->rowCount(), 3);
        QCOMPARE(f.w->WebBrowser1->loadsStarted(), loads);
        QTRY_COMPARE_WITH_TIMEOUT(f.viewTitle(), QStringLiteral("3D Pie"), 60000);

        // A record clicked before the counts are in keeps its page.
        f.clickNode(QStringLiteral("C01"));
        f.clickNode(QStringLiteral("C"));
        QVERIFY(f.w->viewExtras->pieChartPending());
        f.clickRecord(QStringLiteral("第一篇"));
        QTRY_VERIFY_WITH_TIMEOUT(!f.w->viewExtras->pieChartPending(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(f.viewTitle(), QStringLiteral("第一篇"), 60000);
        QCOMPARE(f.w->addresses->shownPage(f.w->WebBrowser1), PageKind::Record);
    }

    // A file named with blanks alone is listed as a line that shows them,
    // and stored under its own name.
    void attachmentNamedOnlyBlanksShowsItsBlanks()
    {
        Fixture f;
        QTemporaryDir files;
        QFile file(files.filePath("   "));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("附件");
        file.close();
        f.clickNode(QStringLiteral("C01"));
        f.clickRecord(QStringLiteral("第一篇"));
        f.w->attachmentPane->chooseFiles = [&] { return QStringList{file.fileName()}; };
        f.clickPaneButton("AttatchFile");
        QCOMPARE(f.w->lvAttachment->topLevelItemCount(), 1);
        QCOMPARE(f.w->lvAttachment->topLevelItem(0)->text(0), QString(3, QChar(0x2423)));
        QCOMPARE(CurrentDB.scalar("SELECT FileTitle FROM tblAttachment").toString(), QStringLiteral("   "));
        // Listed again from the database, it shows the same.
        f.clickNode(QStringLiteral("C0201"));
        f.clickRecord(QStringLiteral("第二篇"));
        QTRY_COMPARE_WITH_TIMEOUT(f.w->lvAttachment->topLevelItemCount(), 0, 60000);
        f.clickNode(QStringLiteral("C01"));
        f.clickRecord(QStringLiteral("第一篇"));
        QTRY_COMPARE_WITH_TIMEOUT(f.w->lvAttachment->topLevelItemCount(), 1, 60000);
        QCOMPARE(f.w->lvAttachment->topLevelItem(0)->text(0), QString(3, QChar(0x2423)));
    }

    void attachmentsOfTheSelectedRecord()
    {
        Fixture f;
        QTemporaryDir files;
        QFile file(files.filePath("说明.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("附件");
        file.close();
        f.clickNode(QStringLiteral("C01"));
        f.clickRecord(QStringLiteral("第一篇"));
        QCOMPARE(SysSettings.LastItem, QStringLiteral("1"));

        // Start with the pane closed and its button up.
        f.w->Toolbar->setValue(8, 0);
        f.w->SwitchAttachPane(0);
        QVERIFY(f.w->layoutState().AttachPaneClosed());
        f.w->attachmentPane->chooseFiles = [&] { return QStringList{file.fileName()}; };
        f.clickPaneButton("AttatchFile");
        QCOMPARE(f.w->lvAttachment->topLevelItemCount(), 1);
        QCOMPARE(f.w->lvAttachment->topLevelItem(0)->text(0), QStringLiteral("说明.txt"));
        QCOMPARE(f.w->StatusBar->text(7), QStringLiteral("1"));
        QVERIFY(!f.w->layoutState().AttachPaneClosed());
        QVERIFY(f.w->menus.mnuAttachPaneSwitcher->isChecked());
        QVERIFY(f.w->lvAttachment->isVisible());
        ctltest::keepShot(f.w.get(), QStringLiteral("main-attachments"));

        // The pane's close button closes it and shows the left pane's hide handle.
        f.clickPaneButton("ClosePane");
        QVERIFY(f.w->layoutState().AttachPaneClosed());
        QVERIFY(f.w->picSwitcher[1]->isVisibleTo(f.w.get()));

        // Another record without attachments empties the list and shows 0.
        f.clickNode(QStringLiteral("C02"));
        f.clickRecord(QStringLiteral("第二篇"));
        QCOMPARE(f.w->lvAttachment->topLevelItemCount(), 0);
        f.w->attachmentPane->Fill_AttachmentList(QStringLiteral("20240101000000222"));
        QCOMPARE(f.w->StatusBar->text(7), QStringLiteral("0"));
        QVERIFY(f.boxes.seen.isEmpty());
    }

    void pictureViewerFromStatusPanel8()
    {
        Fixture f;
        QImage picture(320, 200, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(QDir(ProjectAttachmentFolder("P")).filePath("20240101000000999.jpg")));
        f.clickNode(QStringLiteral("C01"));
        f.clickRecord(QStringLiteral("第一篇"));

        // Nothing happens while the record has no pictures.
        QTest::mouseClick(f.w->StatusBar->panel(8), Qt::LeftButton);
        QVERIFY(!openViewer());
        // Shown again with a picture in its content, the record lists it.
        CurrentDB.execute("UPDATE tblMain SET Content = ? WHERE Title = ?",
                          {QStringLiteral("<img src='20240101000000999.jpg'>"), QStringLiteral("第一篇")});
        f.clickRecord(QStringLiteral("第一篇"));
        QTRY_COMPARE(f.w->recordPane->lstImages(), QStringList{QStringLiteral("20240101000000999.jpg")});
        QTest::mouseClick(f.w->StatusBar->panel(8), Qt::LeftButton);
        QTRY_VERIFY(openViewer());
        frmFullImage* viewer = openViewer();
        QCOMPARE(viewer->Image_Full->Picture().size(), QSize(320, 200));
        // Full screen over the main window's screen, as a window a window
        // manager lets grow (a tool window keeps its own size).
        QVERIFY(viewer->isFullScreen());
        QVERIFY(viewer->windowType() != Qt::Tool);
        QTRY_COMPARE(viewer->geometry(), f.w->screen()->geometry());
        QTRY_VERIFY(viewer->isActiveWindow());
        QPointer<frmFullImage> alive(viewer);
        QTest::keyClick(viewer->Image_Full, Qt::Key_Escape);
        QTRY_VERIFY(alive.isNull());
    }

    void toolMenuInTheViewMode()
    {
        Fixture f;
        SysMode = EditMode::View;
        f.w->menus.Tool_F2J->trigger();
        QCOMPARE(f.boxes.seen.last().prompt, QStringLiteral("请在编辑状态下执行此操作！"));
        f.w->menus.Tool_Camera->trigger();
        QCOMPARE(f.boxes.seen.last().prompt, QStringLiteral(" 请切换到编辑状态执行此操作。"));
        QVERIFY(!f.w->viewExtras->tools->Timer2->isActive());

        QTemporaryDir dir;
        {
            QSettings ini(QDir(ResourcesFolder()).filePath("Accessories.ini"), QSettings::IniFormat);
            ini.setValue("Programs/Calc", "touch \"" + dir.filePath("calc") + "\"");
        }
        f.w->menus.Tool_Calc->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("calc")), 60000);
    }

    void saveThePageAsHtmlAndWord()
    {
        Fixture f;
        f.w->ShowHtmlPage(QStringLiteral("<html><head><title>记录页</title></head><body><p>保存的正文</p></body></html>"));
        QTRY_COMPARE_WITH_TIMEOUT(f.viewTitle(), QStringLiteral("记录页"), 60000);
        QTemporaryDir out;
        QSignalSpy saved(f.w->WebBrowser1, &WebBrowser::saveFinished);
        QTimer poll;
        answerFileDialog(out.filePath("page.htm"), poll);
        f.w->menus.File_Saveas_Htm->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 60000);
        QFile page(out.filePath("page.htm"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(page.readAll()).contains("保存的正文"));
        QVERIFY(QFile::exists(SavePageAs::SaveAsPath()));

        if (!DocumentConverter::available())
            QSKIP("LibreOffice is not installed");
        f.clickNode(QStringLiteral("C01"));
        f.clickRecord(QStringLiteral("第一篇"));
        QString suggested;
        f.w->viewExtras->saver->chooseWordFile = [&](const QString& s) {
            suggested = s;
            return out.filePath("page.doc");
        };
        {
            // A desktop without a launcher: the user learns where the document is.
            TestLauncher none(TestLauncher::Missing);
            f.w->menus.File_Saveas_Doc->trigger();
        }
        QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("第一篇.doc"));
        QVERIFY2(QFileInfo(out.filePath("page.doc")).size() > 0,
                 qPrintable(f.boxes.seen.isEmpty() ? QString() : f.boxes.seen.last().prompt));
        QCOMPARE(f.boxes.seen.size(), 1);
        // Said as the save's outcome: where the document is, then why it did not open.
        QVERIFY2(f.boxes.seen[0].prompt.startsWith(QStringLiteral("WORD 文档已保存在：") + out.filePath("page.doc")
                                                   + QStringLiteral("\r\n\r\n无法打开它：")),
                 qPrintable(f.boxes.seen[0].prompt));
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // 打印, 另存为 and the pen clicked right after a large record was
    // clicked act on that record: they wait for its page, still loading,
    // never take the page it replaces.
    void commandsTakeTheRecordStillLoading()
    {
        Fixture f(kSmallAndLarge);
        QTemporaryDir out;

        f.showSmallThenLarge();
        const QString pdf = out.filePath(QStringLiteral("page.pdf"));
        QPrinter* printer = f.w->WebBrowser1->printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        {
            PrintDialogAccepter answer;
            f.w->menus.File_Print->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(f.boxes.shown(QStringLiteral("打印完成")), 120000);
            QCOMPARE(answer.dialogs, 1);
        }
        QVERIFY(pdfShowsColour(pdf, qRgb(0, 0, 255)));
        QVERIFY(!pdfShowsColour(pdf, qRgb(255, 0, 0)));

        // 另存为 as a web page and as a web archive (whose text may be cut into lines).
        for (const QString name : {QStringLiteral("page.htm"), QStringLiteral("page.mht")}) {
            f.showSmallThenLarge();
            QSignalSpy saved(f.w->WebBrowser1, &WebBrowser::saveFinished);
            QTimer poll;
            answerFileDialog(out.filePath(name), poll);
            f.w->menus.File_Saveas_Htm->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 120000);
            QVERIFY2(saved[0][0].toBool(), qPrintable(name));
            const QString page = QString::fromUtf8(readFile(out.filePath(name))).remove(QStringLiteral("=\r\n"));
            QVERIFY2(page.contains(QStringLiteral("LARGEBODY")) && !page.contains(QStringLiteral("SMALLBODY")),
                     qPrintable(name));
        }

        // The pen goes down on the large record's page.
        f.showSmallThenLarge();
        QTest::mouseClick(f.w->tbrMarker->button(QStringLiteral("yellow")), Qt::LeftButton);
        QVERIFY(f.w->tbrMarker->isDown(QStringLiteral("yellow")));
        QVERIFY(f.bodyHolds(QStringLiteral("LARGEBODY")));
        QCOMPARE(f.w->WebBrowser1->elementValue(QStringLiteral("sMarkerMode")), QStringLiteral("TRUE"));
    }

    // 打印 in the main window shows the print box: how far the print is,
    // the window held meanwhile, a second 打印 told that one runs, 取消 ends
    // it with the sheets printed so far in the file, and a print to its end
    // is told with the file's name.
    void printBoxAndItsCancel()
    {
        Fixture f;
        f.showLongPage();
        QTRY_COMPARE_WITH_TIMEOUT(f.viewTitle(), QStringLiteral("长页"), 60000);
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("长页.pdf"));
        QPrinter* printer = f.w->WebBrowser1->printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        PrintDialogAccepter answer;
        const int& dialogs = answer.dialogs;
        const auto box = [] { return shownWindow(QStringLiteral("printProgress")); };
        // 取消 clicked the moment the box says two sheets are printed.
        QString saidAtTheClick;
        QMetaObject::Connection watch = connect(f.w->WebBrowser1, &WebBrowser::printProgress, this, [&] {
            QWidget* shown = box();
            auto* step = shown ? shown->findChild<QLabel*>(QStringLiteral("printStep")) : nullptr;
            auto* cancel = shown ? shown->findChild<QAbstractButton*>(QStringLiteral("printCancel")) : nullptr;
            if (!saidAtTheClick.isEmpty() || !step || !cancel || !step->text().contains(QStringLiteral("已打印 2 页")))
                return;
            saidAtTheClick = step->text();
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        f.w->menus.File_Print->trigger();
        QCOMPARE(dialogs, 1);
        QVERIFY(box());
        QVERIFY(!f.w->isEnabled());
        // Another 打印 meanwhile asks nothing and says that one runs.
        f.w->menus.File_Print->trigger();
        QCOMPARE(dialogs, 1);
        QTRY_VERIFY_WITH_TIMEOUT(f.boxes.shown(QStringLiteral("正在打印")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(f.boxes.shown(QStringLiteral("打印已取消")), 120000);
        disconnect(watch);
        QVERIFY(saidAtTheClick.contains(QStringLiteral("已打印 2 页")));
        QVERIFY(!box());
        QVERIFY(f.w->isEnabled());
        const QString told = f.boxes.prompts().filter(QStringLiteral("打印已取消")).first();
        QPdfDocument stopped;
        QCOMPARE(stopped.load(pdf), QPdfDocument::Error::None);
        QVERIFY2(stopped.pageCount() >= 2 && stopped.pageCount() < 60, qPrintable(QString::number(stopped.pageCount())));
        QVERIFY2(told.contains(QStringLiteral("只有取消之前打印的 %1 页").arg(stopped.pageCount())) && told.contains(pdf),
                 qPrintable(told));

        // A short page printed to its end: told with the file's name.
        f.w->ShowHtmlPage(QStringLiteral("<html><head><title>短页</title></head><body><p>短</p></body></html>"));
        QTRY_COMPARE_WITH_TIMEOUT(f.viewTitle(), QStringLiteral("短页"), 60000);
        f.boxes.seen.clear();
        f.w->menus.File_Print->trigger();
        QCOMPARE(dialogs, 2);
        QTRY_VERIFY_WITH_TIMEOUT(f.boxes.shown(QStringLiteral("打印完成")), 60000);
        QVERIFY2(f.boxes.prompts().first().endsWith(pdf), qPrintable(f.boxes.prompts().first()));
        QPdfDocument done;
        QCOMPARE(done.load(pdf), QPdfDocument::Error::None);
        QCOMPARE(done.pageCount(), 1);
        QVERIFY(!box());
        QVERIFY(f.w->isEnabled());

        // 取消 before the first sheet: nothing is written, the file there stays as it was.
        QFile before(pdf);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray kept = before.readAll();
        before.close();
        f.boxes.seen.clear();
        f.w->menus.File_Print->trigger();
        QCOMPARE(dialogs, 3);
        QVERIFY(box());
        QTest::mouseClick(box()->findChild<QAbstractButton*>(QStringLiteral("printCancel")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f.boxes.shown(QStringLiteral("打印已取消")), 60000);
        QCOMPARE(f.boxes.prompts(), QStringList{QStringLiteral("打印已取消，没有写出文件。")});
        QVERIFY(before.open(QIODevice::ReadOnly));
        QCOMPARE(before.readAll(), kept);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(pdf).fileName()});
    }

    // The program asked to end while 打印 prints: the question names the
    // print; after 是 the print stops, its end is told, and only then does
    // the program end. The file keeps the sheets printed, whole, or is not made.
    void quitDuringPrint()
    {
        Fixture f;
        int ended = 0;
        QStringList saidBeforeTheEnd;
        f.w->setEndProgram([&] {
            ++ended;
            saidBeforeTheEnd = f.boxes.prompts();
        });
        f.showLongPage();
        QTRY_COMPARE_WITH_TIMEOUT(f.viewTitle(), QStringLiteral("长页"), 60000);
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("退出.pdf"));
        f.w->WebBrowser1->printer()->setOutputFormat(QPrinter::PdfFormat);
        f.w->WebBrowser1->printer()->setOutputFileName(pdf);
        PrintDialogAccepter answer;
        f.w->menus.File_Print->trigger();
        QCOMPARE(answer.dialogs, 1);
        QVERIFY(shownWindow(QStringLiteral("printProgress")));
        f.w->close();   // as the window manager closes it; the question is answered 是
        QVERIFY(!f.boxes.seen.isEmpty());
        QVERIFY2(f.boxes.seen[0].prompt.contains(QStringLiteral("打印")), qPrintable(f.boxes.seen[0].prompt));
        QTRY_COMPARE_WITH_TIMEOUT(ended, 1, 120000);
        QVERIFY(!f.w->WebBrowser1->isPrinting());
        QCOMPARE(saidBeforeTheEnd.filter(QStringLiteral("打印已取消")).size(), 1);
        if (QFileInfo::exists(pdf)) {
            QPdfDocument kept;
            QCOMPARE(kept.load(pdf), QPdfDocument::Error::None);
            QVERIFY(kept.pageCount() > 0 && kept.pageCount() < 60);
        }
    }

    // The program asked to end while 打印 prints, and the page's process
    // dies before the print has stopped: the failure, naming the file that
    // was not written, is told before the program ends.
    void quitDuringPrintWhosePageDies()
    {
        if (!enginetrap::inChild()) {
            enginetrap::runInChild(QStringLiteral("quitDuringPrintWhosePageDies"));
            return;
        }
        Fixture f;
        int ended = 0;
        QStringList saidBeforeTheEnd;
        f.w->setEndProgram([&] {
            ++ended;
            saidBeforeTheEnd = f.boxes.prompts();
        });
        f.showRecord(QStringLiteral("C01"), QStringLiteral("第一篇"));
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("退出.pdf"));
        f.w->WebBrowser1->printer()->setOutputFormat(QPrinter::PdfFormat);
        f.w->WebBrowser1->printer()->setOutputFileName(pdf);
        // Held still, so that the print is under way until the process is killed.
        const qint64 renderer = f.w->WebBrowser1->page()->renderProcessPid();
        QVERIFY(renderer > 0);
        QCOMPARE(::kill(pid_t(renderer), SIGSTOP), 0);
        PrintDialogAccepter answer;
        f.w->menus.File_Print->trigger();
        QCOMPARE(answer.dialogs, 1);
        QVERIFY(f.w->WebBrowser1->isPrinting());
        f.w->close();   // as the window manager closes it; the question is answered 是
        QVERIFY(!f.boxes.seen.isEmpty());
        QCOMPARE(ended, 0);
        QCOMPARE(::kill(pid_t(renderer), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(ended, 1, 120000);
        const QStringList failed = saidBeforeTheEnd.filter(QStringLiteral("打印失败"));
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed[0].contains(QStringLiteral("显示页面的进程意外结束")) && failed[0].contains(QStringLiteral("没有写出文件"))
                     && failed[0].contains(QDir::toNativeSeparators(pdf)),
                 qPrintable(failed[0]));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The view page's process has died once; while 另存为 waits for the page
    // shown again, its new process dies too. The wait ends, the window
    // answers, the user is told once, and nothing is saved.
    void viewPageLostDuringSaveAs_data()
    {
        QTest::addColumn<bool>("word");
        QTest::newRow("HTML") << false;
        QTest::newRow("WORD") << true;
    }
    void viewPageLostDuringSaveAs()
    {
        QFETCH(bool, word);
        Fixture f;
        f.showRecord(QStringLiteral("C01"), QStringLiteral("第一篇"));
        QTemporaryDir out;
        int asked = 0;
        f.w->viewExtras->saver->chooseWordFile = [&](const QString&) {
            ++asked;
            return out.filePath("page.doc");
        };
        QFile::remove(SavePageAs::SaveAsPath());
        const qint64 first = f.w->WebBrowser1->page()->renderProcessPid();
        QVERIFY(first > 0);
        // The page is shown again in a new process, held still until it is killed.
        qint64 second = 0;
        bool killed = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            const qint64 now = f.w->WebBrowser1->page()->renderProcessPid();
            if (!second && now > 0 && now != first) {
                second = now;
                ::kill(pid_t(second), SIGSTOP);
            }
            // Killed once the save's wait for the page shows its box.
            if (second && !killed && shownWindow(QStringLiteral("frmPageWaitProgress"))) {
                killed = true;
                ::kill(pid_t(second), SIGKILL);
            }
        });
        poll.start(5);
        QCOMPARE(::kill(pid_t(first), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(second > 0, 60000);
        if (word)
            f.w->menus.File_Saveas_Doc->trigger();   // returns once the save has ended
        else
            f.w->menus.File_Saveas_Htm->trigger();
        QVERIFY(killed);
        QTRY_COMPARE_WITH_TIMEOUT(f.boxes.seen.size(), 1, 60000);
        QVERIFY2(f.boxes.seen[0].prompt.startsWith(QStringLiteral("无法显示页面")), qPrintable(f.boxes.seen[0].prompt));
        QCoreApplication::processEvents();
        QCOMPARE(f.boxes.seen.size(), 1);
        QVERIFY(!QFileInfo::exists(SavePageAs::SaveAsPath()));
        QCOMPARE(asked, 0);
        QVERIFY(!QFileInfo::exists(out.filePath("page.doc")));
        QVERIFY(f.w->isEnabled());
        QVERIFY(!QApplication::activeModalWidget());
        // The window answers: another record shows.
        f.showRecord(QStringLiteral("C0201"), QStringLiteral("第二篇"));
    }

    // The page's process killed twice while 另存为 WORD converts, just after
    // the file dialog left no window active: the conversion's box stands
    // over the main window and is drawn, the page's loss is said once the
    // save has ended, in a real box that takes its Return, and the window
    // answers afterwards.
    void pageKilledTwiceWhileSavingAsWord()
    {
        Fixture f;
        f.showRecord(QStringLiteral("C01"), QStringLiteral("第一篇"));
        QTemporaryDir out;
        f.w->viewExtras->saver->chooseWordFile = [&](const QString&) {
            QApplication::setActiveWindow(nullptr);   // as a file dialog leaves it
            return out.filePath("page.doc");
        };
        TestLauncher launcher;
        SlowConverter converter;
        RealMessageBoxes boxes({QStringLiteral("frmConvertProgress")});
        bool boxPainted = false;
        whenJobBoxShows(f.w.get(), QStringLiteral("frmConvertProgress"), [&](QProgressDialog* box) { boxPainted = paintsNow(box); });
        PageKilledTwiceDuring kills(f.w->WebBrowser1, QStringLiteral("frmConvertProgress"), [&] { converter.release(); });
        f.w->menus.File_Saveas_Doc->trigger();   // returns once the save has ended
        QVERIFY(kills.killedTwice());
        QCOMPARE(kills.boxOwner, static_cast<QWidget*>(f.w.get()));
        QVERIFY(boxPainted);
        QVERIFY(QFileInfo(out.filePath("page.doc")).size() > 0);
        QCOMPARE(launcher.opened(), QStringList{out.filePath("page.doc")});
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList{QStringLiteral("无法显示页面：显示页面的进程再次意外结束。")}, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 60000);
        QVERIFY(boxes.shownDuringWait.isEmpty());
        QVERIFY(f.w->isEnabled());
        // The window answers: another record shows.
        f.showRecord(QStringLiteral("C0201"), QStringLiteral("第二篇"));
        QCOMPARE(boxes.texts.size(), 1);
    }

    // The page's process dies while 打印 prints: the window stays, the user
    // is told, the page shows again, and the next print makes its PDF.
    // Run in a process of its own: the engine may trap when the page's
    // process is killed during a print (see EngineTrap.h).
    void printWhosePageProcessDies()
    {
        if (!enginetrap::inChild()) {
            enginetrap::runInChild(QStringLiteral("printWhosePageProcessDies"));
            return;
        }
        Fixture f;
        f.w->ShowHtmlPage(QStringLiteral("<html><head><title>打印页</title></head><body><p>打印的正文</p></body></html>"));
        QTRY_COMPARE_WITH_TIMEOUT(f.viewTitle(), QStringLiteral("打印页"), 60000);
        QTemporaryDir out;
        const QString pdf = out.filePath("page.pdf");
        f.w->WebBrowser1->printer()->setOutputFileName(pdf);
        // The print dialog is answered 打印 as it stands (to the PDF file).
        PrintDialogAccepter answer;
        const int& dialogs = answer.dialogs;
        const qint64 renderer = f.w->WebBrowser1->page()->renderProcessPid();
        QVERIFY(renderer > 0);
        // Held still before the print starts, the page's process dies while
        // the print waits for its first answer: a death once the engine has
        // begun a PDF may make the engine itself trap (see EngineTrap.h).
        QCOMPARE(::kill(pid_t(renderer), SIGSTOP), 0);
        f.w->menus.File_Print->trigger();   // returns once the dialog is answered and the print started
        QCOMPARE(dialogs, 1);
        QVERIFY(f.w->WebBrowser1->isPrinting());
        QCOMPARE(::kill(pid_t(renderer), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(f.boxes.seen.size(), 1, 60000);
        QVERIFY2(f.boxes.seen[0].prompt.startsWith(QStringLiteral("打印失败")), qPrintable(f.boxes.seen[0].prompt));
        QVERIFY(f.w->isVisible());
        QVERIFY(!f.w->WebBrowser1->isPrinting());
        QTRY_COMPARE_WITH_TIMEOUT(f.viewTitle(), QStringLiteral("打印页"), 60000);
        QVERIFY(f.w->WebBrowser1->page()->renderProcessPid() != renderer);

        QSignalSpy ended(f.w->WebBrowser1, &WebBrowser::printEnded);
        f.w->menus.File_Print->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
        QVERIFY(ended[0][0].toBool());
        QVERIFY(QFileInfo(pdf).size() > 0);
        // Its end is told, and nothing else.
        QTRY_COMPARE_WITH_TIMEOUT(f.boxes.seen.size(), 2, 60000);
        QVERIFY2(f.boxes.seen[1].prompt.startsWith(QStringLiteral("打印完成")), qPrintable(f.boxes.seen[1].prompt));
    }
};

int main(int argc, char** argv)
{
    registerWebSchemes();
    QApplication app(argc, argv);
    TestMainWindowExtras test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainwindow_extras.moc"
