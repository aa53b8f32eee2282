/*
 * Tests the tray menu, the tray icon, window unloading and the exit routine, each against plain
 * widgets rather than the real program. `MenuRun` builds a `SystrayMenu` whose hooks only count or
 * record their calls, so triggering an action shows which hook ran and what it did to the main
 * window. The icon tests go through `TrayAdd`, `TrayWndProc` and `TrayRemove`. The exit tests let
 * `MessageBoxes` answer the question and then check the settings file, the database, the icon and
 * the other windows. `cleanup` runs after every test so the next one starts with no icon and no
 * message-box handler.
 */
#include "TestDialogs.h"
#include "TestHome.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "core/about/frmAbout.h"
#include "core/tray/ExitRoutine.h"
#include "core/tray/SystrayMenu.h"
#include "core/tray/Tray.h"
#include "platform/Forms.h"

#include <QCloseEvent>
#include <QtTest>

using namespace vnk;

namespace {
// A window whose close handler says no, as a window in the middle of a job may.
class StubbornWindow : public QWidget {
public:
    // Counts close requests, so a test can show the window was asked exactly once and not retried.
    int attempts = 0;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++attempts;
        // Refusing the close leaves the window open; unloading has to carry on past it.
        e->ignore();
    }
};

// Holds a main window and a tray menu whose hooks write into the counters below instead of acting.
struct MenuRun {
    QWidget main;
    QList<bool> floatCalls;
    int exits = 0;
    int abouts = 0;
    SystrayMenu* menu;
    MenuRun()
    {
        main.setWindowTitle(QStringLiteral("Velnomark"));
        SystrayMenu::Hooks hooks;
        hooks.setFloatWindowVisible = [this](bool on) { floatCalls << on; };
        hooks.exitRoutine = [this] { ++exits; };
        hooks.showAbout = [this] { ++abouts; };
        // The menu is parented to `main`, so Qt deletes it together with `main` and it needs no
        // separate delete.
        menu = new SystrayMenu(&main, hooks, &main);
    }
};
} // namespace

