#pragma once
// Before a publication starts: can its target be written, and is there room
// for what it writes.
#include "platform/FileOps.h" // DiskFullText

#include <QString>

namespace vnk {

// "" when a file can be made in `folder` and its file system has at least
// `bytes` free; else the message for the user.
QString CheckRoomToWrite(const QString& folder, qint64 bytes);

// The bytes of the files in a folder tree (links not followed).
qint64 FolderBytes(const QString& folder);

// What a disk or web folder of the project takes: its database, and its
// attachments when they go too.
qint64 PublicationBytes(const QString& project, bool includeFiles);

} // namespace vnk
