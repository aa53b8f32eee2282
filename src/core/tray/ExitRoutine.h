#pragma once
#include "platform/MainHold.h"

#include <QStringList>

#include <functional>

class QWidget;

namespace vnk {

// The quit question: "真要退出吗？", after the names of the jobs at work,
// and what the quit does to them (stops them, or waits for those that
// cannot stop) and to what open windows have not saved (`lost`).
QString ExitQuestion(const QList<MainHold::Job>& runningJobs, const QStringList& lost = {});

// Asks the quit question over `parent`, naming the running jobs of its main
// window (MainHold), alone: any other message box waits until it has been
// answered. A job that ends while it is open withdraws it (the job's end is
// told then), and it is asked again as things stand. True for Yes.
bool ConfirmExit(QWidget* parent = nullptr);

// Closes every other top-level window of the program once each, then ends the program through endProgram (default:
// QCoreApplication::exit(0), which does not ask the main window again).
// A window that refuses to close is passed over: the program ends anyway.
void UnloadAllForms(QWidget* mainWindow, const std::function<void()>& endProgram = {});

// What became of an exit asked for.
enum class ExitStep {
    Refused, // the user answered No
    Ended,   // the exit routine ran: the program ends
    Waiting, // the running jobs were asked to stop: the routine runs once each has ended
};

// The exit: the quit question, then every running job of the main window is
// asked to stop (as its own 取消), and once each has ended, told its outcome
// and given its hold back, the exit routine runs in its fixed order: the
// settings file, the tray icon, every database object, every other window,
// the end. The wait is no event loop of its own: a job that runs a loop of
// its own (and the quit was asked inside it) must be able to return to end.
// A settings file that cannot be written is reported, and the exit goes on.
ExitStep RunExitRoutine(QWidget* mainWindow, const std::function<void()>& endProgram = {});

// From here on no one answers a box (the program is being ended from
// outside: a logout, SIGTERM): every message box answers itself as its Esc
// would, its text going to the log, an input box is cancelled, and the
// boxes standing now are answered so too. Wait boxes stay: their work ends
// on its own path.
void AnswerBoxesUnattended();
// The exit as after 是, without the question: for an end from outside. The
// jobs are asked to stop at once; the routine waits for every wait standing
// (see afterWaits) and then for the jobs. Waiting, always.
ExitStep RunExitRoutineUnasked(QWidget* mainWindow, const std::function<void()>& endProgram = {});

} // namespace vnk
