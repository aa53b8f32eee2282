#pragma once
// The main window's capture and import commands, registered under their
// keys: the floating window ("FloatWindow.Show", "FloatWindow.Hide" which
// keeps it loaded, "FloatWindow.Close" which unloads it), the single-file
// imports (File_Import_Html, File_Import_Word) and the batch import
// (Data_ImportFiles and the tree popup's mnuTreeView_ImportFiles).
#include "capture/CaptureHost.h"

namespace vnk {

class CommandRegistry;
class frmFloatWindow;

void registerCaptureCommands(CommandRegistry& registry, const CaptureHost& host);

// The floating window of the main window `mainWindow`, when it is loaded.
frmFloatWindow* floatWindowOf(QWidget* mainWindow);

// The commands themselves.
void ImportSingleFile(const CaptureHost& host, bool wordDocument);
void ImportFiles(const CaptureHost& host);

} // namespace vnk
