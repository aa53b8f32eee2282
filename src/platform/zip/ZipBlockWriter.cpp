/*
 * Writes a zip archive whose file members are deflated in 128 KB blocks by a pool of worker
 * threads. The calling thread takes the finished pieces in job order and appends them through a
 * buffered writer to a temporary file beside the target. A member that fits in one block gets its
 * header with final sizes, while a longer member gets a header whose CRC and sizes are patched in
 * place after its last block. The central directory is gathered in memory and written at the end.
 * Only a complete, closed file is renamed onto the target; any failure or cancellation unlinks it.
 */
#include "platform/zip/ZipBlockWriter.h"

#include "platform/FileNames.h"
#include "platform/FileOps.h"
#include "platform/zip/DeflateBlock.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vnk {

namespace {

// A member of up to this many bytes is written as a single piece, which may be stored raw when
// deflate does not shrink it.
constexpr qint64 kBlock = 128 * 1024;
constexpr qint64 kOutputBuffer = 1 << 20;

QString errnoText(int error)
{
    return SystemErrorText(error);
}

// One block of one member.
struct Job {
    // Index into the entries; offset and length place the block in the source file, and last marks
    // the member's final block, which closes its deflate stream.
    int entry = 0;
    qint64 offset = 0;
    qint64 length = 0;
    bool last = false;
};

struct Piece {
    bool ready = false;
    QByteArray data;   // the deflated block
    QByteArray stored; // a one-block member that deflate does not make smaller, as it is
    quint32 crc = 0;
    // Set when the worker could not read or compress the block; the writer stops at the first
    // piece that carries one.
    QString error;
};

// Reads `length` bytes at `offset`; false when the file ends early.
bool readAt(int fd, char* into, qint64 offset, qint64 length, QString& error)
{
    // pread may return fewer bytes than asked, so the loop advances until all are read; EINTR
    // retries, and a zero return means the file ended before the block did.
    while (length > 0) {
        const ssize_t n = ::pread(fd, into, size_t(length), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errnoText(errno) : QStringLiteral("文件在打包时变短了");
            return false;
        }
        into += n;
        offset += n;
        length -= n;
    }
    return true;
}

// Worker threads that deflate the jobs in order of their index, at most a
// window ahead of the writer, so memory stays small whatever the members.
class DeflatePool {
public:
    DeflatePool(const QList<ZipPlanEntry>& entries, const std::vector<Job>& jobs)
        : m_entries(entries)
        , m_jobs(jobs)
    {
        // No more threads than jobs, so with no jobs no thread starts; the window holds 8 slots
        // per thread, with at least 16.
        const int threads = int(std::min<size_t>(size_t(usableCores()), jobs.size()));
        m_window = std::max(16, threads * 8);
        m_slots.resize(size_t(m_window));
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { run(); });
    }
    ~DeflatePool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_workCv.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }
    DeflatePool(const DeflatePool&) = delete;
    DeflatePool& operator=(const DeflatePool&) = delete;

    // The piece of job `index`, once it is done; jobs are taken in order.
    Piece take(int index)
    {
        Piece piece;
        {
            std::unique_lock lock(m_mutex);
            // Job index maps to a slot modulo the window; workers never claim job j until job j
            // minus window has been taken, so a slot is never overwritten before it is read.
            Piece& slot = m_slots[size_t(index % m_window)];
            m_doneCv.wait(lock, [&] { return slot.ready; });
            piece = std::move(slot);
            slot = Piece{};
            // Raising m_taken lets waiting workers claim jobs up to a window past this one.
            m_taken = index + 1;
        }
        m_workCv.notify_all();
        return piece;
    }

