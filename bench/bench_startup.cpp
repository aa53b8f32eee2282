// From the start of the main window's load to the window shown with the
// large project open, its last category listed.
#include "BenchRegistry.h"

#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "app/mainwindow/frmMain.h"

#include <QApplication>
#include <QElapsedTimer>

VNK_BENCH("startup: main window with the large project")
{
    vnk::CloseAllDB();
    vnk::SetDefaultConfig();
    vnk::SysSettings.LastProject = ctx.project;
    vnk::SysSettings.LastNode = QStringLiteral("01");
    QElapsedTimer t;
    t.start();
    auto* window = new vnk::frmMain();
    window->Form_Load({});
    window->show();
    QCoreApplication::processEvents();
    const double ms = t.nsecsElapsed() / 1e6;
    report(QStringLiteral("frmMain load and show, category 01 listed"), ms,
           QStringLiteral("%1 records in the project").arg(vnk::RecordTotal), QStringLiteral("< 1500 ms"));
    delete window;
    vnk::CloseAllDB();
}
