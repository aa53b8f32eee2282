/*
 * Drives the start-up window through its life: the progress and text it shows while the main
 * window loads, the login against a stored password digest, the close button and the
 * single-instance lock. It also covers an unusable settings file, a read-only data folder,
 * leftover removal beside the login, and where the data folders lie. SplashRun gives each window
 * hooks that only record what it asks of the program, and an instance name inside the test's home.
 * Shared state such as SysSettings.UserName and CurrentPassword is read back after a login. Some
 * tests start the staged program as a separate offscreen process.
 */
#include "SmallFileSystem.h"
#include "TestDialogs.h"
#include "TestHome.h"
#include "TestPaths.h"
#include "TestWait.h"
#include "core/AppPaths.h"
#include "core/RemoveLater.h"
#include "core/Md5.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "core/startup/Login.h"
#include "common/SingleInstance.h"
#include "core/startup/frmSplash.h"
#include "core/tray/ExitRoutine.h"

#include <QDirIterator>
#include <QLabel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QLocalServer>
#include <QProcess>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include "controls/commandbutton/CommandButton.h"
#include <QtTest>

#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace vnk;

namespace {
// Replaces the settings file with the given text as UTF-8 before a start reads it. Truncate
// matters when a test writes it twice.
void writeConfig(const QString& body)
{
    QFile f(ConfigFilePath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(body.toUtf8());
}

// A start-up window with recording hooks and its own instance name.
struct SplashRun {
    // A QPointer, because after login the window may delete itself. The pointer then reads null,
    // which the login test allows for.
    QPointer<frmSplash> splash;
    // Null until start() has run, because the window takes its instance lock during startUp.
    SingleInstance* lock = nullptr;
    QStringList calls;
    QList<int> progress;
    QStringList texts;

    // The loader is optional. The other hooks record their names in calls, so a test can check
    // which program steps the window asked for, and in what order.
    explicit SplashRun(const QString& lockName, std::function<void(const LoadProgress&)> loader = {})
    {
        MainWindowHooks hooks;
        hooks.loadMainWindow = std::move(loader);
        hooks.showMainWindow = [this] { calls << QStringLiteral("showMain"); };
        // true is recorded as "floatButton:1", the form the login table's withFloat list expects.
        hooks.setFloatButton = [this](bool on) { calls << QStringLiteral("floatButton:%1").arg(on); };
        hooks.showFloatWindow = [this] { calls << QStringLiteral("showFloat"); };
        hooks.endProgram = [this] { calls << QStringLiteral("end"); };
        splash = new frmSplash(hooks);
        splash->setInstanceName(lockName);
        // Each slot is owned by the window, so no recording outlives it.
        QObject::connect(splash, &frmSplash::progressSet, splash, [this](int v) { progress << v; });
        QObject::connect(splash, &frmSplash::statusTextSet, splash, [this](const QString& t) { texts << t; });
    }
    frmSplash::StartupResult start()
    {
        const auto result = splash->startUp();
        lock = splash->instanceLock();
        return result;
    }
    // Deleting through the QPointer is harmless when the window has already gone. The run owns the
    // lock it took from the window and deletes it last.
    ~SplashRun()
    {
        delete splash.data();
        delete lock;
    }
};

// The socket path lies in the test's own home, so each test has its own instance name.
QString lockName(const TestHome& home)
{
    return home.path() + QStringLiteral("/instance.sock");
}
} // namespace

class TestSplash : public QObject {
    Q_OBJECT
private slots:
    // The window reports 0, 10, 20 and 30 itself, then the loader's 30 to 90, then its own 80 and
    // 100. A repeated value is still reported, giving the double 30 and the step back to 80. The
    // window sets only the first text and the last two; the rest come from the loader, and the
    // last text is empty.
    void startupProgressInOrder()
    {
        TestHome home;
        // The main window's load reports through what the window hands it.
        LoadProgress reported;
        SplashRun run(lockName(home), [&reported](const LoadProgress& p) {
            reported = p;
            p.setStatusText(QStringLiteral("loading system framework..."));
            p.setProgress(30);
            p.setStatusText(QStringLiteral("Setting system default values..."));
            p.setProgress(40);
            p.setStatusText(QStringLiteral("loading web editor..."));
            p.setProgress(70);
            p.setStatusText(QStringLiteral("Setting user defined configuration..."));
            p.setProgress(80);
            p.setStatusText(QStringLiteral("Loading Projects..."));
            p.setProgress(90);
            p.setStatusText(QStringLiteral("Loading Current Project..."));
        });
        QCOMPARE(run.start(), frmSplash::Ready);
        QCOMPARE(run.progress, (QList<int>{0, 10, 20, 30, 30, 40, 70, 80, 90, 80, 100}));
        QCOMPARE(run.texts, (QStringList{QStringLiteral("loading system information..."),
                                         QStringLiteral("loading system framework..."),
                                         QStringLiteral("Setting system default values..."),
                                         QStringLiteral("loading web editor..."),
                                         QStringLiteral("Setting user defined configuration..."),
                                         QStringLiteral("Loading Projects..."),
                                         QStringLiteral("Loading Current Project..."),
                                         QStringLiteral("loading dialog control..."), QString()}));
        QCOMPARE(run.splash->ProgressBar1->value(), 100);
        QVERIFY(run.splash->Command1->isVisible());
        QCOMPARE(run.splash->state(), frmSplash::WaitingForLogin);
        QCOMPARE(run.splash->txtUserName->text(), QStringLiteral("ANONYMOUS"));

        // Once the window is hidden the value stays, the text still follows.
        run.splash->hide();
        // Hidden, the window ignores progress (the bar stays 100) but still takes status texts.
        reported.setProgress(5);
        reported.setStatusText(QStringLiteral("later"));
        QCOMPARE(run.splash->ProgressBar1->value(), 100);
        QCOMPARE(run.splash->lblLoading->text(), QStringLiteral("later"));
    }

