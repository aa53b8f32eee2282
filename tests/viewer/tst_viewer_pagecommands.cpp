// 打印 and 保存 clicked right after a large record was clicked act on that
// record: they wait for its page, which is still loading, never take the
// page it replaces. Driven through the real window.
#include "../support/PdfColours.h"
#include "../support/TestFiles.h"
#include "DiskFixture.h"
#include "ViewerInput.h"
#include "ViewerRun.h"

#include "platform/browser/WebBrowser.h"
#include "viewer/DiskListModel.h"

#include <QTemporaryDir>
#include <QToolBar>

using namespace vnk;
using namespace vnk::viewer;

namespace {

const QString kSmallText = QStringLiteral("SMALLBODY");
const QString kLargeText = QStringLiteral("LARGEBODY");

// A printed record is told by the colour of its block.
const QRgb kSmallColour = qRgb(255, 0, 0);
const QRgb kLargeColour = qRgb(0, 0, 255);

QString body(const QString& text, QRgb colour)
{
    return QStringLiteral("<p id='t'>%1</p><div style='height:80mm;background:%2;print-color-adjust:exact;"
                          "-webkit-print-color-adjust:exact'></div>")
        .arg(text, QColor(colour).name());
}

// A record of some megabytes that prints on one sheet: its page loads for a
// while after the click.
QString largeBody()
{
    return body(kLargeText, kLargeColour)
           + QStringLiteral("<div style='display:none'>%1</div>").arg(QString(6 * 1024 * 1024, QLatin1Char('x')));
}

} // namespace

class TestViewerPageCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<DiskFixture> m_disk;
    std::unique_ptr<ViewerRun> m_run;

    frmMain& w() { return m_run->window(); }

    void clickTitle(const QString& title)
    {
        const int row = int(listedTitles(w()).indexOf(title));
        QVERIFY(row >= 0);
        clickRow(w(), row);
    }

    // The small record shown, then the large one clicked: its load is under way.
    void showSmallThenLarge()
    {
        clickTitle(QStringLiteral("小"));
        QTRY_COMPARE_WITH_TIMEOUT(pageText(w(), "t"), kSmallText, 60000);
        clickTitle(QStringLiteral("大"));
        QVERIFY(!w().webBrowser->isDocumentComplete());
    }

private slots:
    void init()
    {
        m_disk = std::make_unique<DiskFixture>();
        m_disk->writeIni({{"DatabaseName", QStringLiteral("载入光盘")}});
        m_disk->addCategory("01", QStringLiteral("记录"));
        m_disk->addRecord({"01", QStringLiteral("小"), body(kSmallText, kSmallColour)});
        m_disk->addRecord({"01", QStringLiteral("大"), largeBody()});
        m_disk->seal();
        m_run = std::make_unique<ViewerRun>(*m_disk);
        m_run->clickSplash();
        QTRY_VERIFY_WITH_TIMEOUT(m_run->main && m_run->main->isVisible(), 60000);
        clickNode(w(), QStringLiteral("C01"));
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 2, 60000);
    }

    void cleanup()
    {
        m_run.reset();
        m_disk.reset();
    }

    void printTakesTheRecordStillLoading()
    {
        MessageBoxes boxes;
        showSmallThenLarge();
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("page.pdf"));
        PrintDialogAnswer dialog(pdf);
        clickAction(w().Toolbar, QStringLiteral("Print"));
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.prompts().filter(QStringLiteral("打印完成")).isEmpty(), 120000);
        QCOMPARE(dialog.shown(), 1);
        QVERIFY(pdfShowsColour(pdf, kLargeColour));
        QVERIFY(!pdfShowsColour(pdf, kSmallColour));
    }

    void saveTakesTheRecordStillLoading()
    {
        showSmallThenLarge();
        QTemporaryDir out;
        const QString saved = out.filePath(QStringLiteral("saved.htm"));
        QTimer poll;
        testfiles::answerFileDialog(saved, poll);
        QSignalSpy finished(w().webBrowser, &WebBrowser::saveFinished);
        clickAction(w().Toolbar, QStringLiteral("SaveWeb"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 120000);
        QVERIFY(finished[0][0].toBool());
        const QString page = QString::fromUtf8(testfiles::readFile(saved));
        QVERIFY(page.contains(kLargeText));
        QVERIFY(!page.contains(kSmallText));
    }
};

VIEWER_TEST_MAIN(TestViewerPageCommands)
#include "tst_viewer_pagecommands.moc"
