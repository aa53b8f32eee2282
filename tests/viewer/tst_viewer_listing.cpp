// The search box, the record list and the report as a reader meets them on
// a disk with many records: keys typed where the focus is after a click,
// what the list shows, where it stands, and the report of what it lists.
#include "DiskFixture.h"
#include "ViewerInput.h"
#include "ViewerRun.h"

#include "platform/Gbk.h"
#include "platform/browser/WebBrowser.h"
#include "viewer/DiskListModel.h"
#include "viewer/DiskReport.h"
#include "viewer/ViewerWidgets.h"

#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QToolBar>
#include <QTextDocument>
#include <QTreeView>

using namespace vnk;
using namespace vnk::viewer;

namespace {

const QString kMarkupTitle = QStringLiteral("<img src=\"file:///nowhere/big.png\">图");

// 水果 (01): titles in mixed letter case; 记录 (02): 300 records r000 to r299.
void fillDisk(DiskFixture& disk)
{
    disk.writeIni({{"DatabaseName", QStringLiteral("列表光盘")}});
    disk.addCategory("01", QStringLiteral("水果"));
    disk.addCategory("02", QStringLiteral("记录"));
    for (const QString& title : {QStringLiteral("cherry"), QStringLiteral("Banana"), QStringLiteral("It's"),
                                 QStringLiteral("apple pie"), QStringLiteral("C1")})
        disk.addRecord({"01", title, QStringLiteral("<p>fruit ") + title.toHtmlEscaped() + QStringLiteral("</p>")});
    disk.addRecord({"01", kMarkupTitle, QStringLiteral("<p>markup</p>")});
    for (int i = 0; i < 300; ++i)
        disk.addRecord({"02", QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("<p>row</p>")});
    disk.seal();
}

// Counts the paint events a widget gets.
struct PaintCount : QObject {
    int paints = 0;
    explicit PaintCount(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

int firstVisibleRow(frmMain& w)
{
    return w.ListView->indexAt(QPoint(2, 2)).row();
}

} // namespace

class TestViewerListing : public QObject {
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
        QTRY_VERIFY_WITH_TIMEOUT(w().isVisible(), 60000);
        // The reader's window is the active one: a click gives the focus.
        w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
    }

    void cleanup()
    {
        m_run.reset();
        m_disk.reset();
    }

    void titlesWithoutRegardToCase()
    {
        clickNode(w(), "C01");
        const QStringList ascending{kMarkupTitle, QStringLiteral("apple pie"), QStringLiteral("Banana"), QStringLiteral("C1"),
                                    QStringLiteral("cherry"), QStringLiteral("It's")};
        QTRY_COMPARE_WITH_TIMEOUT(listedTitles(w()), ascending, 60000);
        // The title header turns the order round, still without regard to case.
        const QHeaderView* header = w().ListView->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        QTRY_COMPARE_WITH_TIMEOUT(listedTitles(w()), descending, 60000);
        // A search lists its hits in the same order.
        w().txtFields->setCurrentIndex(1);   // 正文
        search(w(), "fruit");
        QTRY_COMPARE_WITH_TIMEOUT(listedTitles(w()), ascending.mid(1), 60000);
    }

    void searchBoxTakesTheKeysTypedIntoIt()
    {
        MessageBoxes boxes;
        boxes.answer = vbOK;
        clickNode(w(), "C01");
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 6, 60000);
        // The widget a click on the box gives the focus to gets the keys.
        QWidget* box = clickSearchBox(w());
        QVERIFY(box);
        QVERIFY(box == w().txtSearchString || w().txtSearchString->isAncestorOf(box));
        QTest::keyClicks(box, QStringLiteral("apple"));
        QTest::keyClick(box, Qt::Key_Return);   // Enter searches
        QTRY_COMPARE_WITH_TIMEOUT(listedTitles(w()), QStringList{QStringLiteral("apple pie")}, 60000);
        QCOMPARE(w().SearchText, QStringLiteral("apple"));
        QCOMPARE(w().txtSearchString->currentText(), QString());
        QCOMPARE(w().txtSearchString->count(), 1);

        // With "apple" in the history, a typed "a" stays "a"; the characters
        // that would change the expression are dropped without a word.
        box = clickSearchBox(w());
        QTest::keyClick(box, 'a');
        QCOMPARE(w().txtSearchString->currentText(), QStringLiteral("a"));
        for (const char c : {'\'', '[', ']', '|'})
            QTest::keyClick(box, c);
        QTest::keyClicks(box, QStringLiteral("p"));
        QCOMPARE(w().txtSearchString->currentText(), QStringLiteral("ap"));
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(w().SearchText, QStringLiteral("ap"), 60000);
        QCOMPARE(listedTitles(w()), QStringList{QStringLiteral("apple pie")});
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(w().txtSearchString->count(), 2);
        // The history is in the drop-down list.
        QCOMPARE(w().txtSearchString->itemText(0), QStringLiteral("apple"));
        QCOMPARE(w().txtSearchString->itemText(1), QStringLiteral("ap"));
    }

