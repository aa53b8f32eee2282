// Two things at once in the viewer: the window closed while a report is
// being made, the report button clicked again while it runs, and the page's
// process dying while it prints. Driven through the real window, with the
// real question answered by its buttons.
#include "../support/EngineTrap.h"
#include "../support/SmallFileSystem.h"
#include "DiskFixture.h"
#include "ViewerInput.h"
#include "ViewerRun.h"

#include "common/PrintLeftovers.h"
#include "platform/browser/WebBrowser.h"
#include "viewer/DiskListModel.h"
#include "viewer/DiskReport.h"
#include "viewer/TitleBar.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QDir>
#include <QWebEnginePage>
#include <QToolBar>

#include <atomic>
#include <optional>
#include <csignal>

using namespace vnk;
using namespace vnk::viewer;

namespace {

void fillDisk(DiskFixture& disk)
{
    disk.writeIni({{"DatabaseName", QStringLiteral("接缝光盘")}});
    disk.addCategory("01", QStringLiteral("记录"));
    for (int i = 0; i < 300; ++i)
        disk.addRecord({"01", QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("<p id='t'>row %1</p>").arg(i)});
    disk.seal();
}

// What the notes of the prints under way name.
QStringList notedPrints()
{
    QStringList named;
    for (const QFileInfo& note : QDir(printNotesFolder()).entryInfoList(QDir::Files)) {
        QFile f(note.filePath());
        if (f.open(QIODevice::ReadOnly))
            named << QString::fromUtf8(f.readAll());
    }
    return named;
}

QMessageBox* openQuestion()
{
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

QAbstractButton* buttonNamed(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

bool progressBoxShown(QWidget* w)
{
    for (QProgressDialog* box : w->findChildren<QProgressDialog*>())
        if (box->isVisible())
            return true;
    return false;
}

// Holds every report job at its start until released; counts the starts.
struct HeldReports {
    QSemaphore gate;
    std::atomic<int> starts{0};
    HeldReports()
    {
        ReportJob::setStartHook([this] {
            ++starts;
            gate.acquire();
        });
    }
    ~HeldReports() { ReportJob::setStartHook({}); }
};

} // namespace

class TestViewerSeams : public QObject {
    Q_OBJECT

    std::unique_ptr<DiskFixture> m_disk;
    std::unique_ptr<ViewerRun> m_run;

    frmMain& w() { return m_run->window(); }

private slots:
    void init()
    {
        m_disk = std::make_unique<DiskFixture>();
        fillDisk(*m_disk);
        m_run = std::make_unique<ViewerRun>(*m_disk);
        m_run->clickSplash();
        QTRY_VERIFY_WITH_TIMEOUT(m_run->main && m_run->main->isVisible(), 60000);
        clickNode(w(), QStringLiteral("C01"));
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 300, 60000);
        QFile::remove(w().reportPath());
    }

    void cleanup()
    {
        m_run.reset();
        m_disk.reset();
    }

    // Three quick clicks on 报表 make one report: the button is disabled
    // while it runs and comes back once the report shows.
    void tripleClickMakesOneReport()
    {
        HeldReports held;
        QSignalSpy written(&w(), &frmMain::reportWritten);
        QAction* report = w().toolbarAction(QStringLiteral("CreateReoprt"));
        for (int i = 0; i < 3; ++i)
            clickAction(w().Toolbar, QStringLiteral("CreateReoprt"));
        QTRY_COMPARE_WITH_TIMEOUT(held.starts.load(), 1, 60000);
        QVERIFY(!report->isEnabled());
        held.gate.release(3);
        QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(w().webBrowser->url() == QUrl::fromLocalFile(w().reportPath()), 60000);
        QVERIFY(report->isEnabled());
        QCOMPARE(held.starts.load(), 1);
        // And it can be made again.
        clickAction(w().Toolbar, QStringLiteral("CreateReoprt"));
        QTRY_COMPARE_WITH_TIMEOUT(written.count(), 2, 60000);
        QCOMPARE(held.starts.load(), 2);
    }

    // The report's end is shown once its page stands: until then the
    // pointer says busy and the window is held; the button comes back with
    // the page, never over an empty one.
    void reportHeldUntilItsPageShows()
    {
        // The record page of the listing's first row stands first: the engine
        // reports no new start for a load that replaces one still running.
        QTRY_VERIFY_WITH_TIMEOUT(w().webBrowser->isDocumentComplete(), 60000);
        QAction* report = w().toolbarAction(QStringLiteral("CreateReoprt"));
        QSignalSpy written(&w(), &frmMain::reportWritten);
        bool busyWhileLoading = false, loadSeen = false;
        QStringList starts; // what each start found, told when the check fails
        connect(w().webBrowser, &QWebEngineView::loadStarted, this, [&] {
            loadSeen = true;
            starts << QStringLiteral("%1 cursor %2 enabled %3")
                          .arg(w().webBrowser->url().fileName())
                          .arg(QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1)
                          .arg(w().isEnabled());
            // The engine may report a start again later, the page standing by then.
            busyWhileLoading = busyWhileLoading
                               || QApplication::overrideCursor()
                               && QApplication::overrideCursor()->shape() == Qt::WaitCursor && !w().isEnabled();
        });
        int backs = 0;
        bool pageStoodAtBack = false;
        connect(report, &QAction::changed, this, [&] {
            if (!report->isEnabled() || backs++ > 0)
                return;
            pageStoodAtBack = w().webBrowser->isDocumentComplete()
                              && w().webBrowser->url() == QUrl::fromLocalFile(w().reportPath()) && w().isEnabled()
                              && !QApplication::overrideCursor();
        });
        clickAction(w().Toolbar, QStringLiteral("CreateReoprt"));
        QTRY_VERIFY_WITH_TIMEOUT(backs > 0, 60000);
        QVERIFY(loadSeen);
        QVERIFY2(busyWhileLoading, qPrintable(starts.join(QStringLiteral("; "))));
        QVERIFY(pageStoodAtBack);
        QCOMPARE(written.count(), 1);
        QCOMPARE(w().webBrowser->evaluate(QStringLiteral("document.querySelectorAll('div.part').length")).toInt(), 1);
    }

    // The window closed while a report runs. The quit
    // question answers its buttons; no progress box opens over it; 否 keeps
    // the window and the report shows once the question is gone; 是 stops
    // the report (nothing written) and then ends the viewer.
    void closeDuringReport_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("否") << false;
        QTest::newRow("是") << true;
    }

