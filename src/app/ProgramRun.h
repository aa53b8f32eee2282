#pragma once
// The program's run, from its start-up window to its end: what main() does
// once the application object stands. Tests run it as the program runs it.
#include <functional>

class QApplication;

namespace vnk {

class frmMain;
class frmSplash;

// `started` (for tests) is told the start-up window and the main window once
// the login is asked for, before the event loop runs. The exit code.
int RunProgram(QApplication& app, const std::function<void(frmSplash*, frmMain*)>& started = {});

} // namespace vnk