    // The loader throws after reporting 40. The window catches it and goes on with its own 80 and
    // 100, and the login still shows the main window.
    void failingMainWindowLoadStillReachesLogin()
    {
        TestHome home;
        SplashRun run(lockName(home), [](const LoadProgress& p) {
            p.setProgress(40);
            throw std::runtime_error("no word dictionary");
        });
        QCOMPARE(run.start(), frmSplash::Ready);
        QCOMPARE(run.progress, (QList<int>{0, 10, 20, 30, 40, 80, 100}));
        QVERIFY(run.splash->Command1->isVisible());
        run.splash->txtUserName->setText(QStringLiteral("王五"));
        run.splash->Command1_Click();
        QCOMPARE(SysSettings.UserName, QStringLiteral("王五"));
        QVERIFY(run.calls.contains(QStringLiteral("showMain")));
    }

    // attempts holds "user|password|status" strings, where an empty status means the attempt is
    // accepted. The digest is computed here the same way the program stores it. Rows with no
    // settings file or with no ShowFloatWindow element expect the float window calls; the others
    // expect the main window alone.
    void login_data()
    {
        QTest::addColumn<QString>("config");          // "" : no settings file
        QTest::addColumn<bool>("deleteBeforeLogin");
        QTest::addColumn<QString>("shownUser");
        QTest::addColumn<bool>("passwordEnabled");
        QTest::addColumn<QStringList>("attempts");     // user|password|expected status ("" = accepted)
        QTest::addColumn<QString>("finalUser");
        QTest::addColumn<QString>("finalPassword");
        QTest::addColumn<QStringList>("calls");

        const QString digest = MD5String(QStringLiteral("密钥pw"));
        const QString withPassword = QStringLiteral("<SysInfo><UserName>张三</UserName><ShowFloatWindow>False</ShowFloatWindow>"
                                                    "<SysPassword>%1</SysPassword></SysInfo>").arg(digest);
        const QString bad = QStringLiteral("密码错误，请重新输入！");
        const QString blank = QStringLiteral("请输入用户名！");
        const QStringList withFloat{QStringLiteral("floatButton:1"), QStringLiteral("showFloat"), QStringLiteral("showMain")};
        const QStringList mainOnly{QStringLiteral("showMain")};

        QTest::newRow("no settings file: no password, any name")
            << QString() << false << QStringLiteral("ANONYMOUS") << false
            << QStringList{QStringLiteral("ANONYMOUS|typed but unused|")} << QStringLiteral("ANONYMOUS") << QString() << withFloat;
        QTest::newRow("stored digest: wrong, then right")
            << withPassword << false << QStringLiteral("张三") << true
            << QStringList{QStringLiteral("张三|wrong|") + bad, QStringLiteral("张三|密钥pw|")}
            << QStringLiteral("张三") << QStringLiteral("密钥pw") << mainOnly;
        // "   " trims to nothing and "" is empty, so both are refused. A name with blanks inside
        // it passes and is kept with its blanks.
        QTest::newRow("blank name refused, padded name kept")
            << withPassword << false << QStringLiteral("张三") << true
            << QStringList{QStringLiteral("   |密钥pw|") + blank, QStringLiteral("|密钥pw|") + blank,
                           QStringLiteral("  李四 |密钥pw|")}
            << QStringLiteral("  李四 ") << QStringLiteral("密钥pw") << mainOnly;
        // The digest is read at start-up, so deleting the file afterwards still leaves a password
        // to check, and the empty one is refused.
        QTest::newRow("file deleted before login still asks")
            << withPassword << true << QStringLiteral("张三") << true
            << QStringList{QStringLiteral("张三||") + bad, QStringLiteral("张三|密钥pw|")}
            << QStringLiteral("张三") << QStringLiteral("密钥pw") << mainOnly;
        // With no UserName element the box shows "ANNOYMOUS", while a blank element in the next
        // row shows "ANONYMOUS".
        QTest::newRow("no UserName element")
            << QStringLiteral("<SysInfo><ShowFloatWindow>true</ShowFloatWindow></SysInfo>") << false
            << QStringLiteral("ANNOYMOUS") << false << QStringList{QStringLiteral("ANNOYMOUS||")}
            << QStringLiteral("ANNOYMOUS") << QString() << mainOnly;
        QTest::newRow("blank UserName element")
            << QStringLiteral("<SysInfo><UserName>   </UserName></SysInfo>") << false << QStringLiteral("ANONYMOUS")
            << false << QStringList{QStringLiteral("ANONYMOUS||")} << QStringLiteral("ANONYMOUS") << QString() << withFloat;
    }

