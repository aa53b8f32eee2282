#pragma once
// Our own zip writer for the common case (no password, no Zip64): members
// are deflated in 128 KB blocks on several threads at once, each block
// primed with the 32 KB before it, and written in order as one archive.
#include "platform/zip/ZipEntryName.h"
#include "platform/zip/ZipWriter.h"

namespace vnk {

struct ZipPlanEntry {
    QString name;
    EncodedEntryName encoded;
    QString sourcePath; // empty for a folder entry
    qint64 size = 0;
    qint64 modified = 0; // seconds since 1970
    uint mode = 0; // the file's permission bits, kept in the entry as Unix tools do
};

// True when the archive needs none of the Zip64 forms: fewer than 65,535
// members and every offset and size below 4 GB, compressed or not.
bool fitsWithoutZip64(const QList<ZipPlanEntry>& entries);

// Writes the archive into a temporary file beside `archivePath` that
// replaces it at the end. `comment` is the archive comment as stored.
ZipWriteResult writeZipInBlocks(const QString& archivePath, const QList<ZipPlanEntry>& entries, const QByteArray& comment,
                                const ZipWriteProgress& progress);

} // namespace vnk
