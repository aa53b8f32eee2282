// Reports of thousands of rows in the viewer: shown a few parts at a time,
// printed in parts (whole, within a page range, stopped with 取消), and the
// page's process killed between two parts. Driven through the real window.
#include "DiskFixture.h"
#include "ViewerInput.h"
#include "ViewerRun.h"
#include "../support/TestWait.h"

#include "platform/browser/WebBrowser.h"
#include "viewer/DiskListModel.h"
#include "viewer/DiskReport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPdfDocument>
#include <QPrinter>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWebEnginePage>

#include <csignal>

using namespace vnk;
using namespace vnk::viewer;

class TestViewerLongReport : public QObject {
    Q_OBJECT

    std::unique_ptr<DiskFixture> m_disk;
    std::unique_ptr<ViewerRun> m_run;

    frmMain& w() { return m_run->window(); }

    // The viewer on a disk made here with `count` records in one category,
    // showing their report.
    // `longTitles` gives every row a title of several lines.
    void showReportOf(int count, bool longTitles = false)
    {
        m_disk = std::make_unique<DiskFixture>();
        DiskFixture& disk = *m_disk;
        disk.writeIni({{"DatabaseName", QStringLiteral("长报表")}});
        disk.addCategory("01", QStringLiteral("记录"));
        QVERIFY(disk.db().begin());
        for (int i = 0; i < count; ++i)
            disk.addRecord({"01", QStringLiteral("r%1").arg(i, 5, 10, QLatin1Char('0'))
                                      + (longTitles ? QStringLiteral(" 一个很长的标题").repeated(30) : QString()),
                            "x"});
        QVERIFY(disk.db().commit());
        disk.seal();
        m_run = std::make_unique<ViewerRun>(disk);
        m_run->clickSplash();
        QTRY_VERIFY_WITH_TIMEOUT(m_run->main && m_run->main->isVisible(), 60000);
        clickNode(w(), QStringLiteral("C01"));
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), count, 60000);
        clickAction(w().Toolbar, QStringLiteral("CreateReoprt"));
        QTRY_VERIFY_WITH_TIMEOUT(w().webBrowser->url() == QUrl::fromLocalFile(w().reportPath())
                                     && w().webBrowser->isDocumentComplete(), 60000);
        // The report's box showed while the page loaded.
        activateAgain(w());
    }

    // The running numbers of the first and last report rows wholly in view, "first-last".
    QString rowsInView()
    {
        return w().webBrowser->evaluate(QStringLiteral(
            "(function () { var tds = document.querySelectorAll('div.part td:first-child'), first = '', last = '';"
            " for (var i = 0; i < tds.length; ++i) { var r = tds[i].getBoundingClientRect();"
            "   if (r.height > 0 && r.top >= 0 && r.bottom <= window.innerHeight) { if (!first) first = tds[i].textContent;"
            "     last = tds[i].textContent; } }"
            " return first + '-' + last; })()")).toString();
    }

