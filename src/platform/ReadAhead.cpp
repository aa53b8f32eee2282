/*
 * Reads the source ahead on a thread of its own and hands its bytes to readers, with no more than
 * a bounded queue of chunks waiting. Both sides share one mutex, and one condition variable wakes
 * either side after any change. open starts the thread, and stop joins it; close, source and the
 * destructor each call stop. The end of the source and its failure are kept as flags, and readData
 * reports them only once the queue is empty.
 */
#include "platform/ReadAhead.h"

#include <cstring>

namespace vnk {

namespace {

// Pieces small enough to come from the heap and be used again, and few
// enough that a stalled reader holds little.
constexpr qint64 kChunkBytes = 256 * 1024;
// With 256 KiB chunks and at most 16 queued, about 4 MiB waits ahead of the reader.
constexpr size_t kChunksAhead = 16;

} // namespace

ReadAheadDevice::ReadAheadDevice(std::unique_ptr<QIODevice> source) : m_source(std::move(source))
{
}

ReadAheadDevice::~ReadAheadDevice()
{
    stop();
}

bool ReadAheadDevice::open(OpenMode mode)
{
    if (mode != QIODevice::ReadOnly)
        return false;
    close();
    if (!m_source->open(mode)) {
        setErrorString(m_source->errorString());
        return false;
    }
    // Reset before the thread starts, since the thread reads and sets these flags.
    m_stopping = m_ended = m_sourceFailed = m_failedSeen = false;
    m_sourceError.clear();
    m_thread = std::thread([this] { produce(); });
    return QIODevice::open(mode);
}

void ReadAheadDevice::close()
{
    stop();
    m_chunks.clear();
    m_taken = 0;
    if (m_source->isOpen())
        m_source->close();
    if (isOpen())
        QIODevice::close();
}

QIODevice& ReadAheadDevice::source()
{
    stop();
    return *m_source;
}

void ReadAheadDevice::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void ReadAheadDevice::produce()
{
    for (;;) {
        QByteArray chunk(kChunkBytes, Qt::Uninitialized);
        // The read runs without the lock held, so the reader can take chunks meanwhile.
        const qint64 n = m_source->read(chunk.data(), chunk.size());
        std::unique_lock lock(m_mutex);
        if (n <= 0) {
            m_ended = true;
            m_sourceFailed = n < 0;
            if (m_sourceFailed)
                m_sourceError = m_source->errorString();
            m_changed.notify_all();
            return;
        }
        chunk.truncate(n);
        // The chunk is read before the wait for room, so one chunk beyond the 16 queued can be
        // held while the thread waits.
        m_changed.wait(lock, [this] { return m_chunks.size() < kChunksAhead || m_stopping; });
        if (m_stopping)
            return;
        m_chunks.push_back(std::move(chunk));
        m_changed.notify_all();
    }
}

qint64 ReadAheadDevice::readData(char* data, qint64 maxSize)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_chunks.empty() || m_ended || m_stopping; });
    qint64 copied = 0;
    while (copied < maxSize && !m_chunks.empty()) {
        const QByteArray& front = m_chunks.front();
        const qint64 n = std::min<qint64>(maxSize - copied, front.size() - m_taken);
        std::memcpy(data + copied, front.constData() + m_taken, size_t(n));
        copied += n;
        m_taken += n;
        if (m_taken == front.size()) {
            m_chunks.pop_front();
            m_taken = 0;
        }
    }
    // Wakes a producer that is waiting for room in the queue.
    m_changed.notify_all();
    // A failure reaches only a read that copied nothing: bytes read before it are taken first, and
    // the failure then comes out of the next read.
    if (copied > 0 || !m_sourceFailed)
        return copied;
    m_failedSeen = true;
    setErrorString(m_sourceError);
    return -1;
}

} // namespace vnk
