#include "core/tray/ExitRoutine.h"

#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/SysSettings.h"
#include "core/tray/Tray.h"
#include "platform/Forms.h"
#include "platform/MainHold.h"
#include "platform/StandingQuestion.h"
#include "platform/WaitBeside.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace vnk {

namespace {
QString quoted(const QStringList& names)
{
    QStringList out;
    for (const QString& name : names)
        out << QStringLiteral("「") + name + QStringLiteral("」");
    return out.join(QStringLiteral("、"));
}
} // namespace

QString ExitQuestion(const QList<MainHold::Job>& runningJobs, const QStringList& lost)
{
    QStringList stopped, waited;
    for (const MainHold::Job& job : runningJobs) {
        QStringList& list = job.waited ? waited : stopped;
        if (!list.contains(job.name))
            list << job.name;
    }
    QString text;
    if (!stopped.isEmpty() || !waited.isEmpty())
        text = quoted(stopped + waited) + QStringLiteral("正在进行。");
    text += QStringLiteral("真要退出吗？");
    const auto them = [](const QStringList& names) {
        return names.size() == 1 ? QStringLiteral("它") : QStringLiteral("它们");
    };
    if (!stopped.isEmpty() && !waited.isEmpty())
        text += QStringLiteral("退出将停止%1，并等待%2完成。").arg(quoted(stopped), quoted(waited));
    else if (!stopped.isEmpty())
        text += QStringLiteral("退出将停止%1。").arg(them(stopped));
    else if (!waited.isEmpty())
        text += QStringLiteral("退出将等待%1完成。").arg(them(waited));
    for (const QString& what : lost)
        text += what + QStringLiteral("尚未保存，退出将丢弃它。");
    return text;
}

bool ConfirmExit(QWidget* parent)
{
    const QPointer<MainHold> hold = parent ? MainHold::of(parent) : nullptr;
    const auto question = [hold] {
        return hold ? ExitQuestion(hold->runningJobs(), hold->lostOnQuit()) : ExitQuestion({});
    };
    // A job that ends while the question is open makes it untrue: it is
    // asked again as things stand, its answer to the old words not taken.
    const auto ask = [&](const QString& text) {
        // A job's end waiting under the question reads the answer first.
        return MsgBoxAlone(text, vbQuestion | vbYesNo, ProgramTitle(), parent, [hold, text, question](int answer) {
            if (answer == vbYes && hold && question() == text)
                hold->setQuitting();
        });
    };
    const auto changed = [hold](QObject* context, std::function<void()> recheck) {
        if (hold)
            QObject::connect(hold, &MainHold::jobsChanged, context, std::move(recheck));
    };
    return AskWhileStanding(question, ask, changed, vbNo) == vbYes;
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

static void endProgramNow(QWidget* mainWindow, const std::function<void()>& endProgram)
{
    QString why;
    if (!WriteConfig(&why) && !ConfigUnsavedSaid())
        MsgBox(QStringLiteral("设置无法保存到 ") + QDir::toNativeSeparators(ConfigFilePath())
                   + (why.isEmpty() ? QString() : QStringLiteral("\n") + why),
               vbExclamation, ProgramTitle(), mainWindow);
    TrayRemove();
    CloseAllDB();
    UnloadAllForms(mainWindow, endProgram);
}

namespace {

// The answer of a box's Esc: its cancel, else its no, else its only button.
int escapeAnswer(int style)
{
    switch (style & 0x7) {
    case vbOKCancel:
    case vbYesNoCancel:
    case vbRetryCancel:
        return vbCancel;
    case vbYesNo:
        return vbNo;
    case vbAbortRetryIgnore:
        return vbAbort;
    default:
        return vbOK;
    }
}

// Once every job has stopped (or at once when none runs), the routine.
// `askJobs`: the jobs are asked to stop here (not asked already).
ExitStep endThroughJobs(QWidget* mainWindow, const std::function<void()>& endProgram, bool askJobs = true)
{
    MainHold* hold = mainWindow ? MainHold::of(mainWindow) : nullptr;
    if (!hold || !hold->hasJobs()) {
        endProgramNow(mainWindow, endProgram);
        return ExitStep::Ended;
    }
    // Each job ends on its own path: it says how it ended, removes what it
    // staged and gives its hold back. The routine follows from the event
    // loop, outside whatever the last job's end was doing.
    QPointer<QWidget> window = mainWindow;
    auto* watch = new QObject(hold);
    QObject::connect(hold, &MainHold::jobsChanged, watch, [hold, watch, window, endProgram] {
        if (hold->hasJobs())
            return;
        watch->deleteLater();
        QTimer::singleShot(0, hold, [window, endProgram] { endProgramNow(window, endProgram); });
    });
    if (askJobs)
        for (const MainHold::Job& job : hold->jobs())
            if (job.stop)
                job.stop();
    return ExitStep::Waiting;
}

} // namespace

ExitStep RunExitRoutine(QWidget* mainWindow, const std::function<void()>& endProgram)
{
    if (!ConfirmExit(mainWindow))
        return ExitStep::Refused;
    return endThroughJobs(mainWindow, endProgram);
}

void AnswerBoxesUnattended()
{
    setMsgBoxHandler([](const MsgBoxRequest& request) {
        qWarning("Unattended, answered as its Esc would: %s", qPrintable(request.prompt));
        return escapeAnswer(request.style);
    });
    setInputBoxHandler([](const QString& prompt, const QString&, QString&) {
        qWarning("Unattended, cancelled: %s", qPrintable(prompt));
        return false;
    });
    // Their loops return once this call has: what asked reads the answer then.
    QList<QPointer<QDialog>> standing;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QDialog*>(w); box && box->isVisible() && box->isModal() && !qobject_cast<QProgressDialog*>(box))
            standing << box;
    for (const QPointer<QDialog>& box : std::as_const(standing)) {
        if (!box)
            continue;
        auto* message = qobject_cast<QMessageBox*>(box.data());
        qWarning("Unattended, closed as its Esc would: %s", message ? qPrintable(message->text()) : qPrintable(box->windowTitle()));
        if (message && message->escapeButton())
            message->escapeButton()->click();
        else
            box->reject();
    }
}

ExitStep RunExitRoutineUnasked(QWidget* mainWindow, const std::function<void()>& endProgram)
{
    MainHold* hold = mainWindow ? MainHold::of(mainWindow) : nullptr;
    if (hold) {
        hold->setQuitting();
        for (const MainHold::Job& job : hold->jobs())
            if (job.stop)
                job.stop();
    }
    // The routine runs once every wait standing now has returned (a box
    // just answered, a job's end, a page call, work beside the window):
    // nothing is closed under work still going on.
    QPointer<QWidget> window = mainWindow;
    afterWaits(hold ? static_cast<QObject*>(hold) : qApp,
               [window, endProgram] { endThroughJobs(window, endProgram, false); });
    return ExitStep::Waiting;
}

} // namespace vnk
