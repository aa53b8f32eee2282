#include "core/AppPaths.h"
#include "core/about/ProgramIcon.h"
#include "common/QtChinese.h"
#include "app/mainwindow/frmMain.h"
#include "app/mainwindow/MainToolbar.h"
#include "common/SingleInstance.h"
#include "core/startup/frmSplash.h"
#include "core/startup/RemovalCount.h"
#include "core/tray/Tray.h"
#include "core/tray/SystrayMenu.h"
#include "platform/Forms.h"
#include "platform/HeapRules.h"
#include "platform/ProgramTitle.h"
#include "platform/browser/DocScheme.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

int main(int argc, char** argv)
{
    vnk::setHeapRules();
    // The browser's document scheme must be known before the application starts.
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    app.setApplicationName(vnk::ProgramTitle());
    // Not Qt's display name: Qt appends that to every window's caption.
    vnk::setProgramTitle(vnk::ProgramTitle());
    app.setWindowIcon(vnk::ProgramIcon());
    vnk::LoadQtChinese(&app);
    // The main window may sit hidden in the tray while a small window closes:
    // only the exit routine ends the program.
    app.setQuitOnLastWindowClosed(false);

    vnk::frmMain* window = nullptr;
    vnk::MainWindowHooks hooks;
    hooks.loadMainWindow = [&](const vnk::LoadProgress& progress) {
        window = new vnk::frmMain();
        window->Form_Load(progress);
    };
    hooks.showMainWindow = [&] { window->show(); };
    hooks.setFloatButton = [&](bool down) { window->Toolbar->setValue(9, down ? 1 : 0); };
    hooks.showFloatWindow = [&] { window->SwitchFloatWindow(1); };
    hooks.mainWindow = [&] { return static_cast<QWidget*>(window); };
    hooks.trayMenu = [&] { return window ? static_cast<QMenu*>(window->mnuSystray) : nullptr; };

    auto* splash = new vnk::frmSplash(hooks);
    if (splash->startUp() != vnk::frmSplash::Ready) {
        delete splash;
        delete window;
        return 0;
    }
    // What a killed copy left goes on being removed beside the window: its
    // count stands in the main window's status bar.
    QObject::connect(splash, &vnk::frmSplash::loggedIn, &app, [&window] {
        if (window)
            vnk::ShowRemovalCount(window->statusBarPanels()->panel(1));
    });
    // A second start on this program folder asks for our window.
    QPointer<vnk::frmSplash> splashAlive(splash);
    QObject::connect(splash->instanceLock(), &vnk::SingleInstance::raiseRequested, &app, [&window, splashAlive] {
        QWidget* w = splashAlive && splashAlive->isVisible() ? static_cast<QWidget*>(splashAlive.data())
                                                            : static_cast<QWidget*>(window);
        if (!w)
            return;
        vnk::RestoreMainWindow(w);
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
    const int rc = app.exec();
    delete window;
    return rc;
}
