// The disk wizard and the disk folder: the settings file byte for byte, the
// folder the job writes through the real window, and what it refuses.
#include "PublishFixture.h"
#include "SmallFileSystem.h"
#include "common/DiskIndexes.h"
#include "platform/Gbk.h"
#include "publish/DiskFolder.h"
#include "publish/PublishContacts.h"
#include "publish/PublishJob.h"
#include "publish/PublishSpace.h"
#include "publish/frmPubDisk.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace vnk;
using namespace publishtest;

namespace {

struct Fixture : Project {
    Boxes boxes;
    MainWindowStandIn main;
    QTemporaryDir place;
    QString splash;
    QStringList openedFolders;

    Fixture()
    {
        // The viewer as the build stages it; a stand-in when it is not built.
        if (!QFileInfo::exists(DiskViewerProgram()))
            writeFile(PublishDiskFolder() + QStringLiteral("/Zeph_DuvU2.0"), "viewer program");
        writeFile(ProjectDatabaseFolder(name) + QStringLiteral("/2024-01-01.bak"), "a backup");
        splash = place.path() + QStringLiteral("/pics/sky.png");
        QDir().mkpath(place.path() + QStringLiteral("/pics"));
        QImage(20, 10, QImage::Format_RGB32).save(splash);
        Load_DB();
    }

    frmPubDisk* open()
    {
        frmPubDisk* w = frmPubDisk::Open(&main);
        w->openFolder = [this](const QString& folder) { openedFolders << folder; };
        w->pickImage = [this](QWidget*, const QString& title, const QString&) {
            return title == QStringLiteral("Choose the background image...") ? splash : QString();
        };
        w->pickColor = [](QWidget*, const QColor&) { return QColor(255, 0, 0); };
        return w;
    }

};

QStringList iniLines(const QString& file)
{
    return gbkDecode(readFile(file)).split(QStringLiteral("\r\n"));
}

} // namespace

class TestPubDisk : public QObject {
    Q_OBJECT
private slots:
    void settingsFileBytes()
    {
        DiskSettings s;
        s.DatabaseName = QStringLiteral("书库");
        s.aboutMemo = DefaultAboutMemo();
        const QByteArray bytes = SysConfigBytes(s);
        QCOMPARE(bytes, gbkEncode(QStringLiteral("[sysinfo]\r\nDatabaseName=书库\r\nsplashFontColor=&H8000000E\r\n"
                                                 "splashFontName=黑体\r\nsplashFontSize=20\r\nsplashBgImage=\r\n"
                                                 "aboutCreator=VNK\r\naboutUnit=\r\naboutTel=\r\naboutEmail=\r\n"
                                                 "aboutHomepage=\r\naboutCopyright=\r\naboutMemo=")
                                  + QString(DefaultAboutMemo()).remove(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        QVERIFY(bytes.endsWith("under the law.\r\n"));
    }

    void everyValueStaysOnItsLine_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("line");
        QTest::newRow("memo with CR LF, LF and CR") << "aboutMemo" << "a\r\nb\nc\rd" << "aboutMemo=abcd";
        QTest::newRow("a line feed in another value") << "aboutUnit" << "x\ny" << "aboutUnit=xy";
        QTest::newRow("blanks kept") << "DatabaseName" << "  Demo  " << "DatabaseName=  Demo  ";
        QTest::newRow("picture: its file name") << "splashBgImage" << "/pics/sky.jpg" << "splashBgImage=sky.jpg";
        QTest::newRow("picture: blanks are none") << "splashBgImage" << "   " << "splashBgImage=";
    }
    void everyValueStaysOnItsLine()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, line);
        DiskSettings s;
        QString* field = key == QLatin1String("aboutMemo") ? &s.aboutMemo
            : key == QLatin1String("aboutUnit")            ? &s.aboutUnit
            : key == QLatin1String("DatabaseName")         ? &s.DatabaseName
                                                           : &s.splashBgImage;
        *field = value;
        const QStringList lines = gbkDecode(SysConfigBytes(s)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 14); // "[sysinfo]", twelve keys, and the end of the last line
        QVERIFY2(lines.contains(line), qPrintable(lines.join(QLatin1Char('|'))));
    }

