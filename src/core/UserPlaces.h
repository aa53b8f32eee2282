#pragma once
// Where the user left things that config.xml has no key for: whether the
// main window was maximised, and the folder the last export went to. They
// live in a small file of their own in the data folder ("places"); a
// missing, damaged or linked file gives the defaults.
#include <QString>

namespace vnk {

bool ReadMainWindowMaximised();
// False when the file could not be written (never through a link).
bool WriteMainWindowMaximised(bool maximised);

// The folder of the last export (with a final "/"), while it is still a
// folder; else the desktop (or the home folder without one).
QString ExportFolderToOffer();
bool KeepExportFolder(const QString& folder);

} // namespace vnk
