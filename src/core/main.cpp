/*
 * Starts the program: it sets the application and message-box titles, loads the default settings
 * and then the saved ones, and shows the main window after its Form_Load.
 */
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "core/mainwindow/frmMain.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Velnomark"));
    vnk::setMsgBoxDefaultTitle(QStringLiteral("Velnomark"));
    vnk::SetDefaultConfig();
    vnk::ReadConfig();
    vnk::frmMain window;
    window.Form_Load();
    window.show();
    // With VNK_SCREENSHOT set, the window is saved to that file 800 ms after it is shown, and then
    // the program quits.
    if (qEnvironmentVariableIsSet("VNK_SCREENSHOT")) {
        QTimer::singleShot(800, [&] {
            window.grab().save(qEnvironmentVariable("VNK_SCREENSHOT"));
            app.quit();
        });
    }
    return app.exec();
}
