#pragma once
#include <functional>

class QWidget;

namespace vnk {

// Asks "真要退出吗？" (Yes/No, title "Velnomark"); true for Yes.
bool ConfirmExit(QWidget* parent = nullptr);

// Closes every other top-level window of the program once each, then ends the program through endProgram (default:
// QCoreApplication::exit(0), which does not ask the main window again).
// A window that refuses to close is passed over: the program ends anyway.
void UnloadAllForms(QWidget* mainWindow, const std::function<void()>& endProgram = {});

// The exit routine after the confirmation, in its fixed order: the settings
// file, the tray icon, every database object, every other window, the end.
// False when the user answered No (the caller then cancels the close).
// A settings file that cannot be written is reported, and the exit goes on.
bool RunExitRoutine(QWidget* mainWindow, const std::function<void()>& endProgram = {});

} // namespace vnk
