// What the viewer does with a damaged disk, and what it keeps of a page it
// saves: the reader is told, nothing broken is shown as if it were whole,
// and a saved page carries its pictures.
#include "DiskFixture.h"
#include "ViewerInput.h"
#include "ViewerRun.h"
#include "../support/DamagedDb.h"

#include "common/DataDamage.h"
#include "common/DiskIndexes.h"
#include "platform/Gbk.h"
#include "platform/browser/WebBrowser.h"
#include "viewer/DiskFolder.h"
#include "viewer/DiskListModel.h"
#include "viewer/TitleBar.h"

#include <QComboBox>
#include <QWebEnginePage>
#include <csignal>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolBar>

using namespace vnk;
using namespace vnk::viewer;

namespace {

const QString kPicture = QStringLiteral("20080305140300123.png");

// Answers the save dialog with `path`; `cancelText` receives what its cancel button says.
void answerSaveDialog(const QString& path, QTimer& poll, QString* cancelText)
{
    QObject::connect(&poll, &QTimer::timeout, [path, &poll, cancelText] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
            *cancelText = buttons->button(QDialogButtonBox::Cancel)->text();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(path);   // typed keys cannot carry every character of a name
        QTest::keyClick(name, Qt::Key_Return);
    });
    poll.start(50);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestViewerFaults : public QObject {
    Q_OBJECT

private slots:
    // A page of the records' table overwritten: the listing and the search
    // that read it say the disk is damaged and show no rows.
    void damagedDatabase()
    {
        DiskFixture disk;
        disk.writeIni({{"DatabaseName", QStringLiteral("坏盘")}});
        disk.addCategory("01", QStringLiteral("甲"));
        const QString filler(600, QLatin1Char('x'));
        for (int i = 0; i < 60; ++i)
            disk.addRecord({"01", QStringLiteral("t%1").arg(i), QStringLiteral("<p>abc %1</p>").arg(filler)});
        disk.seal();
        const QString file = disk.folder() + "/Database/database.mdb";
        const QList<int> leaves = damage::leafPages(file, "tblMain");
        QVERIFY(leaves.size() > 3);
        QVERIFY(damage::smashPage(file, leaves[leaves.size() / 2]));

        MessageBoxes boxes;
        boxes.answer = vbOK;
        ViewerRun run(disk);
        run.clickSplash();
        QTRY_VERIFY_WITH_TIMEOUT(run.main->isVisible(), 60000);
        frmMain& w = run.window();
        clickNode(w, "C01");
        QTRY_COMPARE_WITH_TIMEOUT(boxes.prompts(), QStringList{DatabaseDamageMessage(DamagedData::Disk)}, 60000);
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Zeph_DB"));
        // Captions stay as the windows set them: no display name is added to them.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
        QCOMPARE(w.listModel()->rowCount(), 0);
        QCOMPARE(w.panelText(2), QStringLiteral("Node Items: 0"));

        // The search names the damage, not the expression.
        w.txtFields->setCurrentIndex(1);
        search(w, "abc");
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 2, 60000);
        QCOMPARE(boxes.seen[1].prompt, DatabaseDamageMessage(DamagedData::Disk));
        QCOMPARE(w.listModel()->rowCount(), 0);
        QVERIFY(w.SearchText.isEmpty());
    }

