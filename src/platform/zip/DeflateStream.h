#pragma once
// Deflates bytes while they are being produced: each full 128 KB block goes
// to a thread of its own at once, so a large document is compressed beside
// its writing rather than after it. The stream lands in a file, in order.
#include "platform/zip/DeflateBlock.h"

#include <QFile>
#include <deque>
#include <future>

namespace vnk {

class DeflateStream {
public:
    // The raw deflate stream is written to `path` (replaced).
    explicit DeflateStream(const QString& path);
    // Waits for the blocks under way; the file stays for its owner to remove.
    ~DeflateStream();
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    void append(QByteArrayView bytes);
    // Closes the stream; false when a block or the file failed.
    bool finish();
    // Once finished: the file, with the CRC and size of all bytes appended.
    DeflatedCopy result() const;

    struct Block {
        QByteArray deflated;
        quint32 crc = 0;
        qint64 length = 0;
    };

private:
    void submit(bool last);
    void collect(size_t keep);

    QFile m_file;
    bool m_ok = false;
    bool m_finished = false;
    QByteArray m_pending;
    QByteArray m_before; // the last 32 KB handed on: the next block's dictionary
    std::deque<std::future<Block>> m_running;
    size_t m_limit = 2;
    quint32 m_crc = 0;
    qint64 m_size = 0;
};

} // namespace vnk
