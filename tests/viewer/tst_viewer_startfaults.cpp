// A viewer started on a disk folder whose files are not what they should
// be, after a viewer that was killed, or on a desktop without a browser:
// the window comes up, the reader is told in Chinese, and nothing is left
// behind that belongs to no running viewer.
#include "DiskFixture.h"
#include "ViewerInput.h"
#include "ViewerRun.h"
#include "TestPaths.h"

#include "platform/browser/WebBrowser.h"
#include "viewer/DiskFolder.h"
#include "viewer/TitleBar.h"
#include "viewer/ViewerWidgets.h"
#include "viewer/frmAbout.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace vnk;
using namespace vnk::viewer;

namespace {

QStringList viewerTempFolders()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("zeph-viewer-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A folder as a viewer leaves it: a report page, and the owner mark unless `marked` is false.
QString makeViewerFolder(const QString& name, bool marked = true)
{
    const QString folder = QDir(QDir::tempPath()).filePath(name);
    QDir().mkpath(folder);
    QFile report(folder + "/REPORT.HTM");
    report.open(QIODevice::WriteOnly);
    report.write(QByteArray(4096, 'r'));
    report.close();
    if (marked) {
        QFile owner(folder + "/.owner");
        owner.open(QIODevice::WriteOnly);
    }
    return folder;
}

// Starts the staged viewer on `disk` as a program of its own; the
// temporary folder it made and marked as its own comes back ("" when none
// came within two minutes).
QString startViewerProgram(QProcess& viewer, const DiskFixture& disk)
{
    const QStringList before = viewerTempFolders();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZEPH_DISK_FOLDER", disk.folder());
    viewer.setProcessEnvironment(env);
    viewer.start(QStringLiteral(VNK_STAGE_DIR "/resources/PUBLISH/DISK/Zeph_DuvU2.0"), {});
    if (!viewer.waitForStarted(60000))
        return {};
    QString folder;
    QTest::qWaitFor(
        [&] {
            for (const QString& name : viewerTempFolders())
                if (!before.contains(name) && QFile::exists(QDir::tempPath() + "/" + name + "/.owner"))
                    folder = QDir::tempPath() + "/" + name;
            return !folder.isEmpty();
        },
        120000);
    return folder;
}

// A page process runs below `pid`: one its browser engine's zygote forked,
// two levels down. The engine has started and shows a page.
bool showsAPage(qint64 pid)
{
    QList<QPair<qint64, int>> below{{pid, 0}};
    while (!below.isEmpty()) {
        const auto [process, depth] = below.takeFirst();
        const QString tasks = QStringLiteral("/proc/%1/task").arg(process);
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(tasks + "/" + task + "/children");
            if (!children.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& child : children.readAll().simplified().split(' ')) {
                if (child.isEmpty())
                    continue;
                if (depth + 1 >= 2)
                    return true;
                below.append({child.toLongLong(), depth + 1});
            }
        }
    }
    return false;
}

// Runs with PATH naming an empty folder: the desktop has no program to open anything.
struct NoLauncher {
    QTemporaryDir empty;
    QByteArray path = qgetenv("PATH");
    NoLauncher() { qputenv("PATH", empty.path().toUtf8()); }
    ~NoLauncher() { qputenv("PATH", path); }
};

} // namespace