    void login()
    {
        QFETCH(QString, config);
        QFETCH(bool, deleteBeforeLogin);
        QFETCH(QString, shownUser);
        QFETCH(bool, passwordEnabled);
        QFETCH(QStringList, attempts);
        QFETCH(QString, finalUser);
        QFETCH(QString, finalPassword);
        QFETCH(QStringList, calls);

        TestHome home;
        if (!config.isEmpty())
            writeConfig(config);
        SplashRun run(lockName(home));
        QCOMPARE(run.start(), frmSplash::Ready);
        QCOMPARE(run.splash->txtUserName->text(), shownUser);
        QCOMPARE(run.splash->txtPassword->isEnabled(), passwordEnabled);
        if (deleteBeforeLogin)
            QVERIFY(QFile::remove(ConfigFilePath()));

        for (int i = 0; i < attempts.size(); ++i) {
            const QStringList parts = attempts[i].split(QLatin1Char('|'));
            QVERIFY(run.splash);
            run.splash->txtUserName->setText(parts[0]);
            run.splash->txtPassword->setText(parts[1]);
            // Odd-numbered attempts press Return in the password box when it is enabled, so both
            // ways of logging in are covered across the rows.
            if (i % 2 == 1 && passwordEnabled)
                QTest::keyClick(run.splash->txtPassword, Qt::Key_Return); // Enter logs in like the button
            else
                run.splash->Command1_Click();
            // A refused attempt keeps the window waiting and shows the message. It clears the
            // password, except after a blank-name refusal, and calls no hook.
            if (!parts[2].isEmpty()) {
                QCOMPARE(run.splash->state(), frmSplash::WaitingForLogin);
                QCOMPARE(run.splash->lblLoading->text(), parts[2]);
                if (parts[2] != QStringLiteral("请输入用户名！"))
                    QCOMPARE(run.splash->txtPassword->text(), QString());
                QVERIFY(run.calls.isEmpty());
            }
        }
        // After the last, accepted attempt the window is either gone or logged in.
        QVERIFY(!run.splash || run.splash->state() == frmSplash::LoggedIn);
        QCOMPARE(SysSettings.UserName, finalUser);
        QCOMPARE(CurrentPassword, finalPassword);
        QCOMPARE(run.calls, calls);
        // Nothing is written at the login.
        QCOMPARE(QFile::exists(ConfigFilePath()), !config.isEmpty() && !deleteBeforeLogin);
    }

