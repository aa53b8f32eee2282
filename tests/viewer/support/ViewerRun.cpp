/*
 * Installs a message-box handler that records each request and answers it, and starts the viewer
 * through its splash on a disk folder, with the program's end only counted. Each of these is
 * undone by its destructor, which removes the hook or handler. runViewerTest prepares the process
 * before the QApplication exists and then runs the tests inside it.
 */
#include "ViewerRun.h"

#include "DiskFixture.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"
#include "viewer/ViewerApplication.h"

#include <QDir>

MessageBoxes::MessageBoxes()
{
    vnk::setMsgBoxHandler([this](const vnk::MsgBoxRequest& r) {
        seen << r;
        // A set answerFor takes precedence over the fixed answer.
        return answerFor ? answerFor(r) : answer;
    });
}

MessageBoxes::~MessageBoxes()
{
    vnk::setMsgBoxHandler({});
}

QStringList MessageBoxes::prompts() const
{
    QStringList out;
    for (const auto& r : seen)
        out << r.prompt;
    return out;
}

ViewerRun::ViewerRun(const DiskFixture& disk) : ViewerRun(disk.folder())
{
}

ViewerRun::ViewerRun(const QString& diskFolder)
{
    qputenv("ZEPH_DISK_FOLDER", diskFolder.toUtf8());
    vnk::viewer::frmMain::setEndViewerHook([this] { ++ended; });
    splash = new vnk::viewer::frmSplash();
    result = splash->Form_Load();
    // The main window is taken only when loading started; otherwise main stays null.
    if (result == vnk::viewer::frmSplash::Started) {
        main = splash->mainWindow();
        splash->show();
    }
}

ViewerRun::~ViewerRun()
{
    // A QPointer whose window was already destroyed yields null, and deleting null does nothing.
    delete splash.data();
    delete main.data();
    vnk::viewer::frmMain::setEndViewerHook({});
}

void ViewerRun::clickSplash()
{
    QTest::mouseClick(splash.data(), Qt::LeftButton, {}, QPoint(20, 20));
}

void saveShot(QWidget* w, const QString& name)
{
    const QString folder = qEnvironmentVariable("VNK_VIEWER_SHOTS");
    if (folder.isEmpty() || !w)
        return;
    QDir().mkpath(folder);
    w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

int runViewerTest(int argc, char** argv, const std::function<int()>& exec)
{
    vnk::registerWebSchemes();
    QTemporaryDir tmp;
    // The temporary folder outlives exec(), so files placed under TMPDIR last for the whole run.
    qputenv("TMPDIR", tmp.path().toUtf8());
    QApplication app(argc, argv);
    vnk::viewer::setUpViewerApplication(app);   // as the program does
    return exec();
}