    // The disk's database replaced under the running viewer by another one
    // (no listing table, none of the listed records): a record click that
    // cannot show its record says so, and the tree's listing names what is
    // missing in Chinese, not in the engine's English.
    void replacedDatabase()
    {
        DiskFixture disk;
        disk.writeIni({{"DatabaseName", QStringLiteral("换盘")}});
        disk.addCategory("01", QStringLiteral("甲"));
        for (int i = 0; i < 5; ++i)
            disk.addRecord({"01", QStringLiteral("t%1").arg(i), QStringLiteral("<p id='t'>body %1</p>").arg(i)});
        disk.seal();
        const QString file = disk.folder() + "/Database/database.mdb";
        QVERIFY(AddViewerIndexes(file).isEmpty());
        DiskFixture other;
        other.addCategory("01", QStringLiteral("乙"));
        other.seal();

        MessageBoxes boxes;
        boxes.answer = vbOK;
        ViewerRun run(disk);
        run.clickSplash();
        QTRY_VERIFY_WITH_TIMEOUT(run.main->isVisible(), 60000);
        frmMain& w = run.window();
        clickNode(w, "C01");
        QTRY_COMPARE_WITH_TIMEOUT(w.listModel()->rowCount(), 5, 60000);
        clickRow(w, 0);
        QTRY_COMPARE_WITH_TIMEOUT(pageText(w, "t"), QStringLiteral("body 0"), 60000);
        QVERIFY(boxes.seen.isEmpty());

        // Written over in place, as a copy over the file does.
        QFile target(file);
        QVERIFY(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(target.write(readAll(other.folder() + "/Database/database.mdb")) > 0);
        target.close();

        clickRow(w, 1);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 1, 60000);
        QVERIFY2(boxes.seen[0].prompt.startsWith(QStringLiteral("无法显示这条记录")), qPrintable(boxes.seen[0].prompt));
        QCOMPARE(pageText(w, "t"), QStringLiteral("body 0"));   // the page shown stays

        clickNode(w, "C");
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 2, 60000);
        const QString told = boxes.seen[1].prompt;
        QVERIFY2(told.contains(QStringLiteral("缺少资料表 tblDiskListing")), qPrintable(told));
        QVERIFY2(!told.contains(QStringLiteral("no such")), qPrintable(told));
        QCOMPARE(w.listModel()->rowCount(), 0);