    void closeDuringReport()
    {
        QFETCH(bool, quit);
        HeldReports held;
        QSignalSpy written(&w(), &frmMain::reportWritten);
        const QString reportFile = w().reportPath();
        QString question;
        bool boxOverQuestion = false;
        bool endShownUnderQuestion = false;
        int step = 0;
        qint64 clicked = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            QMessageBox* box = openQuestion();
            if (!box)
                return;
            question = box->text();
            boxOverQuestion |= progressBoxShown(&w());
            endShownUnderQuestion |= w().webBrowser->url() == QUrl::fromLocalFile(reportFile);
            if (quit) {
                poll.stop();
                QTest::mouseClick(buttonNamed(box, QStringLiteral("是")), Qt::LeftButton);
                return;
            }
            // 否: the report runs on and ends while the question stands,
            // past the moment its box would have opened.
            if (step == 0 && QDateTime::currentMSecsSinceEpoch() - clicked > 700) {
                held.gate.release();
                step = 1;
            } else if (step == 1 && !w().reportJobRunning() && QFile::exists(reportFile)) {
                step = 2;   // one more turn: the job's end has been handled
            } else if (step == 2) {
                poll.stop();
                QTest::mouseClick(buttonNamed(box, QStringLiteral("否")), Qt::LeftButton);
            }
        });
        poll.start(20);
        clickAction(w().Toolbar, QStringLiteral("CreateReoprt"));
        QTRY_COMPARE_WITH_TIMEOUT(held.starts.load(), 1, 60000);
        // From the click on, the window visibly takes no input (the drawn ✕ included):
        // none is lost under the progress box when it opens.
        QVERIFY(!w().isEnabled());
        QVERIFY(!w().picClose->isEnabled());
        clicked = QDateTime::currentMSecsSinceEpoch();
        // The window manager's close (Alt+F4) still asks.
        QVERIFY(!w().close());   // returns once the question is answered
        QCOMPARE(question, QStringLiteral("真要退出吗？"));
        QVERIFY(!boxOverQuestion);
        QVERIFY(!endShownUnderQuestion);
        QVERIFY(!openQuestion());
        if (quit) {
            QVERIFY(!w().isVisible());
            held.gate.release();
            QTRY_COMPARE_WITH_TIMEOUT(m_run->ended, 1, 60000);
            QVERIFY(!w().reportJobRunning());
            QVERIFY(!QFile::exists(reportFile));
            QCOMPARE(written.count(), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, 60000);
            QTRY_VERIFY_WITH_TIMEOUT(w().webBrowser->url() == QUrl::fromLocalFile(reportFile), 60000);
            QVERIFY(w().isVisible());
            QVERIFY(w().isEnabled());
            QVERIFY(w().toolbarAction(QStringLiteral("CreateReoprt"))->isEnabled());
            QCOMPARE(m_run->ended, 0);
        }
    }

    // The page's process dies while 打印 prints: the viewer stays, says the
    // print failed, shows the page again, and the next print makes its PDF.
    // Run in a process of its own: the engine may trap when the page's
    // process is killed during a print (see EngineTrap.h).
    void printWhosePageProcessDies()
    {
        if (!enginetrap::inChild()) {
            enginetrap::runInChild(QStringLiteral("printWhosePageProcessDies"));
            return;
        }
        MessageBoxes boxes;
        clickRow(w(), 5);
        QTRY_COMPARE_WITH_TIMEOUT(pageText(w(), "t"), QStringLiteral("row 5"), 60000);
        QTemporaryDir out;
        const QString pdf = out.filePath("page.pdf");
        PrintDialogAnswer dialog(pdf);
        const qint64 renderer = w().webBrowser->page()->renderProcessPid();
        QVERIFY(renderer > 0);
        // Held still before the print starts, the page's process dies while
        // the print waits for its first answer: a death once the engine has
        // begun a PDF may make the engine itself trap (see EngineTrap.h).
        QCOMPARE(::kill(pid_t(renderer), SIGSTOP), 0);
        clickAction(w().Toolbar, QStringLiteral("Print"));
        QVERIFY(w().webBrowser->isPrinting());
        QCOMPARE(::kill(pid_t(renderer), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 1, 60000);
        QVERIFY2(boxes.seen[0].prompt.startsWith(QStringLiteral("打印失败")), qPrintable(boxes.seen[0].prompt));
        QVERIFY(!w().webBrowser->isPrinting());
        QVERIFY(!w().printBox());
        QVERIFY(w().isEnabled());
        QVERIFY(w().isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(pageText(w(), "t"), QStringLiteral("row 5"), 60000);
        QVERIFY(w().webBrowser->page()->renderProcessPid() != renderer);
        QVERIFY(QFileInfo(pdf).size() == 0);

        // The next print asks again, and replaces what the failed one left only after 是.
        boxes.seen.clear();
        QSignalSpy ended(w().webBrowser, &WebBrowser::printEnded);
        clickAction(w().Toolbar, QStringLiteral("Print"));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
        QVERIFY(ended[0][0].toBool());
        QVERIFY(QFileInfo(pdf).size() > 0);
        QCOMPARE(dialog.shown(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(boxes.prompts().filter(QStringLiteral("打印完成")).size() == 1, 60000);
        QVERIFY(boxes.prompts().filter(QStringLiteral("打印失败")).isEmpty());
    }

    // The quit question, asked while a print runs, names it; the page's
    // process dies while the question is open and the print fails. The
    // failure is told, the question that said a print runs is withdrawn and
    // asked again as things stand; 否 to it keeps the viewer. Real boxes,
    // answered by their buttons.
    void aPrintFailingUnderTheQuitQuestion()
    {
        if (!enginetrap::inChild()) {
            enginetrap::runInChild(QStringLiteral("aPrintFailingUnderTheQuitQuestion"));
            return;
        }
        clickRow(w(), 5);
        QTRY_COMPARE_WITH_TIMEOUT(pageText(w(), "t"), QStringLiteral("row 5"), 60000);
        QTemporaryDir out;
        PrintDialogAnswer dialog(out.filePath("page.pdf"));
        const qint64 renderer = w().webBrowser->page()->renderProcessPid();
        QVERIFY(renderer > 0);
        // Held still, so that the print runs on until the process is killed.
        QCOMPARE(::kill(pid_t(renderer), SIGSTOP), 0);
        clickAction(w().Toolbar, QStringLiteral("Print"));
        QVERIFY(w().printRunning());

        const QString printing = QStringLiteral("正在打印，退出将等打印结束。\n真要退出吗？");
        const QString plain = QStringLiteral("真要退出吗？");
        QStringList seen;
        bool killed = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            QMessageBox* box = openQuestion();
            if (!box)
                return;
            if (seen.isEmpty() || seen.last() != box->text())
                seen << box->text();
            if (box->text() == printing && !killed) {
                killed = ::kill(pid_t(renderer), SIGKILL) == 0;
            } else if (box->text().startsWith(QStringLiteral("打印失败"))) {
                QTest::mouseClick(buttonNamed(box, QStringLiteral("确定")), Qt::LeftButton);
            } else if (box->text() == plain) {
                poll.stop();
                QTest::mouseClick(buttonNamed(box, QStringLiteral("否")), Qt::LeftButton);
            }
        });
        poll.start(20);
        QVERIFY(!w().close()); // returns once the question is answered
        QVERIFY(killed);
        QCOMPARE(seen.value(0), printing);
        QVERIFY2(!seen.filter(QStringLiteral("打印失败")).isEmpty(), qPrintable(seen.join(QLatin1Char('|'))));
        QCOMPARE(seen.last(), plain);
        QVERIFY(!w().printRunning());
        QVERIFY(w().isVisible());
        QVERIFY(w().isEnabled());
        QCOMPARE(m_run->ended, 0);
    }

    // The report's page process dies and the page comes back unasked; 报表
    // again shows the report whole (the same address): a death after that
    // is a first one again, shown again without a word. Only a death with
    // no load come through since the last ends the page, told once.
    void reportPageDiesAfterItWasShownAgain()
    {
        MessageBoxes boxes;
        WebBrowser* page = w().webBrowser;
        QAction* report = w().toolbarAction(QStringLiteral("CreateReoprt"));
        const QUrl address = QUrl::fromLocalFile(w().reportPath());
        auto showReport = [&] {
            clickAction(w().Toolbar, QStringLiteral("CreateReoprt"));
            QTRY_VERIFY_WITH_TIMEOUT(report->isEnabled() && page->url() == address && page->isDocumentComplete(), 60000);
        };
        auto killPage = [&] {
            const qint64 pid = page->page()->renderProcessPid();
            return pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0 ? pid : 0;
        };
        auto seeReportBack = [&](qint64 killed) {
            QTRY_VERIFY_WITH_TIMEOUT(page->page()->renderProcessPid() > 0 && page->page()->renderProcessPid() != killed
                                         && page->isDocumentComplete()
                                         && page->documentText().contains(QStringLiteral("r000")),
                                     60000);
        };

        showReport();
        qint64 killed = killPage();
        QVERIFY(killed);
        seeReportBack(killed);
        showReport();
        killed = killPage();
        QVERIFY(killed);
        seeReportBack(killed);
        QVERIFY2(boxes.seen.isEmpty(), qPrintable(boxes.prompts().join(QLatin1Char('|'))));
        QVERIFY(!page->isPageLost());

        // Shown again unasked, and dead again: not loaded a third time.
        const quint64 loads = page->loadsStarted();
        QVERIFY(killPage());
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.prompts().filter(QStringLiteral("再次意外结束")).isEmpty(), 60000);
        QVERIFY(page->isPageLost());
        QCOMPARE(page->loadsStarted(), loads);
        QCOMPARE(boxes.seen.size(), 1);
    }

    // The report's page dies and comes back unasked; once it has stood a
    // while, 报表 again makes it anew and its page dies while it loads: a
    // first death, shown again without a word.
    void reportMadeAgainDiesWhileLoading()
    {
        MessageBoxes boxes;
        WebBrowser* page = w().webBrowser;
        QAction* report = w().toolbarAction(QStringLiteral("CreateReoprt"));
        const QUrl address = QUrl::fromLocalFile(w().reportPath());
        const auto reportShown = [&] {
            return report->isEnabled() && page->url() == address && page->isDocumentComplete()
                   && page->page()->renderProcessPid() > 0 && page->documentText().contains(QStringLiteral("r000"));
        };
        clickAction(w().Toolbar, QStringLiteral("CreateReoprt"));
        QTRY_VERIFY_WITH_TIMEOUT(reportShown(), 60000);
        const qint64 first = page->page()->renderProcessPid();
        QCOMPARE(::kill(pid_t(first), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(page->page()->renderProcessPid() != first && reportShown(), 60000);
        QCOMPARE(page->rendererLosses(), 1);
        // Standing proves it sound.
        QTRY_COMPARE_WITH_TIMEOUT(page->rendererLosses(), 0, 60000);

        const quint64 loads = page->loadsStarted();
        const qint64 second = page->page()->renderProcessPid();
        clickAction(w().Toolbar, QStringLiteral("CreateReoprt"));
        QTRY_VERIFY_WITH_TIMEOUT(page->loadsStarted() > loads, 60000);
        QCOMPARE(::kill(pid_t(second), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(page->page()->renderProcessPid() != second && reportShown(), 60000);
        QVERIFY2(boxes.seen.isEmpty(), qPrintable(boxes.prompts().join(QLatin1Char('|'))));
        QVERIFY(!page->isPageLost());
        QVERIFY(!page->findChild<QLabel*>(QStringLiteral("lostPageNotice")) || !page->findChild<QLabel*>(QStringLiteral("lostPageNotice"))->isVisible());
    }

    // Every 打印 shows the print dialog, which asks before it replaces a
    // file that exists (否 leaves it as it was). While the print runs its
    // box shows and the window takes no input; its end is told with the
    // file's name.
    void printToFile_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("replace");
        QTest::newRow("new file") << false << true;
        QTest::newRow("existing, 是") << true << true;
        QTest::newRow("existing, 否") << true << false;
    }

    void printToFile()
    {
        QFETCH(bool, fileExists);
        QFETCH(bool, replace);
        MessageBoxes boxes;
        clickRow(w(), 7);
        QTRY_COMPARE_WITH_TIMEOUT(pageText(w(), "t"), QStringLiteral("row 7"), 60000);
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("打印 页.pdf"));
        const QByteArray before = "kept as it was";
        if (fileExists) {
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        PrintDialogAnswer dialog(pdf, replace);
        clickAction(w().Toolbar, QStringLiteral("Print"));
        QCOMPARE(dialog.shown(), 1);
        QCOMPARE(dialog.questions.size(), fileExists ? 1 : 0);
        if (fileExists)
            QVERIFY2(dialog.questions[0].contains(QStringLiteral("已存在")) && dialog.questions[0].contains(pdf),
                     qPrintable(dialog.questions[0]));
        if (!replace) {
            QVERIFY(!w().webBrowser->isPrinting());
            QVERIFY(!w().printBox());
            QVERIFY(w().isEnabled());
            QVERIFY(boxes.seen.isEmpty());
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);
            return;
        }
        // Under way: its box says where it writes, and the window waits.
        QVERIFY(w().webBrowser->isPrinting());
        QVERIFY(w().printBox() && w().printBox()->isVisible());
        QVERIFY(!w().isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.prompts().filter(QStringLiteral("打印完成")).isEmpty(), 60000);
        QVERIFY(boxes.prompts().filter(QStringLiteral("打印完成")).first().contains(QDir::toNativeSeparators(pdf)));
        QVERIFY(!w().printBox());
        QVERIFY(w().isEnabled());
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("%PDF"));
    }

    // 打印 to a file on a disk that fills up: the print says so and leaves
    // no file; the next 打印, to another folder, writes its whole PDF.
    void printOntoAFullDiskThenElsewhere()
    {
        SmallFileSystem small(4096);
        if (!small.ok())
            QSKIP(qPrintable(small.why()));
        MessageBoxes boxes;
        clickRow(w(), 5);
        QTRY_COMPARE_WITH_TIMEOUT(pageText(w(), "t"), QStringLiteral("row 5"), 60000);
        {
            PrintDialogAnswer dialog(small.path() + QStringLiteral("/满.pdf"));
            clickAction(w().Toolbar, QStringLiteral("Print"));
            QCOMPARE(dialog.shown(), 1);
            QTRY_VERIFY_WITH_TIMEOUT(!boxes.prompts().filter(QStringLiteral("打印失败")).isEmpty(), 60000);
        }
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY2(boxes.seen[0].prompt.contains(QStringLiteral("磁盘空间不足")), qPrintable(boxes.seen[0].prompt));
        QCOMPARE(QDir(small.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        QVERIFY(!w().printBox());
        QVERIFY(w().isEnabled());

        QTemporaryDir out;
        const QString pdf = out.filePath("elsewhere.pdf");
        PrintDialogAnswer dialog(pdf);
        clickAction(w().Toolbar, QStringLiteral("Print"));
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.prompts().filter(QStringLiteral("打印完成")).isEmpty(), 60000);
        QCOMPARE(boxes.seen.size(), 2);
        QVERIFY(boxes.seen[1].prompt.endsWith(QDir::toNativeSeparators(pdf)));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().trimmed().endsWith("%%EOF"));
    }

    // The window closed while 打印 prints, and 是 to the question: the page
    // is not taken away under the print; the viewer ends once the print has
    // ended (its file whole), or once the page's process died under it.
    void closeDuringPrint_data()
    {
        QTest::addColumn<bool>("killPage");
        QTest::newRow("print ends") << false;
        QTest::newRow("page process dies") << true;
    }

    void closeDuringPrint()
    {
        QFETCH(bool, killPage);
        // The page's process killed during the print: in a process of its own.
        if (killPage && !enginetrap::inChild()) {
            enginetrap::runInChild(QStringLiteral("closeDuringPrint:") + QString::fromUtf8(QTest::currentDataTag()));
            return;
        }
        MessageBoxes boxes;
        clickRow(w(), 9);
        QTRY_COMPARE_WITH_TIMEOUT(pageText(w(), "t"), QStringLiteral("row 9"), 60000);
        QTemporaryDir out;
        const QString pdf = out.filePath("closing.pdf");
        PrintDialogAnswer dialog(pdf);
        QSignalSpy ended(w().webBrowser, &WebBrowser::printEnded);
        // Held still until it is killed (see printWhosePageProcessDies).
        const qint64 renderer = w().webBrowser->page()->renderProcessPid();
        if (killPage)
            QCOMPARE(::kill(pid_t(renderer), SIGSTOP), 0);
        clickAction(w().Toolbar, QStringLiteral("Print"));
        QVERIFY(w().webBrowser->isPrinting());
        // The window manager's close (Alt+F4).
        QVERIFY(!w().close());
        // The question names the print it waits for.
        QCOMPARE(boxes.prompts(), QStringList{QStringLiteral("正在打印，退出将等打印结束。\n真要退出吗？")});
        QCOMPARE(m_run->ended, 0);
        QVERIFY(w().printBox() && w().printBox()->isVisible());
        QCOMPARE(w().printBox()->findChild<QLabel*>(QStringLiteral("printText"))->text(),
                 QStringLiteral("正在打印，打印结束后退出……"));
        // A second close meanwhile asks nothing more.
        QVERIFY(!w().close());
        QCOMPARE(boxes.seen.size(), 1);
        if (killPage)
            QCOMPARE(::kill(pid_t(renderer), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_run->ended, 1, 60000);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended[0][0].toBool(), !killPage);
        QVERIFY(!w().webBrowser->isPrinting());
        QVERIFY(!w().isVisible());
        if (!killPage) {
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            QVERIFY(bytes.startsWith("%PDF"));
            QVERIFY(bytes.trimmed().endsWith("%%EOF"));
        }
        // Nothing said after the quit but what the page's death itself tells.
        QVERIFY(boxes.prompts().filter(QStringLiteral("打印完成")).isEmpty());
    }

    // 是 to the quit question while a print runs, then the print does not
    // end whole: the page's process dies, the disk fills, or 取消 in the
    // print's box. Before the viewer ends a real box in front of its window
    // says what happened and what the file holds; the viewer runs until the
    // box is answered with Return.
    void quitWhileAPrintFails_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("said");
        QTest::newRow("page process dies") << "kill" << QStringLiteral("打印失败：显示页面的进程意外结束。");
        QTest::newRow("full disk") << "full" << QStringLiteral("磁盘空间不足");
        QTest::newRow("取消") << "cancel" << QStringLiteral("打印已取消，没有写出文件。");
    }

    void quitWhileAPrintFails()
    {
        QFETCH(QString, how);
        QFETCH(QString, said);
        if (how == QLatin1String("kill") && !enginetrap::inChild()) {
            enginetrap::runInChild(QStringLiteral("quitWhileAPrintFails:") + QString::fromUtf8(QTest::currentDataTag()));
            return;
        }
        std::optional<SmallFileSystem> small;
        if (how == QLatin1String("full")) {
            small.emplace(4096);
            if (!small->ok())
                QSKIP(qPrintable(small->why()));
        }
        clickRow(w(), 9);
        QTRY_COMPARE_WITH_TIMEOUT(pageText(w(), "t"), QStringLiteral("row 9"), 60000);
        QTemporaryDir out;
        const QString folder = small ? small->path() : out.path();
        const QString pdf = folder + QStringLiteral("/退出 页.pdf");
        PrintDialogAnswer dialog(pdf);
        // Held still: the print runs on until the test lets it go on or kills it.
        const qint64 renderer = w().webBrowser->page()->renderProcessPid();
        QVERIFY(renderer > 0);
        QCOMPARE(::kill(pid_t(renderer), SIGSTOP), 0);
        clickAction(w().Toolbar, QStringLiteral("Print"));
        QVERIFY(w().printRunning());
        // Noted while it runs, for a start after a kill: the hidden file it writes.
        QVERIFY(!printNotesFolder().isEmpty());
        QCOMPARE(notedPrints(), QStringList{folder + QStringLiteral("/.退出 页.pdf.printing")});

        // The window system's close; 是 clicked on the real question.
        bool answered = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            QMessageBox* box = openQuestion();
            if (!answered && box && box->text() == QStringLiteral("正在打印，退出将等打印结束。\n真要退出吗？")) {
                answered = true;
                QTest::mouseClick(buttonNamed(box, QStringLiteral("是")), Qt::LeftButton);
            }
        });
        poll.start(20);
        QVERIFY(!w().close());
        poll.stop();
        QVERIFY(answered);
        QVERIFY(w().printBox() && w().printBox()->isVisible());
        QCOMPARE(w().printBox()->findChild<QLabel*>(QStringLiteral("printText"))->text(),
                 QStringLiteral("正在打印，打印结束后退出……"));

        if (how == QLatin1String("kill")) {
            QCOMPARE(::kill(pid_t(renderer), SIGKILL), 0);
        } else {
            if (how == QLatin1String("cancel"))
                QTest::mouseClick(w().printBox()->findChild<QAbstractButton*>(QStringLiteral("printCancel")), Qt::LeftButton);
            QCOMPARE(::kill(pid_t(renderer), SIGCONT), 0);
        }
        // The box, looked at while it stands (its own event loop runs), then answered with Return.
        struct Seen {
            QString text;
            bool ownedByViewer = false;
            int endedMeanwhile = -1;
            bool viewerShown = false;
            QStringList filesLeft, notesLeft;
        } seen;
        connect(&poll, &QTimer::timeout, [&] {
            QMessageBox* box = openQuestion();
            if (!box || !box->isVisible() || !box->text().contains(said) || !QApplication::focusWidget()
                || QApplication::focusWidget()->window() != box)
                return;
            poll.stop();
            seen.text = box->text();
            seen.ownedByViewer = box->parentWidget() && box->parentWidget()->window() == &w();
            seen.endedMeanwhile = m_run->ended;
            seen.viewerShown = w().isVisible();
            seen.filesLeft = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
            seen.notesLeft = notedPrints();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        poll.start(20);
        QTRY_COMPARE_WITH_TIMEOUT(m_run->ended, 1, 60000);
        QVERIFY2(!seen.text.isEmpty(), "no box said what became of the print");
        // In front of the viewer's window, which still stood: the viewer had not ended.
        QVERIFY(seen.ownedByViewer);
        QCOMPARE(seen.endedMeanwhile, 0);
        QVERIFY(seen.viewerShown);
        // The file is named; nothing of it was written, under its name or the hidden one.
        QVERIFY2(seen.text.contains(QStringLiteral("没有写出文件")), qPrintable(seen.text));
        if (how != QLatin1String("cancel"))
            QVERIFY2(seen.text.contains(QDir::toNativeSeparators(pdf)), qPrintable(seen.text));
        QCOMPARE(seen.filesLeft, QStringList());
        QCOMPARE(seen.notesLeft, QStringList());
        QVERIFY(!w().isVisible());
        QVERIFY(!openQuestion());
    }

};

VIEWER_TEST_MAIN(TestViewerSeams)
#include "tst_viewer_seams.moc"