    // Return in the user box presses 确定: a blank name is refused as the
    // button refuses it, a name logs in.
    void enterInUserBoxLogsIn()
    {
        TestHome home;
        SplashRun run(lockName(home));
        QCOMPARE(run.start(), frmSplash::Ready);
        run.splash->txtUserName->setText(QStringLiteral("  "));
        QTest::keyClick(run.splash->txtUserName, Qt::Key_Return);
        QCOMPARE(run.splash->state(), frmSplash::WaitingForLogin);
        QCOMPARE(run.splash->lblLoading->text(), QStringLiteral("请输入用户名！"));
        run.splash->txtUserName->setText(QStringLiteral("我"));
        QTest::keyClick(run.splash->txtUserName, Qt::Key_Return);
        QVERIFY(run.calls.contains(QStringLiteral("showMain")));
        QCOMPARE(SysSettings.UserName, QStringLiteral("我"));
    }

    void closeButtonEndsWithoutWriting()
    {
        TestHome home;
        SplashRun run(lockName(home));
        QCOMPARE(run.start(), frmSplash::Ready);
        // 取消 calls only the end hook and hides the window. No settings file appears, since none
        // existed before.
        run.splash->Command2_Click();
        QCOMPARE(run.calls, QStringList{QStringLiteral("end")});
        QVERIFY(!run.splash->isVisible());
        QVERIFY(!QFile::exists(ConfigFilePath()));
    }

    void secondInstanceEnds()
    {
        TestHome home;
        const QString name = lockName(home);
        {
            // Both objects use the same name and lock file. Only the first acquires; the second is
            // refused and does not become the holder.
            SingleInstance first(name, SingleInstance::defaultLockFile());
            SingleInstance second(name, SingleInstance::defaultLockFile());
            QVERIFY(first.acquire());
            QVERIFY(!second.acquire());
            QVERIFY(!second.isHolder());
        }
        // The first is gone: the name is free again.
        SingleInstance third(name, SingleInstance::defaultLockFile());
        QVERIFY(third.acquire());

        // A start-up window that finds another instance stops before the settings.
        writeConfig(QStringLiteral("<SysInfo><UserName>从文件</UserName></SysInfo>"));
        SysSettings.UserName = QStringLiteral("untouched");
        bool loaded = false;
        SplashRun run(name, [&loaded](const LoadProgress&) { loaded = true; });
        QCOMPARE(run.start(), frmSplash::AnotherInstance);
        QCOMPARE(SysSettings.UserName, QStringLiteral("untouched"));
        QVERIFY(!loaded);
        QCOMPARE(run.progress, QList<int>{0});
        QVERIFY(!run.splash->isVisible());
    }

    // The lock is on the program folder: a second start with another
    // runtime folder (so another socket) is refused all the same, writes
    // nothing, and a start that reaches the socket raises the first window.
    void secondStartOnTheFolderIsRefused()
    {
        TestHome home;
        SingleInstance first(lockName(home), SingleInstance::defaultLockFile());
        QVERIFY(first.acquire());
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        SingleInstance sameSocket(lockName(home), SingleInstance::defaultLockFile());
        QVERIFY(!sameSocket.acquire());
        // A refused acquire on the same socket reaches the holder, which emits raiseRequested
        // once.
        QVERIFY(waitUntil([&] { return raised.size() == 1; }));

        QTemporaryDir otherRuntime;
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Same data folder but another runtime folder: only the lock file on the data folder can
        // refuse this start.
        env.insert("VELNOMARK_HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", otherRuntime.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(VNK_STAGE_DIR) + "/Velnomark", {});
        QVERIFY(second.waitForStarted());
        // A process still running after the wait is killed, so none is left behind. The test fails
        // in that case.
        const bool ended = waitUntil([&] { return second.state() == QProcess::NotRunning; });
        if (!ended)
            second.kill();
        QVERIFY(ended);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!QFile::exists(ConfigFilePath()));
        // The refused start exits 0 without a settings file and without creating anything in its
        // runtime folder.
        QVERIFY(QDir(otherRuntime.path()).isEmpty());
        QCOMPARE(raised.size(), 1); // its socket is elsewhere: nothing reached us
    }