class TestViewerStartFaults : public QObject {
    Q_OBJECT

private slots:
    // A database that is a pipe or a folder: the start goes on (a pipe would
    // hold it for good), the reader is told in Chinese only, the help shows.
    void databaseThatIsNoFile_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("pipe") << true;
        QTest::newRow("folder") << false;
    }

    void databaseThatIsNoFile()
    {
        QFETCH(bool, pipe);
        DiskFixture disk;
        disk.writeIni({{"DatabaseName", QStringLiteral("坏盘")}});
        disk.seal();
        const QString file = disk.folder() + "/Database/database.mdb";
        QVERIFY(QFile::remove(file));
        if (pipe)
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkpath(file + "/inner"));
        MessageBoxes boxes;
        boxes.answer = vbOK;
        ViewerRun run(disk);
        QCOMPARE(run.result, frmSplash::Started);
        run.clickSplash();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 1, 60000);
        const QString message = boxes.seen[0].prompt;
        QVERIFY2(message.startsWith(QStringLiteral("无法打开光盘数据库：")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("不是普通文件")), qPrintable(message));
        // Chinese throughout: no word of the engine's English beside the file's path.
        QString words = message;
        words.remove(QDir::toNativeSeparators(file));
        QVERIFY2(!words.contains(QRegularExpression("[A-Za-z]{2,}")), qPrintable(message));
        QCOMPARE(run.main->lblTitleBar->text(), QStringLiteral("坏盘"));
        QCOMPARE(run.main->TreeView->topLevelItemCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(run.main->webBrowser->url().fileName() == QLatin1String("HELP.HTM"), 60000);
    }

    // A settings file with binary content is damaged, as one too long is.
    void binarySettingsFile()
    {
        DiskFixture disk;
        QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
        bytes += QByteArray(64, '\0') + QByteArray("[sysinfo]\r\nDatabaseName=X\r\n");
        disk.writeFile("sysConfig.ini", bytes);
        disk.addCategory("01", QStringLiteral("甲"));
        disk.seal();
        MessageBoxes boxes;
        boxes.answer = vbOK;
        ViewerRun run(disk);
        run.clickSplash();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.prompts(), QStringList{iniDamageMessage(iniFilePath())}, 60000);
        QVERIFY(boxes.seen[0].prompt.contains(QStringLiteral("已损坏")));
        QCOMPARE(run.main->TreeView->topLevelItemCount(), 1);
    }

    // A viewer killed leaves its temporary folder; the next start removes
    // it, and every folder of a viewer that no longer runs, but never one
    // whose viewer still runs, nor an unmarked one made a moment ago.
    void leftoversOfKilledViewersRemoved()
    {
        DiskFixture disk;
        disk.writeIni({{"DatabaseName", QStringLiteral("盘")}});
        disk.addCategory("01", QStringLiteral("甲"));
        disk.seal();
        QProcess viewer;
        const QString killedFolder = startViewerProgram(viewer, disk);
        QVERIFY(!killedFolder.isEmpty());
        ::kill(pid_t(viewer.processId()), SIGKILL);
        QVERIFY(viewer.waitForFinished(60000));
        QVERIFY(QFileInfo::exists(killedFolder));

        const QString dead = makeViewerFolder("zeph-viewer-dead01");
        const QString live = makeViewerFolder("zeph-viewer-live01");
        // Prints to a file the dead and the live viewer were making: their
        // hidden files beside the files chosen, and notes naming them; one
        // note names a file of another kind, which stays.
        QTemporaryDir printed;
        const auto fileIn = [&](const QString& folder, const QString& name, const QByteArray& bytes) {
            QDir().mkpath(folder);
            QFile f(folder + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        const QString deadPrinting = printed.filePath(QStringLiteral(".报告.pdf.printing"));
        const QString livePrinting = printed.filePath(QStringLiteral(".另一个.pdf.printing"));
        const QString kept = printed.filePath(QStringLiteral("报告.pdf"));
        fileIn(printed.path(), QFileInfo(deadPrinting).fileName(), QByteArray(8192, 'p'));
        fileIn(printed.path(), QFileInfo(livePrinting).fileName(), "live");
        fileIn(printed.path(), QFileInfo(kept).fileName(), "%PDF kept");
        fileIn(dead + "/prints", "101.print", deadPrinting.toUtf8());
        fileIn(dead + "/prints", "102.print", kept.toUtf8());
        fileIn(live + "/prints", "103.print", livePrinting.toUtf8());
        const int held = ::open(QFile::encodeName(live + "/.owner").constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);   // as its running viewer holds it
        const QString oldUnmarked = makeViewerFolder("zeph-viewer-old001", false);
        const time_t twoDaysAgo = ::time(nullptr) - 2 * 86400;
        const struct timeval times[2] = {{twoDaysAgo, 0}, {twoDaysAgo, 0}};
        QCOMPARE(::utimes(QFile::encodeName(oldUnmarked).constData(), times), 0);
        const QString newUnmarked = makeViewerFolder("zeph-viewer-new001", false);
        const QString other = QDir(QDir::tempPath()).filePath("zeph-other");
        QDir().mkpath(other);

        {
            ViewerRun run(disk);
            QCOMPARE(run.result, frmSplash::Started);   // the killed viewer's socket keeps nobody out
            QVERIFY(!QFileInfo::exists(killedFolder));
            QVERIFY(!QFileInfo::exists(dead));
            QVERIFY(!QFileInfo::exists(oldUnmarked));
            QVERIFY(!QFileInfo::exists(deadPrinting));
            QVERIFY(QFileInfo::exists(kept));
            QVERIFY(QFileInfo::exists(livePrinting));
            QVERIFY(QFileInfo::exists(live + "/REPORT.HTM"));
            QVERIFY(QFileInfo::exists(newUnmarked + "/REPORT.HTM"));
            QVERIFY(QFileInfo::exists(other));
            // Its own folder is marked and kept while it runs.
            const QString own = run.main->TempFolder;
            QVERIFY(QFileInfo::exists(own + ".owner"));
            QCOMPARE(RemoveViewerLeftovers(), 0);
            QVERIFY(QFileInfo::exists(own));
        }
        ::close(held);
        QCOMPARE(RemoveViewerLeftovers(), 1);   // the live one's viewer has gone now
        QVERIFY(!QFileInfo::exists(live));
        QVERIFY(!QFileInfo::exists(livePrinting));
        QVERIFY(QFileInfo::exists(kept));
    }

    // A logout's SIGTERM ends the viewer, once it shows its first page, as
    // a quit does: it exits normally and its temporary folder goes with it.
    void endsCleanlyOnSigterm()
    {
        DiskFixture disk;
        disk.writeIni({{"DatabaseName", QStringLiteral("盘")}});
        disk.addCategory("01", QStringLiteral("甲"));
        disk.seal();
        QProcess viewer;
        const QString own = startViewerProgram(viewer, disk);
        QVERIFY(!own.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(showsAPage(viewer.processId()), 120000);
        QCOMPARE(::kill(pid_t(viewer.processId()), SIGTERM), 0);
        QVERIFY(viewer.waitForFinished(120000));
        QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(viewer.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(own));
    }

    // Links of the About box and of a record on a desktop that cannot open
    // them: the reader is told, as in the main program.
    void linksWithoutABrowser()
    {
        DiskFixture disk;
        disk.writeIni({{"DatabaseName", "D"}, {"aboutEmail", "a@example.com"}, {"aboutHomepage", "www.example.org"}});
        disk.addCategory("01", QStringLiteral("甲"));
        disk.addRecord({"01", QStringLiteral("链接"), QStringLiteral("<p><a id='web' href='http://example.com/page'>网页</a></p>")});
        disk.seal();
        MessageBoxes boxes;
        boxes.answer = vbOK;
        ViewerRun run(disk);
        run.clickSplash();
        QTRY_VERIFY_WITH_TIMEOUT(run.main->isVisible(), 60000);
        NoLauncher none;

        clickAction(run.main->Toolbar, "About");
        QTRY_VERIFY_WITH_TIMEOUT(run.main->aboutBox() && run.main->aboutBox()->isVisible(), 60000);
        QPointer<frmAbout> about = run.main->aboutBox();
        // A caption with its close box only: no minimise or maximise box.
        QVERIFY(about->windowFlags().testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!about->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!about->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QTest::mouseClick(about->lblHomepage, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 1, 60000);
        QVERIFY2(boxes.seen[0].prompt.startsWith(QStringLiteral("无法打开：http://www.example.org")), qPrintable(boxes.seen[0].prompt));
        QTest::mouseClick(about->lblEmail, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 2, 60000);
        QVERIFY2(boxes.seen[1].prompt.startsWith(QStringLiteral("无法打开：mailto:a@example.com")), qPrintable(boxes.seen[1].prompt));
        QTest::mouseClick(about->cmdOK, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!about, 60000);

        clickNode(*run.main, "C01");
        QTRY_COMPARE_WITH_TIMEOUT(run.main->ListView->model()->rowCount(), 1, 60000);
        clickRow(*run.main, 0);
        QTRY_COMPARE_WITH_TIMEOUT(pageText(*run.main, "web"), QStringLiteral("网页"), 60000);
        QVERIFY(run.main->webBrowser->clickElement("web"));
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 3, 60000);
        QVERIFY2(boxes.seen[2].prompt.startsWith(QStringLiteral("无法打开：http://example.com/page")), qPrintable(boxes.seen[2].prompt));
    }
};

VIEWER_TEST_MAIN(TestViewerStartFaults)
#include "tst_viewer_startfaults.moc"