        // Replaced again, by a database without the records' table: the
        // search through the search box blames the file, in Chinese, not the
        // expression the reader typed.
        QTemporaryDir strangerDir;
        const QString strangerFile = strangerDir.filePath("stranger.db");
        {
            Database stranger;
            QVERIFY(stranger.open(strangerFile, Database::Mode::Create));
            QVERIFY(stranger.execute("CREATE TABLE notes (x TEXT)"));
        }
        QVERIFY(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(target.write(readAll(strangerFile)) > 0);
        target.close();
        search(w, "body");
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 3, 60000);
        const QString searchTold = boxes.seen[2].prompt;
        QVERIFY2(searchTold.contains(QStringLiteral("光盘数据库中缺少资料表 tblMain")), qPrintable(searchTold));
        QVERIFY2(!searchTold.contains(QStringLiteral("检索表达式")), qPrintable(searchTold));
        QVERIFY2(!searchTold.contains(QStringLiteral("no such")), qPrintable(searchTold));
        QCOMPARE(w.listModel()->rowCount(), 0);
    }

    // A search the database fails leaves no hits of the listing before it.
    void failedSearchLeavesNoEarlierRows()
    {
        DiskFixture disk;
        disk.addCategory("01", QStringLiteral("甲"));
        for (int i = 0; i < 5; ++i)
            disk.addRecord({"01", QStringLiteral("t%1").arg(i), QStringLiteral("<p>body %1</p>").arg(i)});
        disk.seal();
        const QString file = disk.folder() + "/Database/database.mdb";
        MessageBoxes boxes;
        boxes.answer = vbOK;
        ViewerRun run(disk);
        run.clickSplash();
        QTRY_VERIFY_WITH_TIMEOUT(run.main->isVisible(), 60000);
        frmMain& w = run.window();
        clickNode(w, "C01");
        QTRY_COMPARE_WITH_TIMEOUT(w.listModel()->rowCount(), 5, 60000);
        QCOMPARE(w.panelText(2), QStringLiteral("Node Items: 5"));

        // Written over in place by a database without the records' table.
        QTemporaryDir strangerDir;
        const QString strangerFile = strangerDir.filePath("stranger.db");
        {
            Database stranger;
            QVERIFY(stranger.open(strangerFile, Database::Mode::Create));
            QVERIFY(stranger.execute("CREATE TABLE notes (x TEXT)"));
        }
        QFile target(file);
        QVERIFY(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(target.write(readAll(strangerFile)) > 0);
        target.close();
        search(w, "body");
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 1, 60000);
        QCOMPARE(w.listModel()->rowCount(), 0);
        QCOMPARE(w.panelText(2), QStringLiteral("Node Items: 0"));
        QVERIFY(w.SearchText.isEmpty());
    }

    // A settings file over 1 MiB is damaged: defaults and a message; one of
    // 1 MiB is read.
    void oversizedSettingsFile_data()
    {
        QTest::addColumn<int>("padding");
        QTest::addColumn<bool>("damaged");
        const QByteArray head = gbkEncode(QStringLiteral("[sysinfo]\r\nDatabaseName=大盘\r\n;"));
        QTest::newRow("1 MiB") << int(1024 * 1024 - head.size()) << false;
        QTest::newRow("1 MiB and a byte") << int(1024 * 1024 - head.size() + 1) << true;
    }

    void oversizedSettingsFile()
    {
        QFETCH(int, padding);
        QFETCH(bool, damaged);
        DiskFixture disk;
        disk.writeFile("sysConfig.ini", gbkEncode(QStringLiteral("[sysinfo]\r\nDatabaseName=大盘\r\n;")) + QByteArray(padding, 'x'));
        disk.seal();
        MessageBoxes boxes;
        boxes.answer = vbOK;
        ViewerRun run(disk);
        run.clickSplash();
        QTRY_VERIFY_WITH_TIMEOUT(run.main->isVisible(), 60000);
        if (damaged) {
            QTRY_COMPARE_WITH_TIMEOUT(boxes.prompts(), QStringList{iniDamageMessage(iniFilePath())}, 60000);
            QCOMPARE(run.main->lblTitleBar->text(), QString());
        } else {
            QCOMPARE(run.main->lblTitleBar->text(), QStringLiteral("大盘"));
            QCoreApplication::processEvents();
            QVERIFY(boxes.seen.isEmpty());
        }
    }

    // 保存 as a web page: the page and "<name>_files" beside it with the
    // picture the page shows, named relatively; a link to that picture leads
    // to its copy, one to an attachment to the attachment where it lies.
    void savedPageCarriesItsPictures()
    {
        DiskFixture disk;
        disk.writeIni({{"DatabaseName", QStringLiteral("图盘")}});
        disk.addCategory("01", QStringLiteral("甲"));
        disk.addPicture(kPicture, QSize(40, 30), Qt::blue);
        const QString attachment = QStringLiteral("20080305140300456.txt");
        disk.writeFile(QStringLiteral("Attachment/") + attachment, "attached");
        disk.addRecord({"01", QStringLiteral("有图"),
                        QStringLiteral("<p id='text'>图文</p><img id='pic' src='%1'><a id='big' href='%1'>大图</a>"
                                       "<a id='att' href='%2'>附件</a><a id='top' href='#text'>上</a>")
                            .arg(kPicture, attachment)});
        disk.seal();
        ViewerRun run(disk);
        run.clickSplash();
        QTRY_VERIFY_WITH_TIMEOUT(run.main->isVisible(), 60000);
        frmMain& w = run.window();
        clickNode(w, "C01");
        QTRY_COMPARE_WITH_TIMEOUT(w.listModel()->rowCount(), 1, 60000);
        clickRow(w, 0);
        QTRY_COMPARE_WITH_TIMEOUT(pageText(w, "text"), QStringLiteral("图文"), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(w.webBrowser->evaluate("document.getElementById('pic').naturalWidth").toInt(), 40, 60000);

        QTemporaryDir out;
        const QString saved = out.filePath("保存的页.htm");
        QTimer poll;
        QString cancel;
        answerSaveDialog(saved, poll, &cancel);
        QSignalSpy done(w.webBrowser, &WebBrowser::saveFinished);
        clickAction(w.Toolbar, "SaveWeb");
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 60000);
        QVERIFY(done[0][0].toBool());
        QCOMPARE(cancel, QStringLiteral("取消"));   // Qt's own dialog speaks Chinese
        const QString page = QString::fromUtf8(readAll(saved));
        QVERIFY(page.contains(QStringLiteral("图文")));
        const QString folder = QStringLiteral("保存的页_files");
        QVERIFY2(page.contains(QStringLiteral("src=\"") + QString::fromLatin1(QUrl::toPercentEncoding(folder)) + "/" + kPicture + "\""),
                 qPrintable(page));
        QVERIFY(!page.contains(QStringLiteral("vnkdoc:")));
        QCOMPARE(readAll(out.filePath(folder + "/" + kPicture)), readAll(disk.folder() + "/Attachment/" + kPicture));
        QVERIFY2(page.contains(QStringLiteral("href=\"") + QString::fromLatin1(QUrl::toPercentEncoding(folder)) + "/" + kPicture + "\""),
                 qPrintable(page));
        QVERIFY2(page.contains(QStringLiteral("href=\"")
                               + QUrl::fromLocalFile(disk.folder() + QStringLiteral("/Attachment/") + attachment).toString(QUrl::FullyEncoded)
                               + "\""),
                 qPrintable(page.mid(page.indexOf(QStringLiteral("图文")))));
        QVERIFY(page.contains(QStringLiteral("href=\"#text\"")));

        // Moved elsewhere, the saved page still shows its picture.
        QTemporaryDir moved;
        QVERIFY(QDir().rename(out.path(), moved.path() + "/away"));
        w.webBrowser->navigate(QUrl::fromLocalFile(moved.path() + "/away/保存的页.htm"));
        QTRY_COMPARE_WITH_TIMEOUT(w.webBrowser->evaluate("document.getElementById('pic') ? document.getElementById('pic').naturalWidth : -1").toInt(),
                                  40, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(w.webBrowser->evaluate("document.getElementById('big').href").toString().endsWith(
                                     QString::fromLatin1(QUrl::toPercentEncoding(folder)) + "/" + kPicture),
                                 60000);
    }

    // 保存 of a page whose process died twice (the white notice shows):
    // said at once, before a file is named, and nothing is written.
    void saveOfALostPage()
    {
        DiskFixture disk;
        disk.addCategory("01", QStringLiteral("甲"));
        disk.addRecord({"01", QStringLiteral("页"), QStringLiteral("<p id='text'>正文</p>")});
        disk.seal();
        MessageBoxes boxes;
        boxes.answer = vbOK;
        ViewerRun run(disk);
        run.clickSplash();
        QTRY_VERIFY_WITH_TIMEOUT(run.main->isVisible(), 60000);
        frmMain& w = run.window();
        clickNode(w, "C01");
        QTRY_COMPARE_WITH_TIMEOUT(w.listModel()->rowCount(), 1, 60000);
        clickRow(w, 0);
        QTRY_COMPARE_WITH_TIMEOUT(pageText(w, "text"), QStringLiteral("正文"), 60000);
        const qint64 first = w.webBrowser->page()->renderProcessPid();
        QCOMPARE(::kill(pid_t(first), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(w.webBrowser->page()->renderProcessPid() > 0 && w.webBrowser->page()->renderProcessPid() != first, 60000);
        QCOMPARE(::kill(pid_t(w.webBrowser->page()->renderProcessPid()), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(w.webBrowser->isPageLost() && boxes.seen.size() == 1, 60000);

        int dialogs = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                ++dialogs;
                dialog->reject();
            }
        });
        poll.start(20);
        clickAction(w.Toolbar, "SaveWeb");
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 2, 60000);
        QCOMPARE(boxes.seen[1].prompt, QStringLiteral("无法保存：显示页面的进程再次意外结束，页面无法显示。"));
        QCOMPARE(dialogs, 0);
        QVERIFY(w.isEnabled());
    }
};

VIEWER_TEST_MAIN(TestViewerFaults)
#include "tst_viewer_faults.moc"