class TestTray : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this after each test function; without it an icon or a box handler left by one
    // test would leak into the next.
    void cleanup()
    {
        TrayRemove();
        setMsgBoxHandler({});
    }

    void menuItemsAndChecks()
    {
        MenuRun r;
        QStringList captions;
        QList<bool> checks;
        for (QAction* a : r.menu->actions()) {
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
            checks << a->isChecked();
        }
        QCOMPARE(captions, (QStringList{QStringLiteral("显示/隐藏主窗口"), QStringLiteral("显示/隐藏悬浮窗"),
                                        QStringLiteral("关于..."), QStringLiteral("-"), QStringLiteral("退出")}));
        // Only the two show/hide items start checked; the separator and the other items do not.
        QCOMPARE(checks, (QList<bool>{true, true, false, false, false}));
        QCOMPARE(r.menu->objectName(), QStringLiteral("mnuSystray"));

        // The floating window item twice: hidden, then shown again; the mark follows.
        r.menu->mnuSystray_FloatWindow->trigger();
        QVERIFY(!r.menu->mnuSystray_FloatWindow->isChecked());
        r.menu->mnuSystray_FloatWindow->trigger();
        QVERIFY(r.menu->mnuSystray_FloatWindow->isChecked());
        // The hook receives the new state of the mark: false on the first trigger, true on the
        // second.
        QCOMPARE(r.floatCalls, (QList<bool>{false, true}));

        r.menu->mnuSystray_About->trigger();
        QCOMPARE(r.abouts, 1);
    }

    void restoreItemHidesAndBrings()
    {
        MenuRun r;
        r.main.show();
        LastState = 0;
        r.menu->mnuSystray_Restore->trigger();
        // The first trigger minimises the shown window and clears the mark; the second brings it
        // back and sets the mark again.
        QVERIFY(!r.menu->mnuSystray_Restore->isChecked());
        QVERIFY(r.main.isMinimized());
        r.menu->mnuSystray_Restore->trigger();
        QVERIFY(r.menu->mnuSystray_Restore->isChecked());
        QVERIFY(!r.main.isMinimized());
        QVERIFY(r.main.isVisible());
    }

    void closeItemNormalisesThenExits()
    {
        MenuRun r;
        r.main.showMaximized();
        r.menu->mnuSystray_Close->trigger();
        QCOMPARE(r.exits, 1);
        // One trigger both returns the maximised window to normal and calls the exit hook once.
        QVERIFY(!r.main.isMaximized());
    }

    void leftClickRestoresLastState()
    {
        QWidget main;
        main.setWindowTitle(QStringLiteral("Velnomark"));
        main.showMaximized();
        // With `LastState` at 2 and the window hidden after minimising, the click below is
        // expected to bring it back maximised.
        LastState = 2;
        main.showMinimized();
        main.hide(); // the main window hides itself when minimised
        QMenu menu;
        TrayAdd(&main, &menu);
        QVERIFY(TrayIcon());
        QCOMPARE(TrayIcon()->contextMenu(), &menu);
        QVERIFY(!TrayIcon()->icon().isNull());
        TraySetTip(QStringLiteral("V.N.K 2"));
        TrayBalloon(QStringLiteral("附件已保存"));
        QCOMPARE(TrayIcon()->toolTip(), QStringLiteral("V.N.K 2")); // a balloon leaves the tip

        // `Trigger` is the activation reason for a plain left click on the icon.
        TrayWndProc(QSystemTrayIcon::Trigger);
        QVERIFY(main.isVisible());
        QVERIFY(main.isMaximized());
        QVERIFY(!main.isMinimized());

        // Shown and normal: a click leaves its state alone.
        LastState = 0;
        main.showNormal();
        TrayWndProc(QSystemTrayIcon::Trigger);
        QVERIFY(!main.isMaximized());
        QVERIFY(main.isVisible());

        TrayRemove();
        QVERIFY(!TrayIcon());
        TrayRemove(); // twice is harmless
        // After removal, a second `TrayRemove` and a tip change only have to return without
        // failing.
        TraySetTip(QStringLiteral("x"));
    }

    void unloadAllFormsNeverLoops()
    {
        QWidget main;
        main.setWindowTitle(QStringLiteral("Velnomark"));
        main.show();
        StubbornWindow stubborn;
        stubborn.setWindowTitle(QStringLiteral("导入"));
        stubborn.show();
        QWidget sameCaption; // a window with the main window's caption is closed too
        sameCaption.setWindowTitle(QStringLiteral("Velnomark"));
        sameCaption.show();
        QWidget hidden;
        hidden.setWindowTitle(QStringLiteral("frmProgressBar"));

        int ends = 0;
        UnloadAllForms(&main, [&ends] { ++ends; });
        QCOMPARE(ends, 1);
        // A single attempt shows the refusing window does not stall or repeat the unload, and the
        // end callback still runs once.
        QCOMPARE(stubborn.attempts, 1);
        QVERIFY(!sameCaption.isVisible());
        QVERIFY(main.isVisible()); // the main window is left to the end of the program
    }

    void exitRoutine_data()
    {
        // Each row runs `exitRoutine` once, with the message box answering yes or no.
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(vbYes);
        QTest::newRow("no") << int(vbNo);
    }

    void exitRoutine()
    {
        QFETCH(int, answer);
        TestHome home;
        home.createCurrentProject(QStringLiteral("项目"));
        QVERIFY(Load_DB());
        QWidget main;
        main.setWindowTitle(QStringLiteral("Velnomark"));
        QMenu menu;
        TrayAdd(&main, &menu);
        QWidget other;
        other.show();

        // Answers every box with `answer` and records each request in `seen`.
        MessageBoxes boxes(answer);
        const QList<MsgBoxRequest>& asked = boxes.seen;
        int ends = 0;
        const bool exited = RunExitRoutine(&main, [&ends] { ++ends; }) == ExitStep::Ended;

        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].prompt, QStringLiteral("真要退出吗？"));
        QCOMPARE(asked[0].style, int(vbQuestion | vbYesNo));
        QCOMPARE(asked[0].title, QStringLiteral("Velnomark"));
        QCOMPARE(exited, answer == vbYes);
        // On yes the settings are written, the database closed, the icon removed, other windows
        // closed and the end callback run once; on no all of these stay as they were.
        QCOMPARE(QFile::exists(ConfigFilePath()), answer == vbYes);
        QCOMPARE(CurrentDB.isOpen(), answer == vbNo);
        QCOMPARE(TrayIcon() != nullptr, answer == vbNo);
        QCOMPARE(other.isVisible(), answer == vbNo);
        QCOMPARE(ends, answer == vbYes ? 1 : 0);
        if (answer == vbYes) {
            QFile f(ConfigFilePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The saved settings name the project that was current at exit.
            QVERIFY(f.readAll().contains("<LastProject>项目</LastProject>"));
        }
    }

    void exitReportsUnwritableSettings()
    {
        TestHome home;
        // A folder where the file should be: it cannot be replaced.
        QVERIFY(QDir().mkpath(ConfigFilePath() + QStringLiteral("/x")));
        QWidget main;
        MessageBoxes boxes(vbYes);
        int ends = 0;
        QCOMPARE(RunExitRoutine(&main, [&ends] { ++ends; }), ExitStep::Ended);
        const QStringList prompts = boxes.prompts();
        // The first prompt is the exit question, the second reports the failed save; the exit
        // still ends and the callback still runs.
        QCOMPARE(prompts.size(), 2);
        QVERIFY(prompts[1].startsWith(QStringLiteral("设置无法保存到 ")));
        QCOMPARE(ends, 1);
    }
};

QTEST_MAIN(TestTray)
#include "tst_tray.moc"
