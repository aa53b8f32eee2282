/*
 * Wraps one zlib deflate stream so a file can be compressed in independent blocks. Each compress
 * call resets the stream, primes it with up to 32 KB of the data before the block as a dictionary,
 * and emits raw deflate that ends on a byte boundary, or closes the stream for the final block.
 * Consecutive outputs therefore concatenate into one valid stream. The CRC helpers let each
 * block's checksum be computed alone and joined afterwards, and usableCores sizes the thread
 * counts for running blocks in parallel.
 */
#include "platform/zip/DeflateBlock.h"

#include <algorithm>
#include <sched.h>
#include <thread>
#include <zlib.h>

namespace vnk {

DeflateBlock::DeflateBlock(int level)
    : m_stream(new z_stream{})
{
    // Raw deflate (negative window bits): the zip format has no zlib header.
    m_ok = deflateInit2(m_stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

DeflateBlock::~DeflateBlock()
{
    if (m_ok)
        deflateEnd(m_stream);
    delete m_stream;
}

QByteArray DeflateBlock::compress(QByteArrayView before, QByteArrayView data, bool last)
{
    // Resetting on every call makes each block independent of the previous call; only the
    // dictionary links it to the bytes before it.
    if (!m_ok || deflateReset(m_stream) != Z_OK)
        return {};
    // Only the last kDictionary bytes can be referenced, so 40 KB of preceding data keeps its
    // final 32 KB.
    if (before.size() > kDictionary)
        before = before.last(kDictionary);
    if (!before.isEmpty()
        && deflateSetDictionary(m_stream, reinterpret_cast<const Bytef*>(before.data()), uInt(before.size())) != Z_OK)
        return {};

    // A sync flush adds an empty stored block (5 bytes) to reach the byte
    // boundary; the bound covers the rest.
    QByteArray out(qsizetype(deflateBound(m_stream, uLong(data.size())) + 16), Qt::Uninitialized);
    m_stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    m_stream->avail_in = uInt(data.size());
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    qsizetype produced = 0;
    for (;;) {
        m_stream->next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        m_stream->avail_out = uInt(out.size() - produced);
        const int rc = deflate(m_stream, flush);
        produced = out.size() - qsizetype(m_stream->avail_out);
        if (rc == Z_STREAM_ERROR)
            return {};
        // With Z_FINISH the stream must report Z_STREAM_END; with a sync flush the block is
        // complete once all input is consumed and output room is left over, because a full buffer
        // may still hide pending flush bytes, and then the buffer doubles and deflate resumes.
        const bool done = last ? rc == Z_STREAM_END : (m_stream->avail_in == 0 && m_stream->avail_out > 0);
        if (done)
            break;
        out.resize(out.size() * 2);
    }
    out.truncate(produced);
    return out;
}

quint32 crc32Of(QByteArrayView data, quint32 crc)
{
    const auto* p = reinterpret_cast<const Bytef*>(data.data());
    qsizetype left = data.size();
    uLong c = crc;
    while (left > 0) {
        // zlib takes a uInt length, so large views are fed in chunks of at most 1 GB, each
        // continuing the running CRC.
        const uInt n = uInt(std::min<qsizetype>(left, 1 << 30));
        c = crc32(c, p, n);
        p += n;
        left -= n;
    }
    return quint32(c);
}

quint32 crc32Joined(quint32 first, quint32 second, qint64 secondLength)
{
    return quint32(crc32_combine(first, second, z_off_t(secondLength)));
}

int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts only the cores this process may be scheduled on; if the call fails,
    // the hardware thread count is used, and either way the result is at least 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace vnk
