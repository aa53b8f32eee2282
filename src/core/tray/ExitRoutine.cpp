#include "core/tray/ExitRoutine.h"

#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/SysSettings.h"
#include "core/tray/Tray.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QWidget>

namespace vnk {

bool ConfirmExit(QWidget* parent)
{
    return MsgBox(QStringLiteral("真要退出吗？"), vbQuestion | vbYesNo, ProgramTitle(), parent) == vbYes;
}

static bool isProgramWindow(const QWidget* w)
{
    if (!w->isWindow())
        return false;
    switch (w->windowType()) {
    case Qt::Popup:   // menus
    case Qt::ToolTip:
    case Qt::Desktop:
        return false;
    default:
        return true;
    }
}

void UnloadAllForms(QWidget* mainWindow, const std::function<void()>& endProgram)
{
    // One pass over a snapshot: a window that refuses, or one that keeps the
    // main window's caption, can no longer hold the exit in a loop.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != mainWindow && isProgramWindow(w))
            windows << w;
    for (const QPointer<QWidget>& w : windows)
        if (w) // closing one window may have taken others with it
            w->close();
    if (endProgram)
        endProgram();
    else
        QCoreApplication::exit(0);
}

bool RunExitRoutine(QWidget* mainWindow, const std::function<void()>& endProgram)
{
    if (!ConfirmExit(mainWindow))
        return false;
    QString why;
    if (!WriteConfig(&why))
        MsgBox(QStringLiteral("设置无法保存到 ") + QDir::toNativeSeparators(ConfigFilePath())
                   + (why.isEmpty() ? QString() : QStringLiteral("\n") + why),
               vbExclamation, ProgramTitle(), mainWindow);
    TrayRemove();
    CloseAllDB();
    UnloadAllForms(mainWindow, endProgram);
    return true;
}

} // namespace vnk
