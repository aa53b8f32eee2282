#pragma once
// Starts the viewer as its program does (the start-up window loads the main
// window) on a disk folder, with message boxes answered by the test and the
// program's end recorded instead of carried out.
#include "platform/Forms.h"
#include "viewer/frmMain.h"
#include "viewer/frmSplash.h"

#include <QPointer>
#include <QtTest>
#include <functional>

class DiskFixture;

struct MessageBoxes {
    QList<vnk::MsgBoxRequest> seen;
    int answer = vnk::vbYes;
    // The answer, when set: it may wait for a state, as a box standing would.
    std::function<int(const vnk::MsgBoxRequest&)> answerFor;
    MessageBoxes();
    ~MessageBoxes();
    QStringList prompts() const;
};

struct ViewerRun {
    QPointer<vnk::viewer::frmSplash> splash;
    QPointer<vnk::viewer::frmMain> main;
    int ended = 0;
    vnk::viewer::frmSplash::StartResult result = vnk::viewer::frmSplash::Started;

    // Loads the splash and the main window on a disk folder and shows the splash.
    explicit ViewerRun(const DiskFixture& disk);
    explicit ViewerRun(const QString& diskFolder);
    ~ViewerRun();

    vnk::viewer::frmMain& window() { return *main; }
    // Skips the progress: the click on the splash shows the main window.
    void clickSplash();
};

// A screenshot for looking at, when VNK_VIEWER_SHOTS names a folder.
void saveShot(QWidget* w, const QString& name);

// The test program's main: the browser's scheme before the application, and
// a temporary folder of this run's own (the report page goes there).
int runViewerTest(int argc, char** argv, const std::function<int()>& exec);
#define VIEWER_TEST_MAIN(TestClass)                                                               \
    int main(int argc, char** argv)                                                              \
    {                                                                                            \
        return runViewerTest(argc, argv, [&] {                                                   \
            TestClass test;                                                                      \
            return QTest::qExec(&test, argc, argv);                                              \
        });                                                                                      \
    }
