#pragma once
// SIGTERM (a logout, a shutdown, `kill`) heard in the event loop: the signal
// handler only writes a byte into a pipe, and the window's thread reads it
// and runs what the program does to end cleanly, so that what it made for
// its run (temporary folders, files on their way) is removed as at a quit.
#include <QObject>
#include <functional>

namespace vnk {

// Runs `end` (while `context` lives) in the event loop once SIGTERM comes.
// A later call replaces `end` and takes the signal back (call it again once
// the browser engine has started: the engine sets the signal's handling).
void onTerminationSignal(QObject* context, std::function<void()> end);

} // namespace vnk
