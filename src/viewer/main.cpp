// Zeph_DuvU2.0: the read-only viewer of a disk folder published by Velnomark.
#include "viewer/ViewerApplication.h"
#include "platform/EndSignal.h"
#include "platform/HeapRules.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"
#include "viewer/TitleBar.h"
#include "viewer/frmMain.h"
#include "viewer/frmSplash.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

int main(int argc, char** argv)
{
    vnk::setHeapRules();
    // The browser's document scheme must be known before the application starts.
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    vnk::viewer::setUpViewerApplication(app);
    app.setQuitOnLastWindowClosed(false);   // only the quit question ends the viewer
    // A logout's SIGTERM ends the viewer as a quit does: its temporary
    // folder and a print's hidden file go with it.
    // One heard while the start-up still runs ends that wait, not the
    // viewer's own loop, which has yet to begin: it is not begun then.
    bool terminated = false;
    const auto quit = [&terminated] {
        terminated = true;
        QCoreApplication::exit(0);
    };
    vnk::onTerminationSignal(&app, quit);

    auto* splash = new vnk::viewer::frmSplash();
    if (splash->Form_Load() != vnk::viewer::frmSplash::Started)
        return 0;
    QPointer<vnk::viewer::frmMain> window = splash->mainWindow();
    // Taken back from the browser engine, which has started now.
    vnk::onTerminationSignal(&app, quit);
    splash->show();
    // For looking at the viewer without a person: ZEPH_SCREENSHOT names a
    // picture of the main window, taken once its start page stands; then the
    // viewer ends.
    const QString shot = qEnvironmentVariable("ZEPH_SCREENSHOT");
    if (!shot.isEmpty()) {
        QTimer::singleShot(500, splash, [splash, window, shot] {
            splash->Form_Click();
            window->webBrowser->whenComplete([window, shot] {
                QTimer::singleShot(1000, window, [window, shot] {
                    QCoreApplication::exit(window->grab().save(shot) ? 0 : 1);
                });
            });
        });
    }
    const int rc = terminated ? 0 : app.exec();
    delete window.data();
    return rc;
}
