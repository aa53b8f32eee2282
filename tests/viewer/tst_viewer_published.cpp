// End to end: a disk folder written by the main program's disk publication,
// opened by the viewer program it carries, and browsed, searched, printed and
// saved through the viewer's window; the folder is the same afterwards.
#include "DiskFixture.h"
#include "ViewerInput.h"
#include "ViewerRun.h"

#include "platform/browser/WebBrowser.h"
#include "viewer/DiskListModel.h"
#include "viewer/TitleBar.h"
#include "viewer/ViewerWidgets.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QToolBar>
#include <QTreeView>

using namespace vnk;
using namespace vnk::viewer;

namespace {

void clickRowTitled(frmMain& w, const QString& title)
{
    const int row = listedTitles(w).indexOf(title);
    QVERIFY(row >= 0);
    clickRow(w, row);
}

} // namespace

class TestViewerPublished : public QObject {
    Q_OBJECT

    QTemporaryDir m_out;
    QString m_disk;

private slots:
    void initTestCase()
    {
        QProcess tool;
        tool.start(QStringLiteral(VIEWER_MAKE_PUBLISHED_DISK), {m_out.path()});
        QVERIFY(tool.waitForFinished(180000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        m_disk = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
        for (const char* file : {"sysConfig.ini", "Zeph_DisK.exe", "AutoRun.inf", "HELP/HELP.HTM", "Database/database.mdb",
                                 "Attachment/20240101000000101.png"})
            QVERIFY2(QFileInfo::exists(m_disk + QLatin1String(file)), file);
    }

    void publishedProgramRunsFromItsFolder()
    {
        const auto before = folderChecksums(m_disk);
        QTemporaryDir out;
        QProcess viewer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("ZEPH_DISK_FOLDER");   // the folder it lies in
        env.insert("ZEPH_SCREENSHOT", out.path() + "/viewer.png");
        env.insert("TMPDIR", out.path());
        viewer.setProcessEnvironment(env);
        viewer.start(m_disk + "Zeph_DisK.exe", {});
        QVERIFY(viewer.waitForStarted(60000));
        QVERIFY(viewer.waitForFinished(180000));
        QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(viewer.exitCode(), 0);
        QCOMPARE(QImage(out.path() + "/viewer.png").size(), QSize(twipsToPixels(11865), twipsToPixels(9000)));
        QCOMPARE(folderChecksums(m_disk), before);
    }

    void browseSearchPrintAndSave()
    {
        const auto before = folderChecksums(m_disk);
        MessageBoxes boxes;
        {
            ViewerRun run(m_disk);
            frmMain& w = run.window();
            run.clickSplash();
            QTRY_VERIFY_WITH_TIMEOUT(w.isVisible(), 60000);
            QCOMPARE(w.lblTitleBar->text(), QStringLiteral("演示光盘"));
            // The start page is the disk's help: it names every tool bar button as the window shows it.
            QTRY_VERIFY_WITH_TIMEOUT(w.webBrowser->url().fileName() == "HELP.HTM" && w.webBrowser->isDocumentComplete(), 60000);
            const QString help = w.webBrowser->evaluate("document.body.innerText").toString();
            for (QToolBar* bar : {w.Toolbar, w.tbrRecords})
                for (QAction* a : bar->actions()) {
                    // A tip ends with the button's key, which the help names apart.
                    const QString tip = a->shortcut().isEmpty()
                        ? a->toolTip()
                        : a->toolTip().chopped(a->shortcut().toString(QKeySequence::NativeText).size() + 3);
                    const QString name = a->text().isEmpty() ? tip : a->text();
                    QVERIFY2(help.contains(QStringLiteral("“%1”").arg(name)), qPrintable(name));
                }
            QVERIFY(help.contains(QStringLiteral("按回车")));
            QCOMPARE(w.panelText(1), QStringLiteral("DB Items: 5"));
            QCOMPARE(w.TreeView->itemByKey("C01")->text(0), QStringLiteral("文学"));
            QCOMPARE(w.TreeView->itemByKey("C0101")->parent(), w.TreeView->itemByKey("C01"));

            // The category and the one below it, by title.
            clickNode(w, "C01");
            QTRY_COMPARE_WITH_TIMEOUT(listedTitles(w), (QStringList{QStringLiteral("春晓"), QStringLiteral("红楼梦"), QStringLiteral("静夜思")}), 60000);
            // A record with its stored picture, found in the disk's Attachment folder.
            clickRowTitled(w, QStringLiteral("春晓"));
            QTRY_COMPARE_WITH_TIMEOUT(pageText(w, "title"), QStringLiteral("春晓"), 60000);
            QTRY_COMPARE_WITH_TIMEOUT(w.webBrowser->evaluate("document.getElementById('pic').naturalWidth").toInt(), 40, 60000);
            QCOMPARE(w.panelText(3), QStringLiteral("ClassName: 文学"));
            QCOMPARE(w.panelText(4), QStringLiteral("IDKey: 20240101000000101"));
            saveShot(&w, "published-record");
            // Katakana tokens come back as katakana.
            clickRowTitled(w, QStringLiteral("静夜思"));
            QTRY_COMPARE_WITH_TIMEOUT(pageText(w, "text"), QStringLiteral("床前明月光 ガ"), 60000);

            // A search in the body text, typed into the search box.
            w.txtFields->setFocus();
            QTest::keyClick(w.txtFields, Qt::Key_Down);
            search(w, "network");
            QTRY_COMPARE_WITH_TIMEOUT(listedTitles(w), (QStringList{QStringLiteral("春晓"), QStringLiteral("红楼梦")}), 60000);
            clickRowTitled(w, QStringLiteral("红楼梦"));
            QTRY_COMPARE_WITH_TIMEOUT(pageText(w, "text"), QStringLiteral("满纸荒唐言 NETWORK"), 60000);

            // Printed to where the print dialog says: here a PDF file.
            QTemporaryDir out;
            const QString pdf = out.path() + "/page.pdf";
            PrintDialogAnswer dialog(pdf);
            QSignalSpy printed(w.webBrowser, &WebBrowser::printEnded);
            clickAction(w.Toolbar, "Print");
            QCOMPARE(dialog.shown(), 1);
            QTRY_COMPARE_WITH_TIMEOUT(printed.count(), 1, 60000);
            QVERIFY(printed[0][0].toBool());
            QFile pdfFile(pdf);
            QVERIFY(pdfFile.open(QIODevice::ReadOnly));
            QCOMPARE(pdfFile.read(5), QByteArray("%PDF-"));

            // Saved where the reader says in the save dialog.
            const QString saved = out.path() + "/saved.htm";
            QTimer answer;
            connect(&answer, &QTimer::timeout, this, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                if (name->text() != saved) {
                    name->clear();
                    QTest::keyClicks(name, saved);
                }
                // The name box's completer may pop up while the name is typed
                // and take the first Return, as it does for a person: Escape
                // closes it, and Return is pressed again until the dialog goes.
                if (QWidget* popup = QApplication::activePopupWidget()) {
                    QTest::keyClick(popup, Qt::Key_Escape);
                    return;
                }
                QTest::keyClick(name, Qt::Key_Return);
            });
            answer.start(50);
            QSignalSpy savedSpy(w.webBrowser, &WebBrowser::saveFinished);
            clickAction(w.Toolbar, "SaveWeb");
            QTRY_COMPARE_WITH_TIMEOUT(savedSpy.count(), 1, 60000);
            answer.stop();
            QVERIFY(savedSpy[0][0].toBool());
            QFile page(saved);
            QVERIFY(page.open(QIODevice::ReadOnly));
            QVERIFY(QString::fromUtf8(page.readAll()).contains(QStringLiteral("红楼梦")));

            // Quit, confirmed.
            boxes.answer = vbYes;
            QTest::mouseClick(w.picClose, Qt::LeftButton);
            QCOMPARE(run.ended, 1);
            // The print's end was told; then only the question.
            QCOMPARE(boxes.prompts(), (QStringList{QStringLiteral("打印完成：已写入文件\n") + pdf, QStringLiteral("真要退出吗？")}));
        }
        QCOMPARE(folderChecksums(m_disk), before);
    }
};

VIEWER_TEST_MAIN(TestViewerPublished)
#include "tst_viewer_published.moc"