    void diskFolderThroughTheWizard()
    {
        Fixture f;
        QPointer<frmPubDisk> w = f.open();
        QCOMPARE(w->txtDiskTitle->text(), f.name);
        QCOMPARE(w->lblDiskTitle[0]->text(), f.name);

        clickOn(w->cmdNext);
        typeText(w->txtDiskTitle, QStringLiteral("Demo"));
        QCOMPARE(w->lblDiskTitle[1]->text(), QStringLiteral("Demo"));
        typeText(w->txtLocation, f.place.path() + QLatin1Char('/'));
        clickOn(w->cmdNext);
        clickOn(w->lblFontColor); // the colour dialog gives pure red
        QCOMPARE(w->txtFontColor->text(), QStringLiteral("&H0000FF"));
        QCOMPARE(w->lblDiskTitle[1]->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        clickOn(w->chkBgImage);
        clickOn(w->cmdBrowseImg);
        QCOMPARE(w->txtBgImage->text(), f.splash);
        QVERIFY(w->imgBackground->isVisible());
        shot(w, QStringLiteral("disk-splash-page"));
        clickOn(w->cmdNext);
        clickOn(w->optMainStyle[1]);
        clickOn(w->cmdNext);
        typeText(w->txtAboutUnit, QStringLiteral("出版社"));
        QTest::keyClick(w->txtAboutMemo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(w->txtAboutMemo, Qt::Key_Return);
        appendText(w->txtAboutMemo, QStringLiteral("第二行"));
        clickOn(w->cmdNext);
        clickOn(w->cmdFinish);

        f.boxes.answers << vbNo; // do not open the folder
        QTRY_VERIFY_WITH_TIMEOUT(!w, 60000);
        QCOMPARE(f.boxes.prompts(), QStringList({QStringLiteral(" 发布作业完成！是否打开目标文件夹？")}));
        QCOMPARE(f.boxes.seen.at(0).title, QStringLiteral("Zeph_DB"));
        QVERIFY(f.openedFolders.isEmpty());
        QVERIFY(f.main.isEnabled());
        QVERIFY(CurrentDB.isOpen());

        const QString disk = f.place.path() + QStringLiteral("/Demo.DSK/");
        const QStringList lines = iniLines(disk + QStringLiteral("sysConfig.ini"));
        QCOMPARE(lines.mid(0, 7), QStringList({"[sysinfo]", "DatabaseName=Demo", "splashFontColor=&H0000FF",
                                               "splashFontName=黑体", "splashFontSize=20", "splashBgImage=sky.png",
                                               "aboutCreator=VNK"}));
        QCOMPARE(lines.at(7), QStringLiteral("aboutUnit=出版社"));
        QVERIFY(lines.at(12).startsWith(QStringLiteral("aboutMemo=Warning: this publication")));
        QVERIFY(lines.at(12).endsWith(QStringLiteral("under the law.第二行")));
        QCOMPARE(readFile(disk + QStringLiteral("Zeph_DisK.exe")), readFile(DiskViewerProgram()));
        QVERIFY(QFileInfo(disk + QStringLiteral("Zeph_DisK.exe")).isExecutable() == QFileInfo(DiskViewerProgram()).isExecutable());
        QCOMPARE(readFile(disk + QStringLiteral("AutoRun.inf")), readFile(PublishDiskFolder() + QStringLiteral("/AutoRun.inf")));
        QVERIFY(QFileInfo::exists(disk + QStringLiteral("HELP/HELP.HTM")));
        QCOMPARE(QDir(disk + QStringLiteral("Database")).entryList(QDir::Files), QStringList({"database.mdb"}));
        QCOMPARE(QDir(disk + QStringLiteral("Attachment")).entryList(QDir::Files), QStringList({f.picture}));
        QCOMPARE(QDir(disk + QStringLiteral("MISC")).entryList(QDir::Files), QStringList({"sky.png"}));
        Database copy;
        QVERIFY(copy.open(disk + QStringLiteral("Database/database.mdb"), Database::Mode::ReadOnly));
        QVERIFY(copy.integrityOk());
        QCOMPARE(copy.scalar(QStringLiteral("SELECT count(*) FROM tblMain")).toInt(), 7);
        // The viewer's listing holds each record's listed columns as stored, and nothing else.
        const QString listed = QStringLiteral("SELECT ID, Title, TimeEdit, ClassID, typeof(TimeEdit) FROM ");
        for (const QString& sql : {listed + "tblMain EXCEPT " + listed + "tblDiskListing",
                                   listed + "tblDiskListing EXCEPT " + listed + "tblMain"})
            QCOMPARE(copy.scalar(QStringLiteral("SELECT count(*) FROM (") + sql + QLatin1Char(')')).toInt(), 0);
        QCOMPARE(copy.scalar(QStringLiteral("SELECT count(*) FROM tblDiskListing")).toInt(), 7);
    }

    void publishingTwiceReplacesAndKeeps()
    {
        Fixture f;
        const QString disk = f.place.path() + QStringLiteral("/书库.DSK/");
        for (int run = 0; run < 2; ++run) {
            QPointer<frmPubDisk> w = f.open();
            clickOn(w->Label1.at(1));
            typeText(w->txtLocation, f.place.path() + QLatin1Char('/'));
            clickOn(w->Label1.at(2));
            typeText(w->txtBgImage, f.splash); // a picture without its check box: none
            clickOn(w->Label1.at(4));
            typeText(w->txtAboutTel, QStringLiteral("run %1").arg(run));
            clickOn(w->Label1.at(5));
            if (run == 1)
                clickOn(w->chkIncludeFiles); // off: the Attachment folder of the first run stays
            clickOn(w->cmdFinish);
            QTRY_VERIFY_WITH_TIMEOUT(!w, 60000);
        }
        // The second run asked before replacing each single file, then offered the folder.
        QCOMPARE(f.boxes.seen.size(), 4);
        QVERIFY(f.boxes.seen.at(1).prompt.contains(QStringLiteral("Zeph_DisK.exe")));
        QVERIFY(f.boxes.seen.at(2).prompt.contains(QStringLiteral("AutoRun.inf")));
        QCOMPARE(f.openedFolders, QStringList({disk, disk}));
        QVERIFY(iniLines(disk + QStringLiteral("sysConfig.ini")).contains(QStringLiteral("aboutTel=run 1")));
        QVERIFY(iniLines(disk + QStringLiteral("sysConfig.ini")).contains(QStringLiteral("splashBgImage=")));
        QVERIFY(QFileInfo::exists(disk + QStringLiteral("Attachment/") + f.picture));
        QVERIFY(!QFileInfo::exists(disk + QStringLiteral("MISC")));
    }

    void refusalsWriteNothing()
    {
        Fixture f;
        QFile::remove(DiskViewerProgram());
        QPointer<frmPubDisk> w = f.open();
        clickOn(w->Label1.at(1));
        typeText(w->txtLocation, f.place.path() + QLatin1Char('/'));
        clickOn(w->Label1.at(5));
        clickOn(w->cmdFinish);
        QCOMPARE(f.boxes.seen.size(), 1);
        QVERIFY(f.boxes.seen.at(0).prompt.contains(QStringLiteral("Zeph_DuvU2.0")));
        QVERIFY(QDir(f.place.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) == QStringList({"pics"}));

        // A title that cannot name a folder.
        writeFile(PublishDiskFolder() + QStringLiteral("/Zeph_DuvU2.0"), "viewer program");
        clickOn(w->Label1.at(1));
        typeText(w->txtDiskTitle, QStringLiteral("a/b"));
        clickOn(w->Label1.at(5));
        clickOn(w->cmdFinish);
        QCOMPARE(f.boxes.seen.size(), 2);
        QVERIFY(f.boxes.seen.at(1).prompt.contains(QStringLiteral("不能用作文件夹名称")));
        QVERIFY(QDir(f.place.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) == QStringList({"pics"}));

        // A title whose folder, or the hidden folder the job writes first,
        // would be longer than a name may be: refused at once, naming it.
        const QString longTitle(80, QChar(0x4e66)); // 240 bytes
        clickOn(w->Label1.at(1));
        typeText(w->txtDiskTitle, longTitle);
        clickOn(w->Label1.at(5));
        clickOn(w->cmdFinish);
        QCOMPARE(f.boxes.seen.size(), 3);
        QVERIFY2(f.boxes.seen.at(2).prompt.startsWith(QStringLiteral("名称太长：\n“") + longTitle + QStringLiteral(".DSK”")),
                 qPrintable(f.boxes.seen.at(2).prompt));
        QVERIFY(QDir(f.place.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) == QStringList({"pics"}));
        f.boxes.seen.removeLast();
        // Blanks around a title are no part of its folder's name.
        QString error;
        QCOMPARE(MakePublicationFolder(f.place.path() + QLatin1Char('/'), QStringLiteral("  书库 "), QStringLiteral(".DSK"), &error),
                 f.place.path() + QStringLiteral("/书库.DSK/"));

        // A place where no file can be made: said before anything runs.
        clickOn(w->Label1.at(1));
        typeText(w->txtDiskTitle, QStringLiteral("书库"));
        typeText(w->txtLocation, QStringLiteral("/proc/"));
        clickOn(w->Label1.at(5));
        clickOn(w->cmdFinish);
        QCOMPARE(f.boxes.seen.size(), 3);
        QVERIFY2(f.boxes.seen.at(2).prompt.contains(QStringLiteral("无法写入目标位置")), qPrintable(f.boxes.seen.at(2).prompt));
        QVERIFY(!w->isPublishing());

        // A disk with room for the database but not for the viewer beside it:
        // said before anything runs, in words.
        SmallFileSystem disk(2 << 20);
        if (disk.ok()) {
            writeFile(PublishDiskFolder() + QStringLiteral("/Zeph_DuvU2.0"), QByteArray(2 << 20, 'v'));
            clickOn(w->Label1.at(1));
            typeText(w->txtLocation, disk.path() + QLatin1Char('/'));
            clickOn(w->Label1.at(5));
            clickOn(w->cmdFinish);
            QCOMPARE(f.boxes.seen.size(), 4);
            QVERIFY2(f.boxes.seen.at(3).prompt.startsWith(QStringLiteral("磁盘空间不足")), qPrintable(f.boxes.seen.at(3).prompt));
            QVERIFY(!w->isPublishing());
            QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        } else {
            qInfo("full disk case left out: %s", qPrintable(disk.why()));
        }
        w->close();
    }

    // The listing the viewer reads is written into the disk's copy of the
    // database: the room asked for counts it, and a disk short of it by a
    // part is refused before anything runs.
    void roomForTheListingIsCounted_data()
    {
        QTest::addColumn<int>("titleLength");
        QTest::addColumn<int>("records");
        QTest::newRow("short titles") << 8 << 20000;
        QTest::newRow("long titles") << 120 << 20000;
        // Longer than an index page holds of one entry: each spills over.
        QTest::newRow("titles past an index page's share") << 400 << 2000;
    }
    void roomForTheListingIsCounted()
    {
        QFETCH(int, titleLength);
        QFETCH(int, records);
        Fixture f;
        CloseAllDB();
        {
            Database db;
            QVERIFY(db.open(ProjectDatabaseFile(f.name)));
            QVERIFY(db.begin());
            for (int i = 0; i < records; ++i)
                Project::record(db, QStringLiteral("2024020100%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("01"),
                                QString(titleLength, QChar(0x4E00 + i % 500)), QStringLiteral("x"));
            QVERIFY(db.commit());
        }
        QVERIFY(Load_DB());
        const QString database = ProjectDatabaseFile(f.name);
        const qint64 listing = DiskListingBytes(database);

        // No less than the listing really takes, and not far more.
        QTemporaryDir copyFolder;
        const QString copy = copyFolder.filePath(QStringLiteral("database.mdb"));
        QVERIFY(QFile::copy(database, copy));
        const qint64 before = QFileInfo(copy).size();
        QCOMPARE(AddViewerIndexes(copy), QString());
        const qint64 grown = QFileInfo(copy).size() - before;
        QVERIFY2(grown > 1 << 20 && grown <= listing && listing < 2 * grown,
                 qPrintable(QStringLiteral("grown %1, reckoned %2").arg(grown).arg(listing)));

        SmallFileSystem disk(PublicationBytes(f.name, true) + FolderBytes(PublishDiskFolder()) + kDiskFullBelow + listing / 2);
        if (!disk.ok())
            QSKIP(qPrintable(QStringLiteral("no small file system of our own: ") + disk.why()));
        QPointer<frmPubDisk> w = f.open();
        clickOn(w->Label1.at(1));
        typeText(w->txtLocation, disk.path() + QLatin1Char('/'));
        clickOn(w->Label1.at(5));
        clickOn(w->cmdFinish);
        QCOMPARE(f.boxes.seen.size(), 1);
        QVERIFY2(f.boxes.seen.at(0).prompt.startsWith(QStringLiteral("磁盘空间不足")), qPrintable(f.boxes.seen.at(0).prompt));
        QVERIFY(!w->isPublishing());
        QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        w->close();
        QTRY_VERIFY_WITH_TIMEOUT(!w, 60000);
    }

    // The database copied onto a disk that fills during the copy (another
    // file system: the kernel cannot copy within itself): the job says the
    // disk is full, of the file the user will look for, in its own words.
    void aDatabaseCopyThatFillsTheDiskSaysWhy()
    {
        Fixture f;
        CloseAllDB();
        const QString database = ProjectDatabaseFile(f.name);
        {
            Database db;
            QVERIFY(db.open(database));
            QVERIFY(db.begin());
            for (int i = 0; i < 100; ++i)
                Project::record(db, QStringLiteral("2024020100%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("01"),
                                QStringLiteral("题%1").arg(i), QString(20000, QChar(0x4E00 + i)));
            QVERIFY(db.commit());
        }
        QVERIFY(QFileInfo(database).size() > 4 << 20);
        SmallFileSystem disk(1 << 20);
        if (!disk.ok())
            QSKIP(qPrintable(disk.why()));
        const QString target = disk.path() + QStringLiteral("/书库.DSK/Database");
        PublishJob job;
        bool ended = false, ok = true;
        QString said;
        connect(&job, &PublishJob::finished, this, [&](bool wasOk, bool, const QString& error) {
            ended = true;
            ok = wasOk;
            said = error;
        });
        job.start({PublishStep{0, 100, QStringLiteral("copy"), {}, [&](PublishJobContext& c) {
                                   return CopyDatabaseForJob(c, database, target);
                               }}});
        QTRY_VERIFY_WITH_TIMEOUT(ended, 60000);
        QVERIFY(!ok);
        QVERIFY2(said.contains(QStringLiteral("磁盘空间不足：") + target) && said.contains(target + QStringLiteral("/database.mdb"))
                     && !said.contains(QStringLiteral(".part")) && !said.contains(QStringLiteral("备份")),
                 qPrintable(said));
        QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The files' room: every regular file below the folder, at any depth;
    // a link, to a file or to a folder, is no part of what is copied.
    void roomCountsTheFilesBelowAndNoLinks()
    {
        QTemporaryDir dir;
        const QString tree = dir.filePath(QStringLiteral("tree"));
        writeFile(tree + QStringLiteral("/a.bin"), QByteArray(1000, 'a'));
        writeFile(tree + QStringLiteral("/sub/b.bin"), QByteArray(200, 'b'));
        writeFile(tree + QStringLiteral("/sub/.hidden/deep/c.bin"), QByteArray(30, 'c'));
        writeFile(dir.filePath(QStringLiteral("outside/big.bin")), QByteArray(1 << 20, 'x'));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside/big.bin")), tree + QStringLiteral("/big-link.bin")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside")), tree + QStringLiteral("/sub/outside-link")));
        QCOMPARE(FolderBytes(tree), qint64(1230));
        QCOMPARE(FolderBytes(tree + QStringLiteral("/missing")), qint64(0));
    }

    void emptyLocationUsesTheProgramTempFolder()
    {
        Fixture f;
        QPointer<frmPubDisk> w = f.open();
        clickOn(w->Label1.at(1));
        typeText(w->txtLocation, QString());
        clickOn(w->Label1.at(5));
        clickOn(w->cmdFinish);
        QTRY_VERIFY_WITH_TIMEOUT(!w, 60000);
        QVERIFY(QFileInfo::exists(ProgramFolder() + QStringLiteral("/TEMP/书库.DSK/sysConfig.ini")));
    }

    // A run that fails on its way (a disk that has the room the files' sizes
    // ask for, but a thousand small attachments take a block each) and then
    // a place refused: each time the window says what happened, not where
    // the run had got to.
    void aFailedRunAndARefusalShowNoOldProgress()
    {
        Fixture f;
        for (int i = 0; i < 1000; ++i)
            writeFile(ProjectAttachmentFolder(f.name) + QStringLiteral("/2024010203040%1.txt").arg(i, 4, 10, QLatin1Char('0')),
                      "ten bytes!");
        const qint64 asked = PublicationBytes(f.name, true) + FolderBytes(PublishDiskFolder())
                             + DiskListingBytes(ProjectDatabaseFile(f.name)) + kDiskFullBelow + (256 << 10);
        SmallFileSystem disk(asked);
        if (!disk.ok())
            QSKIP(qPrintable(QStringLiteral("no small file system of our own: ") + disk.why()));
        QPointer<frmPubDisk> w = f.open();
        clickOn(w->Label1.at(1));
        typeText(w->txtLocation, disk.path());
        clickOn(w->Label1.at(5));
        int highest = 0;
        connect(w->ProgressBar1, &QProgressBar::valueChanged, this, [&](int value) { highest = qMax(highest, value); });
        clickOn(w->cmdFinish);
        QTRY_VERIFY_WITH_TIMEOUT(!w || (!w->isPublishing() && f.boxes.seen.size() == 1), 120000);
        QVERIFY2(w, qPrintable(f.boxes.prompts().join(QLatin1Char('|'))));
        const QString said = f.boxes.seen.at(0).prompt;
        QVERIFY2(said.contains(QStringLiteral("磁盘空间不足")) && said.contains(QStringLiteral("发布失败，没有留下未完成的内容")),
                 qPrintable(said));
        QVERIFY2(highest > 10, qPrintable(QString::number(highest))); // it had gone some way
        // Said of the place the user chose, never of the hidden folder the job wrote first.
        QVERIFY2(said.contains(disk.path() + QStringLiteral("/书库.DSK/Attachment")) && !said.contains(QStringLiteral(".part")),
                 qPrintable(said));
        QCOMPARE(w->ProgressBar1->value(), 0);
        QCOMPARE(w->lblStatus[0]->text(), QStringLiteral("发布未完成。"));
        QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

        clickOn(w->Label1.at(1));
        typeText(w->txtLocation, ProjectsFolder());
        clickOn(w->Label1.at(5));
        clickOn(w->cmdFinish);
        QCOMPARE(f.boxes.seen.size(), 2);
        QVERIFY2(f.boxes.seen.at(1).prompt.contains(QStringLiteral("项目数据文件夹之内")), qPrintable(f.boxes.seen.at(1).prompt));
        QCOMPARE(w->ProgressBar1->value(), 0);
        QCOMPARE(w->lblStatus[0]->text(), QStringLiteral("发布没有开始。"));
        w->close();
        QTRY_VERIFY_WITH_TIMEOUT(!w, 60000);
    }

    void closingDuringTheJobStopsIt()
    {
        Fixture f;
        QPointer<frmPubDisk> w = f.open();
        clickOn(w->Label1.at(1));
        typeText(w->txtLocation, f.place.path() + QLatin1Char('/'));
        clickOn(w->Label1.at(5));
        clickOn(w->cmdFinish);
        QVERIFY(w->isPublishing());
        clickOn(w->cmdCancel); // 退出, asked, answered Yes
        QTRY_VERIFY_WITH_TIMEOUT(!w, 60000);
        const QStringList prompts = f.boxes.prompts();
        QCOMPARE(prompts.size(), 2);
        QCOMPARE(prompts.at(0), QStringLiteral("退出发布？"));
        QVERIFY2(prompts.at(1).startsWith(QStringLiteral("发布已停止")), qPrintable(prompts.at(1)));
        QVERIFY(f.openedFolders.isEmpty());
        QVERIFY(f.main.isEnabled());
        QVERIFY(CurrentDB.isOpen());
        // Nothing under the disk's name, and nothing hidden beside it.
        QCOMPARE(QDir(f.place.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({"pics"}));
    }

    // The attachments are copied beside the database from the database's
    // step on. Stopped then, the job ends only once that copy has ended: the
    // folder the job wrote goes whole, and nothing is written after.
    void stoppedWhileTheAttachmentsAreCopiedBeside()
    {
        Fixture f;
        for (int i = 0; i < 4000; ++i)
            writeFile(ProjectAttachmentFolder(f.name) + QStringLiteral("/2024010203%1.txt").arg(i, 7, 10, QLatin1Char('0')),
                      "an attachment");
        QPointer<frmPubDisk> w = f.open();
        clickOn(w->Label1.at(1));
        typeText(w->txtLocation, f.place.path() + QLatin1Char('/'));
        clickOn(w->Label1.at(5));
        bool asked = false;
        connect(w->ProgressBar1, &QProgressBar::valueChanged, this, [&](int value) {
            if (value >= 8 && !asked) { // the database's step has begun
                asked = true;
                QTimer::singleShot(0, w, [&] { clickOn(w->cmdCancel); }); // 退出, answered Yes
            }
        });
        clickOn(w->cmdFinish);
        QTRY_VERIFY_WITH_TIMEOUT(!w, 120000);
        QVERIFY(asked);
        const QStringList prompts = f.boxes.prompts();
        QCOMPARE(prompts.size(), 2);
        QVERIFY2(prompts.at(1).startsWith(QStringLiteral("发布已停止")), qPrintable(prompts.at(1)));
        QCOMPARE(QDir(f.place.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({"pics"}));
    }

    // A copy started beside the steps by one of them, and the job stopped
    // before the next step could wait for it: when the job says it ended,
    // the copy has ended too, and the folder it wrote can be removed whole.
    void aJobEndsWithTheCopyItStartedBeside()
    {
        QTemporaryDir work;
        const QString source = work.filePath(QStringLiteral("source"));
        const QString target = work.filePath(QStringLiteral("target"));
        for (int i = 0; i < 3000; ++i)
            writeFile(source + QStringLiteral("/%1.txt").arg(i, 5, 10, QLatin1Char('0')), "a file");
        PublishJob job;
        auto files = std::make_shared<TreeCopyBeside>();
        const std::weak_ptr<TreeCopyBeside> watched = files;
        QList<PublishStep> steps;
        steps << PublishStep{0, 50, QStringLiteral("first"), {}, [&job, files, source, target](PublishJobContext& c) {
                                 files->start(c, source, target);
                                 job.stop(); // the user's stop, between this step and the next
                                 return QString();
                             }};
        steps << PublishStep{50, 100, QStringLiteral("second"), {}, [files](PublishJobContext&) { return files->wait(); }};
        files.reset();
        bool ended = false, stopped = false, copyGone = false, removed = false;
        connect(&job, &PublishJob::finished, this, [&](bool, bool wasStopped, const QString&) {
            ended = true;
            stopped = wasStopped;
            copyGone = watched.expired();
            removed = removeRecursive(target) && !QFileInfo::exists(target);
        });
        job.start(steps);
        steps.clear(); // the job holds them now
        QTRY_VERIFY_WITH_TIMEOUT(ended, 60000);
        QVERIFY(stopped);
        QVERIFY(copyGone);
        QVERIFY(removed);
    }
};

QTEST_MAIN(TestPubDisk)
#include "tst_pubdisk.moc"
