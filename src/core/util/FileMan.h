#pragma once
#include <QPixmap>
#include <QString>

namespace vnk {

// Names: both "/" (our own paths) and "\" (names that came from Windows
// files, packages and stored paths) count as folder separators.

// The description of one file, as the attachment and import lists show it.
struct FileInfo {
    QString Name;     // the text after the last separator
    QString Folder;   // the path before the name, with its trailing separator
    QString Ext;      // GetFileExt of Name
    QString SizeText; // FormatFileSize of the path
    QString DateText; // last modified, "yyyy-MM-dd HH:mm:ss"; empty when unreadable
};

// Never fails: a path that does not exist still gives Name, Folder and Ext
// from the text, SizeText "0字节" and an empty DateText.
FileInfo GetFileInfo(const QString& path);

// The text after the last separator; the whole text when it holds none; the
// empty text for a path that ends in a separator.
QString GetFileName(const QString& path);
// The same operation under the name the import code uses.
QString StripPath(const QString& path);

// The text after the last "." in upper case; a name without "." gives the
// whole name in upper case, a name ending in "." the empty text.
QString GetFileExt(const QString& fileName);

// The size text of a byte count: "512字节" below 1024, else kilobytes with
// exactly two decimals and "KB" ("1.50KB"; no larger unit).
QString FormatSizeText(qint64 bytes);
// The size text of an existing file; "0字节" when its length cannot be read.
QString FormatFileSize(const QString& path);

// The text before the first NUL character, or the whole text.
QString CutAtNul(const QString& text);

// Total size in bytes of the files in a folder tree (with or without a
// trailing separator). Folders whose names begin with "." are not entered;
// symbolic links are not followed; an unreadable folder counts 0.
double GetFolderSize(const QString& folder);

// The desktop's icon for an existing file: sizeFlag 1 small (16 px), 0 large
// (32 px). A null pixmap when the file does not exist or has no icon.
QPixmap GetFileIcon(const QString& path, int sizeFlag = 1);

} // namespace vnk
