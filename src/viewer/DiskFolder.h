#pragma once
// Where the viewer finds its disk folder, its settings file and the user's
// temporary folder. The viewer reads the folder it was started from; tests
// and a reader who keeps the program elsewhere name the folder in the
// environment variable ZEPH_DISK_FOLDER.
#include <QString>

namespace vnk {

// The disk folder, without a trailing slash.
QString diskFolder();
// A file or folder of the disk folder, found without regard to letter case
// ("Database/database.mdb"); the path as written when nothing matches.
QString diskFile(const QString& relativePath);
// The settings file: sysConfig.ini of the disk folder, found without regard to case.
QString iniFilePath();

// The value of `keyName` in section `appName` of the settings file `fileName`;
// the empty text when the file, the section or the key is missing. Section
// and key names are matched without regard to case, blanks around the value
// are dropped and so is one pair of quotes around it. The file is read as
// GBK text. Values of any length are kept whole. The file is read once (in
// one bounded read) and again only when it changes; a damaged file (over
// 1 MiB, or no regular file) reads as empty.
QString GetFromINI(const QString& appName, const QString& keyName, const QString& fileName);
// Whether the settings file is there but damaged, and what the reader is told.
bool iniFileDamaged(const QString& fileName);
QString iniDamageMessage(const QString& fileName);

// This running viewer's own temporary folder (mode 0700), with a trailing
// slash; made once per run and removed when the viewer ends.
QString DirTemp();
// Removes the temporary folders that viewers which no longer run (killed,
// crashed) left behind; never a running viewer's. The number removed.
int RemoveViewerLeftovers();
// Where this viewer notes the print to a file it is making: in its own
// temporary folder, so that the start after a kill finds the note.
QString ViewerPrintNotes();

} // namespace vnk