private:
    void run()
    {
        DeflateBlock deflater(kZipDeflateLevel);
        int openEntry = -1;
        int fd = -1;
        QByteArray buffer;
        for (;;) {
            int index = 0;
            {
                std::unique_lock lock(m_mutex);
                // A worker sleeps until the next job falls inside the window, or until there are
                // no jobs left or the pool is stopping.
                m_workCv.wait(lock, [&] {
                    return m_stopping || m_next >= int(m_jobs.size()) || m_next < m_taken + m_window;
                });
                if (m_stopping || m_next >= int(m_jobs.size()))
                    break;
                index = m_next++;
            }
            const Job& job = m_jobs[size_t(index)];
            Piece piece;
            // Jobs are claimed in order, but threads interleave, so the source is reopened
            // whenever this job's member differs from the one this thread last read.
            if (job.entry != openEntry) {
                if (fd >= 0)
                    ::close(fd);
                openEntry = job.entry;
                fd = ::open(QFile::encodeName(m_entries[job.entry].sourcePath).constData(), O_RDONLY | O_CLOEXEC);
            }
            // The up to 32 KB before the block are read with it to prime the dictionary; a block
            // at offset 131072 reads from 98304, giving before = 32768, while the first block has
            // before = 0.
            const qint64 start = std::max<qint64>(0, job.offset - DeflateBlock::kDictionary);
            const qint64 before = job.offset - start;
            buffer.resize(qsizetype(before + job.length));
            if (fd < 0) {
                piece.error = errnoText(errno);
            } else if (readAt(fd, buffer.data(), start, buffer.size(), piece.error)) {
                const QByteArrayView all(buffer);
                const QByteArrayView data = all.sliced(before);
                piece.crc = crc32Of(data);
                piece.data = deflater.compress(all.first(before), data, job.last);
                // An empty result means compression failed; otherwise a member that is one whole
                // block (offset 0 and last) whose deflated form is not smaller keeps its raw bytes
                // so the writer can store it.
                if (piece.data.isEmpty())
                    piece.error = QStringLiteral("压缩数据失败");
                else if (job.offset == 0 && job.last && piece.data.size() >= data.size())
                    piece.stored = data.toByteArray();
            }
            // The piece is marked ready even on error, so take never waits on a failed block.
            piece.ready = true;
            {
                std::lock_guard lock(m_mutex);
                m_slots[size_t(index % m_window)] = std::move(piece);
            }
            m_doneCv.notify_all();
        }
        if (fd >= 0)
            ::close(fd);
    }

    const QList<ZipPlanEntry>& m_entries;
    const std::vector<Job>& m_jobs;
    int m_window = 16;
    std::vector<Piece> m_slots;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_workCv, m_doneCv;
    int m_next = 0;
    int m_taken = 0;
    bool m_stopping = false;
};

