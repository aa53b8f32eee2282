// A long record printed from the main window: a part at a time (a long
// ordinary body in its runs, a page kept whole in its blocks), every
// paragraph once and in order; a print stopped with 取消 or whose page's
// process is killed ends told, and the page shows whole again; the preview
// shows every part.
#include "EngineTrap.h"
#include "PdfColours.h"
#include "PrintAnswers.h"
#include "PrintedParts.h"
#include "TestDialogs.h"
#include "TestHome.h"
#include "TestWait.h"
#include "app/mainwindow/frmMain.h"
#include "MainWindowFixture.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "platform/Database.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"
#include "records/html/StyleScope.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QtTest>
#include <csignal>
#include <cstdlib>

using namespace vnk;

namespace {

constexpr int kWait = 300000;
const QString kTitle = QStringLiteral("长记录");

// A body of `count` paragraphs: an ordinary body, or a page kept whole
// (its style scoped, its paragraphs in sections of one holder, a block after
// them that only its style block paints magenta).
QString longBody(bool keptWhole, int count)
{
    const QString blocks = printedparts::paragraphs(count, keptWhole);
    if (!keptWhole)
        return blocks;
    return ScopeOwnStyles(QStringLiteral("<!DOCTYPE html><html><head><title>手册</title><style>#end { height: 30mm; "
                                         "background: rgb(255, 0, 255); print-color-adjust: exact; "
                                         "-webkit-print-color-adjust: exact; }</style></head><body><div class=\"document\">"
                                         "<h1>手册</h1>")
                          + blocks + QStringLiteral("<div id=\"end\"></div></div></body></html>"));
}

// The main window on a project whose category 01 holds the long record.
struct Fixture {
    TestHome home;
    MessageBoxes boxes{vnk::vbYes};
    std::unique_ptr<frmMain> w;
    int count = 0;
    Fixture(bool keptWhole, int paragraphs) : count(paragraphs)
    {
        home.createCurrentProject("P");
        Database db;
        db.open(ProjectDatabaseFile("P"));
        db.execute("INSERT INTO tblCategory (ClassID, Category) VALUES ('01','甲')");
        db.execute("INSERT INTO tblMain (ID, IDKey, ClassID, Title, Content, TimeEdit) VALUES "
                   "(1, '20240101000000111', '01', ?, ?, '2026-01-01 00:00:00')",
                   {kTitle, longBody(keptWhole, paragraphs)});
        db.close();
        SetDefaultConfig();
        w = openMainWindow({1100, 760});
    }
    WebBrowser* view() { return w->WebBrowser1; }
    // The long record shown by clicks on its category and its row.
    void showRecord()
    {
        QTreeWidgetItem* node = w->TreeView->nodeByKey(QStringLiteral("C01"));
        QVERIFY(node);
        QTest::mouseClick(w->TreeView->viewport(), Qt::LeftButton, {}, w->TreeView->visualItemRect(node).center());
        QTRY_COMPARE_WITH_TIMEOUT(w->ListView->rowCount(), 1, kWait);
        QTest::mouseClick(w->ListView->viewport(), Qt::LeftButton, {},
                          w->ListView->visualRect(w->ListView->indexOfRow(0)).center());
        QTRY_VERIFY_WITH_TIMEOUT(view()->isDocumentComplete()
                                     && view()->evaluate(QStringLiteral("document.title")).toString() == kTitle,
                                 kWait);
    }
    // Every paragraph is back in the page, in order, and its last one lays out.
    bool shownWhole()
    {
        return view()->evaluate(printedparts::allParagraphsInOrder(QStringLiteral("#iContent p"), count)).toBool()
               && view()->evaluate(QStringLiteral("(function () { var ps = document.querySelectorAll('#iContent p');"
                                                  " var last = ps[ps.length - 1]; last.scrollIntoView();"
                                                  " return last.getBoundingClientRect().height > 0; })()"))
                      .toBool();
    }
    // The number of the first paragraph wholly in view, found where the
    // page shows it: a look at the place of every paragraph would lay out
    // the runs the page leaves out of sight, seconds a call on a busy machine.
    QString firstInView()
    {
        return view()->evaluate(QStringLiteral(
                   "(function () { var x = Math.floor(window.innerWidth / 2);"
                   " for (var y = 0; y < window.innerHeight; ++y) {"
                   "   var e = document.elementFromPoint(x, y), p = e && e.closest('#iContent p');"
                   "   if (!p) continue; var r = p.getBoundingClientRect();"
                   "   if (r.height > 0 && r.top >= 0 && r.bottom <= window.innerHeight) return p.textContent.slice(0, 7); }"
                   " return ''; })()"))
            .toString();
    }
    // Waits for the reader's place to be `reading` again, to a paragraph
    // (4 pixels here: the end of the document settles by a pixel or two as
    // the runs in sight are laid out again); the place found last in the
    // failure. (A QTRY counts only its own pauses, not the page calls
    // between them.)
    void readerBackAt(const QString& reading)
    {
        const auto number = [](const QString& place) { return place.mid(1, 5).toInt(); };
        QString place;
        const bool back = waitUntil([&] {
            place = firstInView();
            return !place.isEmpty() && std::abs(number(place) - number(reading)) <= 1;
        }, kWait);
        QVERIFY2(back, qPrintable(QStringLiteral("the view shows %1, the reader was at %2").arg(place, reading)));
    }
    // The reader at the record's end: a click in the page, then End.
    void readAtTheEnd()
    {
        QWidget* page = view()->focusProxy();
        QVERIFY(page);
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(20, page->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == page, kWait);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        // The view stands at the end once the runs coming into sight are laid
        // out: until then their estimated heights move it (on a busy machine
        // for a while), and a place read meanwhile is one no view returns to.
        // Settled: two reads, each after frames of the page, agree.
        QString place, before;
        const auto settled = [&] {
            // Read after two frames of the page's own: the runs that came
            // into sight in the first are laid out by the second.
            view()->evaluate(QStringLiteral("window.vnkFramed = false; requestAnimationFrame(function () {"
                                            " requestAnimationFrame(function () { window.vnkFramed = true; }); }); true"));
            if (!waitUntil([&] { return view()->evaluate(QStringLiteral("window.vnkFramed")).toBool(); }))
                return false;
            before = place;
            place = firstInView();
            return place > QStringLiteral("P04000") && place == before
                   && view()->evaluate(QStringLiteral("scrollY + innerHeight >= document.documentElement.scrollHeight - 1"))
                          .toBool();
        };
        QVERIFY2(waitUntil(settled, kWait), qPrintable(QStringLiteral("the view shows %1 after End").arg(place)));
    }
    // The box's step text while a print runs ("" without the box).
    static QString printStep()
    {
        QWidget* box = shownWindow(QStringLiteral("printProgress"));
        auto* step = box ? box->findChild<QLabel*>(QStringLiteral("printStep")) : nullptr;
        return step ? step->text() : QString();
    }
};

} // namespace

