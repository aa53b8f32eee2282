#pragma once
// Writes a zip archive whole: into a temporary file beside the target that
// replaces it only when every member has been written, so a failed or
// stopped run leaves an earlier file of that name as it was.
#include <QList>
#include <QString>
#include <functional>

namespace vnk {

struct ZipMember {
    QString name;       // the name in the archive, "/" between folders
    QString sourcePath; // the file whose bytes it holds; empty for a folder entry
};

struct ZipWriteOptions {
    QString password; // AES-256 on every member when not empty
    QString comment;  // the archive comment, at most 255 bytes in GBK
};

struct ZipWriteResult {
    enum Status { Ok, Cancelled, OpenFailed, SourceMissing, WriteFailed };
    Status status = Ok;
    QString detail; // the member or the library's message
    int members = 0;
    bool ok() const { return status == Ok; }
};

// Called while members are written: the index of the member being written
// and the share of the work done (0 to 1). Returning false stops the run.
using ZipWriteProgress = std::function<bool(int index, double fraction)>;

// A name that stands twice is written once, the first time.
ZipWriteResult writeZip(const QString& archivePath, const QList<ZipMember>& members,
                        const ZipWriteOptions& options = {}, const ZipWriteProgress& progress = {});

} // namespace vnk
