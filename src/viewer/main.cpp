// Zeph_DuvU2.0: the read-only viewer of a disk folder published by Velnomark.
#include "platform/Forms.h"
#include "platform/browser/DocScheme.h"
#include "viewer/TitleBar.h"
#include "viewer/frmMain.h"
#include "viewer/frmSplash.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char** argv)
{
    // The browser's document scheme must be known before the application starts.
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Zeph_DuvU2.0"));
    app.setWindowIcon(QIcon(vnk::viewer::viewerIcon()));
    app.setQuitOnLastWindowClosed(false);   // only the quit question ends the viewer
    app.setApplicationDisplayName(QStringLiteral("Zeph_DB"));   // the title of message boxes that name none

    auto* splash = new vnk::viewer::frmSplash();
    if (splash->Form_Load() != vnk::viewer::frmSplash::Started)
        return 0;
    QPointer<vnk::viewer::frmMain> window = splash->mainWindow();
    splash->show();
    const int rc = app.exec();
    delete window.data();
    return rc;
}