private slots:
    void cleanup()
    {
        m_run.reset();
        m_disk.reset();
    }

    // The report's page process dies between two print parts, twice: the
    // viewer stays, each print says once that it failed and how many sheets
    // its file keeps (a PDF that opens), and the report shows again.
    void reportPrintKilledBetweenParts()
    {
        showReportOf(int(8 * kReportPartRows + 300));   // three print parts
        if (QTest::currentTestFailed())
            return;
        MessageBoxes boxes;
        QTemporaryDir out;
        for (int round = 0; round < 2; ++round) {
            boxes.seen.clear();
            const QString pdf = out.filePath(QStringLiteral("report%1.pdf").arg(round));
            PrintDialogAnswer dialog(pdf);
            qint64 killed = 0;
            // Killed the moment the second part starts, before the page is asked for it.
            QMetaObject::Connection watch = connect(w().webBrowser, &WebBrowser::printProgress, this, [&](int part, int, int) {
                if (part == 1 && !killed) {
                    killed = w().webBrowser->page()->renderProcessPid();
                    ::kill(pid_t(killed), SIGKILL);
                }
            });
            clickAction(w().Toolbar, QStringLiteral("Print"));
            QTRY_VERIFY_WITH_TIMEOUT(!boxes.prompts().filter(QStringLiteral("打印失败")).isEmpty(), 300000);
            disconnect(watch);
            QVERIFY(killed > 0);
            QVERIFY(!w().printBox());
            QVERIFY(w().isEnabled());
            QVERIFY(w().isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(w().webBrowser->page()->renderProcessPid() > 0
                                         && w().webBrowser->page()->renderProcessPid() != killed
                                         && w().webBrowser->isDocumentComplete(), 60000);
            QCOMPARE(boxes.seen.size(), 1);
            QPdfDocument kept;
            QCOMPARE(kept.load(pdf), QPdfDocument::Error::None);
            QVERIFY(kept.pageCount() > 0);
            QVERIFY2(boxes.seen[0].prompt.contains(QStringLiteral("只有失败之前打印的 %1 页").arg(kept.pageCount())),
                     qPrintable(boxes.seen[0].prompt));
        }
    }

    // A range of sheets chosen in the print dialog (2 to 3) holds for that
    // print of the report in parts, and for it only. Under the print's end
    // box the report shows the rows the reader was at; the next print starts
    // from the whole report, and its dialog says so.
    void reportPrintedWithARange()
    {
        const int count = int(8 * kReportPartRows + 300);   // three print parts
        showReportOf(count);
        if (QTest::currentTestFailed())
            return;
        // The reader goes to the report's end: its rows are far from those printed.
        QWidget* page = w().webBrowser->focusProxy();
        QVERIFY(page);
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(20, page->height() - 20));
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == page, 60000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTRY_VERIFY_WITH_TIMEOUT(rowsInView().endsWith(QStringLiteral("-%1").arg(count)), 60000);
        const QString reading = rowsInView();

        MessageBoxes boxes;
        QString underEndBox;
        boxes.answerFor = [&](const MsgBoxRequest& r) {
            // The box stands as long as the reader takes to read it.
            if (r.prompt.contains(QStringLiteral("打印完成")))
                waitUntil([&] { return (underEndBox = rowsInView()) == reading; });
            return int(vbOK);
        };
        QTemporaryDir out;
        const QString pdf = out.filePath("range.pdf");
        {
            PrintDialogAnswer dialog(pdf, true, 2, 3);
            clickAction(w().Toolbar, QStringLiteral("Print"));
            QTRY_VERIFY_WITH_TIMEOUT(!boxes.prompts().filter(QStringLiteral("打印完成")).isEmpty(), 120000);
            QCOMPARE(dialog.rangesShown, QStringList{QStringLiteral("all")});
            QCOMPARE(dialog.rangesChosen, QStringList{QStringLiteral("2-3")});
        }
        QCOMPARE(underEndBox, reading);
        QPdfDocument printed;
        QCOMPARE(printed.load(pdf), QPdfDocument::Error::None);
        QCOMPARE(printed.pageCount(), 2);

        // The next print: the whole report, as its dialog shows.
        boxes.seen.clear();
        const QString whole = out.filePath("whole.pdf");
        PrintDialogAnswer dialog(whole);
        activateAgain(w());
        clickAction(w().Toolbar, QStringLiteral("Print"));
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.prompts().filter(QStringLiteral("打印完成")).isEmpty(), 300000);
        QCOMPARE(dialog.rangesShown, QStringList{QStringLiteral("all")});
        QPdfDocument all;
        QCOMPARE(all.load(whole), QPdfDocument::Error::None);
        QVERIFY2(all.pageCount() >= count / 60, qPrintable(QString::number(all.pageCount())));
    }

    // A report of several parts: the page lays out only the parts near the
    // view (the first at the top, the last after End, never all of them),
    // and it prints whole. Its rows are taller than a line: the first End
    // still brings the last row into view.
    void reportShownInParts()
    {
        const int count = int(2 * kReportPartRows + 300);
        showReportOf(count, true);
        if (QTest::currentTestFailed())
            return;
        const auto shownParts = [&] {
            return w().webBrowser->evaluate(QStringLiteral("document.querySelectorAll('div.part > table').length")).toInt();
        };
        const auto rowShown = [&](int n) {
            return w().webBrowser->evaluate(QStringLiteral("Array.prototype.some.call(document.querySelectorAll('div.part td:first-child'),"
                                                           " function (td) { return td.textContent === '%1'; })").arg(n)).toBool();
        };
        QTRY_VERIFY_WITH_TIMEOUT(rowShown(1), 60000);
        QCOMPARE(w().webBrowser->evaluate(QStringLiteral("document.querySelectorAll('div.part').length")).toInt(), 3);
        QCOMPARE(shownParts(), 1);
        QVERIFY(!rowShown(count));

        // The reader clicks into the page and presses End.
        QWidget* page = w().webBrowser->focusProxy();
        QVERIFY(page);
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(20, page->height() - 20));
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == page, 60000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTRY_VERIFY_WITH_TIMEOUT(rowShown(count), 60000);
        const auto lastRowInView = [&] {
            return w().webBrowser->evaluate(QStringLiteral(
                "(function () { var tds = document.querySelectorAll('div.part td:first-child');"
                " for (var i = 0; i < tds.length; ++i) if (tds[i].textContent === '%1') {"
                "   var r = tds[i].getBoundingClientRect(); return r.top >= 0 && r.bottom <= window.innerHeight; }"
                " return false; })()").arg(count)).toBool();
        };
        QTRY_VERIFY_WITH_TIMEOUT(lastRowInView(), 60000);
        QVERIFY(!rowShown(1));
        QVERIFY(shownParts() < 3);

        MessageBoxes boxes;
        QTemporaryDir out;
        PrintDialogAnswer dialog(out.filePath("report.pdf"));
        clickAction(w().Toolbar, QStringLiteral("Print"));
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.prompts().filter(QStringLiteral("打印完成")).isEmpty(), 120000);
        QVERIFY(QFileInfo(out.filePath("report.pdf")).size() > 0);
        // After the print the page holds only the parts near the view again.
        QTRY_VERIFY_WITH_TIMEOUT(shownParts() < 3, 60000);
        QVERIFY(rowShown(count));
    }

    // 打印 of a report of several print parts: every row reaches the file,
    // the box says how far the print is, a second 打印 meanwhile is refused,
    // and the window is held until the end is told. 取消 in the box stops a
    // print: the file keeps the sheets printed before it.
    void reportPrintedInParts()
    {
        const auto printStep = [this]() -> QLabel* {
            return w().printBox() ? w().printBox()->findChild<QLabel*>(QStringLiteral("printStep")) : nullptr;
        };
        const int count = int(8 * kReportPartRows + 300);   // three print parts
        showReportOf(count);
        if (QTest::currentTestFailed())
            return;

        MessageBoxes boxes;
        QTemporaryDir out;
        const QString pdf = out.filePath("report.pdf");
        PrintDialogAnswer dialog(pdf);
        clickAction(w().Toolbar, QStringLiteral("Print"));
        QCOMPARE(dialog.shown(), 1);
        QVERIFY(w().printBox() && w().printBox()->isVisible());
        QVERIFY(!w().isEnabled());
        // What the box says at each sheet: read as it changes, since the box
        // is gone once the print ends (under load, between two looks).
        QStringList said;
        QMetaObject::Connection watch = connect(w().webBrowser, &WebBrowser::printProgress, this, [&] {
            if (QLabel* step = printStep())
                said << step->text();
        });
        QTRY_VERIFY_WITH_TIMEOUT(!said.filter(QStringLiteral("第 2 / 3 部分")).isEmpty(), 120000);
        // Another 打印 (its key) while this one runs asks nothing.
        w().toolbarAction(QStringLiteral("Print"))->trigger();
        QCOMPARE(dialog.shown(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.prompts().filter(QStringLiteral("打印完成")).isEmpty(), 300000);
        disconnect(watch);
        QVERIFY(!w().printBox());
        QVERIFY(w().isEnabled());
        QVERIFY(boxes.prompts().filter(QStringLiteral("打印失败")).isEmpty());

        // The rows take one line each: the sheets hold them all, none blank.
        QPdfDocument printed;
        QCOMPARE(printed.load(pdf), QPdfDocument::Error::None);
        const int pages = printed.pageCount();
        qInfo("%d rows printed on %d pages", count, pages);
        QVERIFY2(pages >= count / 60 && pages <= count / 20, qPrintable(QString::number(pages)));
        const auto ink = [&](int page) {
            const QImage sheet = printed.render(page, QSize(210, 297)).convertToFormat(QImage::Format_Grayscale8);
            int dark = 0;
            for (int y = 0; y < sheet.height(); ++y)
                for (int x = 0; x < sheet.width(); ++x)
                    dark += qGray(sheet.pixel(x, y)) < 160;
            return dark;
        };
        for (const int page : {0, pages / 2, pages - 1})
            QVERIFY2(ink(page) > 50, qPrintable(QStringLiteral("page %1 is blank").arg(page)));

        // 取消 once the print is under way.
        boxes.seen.clear();
        clickAction(w().Toolbar, QStringLiteral("Print"));
        QCOMPARE(dialog.shown(), 2);
        QVERIFY(w().printBox());
        // Clicked the moment the box says sheets are in the file (a part's
        // sheets come together): a look from outside may come only after the
        // print's end.
        QString saidAtTheClick;
        const QRegularExpression sheetsIn(QStringLiteral("已打印 ([1-9][0-9]*) 页"));
        watch = connect(w().webBrowser, &WebBrowser::printProgress, this, [&] {
            QLabel* step = printStep();
            auto* cancel = w().printBox() ? w().printBox()->findChild<QAbstractButton*>(QStringLiteral("printCancel")) : nullptr;
            if (!saidAtTheClick.isEmpty() || !step || !sheetsIn.match(step->text()).hasMatch() || !cancel
                || !cancel->isVisible())
                return;
            saidAtTheClick = step->text();
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.prompts().filter(QStringLiteral("打印已取消")).isEmpty(), 120000);
        disconnect(watch);
        QVERIFY(sheetsIn.match(saidAtTheClick).hasMatch());
        QVERIFY(!w().printBox());
        QVERIFY(w().isEnabled());
        QVERIFY(boxes.prompts().filter(QStringLiteral("打印完成")).isEmpty());
        QPdfDocument stopped;
        QCOMPARE(stopped.load(pdf), QPdfDocument::Error::None);
        QVERIFY2(stopped.pageCount() >= 2 && stopped.pageCount() < pages, qPrintable(QString::number(stopped.pageCount())));
    }
};

VIEWER_TEST_MAIN(TestViewerLongReport)
#include "tst_viewer_longreport.moc"