// The archive file: written through a buffer, with the header of a member
// that spans blocks mended in place once its sizes are known.
class Output {
public:
    explicit Output(int fd)
        : m_fd(fd)
    {
    }
    // The position counts flushed bytes plus buffered ones, so a header offset taken before
    // writing stays valid across flushes.
    qint64 position() const { return m_flushed + m_buffer.size(); }
    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    void write(QByteArrayView bytes)
    {
        m_buffer.append(bytes);
        if (m_buffer.size() >= kOutputBuffer)
            flush();
    }
    void patch(qint64 at, QByteArrayView bytes)
    {
        // Bytes at or past the flushed point are still in the buffer and are overwritten there;
        // earlier bytes go to disk with pwrite, and a patch that straddles the boundary is split,
        // its tail landing at the start of the buffer.
        if (at >= m_flushed) {
            std::memcpy(m_buffer.data() + (at - m_flushed), bytes.data(), size_t(bytes.size()));
            return;
        }
        const qint64 onDisk = std::min<qint64>(bytes.size(), m_flushed - at);
        writeAt(at, bytes.first(onDisk));
        if (onDisk < bytes.size())
            std::memcpy(m_buffer.data(), bytes.data() + onDisk, size_t(bytes.size() - onDisk));
    }
    void flush()
    {
        const char* p = m_buffer.constData();
        qint64 left = m_buffer.size();
        // A short write continues with the remainder, a zero return is recorded as ENOSPC, and the
        // first error stops all further writing.
        while (left > 0 && ok()) {
            const ssize_t n = ::write(m_fd, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                m_error = errnoText(n < 0 ? errno : ENOSPC);
            else {
                p += n;
                left -= n;
            }
        }
        // The flushed count advances by the whole buffer even after an error, since ok() then
        // stays false and nothing more is written.
        m_flushed += m_buffer.size();
        m_buffer.clear();
    }

private:
    void writeAt(qint64 at, QByteArrayView bytes)
    {
        while (!bytes.isEmpty() && ok()) {
            const ssize_t n = ::pwrite(m_fd, bytes.data(), size_t(bytes.size()), off_t(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                m_error = errnoText(n < 0 ? errno : ENOSPC);
            else {
                bytes = bytes.sliced(n);
                at += n;
            }
        }
    }

    int m_fd;
    QByteArray m_buffer;
    qint64 m_flushed = 0;
    QString m_error;
};

void put16(QByteArray& b, quint32 v)
{
    const quint16 le = qToLittleEndian(quint16(v));
    b.append(reinterpret_cast<const char*>(&le), 2);
}

void put32(QByteArray& b, quint32 v)
{
    const quint32 le = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&le), 4);
}

enum : quint16 { kStored = 0, kDeflated = 8 };
enum : quint16 { kUtf8Name = 0x0800 };

// What the local header and the central record share.
struct EntryFields {
    quint16 flags = 0;
    quint16 method = kStored;
    quint16 time = 0;
    quint16 date = 0;
    quint32 crc = 0;
    quint32 compressed = 0;
    quint32 size = 0;
};

// The fields from `method` on, as both headers hold them.
void putCommon(QByteArray& b, const EntryFields& f, const QByteArray& name)
{
    put16(b, 20); // version needed: 2.0, deflate and folders
    put16(b, f.flags);
    put16(b, f.method);
    put16(b, f.time);
    put16(b, f.date);
    put32(b, f.crc);
    put32(b, f.compressed);
    put32(b, f.size);
    put16(b, quint32(name.size()));
    put16(b, 0); // no extra field
}

// 4-byte signature, then version, flags, method, time and date at 2 bytes each: 4 + 10 = 14.
constexpr qint64 kLocalCrcAt = 14; // the CRC and both sizes within a local header

QByteArray localHeader(const EntryFields& f, const QByteArray& name)
{
    QByteArray b;
    put32(b, 0x04034b50);
    putCommon(b, f, name);
    b += name;
    return b;
}

// The 12 bytes patched at kLocalCrcAt once a multi-block member's CRC and sizes are known.
QByteArray sizesOf(const EntryFields& f)
{
    QByteArray b;
    put32(b, f.crc);
    put32(b, f.compressed);
    put32(b, f.size);
    return b;
}

void putCentral(QByteArray& b, const EntryFields& f, const QByteArray& name, quint32 attributes, qint64 offset)
{
    put32(b, 0x02014b50);
    put16(b, (3 << 8) | 20); // made on Unix, so the permission bits count
    putCommon(b, f, name);
    put16(b, 0); // no comment
    put16(b, 0); // disk
    put16(b, 0); // internal attributes
    put32(b, attributes);
    // Offsets are written as 32 bits; fitsWithoutZip64 estimates whether an archive stays within
    // that range.
    put32(b, quint32(offset));
    b += name;
}

// The DOS date and time of `seconds` since 1970, in local time, as zip
// tools read them.
void dosTime(qint64 seconds, EntryFields& f)
{
    const time_t when = time_t(seconds);
    struct tm local {};
    // DOS dates cannot hold years before 1980, so those, and a failed conversion, become
    // 1980-01-01 00:00.
    if (!::localtime_r(&when, &local) || local.tm_year < 80) {
        f.date = (1 << 5) | 1; // 1980-01-01
        f.time = 0;
        return;
    }
    // Years since 1980 go in bits 9 to 15, the month in bits 5 to 8 and the day in bits 0 to 4;
    // seconds are halved, so 14:30:59 packs as (14<<11)|(30<<5)|29.
    f.date = quint16(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    f.time = quint16((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

ZipWriteResult failed(ZipWriteResult::Status status, const QString& detail)
{
    ZipWriteResult r;
    r.status = status;
    r.detail = detail;
    return r;
}

// A new file beside `target` for the archive until it is whole. Created
// with mode 0666 so that the user's umask sets its permissions, as for any
// file the program writes.
int createBeside(const QString& target, QByteArray& path)
{
    const QByteArray base = QFile::encodeName(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A random base-36 suffix with O_EXCL; only a name clash is retried, up to 100 times, and
        // any other error returns at once.
        path = base + "." + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

bool fitsWithoutZip64(const QList<ZipPlanEntry>& entries)
{
    // The end record holds member counts in 16 bits.
    if (entries.size() >= 0xFFFF)
        return false;
    // Deflate may grow a block a little; the bound is generous.
    qint64 total = 22;
    // Per member: its size, 1/128 of it for deflate growth, 1024 bytes of slack and the name twice
    // for both headers; a 1 MB member with a 20-byte name counts 1048576 + 8192 + 1024 + 40 =
    // 1057832.
    for (const ZipPlanEntry& e : entries)
        total += e.size + e.size / 128 + 1024 + 2 * e.encoded.bytes.size();
    return total < 0xFFFFFFFFLL;
}

ZipWriteResult writeZipInBlocks(const QString& archivePath, const QList<ZipPlanEntry>& entries, const QByteArray& comment,
                                const ZipWriteProgress& progress)
{
    std::vector<Job> jobs;
    qint64 total = 0;
    for (int i = 0; i < entries.size(); ++i) {
        // Entries without a source path become folders and add no jobs; jobs are appended member
        // by member, so their indices follow the order in which the writer takes them.
        const qint64 size = entries[i].sourcePath.isEmpty() ? 0 : entries[i].size;
        total += size;
        for (qint64 at = 0; at < size; at += kBlock) {
            // A 300 KB member gives blocks at 0, 128 KB and 256 KB, the last one 44 KB long and
            // flagged last.
            const qint64 length = std::min(kBlock, size - at);
            jobs.push_back(Job{i, at, length, at + length == size});
        }
    }

    QByteArray temporary;
    const int fd = createBeside(archivePath, temporary);
    if (fd < 0)
        return failed(ZipWriteResult::OpenFailed, errnoText(errno));

    ZipWriteResult result;
    QString problem;
    ZipWriteResult::Status status = ZipWriteResult::Ok;
    Output out(fd);
    {
        // The pool lives in this scope, so its destructor stops and joins the workers before fd is
        // closed.
        DeflatePool pool(entries, jobs);
        QByteArray central;
        int next = 0;
        qint64 done = 0;
        const auto keepGoing = [&](int entry) {
            // Progress is the share of source bytes written; with no bytes at all, it falls back
            // to the share of members.
            const double fraction = total > 0 ? double(done) / double(total) : double(entry) / double(entries.size());
            // A false return from the callback cancels and records the name of the member being
            // written.
            if (progress && !progress(entry, fraction)) {
                status = ZipWriteResult::Cancelled;
                problem = entries[entry].name;
                return false;
            }
            return true;
        };
        for (int i = 0; i < entries.size() && status == ZipWriteResult::Ok && out.ok(); ++i) {
            const ZipPlanEntry& e = entries[i];
            if (!keepGoing(i))
                break;
            EntryFields f;
            f.flags = e.encoded.utf8 ? kUtf8Name : 0;
            // Folders take the current time; files take their recorded modification time.
            dosTime(e.sourcePath.isEmpty() ? qint64(::time(nullptr)) : e.modified, f);
            const qint64 offset = out.position();
            // Folders get mode 040755 in the high 16 bits plus the DOS directory bit 0x10; files
            // carry their own mode in the high bits.
            const quint32 attributes = e.sourcePath.isEmpty() ? ((040755u << 16) | 0x10) : (e.mode << 16);
            const bool oneBlock = e.size <= kBlock;
            // Folders and empty files get a header only, with method stored and zero CRC and
            // sizes.
            if (e.sourcePath.isEmpty() || e.size == 0) {
                out.write(localHeader(f, e.encoded.bytes));
            } else if (oneBlock) {
                // take blocks until the piece is ready; next stays in step with the job list
                // because members are visited in order and each takes exactly the blocks planned
                // for it.
                const Piece piece = pool.take(next++);
                if (!piece.error.isEmpty()) {
                    status = ZipWriteResult::WriteFailed;
                    problem = e.sourcePath + QStringLiteral(": ") + piece.error;
                    break;
                }
                // A stored piece replaces the deflated one and sets method 0.
                const QByteArray& data = piece.stored.isEmpty() ? piece.data : piece.stored;
                f.method = piece.stored.isEmpty() ? kDeflated : kStored;
                f.crc = piece.crc;
                f.compressed = quint32(data.size());
                f.size = quint32(e.size);
                out.write(localHeader(f, e.encoded.bytes));
                out.write(data);
                done += e.size;
            } else {
                // The sizes are known once the last block is written.
                f.method = kDeflated;
                // The header goes out with zero CRC and sizes; offset is kept so they can be
                // patched in later.
                out.write(localHeader(f, e.encoded.bytes));
                qint64 compressed = 0;
                for (qint64 at = 0; at < e.size && status == ZipWriteResult::Ok && out.ok(); at += kBlock) {
                    // Progress is checked before each block after the first, so a large member can
                    // be cancelled partway through.
                    if (at > 0 && !keepGoing(i))
                        break;
                    const Piece piece = pool.take(next++);
                    if (!piece.error.isEmpty()) {
                        status = ZipWriteResult::WriteFailed;
                        problem = e.sourcePath + QStringLiteral(": ") + piece.error;
                        break;
                    }
                    const qint64 length = std::min(kBlock, e.size - at);
                    // Each block's CRC is computed alone; crc32Joined folds it into the member's
                    // running CRC using the block's length.
                    f.crc = at == 0 ? piece.crc : crc32Joined(f.crc, piece.crc, length);
                    compressed += piece.data.size();
                    out.write(piece.data);
                    done += length;
                }
                f.compressed = quint32(compressed);
                f.size = quint32(e.size);
                // Lands at offset + 14, through pwrite if that header was already flushed,
                // otherwise in the buffer.
                out.patch(offset + kLocalCrcAt, sizesOf(f));
            }
            // Central records are built in memory only for members that were written.
            putCentral(central, f, e.encoded.bytes, attributes, offset);
            ++result.members;
        }
        if (status == ZipWriteResult::Ok && out.ok()) {
            const qint64 centralAt = out.position();
            QByteArray end;
            // End of central directory: signature, two disk numbers, member counts on this disk
            // and in total, directory size and offset, then the comment.
            put32(end, 0x06054b50);
            put16(end, 0);
            put16(end, 0);
            put16(end, quint32(entries.size()));
            put16(end, quint32(entries.size()));
            put32(end, quint32(central.size()));
            put32(end, quint32(centralAt));
            put16(end, quint32(comment.size()));
            end += comment;
            out.write(central);
            out.write(end);
            out.flush();
        }
    }
    // A write error not already reported becomes WriteFailed, its text built from the error and
    // the target's folder.
    if (status == ZipWriteResult::Ok && !out.ok()) {
        status = ZipWriteResult::WriteFailed;
        // Asked while the partial file still takes its room.
        problem = DiskFullText(out.error(), QFileInfo(archivePath).absolutePath());
    }
    // close can report a deferred write error, so its failure also fails the archive.
    if (::close(fd) != 0 && status == ZipWriteResult::Ok) {
        status = ZipWriteResult::WriteFailed;
        problem = DiskFullText(errnoText(errno), QFileInfo(archivePath).absolutePath());
    }
    // The temporary sits in the target's folder, so the rename replaces the target in one step and
    // only with a complete file.
    if (status == ZipWriteResult::Ok && ::rename(temporary.constData(), QFile::encodeName(archivePath).constData()) != 0) {
        status = ZipWriteResult::WriteFailed;
        problem = errnoText(errno);
    }
    // On any failure or cancellation, the temporary is removed and an existing target is left
    // untouched.
    if (status != ZipWriteResult::Ok) {
        ::unlink(temporary.constData());
        return failed(status, problem);
    }
    return result;
}

} // namespace vnk