class TestRecordPrint : public QObject {
    Q_OBJECT
private slots:
    void printedInPartsEveryParagraphOnce_data()
    {
        QTest::addColumn<bool>("keptWhole");
        QTest::addColumn<int>("paragraphs");
        QTest::addColumn<bool>("inParts");
        QTest::newRow("long body in runs") << false << 4200 << true;
        QTest::newRow("page kept whole") << true << 4200 << true;
        // Each part starts a sheet: a body of some pages prints as one.
        QTest::newRow("body of some pages") << false << 1200 << false;
    }
    // 打印 from the menu to a PDF file: the box names the parts, every sheet
    // comes out; laid out as the print lays them out, the parts hold every
    // paragraph once and in order, the head with the first and the foot
    // with the last, and their sheets, text and all, are those of the file.
    void printedInPartsEveryParagraphOnce()
    {
        QFETCH(bool, keptWhole);
        QFETCH(int, paragraphs);
        QFETCH(bool, inParts);
        Fixture f(keptWhole, paragraphs);
        f.showRecord();
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("长记录.pdf"));
        QPrinter* printer = f.view()->printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        QStringList steps;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            const QString step = Fixture::printStep();
            if (!step.isEmpty() && (steps.isEmpty() || steps.last() != step))
                steps.append(step);
        });
        watch.start(10);
        {
            PrintDialogAccepter answer;
            f.w->menus.File_Print->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(f.boxes.shown(QStringLiteral("打印完成")), kWait);
            QCOMPARE(answer.dialogs, 1);
        }
        watch.stop();
        QVERIFY2(inParts ? !steps.filter(QRegularExpression(QStringLiteral("^第 [3-9] / \\d+ 部分"))).isEmpty()
                         : steps.filter(QStringLiteral("部分")).isEmpty(),
                 qPrintable(steps.join('\n')));
        QVERIFY(f.shownWhole());
        QPdfDocument file;
        QCOMPARE(file.load(pdf), QPdfDocument::Error::None);
        // The page's own style holds in its last part too.
        if (keptWhole)
            QVERIFY(pdfShowsColour(pdf, qRgb(255, 0, 255)));

        QStringList sheets;
        int parts = 0;
        printedparts::sheetsOf(f.view(), printer->pageLayout(), &sheets, &parts);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(parts >= 3, inParts);
        QCOMPARE(parts == 0, !inParts);
        QCOMPARE(file.pageCount(), sheets.size());
        printedparts::everyParagraphOnce(sheets, f.count);
        // The file holds those sheets' own text, for a reader to find and copy.
        QStringList written;
        for (int page = 0; page < file.pageCount(); ++page)
            written.append(file.getAllText(page).text());
        QCOMPARE(written, sheets);
        // The head once, on the first sheet; the foot once, on the last.
        const QString all = sheets.join(QString());
        QCOMPARE(all.count(QStringLiteral("【分类路径】")), 1);
        QVERIFY(sheets.first().contains(QStringLiteral("【分类路径】")));
        QCOMPARE(all.count(QStringLiteral("【资料来源】")), 1);
        QVERIFY(sheets.last().contains(QStringLiteral("【资料来源】")));
        QVERIFY(f.shownWhole());
    }

    // 打印预览 of a long record: the preview shows the sheets of every part,
    // and the record shows whole again once it is closed.
    void previewShowsEveryPart()
    {
        Fixture f(true, 4200);
        f.showRecord();
        int previewed = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            auto* widget = dialog ? dialog->findChild<QPrintPreviewWidget*>() : nullptr;
            if (!widget || widget->pageCount() == 0)
                return;
            previewed = widget->pageCount();
            dialog->reject();
        });
        poll.start(50);
        f.w->menus.File_Print_Preview->trigger();   // returns once the preview is closed
        poll.stop();
        QStringList sheets;
        int parts = 0;
        printedparts::sheetsOf(f.view(), f.view()->printer()->pageLayout(), &sheets, &parts);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(parts >= 3);
        QCOMPARE(previewed, sheets.size());
        QVERIFY(f.shownWhole());
        QVERIFY(f.boxes.seen.isEmpty());
    }

    void stoppedOrKilledShowsThePageAgain_data()
    {
        QTest::addColumn<bool>("kill");
        QTest::newRow("取消") << false;
        QTest::newRow("kill -9") << true;
    }
    // The print of a long record ends in its second part, by 取消 or by the
    // page's process killed: the end is told once, the window answers, and
    // the page shows whole again (after 取消 where the reader was).
    // Run in a process of its own: the engine may trap when the page's
    // process is killed during a print (see EngineTrap.h).
    void stoppedOrKilledShowsThePageAgain()
    {
        QFETCH(bool, kill);
        if (!enginetrap::inChild()) {
            enginetrap::runInChild(QStringLiteral("stoppedOrKilledShowsThePageAgain:") + QTest::currentDataTag());
            return;
        }
        Fixture f(false, 4200);
        f.showRecord();
        f.readAtTheEnd();
        const QString reading = f.firstInView();
        const qint64 renderer = f.view()->page()->renderProcessPid();

        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("停.pdf"));
        f.view()->printer()->setOutputFormat(QPrinter::PdfFormat);
        f.view()->printer()->setOutputFileName(pdf);
        PrintDialogAccepter answer;
        bool ended = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (ended || !Fixture::printStep().startsWith(QStringLiteral("第 2 / ")))
                return;
            ended = true;
            if (kill)
                ::kill(pid_t(renderer), SIGKILL);
            else
                QTest::mouseClick(shownWindow(QStringLiteral("printProgress"))->findChild<QAbstractButton*>(QStringLiteral("printCancel")),
                                  Qt::LeftButton);
        });
        watch.start(5);
        f.w->menus.File_Print->trigger();
        QCOMPARE(answer.dialogs, 1);
        const QString told = kill ? QStringLiteral("打印失败") : QStringLiteral("打印已取消");
        QTRY_VERIFY_WITH_TIMEOUT(f.boxes.shown(told), kWait);
        QVERIFY(ended);
        QTRY_VERIFY_WITH_TIMEOUT(!shownWindow(QStringLiteral("printProgress")), kWait);
        QVERIFY(f.w->isEnabled());
        QCOMPARE(f.boxes.seen.size(), 1);
        // The file holds the first part's sheets, whole.
        QPdfDocument kept;
        QCOMPARE(kept.load(pdf), QPdfDocument::Error::None);
        QVERIFY(kept.pageCount() > 0);
        QVERIFY2(f.boxes.seen[0].prompt.contains(QString::number(kept.pageCount())), qPrintable(f.boxes.seen[0].prompt));
        if (kill) {
            QTRY_VERIFY_WITH_TIMEOUT(f.view()->page()->renderProcessPid() > 0 && f.view()->page()->renderProcessPid() != renderer
                                         && f.view()->isDocumentComplete()
                                         && f.view()->evaluate(QStringLiteral("document.title")).toString() == kTitle,
                                     kWait);
        } else {
            f.readerBackAt(reading);
        }
        QVERIFY(f.shownWhole());
    }

    // A print stopped as soon as its part arrived shows the page whole
    // before the engine's own end of that part's print, which then sets the
    // view where it stood for the part: the reader's place comes back after
    // it. The engine's order is laid down here by its own events, as a busy
    // machine gives it now and then.
    void aStopBeforeThePrintsEndKeepsTheReadersPlace()
    {
        Fixture f(false, 4200);
        f.showRecord();
        f.readAtTheEnd();
        const QString reading = f.firstInView();
        QVERIFY(f.view()->evaluate(QStringLiteral("printParts() > 1 && printPart(0)")).toBool());
        f.view()->evaluate(QStringLiteral("dispatchEvent(new Event('beforeprint')); printPart(-1);"
                                          " scrollTo(0, 77); dispatchEvent(new Event('afterprint')); true"));
        f.readerBackAt(reading);
        QVERIFY(f.shownWhole());
    }
};

int main(int argc, char** argv)
{
    registerWebSchemes();
    QApplication app(argc, argv);
    TestRecordPrint test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_recordprint.moc"
