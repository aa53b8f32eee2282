#pragma once
#include <QByteArray>
#include <QString>

namespace vnk {

// Reads a whole regular file. A pipe, socket or device is refused without
// waiting on it (opening a pipe would wait for a writer); false then, as
// when the file cannot be opened or read.
bool readRegularFile(const QString& path, QByteArray& bytes);

// Whether `path` (through links) is a regular file: a pipe, socket, device
// or folder is not, and opening it could wait for good or fail in the
// engine's own words.
bool isRegularFile(const QString& path);

} // namespace vnk
