#include "app/ProgramRun.h"

#include "app/mainwindow/MainToolbar.h"
#include "app/mainwindow/frmMain.h"
#include "common/QtChinese.h"
#include "common/SingleInstance.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/about/ProgramIcon.h"
#include "core/startup/RemovalCount.h"
#include "core/startup/frmSplash.h"
#include "core/tray/ExitRoutine.h"
#include "core/tray/SystrayMenu.h"
#include "core/tray/Tray.h"
#include "platform/EndSignal.h"
#include "platform/Forms.h"
#include "platform/ProgramTitle.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace vnk {

int RunProgram(QApplication& app, const std::function<void(frmSplash*, frmMain*)>& started)
{
    app.setApplicationName(ProgramTitle());
    // Not Qt's display name: Qt appends that to every window's caption.
    setProgramTitle(ProgramTitle());
    app.setWindowIcon(ProgramIcon());
    LoadQtChinese(&app);
    // The main window may sit hidden in the tray while a small window closes:
    // only the exit routine ends the program.
    app.setQuitOnLastWindowClosed(false);

    frmMain* window = nullptr;
    // A logout or `kill` ends the program as its exit does, asking nothing:
    // before the login there is nothing of the user's to keep. During the
    // start the end waits for it to return (its work beside the window ends
    // whole); its questions answer themselves.
    bool startedUp = false;
    bool loggedIn = false;
    bool terminated = false;
    const auto endBySignal = [&] {
        if (window && loggedIn) {
            window->endUnattended();
            return;
        }
        AnswerBoxesUnattended();
        terminated = true;
        if (startedUp)
            QCoreApplication::exit(0);
    };
    onTerminationSignal(&app, endBySignal);

    MainWindowHooks hooks;
    hooks.loadMainWindow = [&](const LoadProgress& progress) {
        window = new frmMain();
        window->Form_Load(progress);
    };
    hooks.showMainWindow = [&] { window->show(); };
    hooks.setFloatButton = [&](bool down) { window->Toolbar->setValue(9, down ? 1 : 0); };
    hooks.showFloatWindow = [&] { window->SwitchFloatWindow(1); };
    hooks.mainWindow = [&] { return static_cast<QWidget*>(window); };
    hooks.trayMenu = [&] { return window ? static_cast<QMenu*>(window->mnuSystray) : nullptr; };

    auto* splash = new frmSplash(hooks);
    if (splash->startUp() != frmSplash::Ready || terminated) {
        delete splash;
        delete window;
        CloseAllDB();
        return 0;
    }
    startedUp = true;
    // Taken back from the browser engine, which has started now.
    onTerminationSignal(&app, endBySignal);
    // What a killed copy left goes on being removed beside the window: its
    // count stands in the main window's status bar.
    QObject::connect(splash, &frmSplash::loggedIn, &app, [&window, &loggedIn] {
        loggedIn = true;
        if (window)
            ShowRemovalCount(window->statusBarPanels()->panel(1));
    });
    // A second start on this program folder asks for our window.
    QPointer<frmSplash> splashAlive(splash);
    QObject::connect(splash->instanceLock(), &SingleInstance::raiseRequested, &app, [&window, splashAlive] {
        QWidget* w = splashAlive && splashAlive->isVisible() ? static_cast<QWidget*>(splashAlive.data())
                                                            : static_cast<QWidget*>(window);
        if (!w)
            return;
        RestoreMainWindow(w);
        w->raise();
        w->activateWindow();
    });
    // For looking at the program without a person: log in as the start-up
    // window proposes and save a picture of the main window.
    if (qEnvironmentVariableIsSet("VNK_SCREENSHOT")) {
        QTimer::singleShot(500, [&] {
            const QString path = qEnvironmentVariable("VNK_SCREENSHOT");
            splash->grab().save(path + QStringLiteral(".splash.png"));
            splash->Command1_Click();
            QTimer::singleShot(1500, [&, path] {
                if (window)
                    window->grab().save(path);
                QCoreApplication::exit(0);
            });
        });
    }
    if (started)
        started(splash, window);
    const int rc = app.exec();
    delete window;
    if (terminated)
        CloseAllDB();
    return rc;
}

} // namespace vnk