    // A settings file the start cannot use: the defaults, and the user is
    // told at each start; a link or a pipe is never opened (a pipe would
    // hold the start for good), a damaged file is kept beside once, however
    // many starts end without the exit that writes the new file.
    void settingsFileThatCannotBeRead_data()
    {
        // kind says what replaces the settings file, said is part of the expected message, and
        // keptCopies is how many damaged copies should lie beside it.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("keptCopies");
        QTest::newRow("link") << "link" << "符号链接" << 0;
        QTest::newRow("pipe") << "pipe" << "不是普通文件" << 0;
        QTest::newRow("damaged") << "damaged" << "设置文件已损坏" << 1;
    }
    void settingsFileThatCannotBeRead()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QFETCH(int, keptCopies);
        TestHome home;
        const QByteArray theirs = "<SysInfo><UserName>theirs</UserName></SysInfo>";
        // The link points at a valid settings file, yet the user shown stays ANONYMOUS, so the
        // file behind the link is not read.
        if (kind == "link") {
            const QString outside = home.path() + QStringLiteral("/theirs.xml");
            QFile f(outside);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(theirs);
            f.close();
            QVERIFY(QFile::link(outside, ConfigFilePath()));
        } else if (kind == "pipe") {
            // mkfifo puts a named pipe where the settings file goes; opening it to read would wait
            // for a writer.
            QCOMPARE(::mkfifo(QFile::encodeName(ConfigFilePath()).constData(), 0600), 0);
        } else {
            // The first 30 bytes of the XML cut the document short, so it cannot be parsed.
            writeConfig(QString::fromUtf8(theirs.left(30)));
        }
        // Copies are made in the settings folder as config.xml.damaged-*.
        const auto kept = [] {
            return QDir(QFileInfo(ConfigFilePath()).path()).entryList({QStringLiteral("config.xml.damaged-*")}, QDir::AllEntries);
        };
        // Three starts. Each shows one message, yet the number of copies stays keptCopies, so a
        // damaged file is copied once, not once per start.
        for (int start = 1; start <= 3; ++start) {
            MessageBoxes boxes;
            SplashRun run(lockName(home));
            QCOMPARE(run.start(), frmSplash::Ready);
            QCOMPARE(boxes.seen.size(), 1);
            QVERIFY2(boxes.seen[0].prompt.contains(said), qPrintable(boxes.seen[0].prompt));
            QCOMPARE(run.splash->txtUserName->text(), QStringLiteral("ANONYMOUS"));
            QCOMPARE(kept().size(), keptCopies);
            if (keptCopies)
                QVERIFY2(boxes.seen[0].prompt.contains(kept().first()), qPrintable(boxes.seen[0].prompt));
            // Closing skips the exit's write, so the next start finds the same file.
            run.splash->Command2_Click(); // ends without the exit's write
        }
        // The pipe is still there afterwards, not replaced by a regular file.
        if (kind == "pipe")
            QVERIFY(QFileInfo(ConfigFilePath()).exists() && !QFileInfo(ConfigFilePath()).isFile());
    }

    // A data folder on a file system mounted read-only: said at the start,
    // once, in words; the start goes on to the login, and the quit that
    // cannot save the settings does not say it again.
    void readOnlyDataFolderIsSaidOnce()
    {
        TestHome home;
        // A file system of 1 << 20 bytes, i.e. 1 MiB. The test is skipped with the given reason if
        // it cannot be made.
        SmallFileSystem disk(1 << 20);
        if (!disk.ok())
            QSKIP(qPrintable(disk.why()));
        QVERIFY(QDir().mkpath(disk.path() + QStringLiteral("/PROJECTS/P")));
        // The project folder is made first, because after the remount nothing can be created
        // there.
        QCOMPARE(::mount(nullptr, QFile::encodeName(disk.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        const QByteArray saved = qgetenv("VELNOMARK_HOME");
        qputenv("VELNOMARK_HOME", QFile::encodeName(disk.path()));
        // The destructor puts the variable back on every way out of the function, including a
        // failed check.
        struct Restore {
            QByteArray value;
            ~Restore() { qputenv("VELNOMARK_HOME", value); }
        } restore{saved};
        MessageBoxes boxes;
        SplashRun run(lockName(home));
        QCOMPARE(run.start(), frmSplash::Ready);
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY2(boxes.seen[0].prompt.startsWith(QStringLiteral("数据文件夹无法写入：") + disk.path()), qPrintable(boxes.seen[0].prompt));
        QVERIFY2(boxes.seen[0].prompt.contains(QStringLiteral("只读文件系统")), qPrintable(boxes.seen[0].prompt));
        QCOMPARE(run.splash->state(), frmSplash::WaitingForLogin);

        boxes.seen.clear();
        // Answering yes to the quit question lets the exit end once. Its failed save shows no
        // second message, and no settings file appears.
        boxes.answer = vbYes;
        QWidget main;
        int ends = 0;
        QCOMPARE(RunExitRoutine(&main, [&ends] { ++ends; }), ExitStep::Ended);
        QCOMPARE(ends, 1);
        QCOMPARE(boxes.seen.size(), 1); // the quit question alone
        QVERIFY(!QFileInfo::exists(ConfigFilePath()));
    }

    // A killed copy left thousands of files (an e-book's pages in its job
    // folder and, from an older copy, in the project; the old copies a
    // package replaced): the login takes 确定 while they are still being
    // removed beside it, the count shows, and afterwards exactly they are
    // gone: not what the e-book's link leads to, not the user's folders of
    // like names.
    void leftoversGoBesideTheLogin()
    {
        TestHome home;
        // Three leftover folders of 4,000 files each, half of them in sub: one work folder for a
        // replaced package, one e-book job folder, and a hidden e-book folder in the project. Next
        // to them are kept files with like names and a folder outside.
        const QString project = home.createProject(QStringLiteral("P"));
        const QString work = WorkArea();
        const QString outside = home.path() + QStringLiteral("/outside");
        const QStringList leftovers = {work + QStringLiteral("/replaced-aB1cD2"), work + QStringLiteral("/ebook-Xy12Z3"),
                                       project + QStringLiteral("/.ebook-a1B2c3")};
        const QStringList keep = {project + QStringLiteral("/.ebook-kept/f"), project + QStringLiteral("/ebook-a1B2c3/f"),
                                  outside + QStringLiteral("/f")};
        for (const QString& file : keep) {
            QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("mine") == 4);
        }
        for (const QString& folder : leftovers) {
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
            for (int i = 0; i < 4000; ++i) {
                QFile page(folder + (i % 2 ? QStringLiteral("/sub") : QString()) + QStringLiteral("/%1.htm").arg(i));
                QVERIFY(page.open(QIODevice::WriteOnly));
            }
        }
        // A link inside a leftover leads to the outside folder. Removing the leftover must remove
        // the link but not what it leads to.
        QVERIFY(QFile::link(outside, work + QStringLiteral("/ebook-Xy12Z3/Attachment")));

        // The removal is held at its first folder until the login is done.
        QSemaphore held;
        // The semaphore starts with no permit, so the first folder's removal blocks here. Once
        // released, each call takes the permit and returns it, letting the later folders pass.
        setRemovalHook([&held](const QString&) {
            held.acquire();
            held.release();
        });
        // On any exit, frees the hook if it is still blocked, waits for every removal and clears
        // the hook. No removal thread then runs on into the next test.
        auto release = qScopeGuard([&held] {
            if (held.available() == 0)
                held.release();
            WaitForRemovals();
            setRemovalHook({});
        });
        SplashRun run(lockName(home));
        QCOMPARE(run.start(), frmSplash::Ready);
        QVERIFY(run.splash->Command1->isVisible());
        QVERIFY2(run.splash->lblLoading->text().startsWith(QStringLiteral("正在清理上次未正常结束时留下的临时文件：已删除")),
                 qPrintable(run.splash->lblLoading->text()));
        // The click lands while removal is still held, showing the login does not wait for it;
        // every leftover still exists.
        QTest::mouseClick(run.splash->Command1, Qt::LeftButton, {}, run.splash->Command1->rect().center());
        QVERIFY(run.calls.contains(QStringLiteral("showMain")));
        for (const QString& folder : leftovers)
            QVERIFY2(QFileInfo::exists(folder), qPrintable(folder));

        held.release();
        // Up to 300 seconds for 12,000 files to go.
        QTRY_VERIFY_WITH_TIMEOUT(!RemovalsPending(), 300000);
        for (const QString& folder : leftovers)
            QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
        for (const QString& file : keep)
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        // Once the removals finish the work area is empty, hidden entries included.
        QCOMPARE(QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    }

    void leftoverSocketFileDoesNotBlock()
    {
        TestHome home;
        const QString name = lockName(home);
        // A plain file left at the socket path must not stop the next acquire.
        QFile stale(name);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        SingleInstance lock(name);
        QVERIFY(lock.acquire());
    }

    void defaultNameIsPerUserAndProgramFolder()
    {
        QString a, b;
        {
            TestHome home;
            // Each TestHome gives another program folder, so the default names differ; each name
            // holds the user id.
            a = SingleInstance::defaultName();
        }
        {
            TestHome home;
            b = SingleInstance::defaultName();
        }
        QVERIFY(a != b);
        QVERIFY(a.contains(QStringLiteral("velnomark-%1-").arg(::getuid())));
    }

    // Where the user's data goes, by the environment.
    void dataFolderRules()
    {
        const QByteArray savedHome = qgetenv("VELNOMARK_HOME"), savedXdg = qgetenv("XDG_DATA_HOME"),
                         savedUserHome = qgetenv("HOME");
        QTemporaryDir t;
        qputenv("HOME", t.path().toUtf8());
        const QString program = QCoreApplication::applicationDirPath();
        struct Case {
            const char* velnomarkHome;
            const char* xdg;
            QString data;
        };
        const QList<Case> cases = {
            {"", "", t.path() + QStringLiteral("/.local/share/Velnomark")},
            {"", "/srv/data", QStringLiteral("/srv/data/Velnomark")},
            {"", "relative/data", t.path() + QStringLiteral("/.local/share/Velnomark")}, // only an absolute path counts
            {"/opt/portable/", "/srv/data", QStringLiteral("/opt/portable")},
        };
        for (const Case& c : cases) {
            qputenv("VELNOMARK_HOME", c.velnomarkHome);
            qputenv("XDG_DATA_HOME", c.xdg);
            QCOMPARE(DataFolder(), c.data);
            // With VELNOMARK_HOME set, the program folder is that data folder, trailing slash
            // dropped. Otherwise it is the folder of the running program.
            const QString programFolder = *c.velnomarkHome ? c.data : program;
            QCOMPARE(ProgramFolder(), programFolder);
            QCOMPARE(ResourcesFolder(), programFolder + QStringLiteral("/resources"));
            QCOMPARE(ProjectsFolder(), c.data + QStringLiteral("/PROJECTS"));
            QCOMPARE(ConfigFilePath(), c.data + QStringLiteral("/config.xml"));
            QCOMPARE(SingleInstance::defaultLockFile(), c.data + QStringLiteral("/.velnomark.lock"));
            QCOMPARE(WorkArea(), c.data + QStringLiteral("/work"));
        }
        qputenv("VELNOMARK_HOME", savedHome);
        qputenv("XDG_DATA_HOME", savedXdg);
        qputenv("HOME", savedUserHome);
    }

    // The program started without VELNOMARK_HOME makes the data folder and
    // writes nothing beside itself; what a killed copy left in the work
    // area goes.
    void firstStartMakesTheDataFolder()
    {
        const QString staged = QStringLiteral(VNK_STAGE_DIR);
        // Lists every entry under the staged program folder, sorted, so listings from before and
        // after compare as they stand.
        auto listing = [&] {
            QStringList names;
            QDirIterator it(staged, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext())
                names << it.next();
            names.sort();
            return names;
        };
        const QStringList before = listing();
        QTemporaryDir t;
        const QString data = t.path() + QStringLiteral("/xdg/Velnomark");
        // A work folder left by a killed export, with a file in it, to be removed at this start.
        QVERIFY(QDir().mkpath(data + QStringLiteral("/work/export-killed")));
        QFile(data).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile leftover(data + QStringLiteral("/work/export-killed/XMLDB.XML"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        // First with XDG_DATA_HOME pointing at the prepared folder, then without it, so the
        // HOME/.local/share fallback is made from nothing.
        for (const bool withXdg : {true, false}) {
            QProcess program;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove("VELNOMARK_HOME");
            env.insert("HOME", t.path() + QStringLiteral("/home"));
            if (withXdg)
                env.insert("XDG_DATA_HOME", t.path() + QStringLiteral("/xdg"));
            else
                env.remove("XDG_DATA_HOME");
            env.insert("XDG_RUNTIME_DIR", t.path());
            env.insert("QT_QPA_PLATFORM", "offscreen");
            // Logs in and ends once the main window stands.
            env.insert("VNK_SCREENSHOT", t.path() + QStringLiteral("/shot.png"));
            program.setProcessEnvironment(env);
            program.start(staged + QStringLiteral("/Velnomark"), {});
            QVERIFY(program.waitForStarted());
            QVERIFY(waitUntil([&] { return program.state() == QProcess::NotRunning; }));
            QCOMPARE(program.exitCode(), 0);
            const QString made = withXdg ? data : t.path() + QStringLiteral("/home/.local/share/Velnomark");
            QVERIFY2(QFileInfo(made + QStringLiteral("/PROJECTS")).isDir(), qPrintable(made));
            QVERIFY(QFileInfo::exists(made + QStringLiteral("/.velnomark.lock")));
            // The folder made must grant no read to group or others.
            QCOMPARE(QFileInfo(made).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFileDevice::Permissions());
            QCOMPARE(QDir(made + QStringLiteral("/work")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        }
        // The staged program folder is unchanged after both starts.
        QCOMPARE(listing(), before);
    }

    void loginGateTable()
    {
        // The decision alone, as the window uses it.
        const LoginGate none{NoPasswordDigest};
        const LoginGate set{MD5String(QStringLiteral("abc"))};
        QVERIFY(!none.asksPassword());
        QVERIFY(set.asksPassword());
        QCOMPARE(CheckLogin(QStringLiteral("u"), QStringLiteral("anything"), none).outcome, LoginResult::Accepted);
        QCOMPARE(CheckLogin(QStringLiteral("u"), QStringLiteral("anything"), none).currentPassword, QString());
        QCOMPARE(CheckLogin(QStringLiteral("u"), QStringLiteral("ABC"), set).outcome, LoginResult::WrongPassword);
        // An accepted password is returned as typed, not as its digest.
        QCOMPARE(CheckLogin(QStringLiteral("u"), QStringLiteral("abc"), set).currentPassword, QStringLiteral("abc"));
        QCOMPARE(CheckLogin(QStringLiteral("  "), QStringLiteral("abc"), set).outcome, LoginResult::BlankUserName);
        // Only blanks are trimmed: a tab is a name.
        QCOMPARE(CheckLogin(QStringLiteral("\t"), QString(), none).outcome, LoginResult::Accepted);
        // A digest in lower case never matches: the comparison is exact.
        const LoginGate lower{MD5String(QStringLiteral("abc")).toLower()};
        QCOMPARE(CheckLogin(QStringLiteral("u"), QStringLiteral("abc"), lower).outcome, LoginResult::WrongPassword);
        // A blank stored name gives ANONYMOUS; any other is kept with its blanks.
        QCOMPARE(InitialUserName(QStringLiteral(" ")), QStringLiteral("ANONYMOUS"));
        QCOMPARE(InitialUserName(QStringLiteral(" x ")), QStringLiteral(" x "));
    }
};

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
