#pragma once
#include <QByteArray>
#include <QString>

namespace vnk {

// Reads a whole regular file. A pipe, socket or device is refused without
// waiting on it (opening a pipe would wait for a writer); false then, as
// when the file cannot be opened or read.
bool readRegularFile(const QString& path, QByteArray& bytes);

// The same, reading no more than the first `maxBytes` bytes: a file of
// gigabytes costs no more memory than its prefix. `whole` tells whether the
// file ended within them.
bool readRegularFilePrefix(const QString& path, qint64 maxBytes, QByteArray& bytes, bool* whole = nullptr);

// Whether `path` (through links) is a regular file: a pipe, socket, device
// or folder is not, and opening it could wait for good or fail in the
// engine's own words.
bool isRegularFile(const QString& path);

// Whether an address naming `path` may be handed to a reader that opens it
// (the browser engine, the document converter): a regular file, a folder or
// nothing at all (the reader says it is missing), never a pipe, socket or
// device, which could hold the reader for good.
bool readsWithoutWaiting(const QString& path);

} // namespace vnk
