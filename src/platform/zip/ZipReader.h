#pragma once
// Reads zip archives and extracts them safely: every file stays inside the
// target folder, links and names that would leave it are refused, and an
// archive that would fill the disk is refused before anything is written.
#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace vnk {

struct ZipEntry {
    QString name;          // decoded (GBK unless the entry is flagged UTF-8)
    qint64 size = 0;       // declared size when inflated
    qint64 compressedSize = 0;
    bool directory = false;
    bool special = false;  // a link, device or pipe of a Unix archive
    bool encrypted = false;
    QDateTime modified;
};

struct UnzipResult {
    enum Status {
        Ok,
        NoArchive,   // missing or not a zip archive
        BadArchive,  // damaged: a member that cannot be read back as written
        UnsafeName,  // an absolute name, a drive letter, a ".." part
        Special,     // a link or other special file
        TooLarge,    // the members would inflate beyond the limit or the free space
        Oversized,   // a member inflates beyond its declared size
        NeedPassword,
        WrongPassword,
        WriteFailed,
        Cancelled,
    };
    Status status = Ok;
    QString entry;         // the member concerned
    QString detail;        // the library's or the system's message
    QStringList written;   // relative paths of the files written, in archive order
    bool ok() const { return status == Ok; }
};

struct UnzipOptions {
    // The most the members may inflate to, together.
    qint64 maxTotal = qint64(4) << 30;
    // The password of an encrypted member; the empty text refuses it.
    std::function<QString(const QString& entry)> password;
    // The members to write (all when empty); the others are checked all the
    // same, but not written.
    std::function<bool(const QString& entry)> include;
    // Bytes written so far of all; returning false stops the run.
    std::function<bool(qint64 done, qint64 total, const QString& entry)> progress;
};

// The entries of an archive, in archive order.
UnzipResult listZip(const QString& archivePath, QList<ZipEntry>& entries);

// Writes every member into `targetFolder` (created when missing), creating
// the folders the names hold and replacing files of the same name. Every
// name is checked and the sizes are added up before the first file is
// written; a member is never written beyond its declared size.
UnzipResult extractZip(const QString& archivePath, const QString& targetFolder, const UnzipOptions& options = {});

// One member of an archive read as it inflates, without a copy on disk:
// never beyond its declared size, and failing (status() says why) on a
// member that cannot be read back as written. Unencrypted members only.
class ZipMemberDevice : public QIODevice {
public:
    // The member is the archive's index-th entry (as listZip gives them).
    ZipMemberDevice(const QString& archivePath, int index);
    ~ZipMemberDevice() override;
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return true; }
    // Ok until a read failed.
    const UnzipResult& status() const { return m_status; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct State;
    QString m_archivePath;
    int m_index;
    UnzipResult m_status;
    State* m_state = nullptr;
};

} // namespace vnk
