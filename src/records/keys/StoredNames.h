#pragma once
// The names of the files a project stores in its attachment folder (record
// pictures and attachments): one rule for the stores that make them and for
// the package import that takes them in, so every package the export writes
// imports again.
#include <QByteArray>
#include <QString>

namespace vnk {

// The extension a new stored file gets for an original with `extension`:
// 1 to 16 ASCII letters, digits or "_" stay as they are; anything else (none,
// a non-ASCII, longer or marked one) gives "dat".
QString storedFileExtension(const QString& extension);

// The extension after the last point of a file name, "" when it has none.
QString extensionOfName(const QString& fileName);

// True for a name a project's attachment folder may hold: the 17-digit key,
// a point and at most 64 further characters, a plain file name. Names this
// program made before the rule above (a non-ASCII, long or missing
// extension) pass too, so the packages of older projects still import.
bool isStoredFileName(const QString& name);

// The extension of a picture told by its first bytes (JPEG, PNG, GIF, BMP,
// WebP, icon, TIFF); "" when they are none of these.
QString pictureExtensionOf(const QByteArray& head);

} // namespace vnk