    void everyNewListingOpensAtItsFirstRow()
    {
        clickNode(w(), "C02");
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 300, 60000);
        clickRow(w(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(firstVisibleRow(w()) > 200, 60000);

        search(w(), "r2");   // r200 to r299
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 100, 60000);
        QCOMPARE(w().ListView->verticalScrollBar()->value(), 0);
        QCOMPARE(listedTitles(w()).first(), QStringLiteral("r200"));
        QCOMPARE(firstVisibleRow(w()), 0);

        clickRow(w(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(firstVisibleRow(w()) > 50, 60000);
        clickNode(w(), "C02");
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 300, 60000);
        QCOMPARE(firstVisibleRow(w()), 0);
    }

    void titleTipIsText()
    {
        clickNode(w(), "C01");
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 6, 60000);
        QCOMPARE(listedTitles(w()).first(), kMarkupTitle);
        const QRect row = w().ListView->visualRect(w().listModel()->index(0, 0));
        const QPoint at = row.center();
        QHelpEvent help(QEvent::ToolTip, at, w().ListView->viewport()->mapToGlobal(at));
        QApplication::sendEvent(w().ListView->viewport(), &help);
        QLabel* tip = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tip = [] {
                                     for (QWidget* t : QApplication::topLevelWidgets())
                                         if (t->inherits("QTipLabel") && t->isVisible())
                                             return static_cast<QLabel*>(t);
                                     return static_cast<QLabel*>(nullptr);
                                 }()),
                                 60000);
        // The markup is shown as the text it is, not as a picture.
        QTextDocument shown;
        shown.setHtml(tip->text());
        QCOMPARE(shown.toPlainText(), kMarkupTitle);
    }

    void reportOfASearchListing()
    {
        w().txtFields->setCurrentIndex(1);   // 正文
        search(w(), "fruit");
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 5, 60000);
        QSignalSpy written(&w(), &frmMain::reportWritten);
        clickAction(w().Toolbar, "CreateReoprt");
        QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, 60000);
        QFile f(written[0][0].toString());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = gbkDecode(f.readAll());
        // The rows as the list shows them, each with its category.
        QString rows;
        const QStringList titles = listedTitles(w());
        for (int i = 0; i < titles.size(); ++i)
            rows += QStringLiteral("<TR><TD>%1</TD><TD>%2</TD><TD>水果</TD><TD>08-3-5</TD></TR>").arg(i + 1).arg(titles[i].toHtmlEscaped());
        QVERIFY2(text.contains(rows), qPrintable(text));
        // "fruit " and the title, blanks left out, for each record.
        qint64 characters = 0;
        for (const QString& t : titles)
            characters += 5 + QString(t).remove(QLatin1Char(' ')).size();
        QVERIFY(text.contains(QStringLiteral("字数：%1").arg(characters)));
        QVERIFY(text.contains(QStringLiteral("记录数：5")));
        QTRY_VERIFY_WITH_TIMEOUT(w().webBrowser->url() == QUrl::fromLocalFile(f.fileName()), 60000);
        // The page shows the rows: its script placed the list's one part.
        QTRY_COMPARE_WITH_TIMEOUT(w().webBrowser->evaluate(QStringLiteral("document.querySelectorAll('div.part td').length")).toInt(),
                                  4 * 5, 60000);
    }

    // 报表 of an empty list says so; the report shown before stays as it was.
    void reportOfAnEmptyList()
    {
        clickNode(w(), QStringLiteral("C02"));
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 300, 60000);
        QSignalSpy written(&w(), &frmMain::reportWritten);
        clickAction(w().Toolbar, "CreateReoprt");
        QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, 60000);
        const QByteArray before = [&] {
            QFile f(w().reportPath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        search(w(), QStringLiteral("zzqqxx"));
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 0, 60000);
        MessageBoxes boxes;
        boxes.answer = vbOK;
        clickAction(w().Toolbar, "CreateReoprt");
        QCOMPARE(boxes.prompts(), QStringList{QStringLiteral("列表中没有记录，无法生成报表。")});
        QCOMPARE(boxes.seen[0].title, QStringLiteral("报表"));
        QCOMPARE(written.count(), 1);
        QFile f(w().reportPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QVERIFY(w().toolbarAction("CreateReoprt")->isEnabled());
    }

    // While a report is being read the window keeps painting behind its
    // progress bar, and 取消 there stops it: nothing is written or shown.
    void reportCancelled()
    {
        clickNode(w(), QStringLiteral("C02"));
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 300, 60000);
        QFile::remove(w().reportPath());
        QSemaphore held;
        ReportJob::setStartHook([&held] { held.acquire(); });
        QSignalSpy written(&w(), &frmMain::reportWritten);
        PaintCount listPaints(w().ListView->viewport());
        QPointer<QProgressDialog> progress;
        int paintsWhenShown = -1;
        QString cancelText;
        QTimer poll;
        // The report runs beside the window: the reader's steps run meanwhile.
        connect(&poll, &QTimer::timeout, [&] {
            if (!progress) {
                progress = w().findChild<QProgressDialog*>();
                if (!progress || !progress->isVisible()) {
                    progress = nullptr;
                    return;
                }
                paintsWhenShown = listPaints.paints;
                w().ListView->viewport()->update();
                return;
            }
            if (!cancelText.isEmpty() || listPaints.paints <= paintsWhenShown)
                return;
            QPushButton* cancel = progress->findChild<QPushButton*>();
            cancelText = cancel->text();
            QTest::mouseClick(cancel, Qt::LeftButton);
            held.release();
        });
        poll.start(20);
        clickAction(w().Toolbar, "CreateReoprt");
        QTRY_VERIFY_WITH_TIMEOUT(!cancelText.isEmpty(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!w().reportRunning(), 60000);
        poll.stop();
        ReportJob::setStartHook({});
        QCOMPARE(cancelText, QStringLiteral("取消"));
        QVERIFY(w().toolbarAction("CreateReoprt")->isEnabled());
        QVERIFY(!progress || !progress->isVisible());
        QCOMPARE(written.count(), 0);
        QVERIFY(!QFile::exists(w().reportPath()));
        QVERIFY(w().webBrowser->url() != QUrl::fromLocalFile(w().reportPath()));
    }

    // A report that cannot be written, its box shown and the job over well
    // before the box's own show time: the failure is told in a box that
    // takes Return, and the report's box neither stands over it nor is set
    // to come up later.
    void reportFailureToldInFrontOfNothing()
    {
        clickNode(w(), QStringLiteral("C02"));
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 300, 60000);
        // A folder where the report goes: its page cannot be written.
        QFile::remove(w().reportPath());
        QVERIFY(QDir().mkpath(w().reportPath()));
        QSemaphore held;
        ReportJob::setStartHook([&held] { held.acquire(); });
        const auto waitBoxStands = [] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QProgressDialog*>(top);
                if (!box)
                    continue;
                // Shown, or still to show itself (its own show timer running).
                bool armed = false;
                for (QTimer* t : box->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
                    armed = armed || t->isActive();
                if (box->isVisible() || armed)
                    return true;
            }
            return false;
        };
        bool released = false, boxOverMessage = false, answered = false;
        QString told;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            QMessageBox* message = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
                    message = box;
            if (!message) {
                auto* progress = w().findChild<QProgressDialog*>();
                if (!released && progress && progress->isVisible()) {
                    released = true;
                    held.release();
                }
                return;
            }
            if (told.isEmpty())
                told = message->text();
            boxOverMessage = boxOverMessage || waitBoxStands();
            QWidget* focus = QApplication::focusWidget();
            if (!answered && focus && focus->window() == message) {
                answered = true;
                QTest::keyClick(focus, Qt::Key_Return);
            }
        });
        poll.start(20);
        clickAction(w().Toolbar, "CreateReoprt");
        QTRY_VERIFY_WITH_TIMEOUT(answered && !w().reportRunning(), 60000);
        poll.stop();
        ReportJob::setStartHook({});
        QVERIFY(released);
        QVERIFY2(told.startsWith(QStringLiteral("无法写入报表文件：")), qPrintable(told));
        QVERIFY(!boxOverMessage);
        QTRY_VERIFY_WITH_TIMEOUT(!waitBoxStands(), 60000);
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY(!(qobject_cast<QMessageBox*>(top) && top->isVisible()));
        QVERIFY(w().toolbarAction("CreateReoprt")->isEnabled());
        QVERIFY(QDir().rmdir(w().reportPath()));
    }
};

VIEWER_TEST_MAIN(TestViewerListing)
#include "tst_viewer_listing.moc"
