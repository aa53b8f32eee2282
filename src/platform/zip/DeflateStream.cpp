/*
 * Buffers appended bytes into 128 KB blocks and hands each full block to an asynchronous task that
 * deflates it, with the 32 KB before it as the dictionary. Finished blocks are written strictly in
 * submission order, and the CRC and size are accumulated as they are written. finish submits the
 * final partial block as the closing one and drains every task, so result is filled only after a
 * successful finish.
 */
#include "platform/zip/DeflateStream.h"

namespace vnk {

namespace {

constexpr qsizetype kStreamBlock = 128 * 1024;

} // namespace

DeflateStream::DeflateStream(const QString& path)
    : m_file(path)
{
    m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Enough blocks under way to keep every core busy, few enough to keep
    // the memory small.
    m_limit = size_t(std::max(2, usableCores() * 2));
}

DeflateStream::~DeflateStream()
{
    for (auto& f : m_running)
        f.wait();
}

void DeflateStream::append(QByteArrayView bytes)
{
    while (!bytes.isEmpty() && m_ok && !m_finished) {
        // Appending 300 KB to an empty buffer submits two full blocks and leaves 44 KB pending.
        const qsizetype n = std::min(bytes.size(), kStreamBlock - m_pending.size());
        m_pending.append(bytes.first(n));
        bytes = bytes.sliced(n);
        if (m_pending.size() == kStreamBlock)
            submit(false);
    }
}

void DeflateStream::submit(bool last)
{
    QByteArray data = std::move(m_pending);
    m_pending = QByteArray();
    m_pending.reserve(kStreamBlock);
    const QByteArray before = m_before;
    // The next block's dictionary comes from the bytes just submitted, so tasks never depend on
    // each other.
    m_before = (m_before + data).right(DeflateBlock::kDictionary);
    m_running.push_back(std::async(std::launch::async, [before, data, last] {
        DeflateBlock deflater(kZipDeflateLevel);
        return Block{deflater.compress(before, data, last), crc32Of(data), data.size()};
    }));
    collect(m_limit);
}

void DeflateStream::collect(size_t keep)
{
    // The oldest task is awaited first, keeping the file's order even when later blocks finish
    // sooner.
    while (m_running.size() > keep) {
        const Block block = m_running.front().get();
        m_running.pop_front();
        if (block.deflated.isEmpty() || m_file.write(block.deflated) != block.deflated.size())
            m_ok = false;
        m_crc = m_size == 0 ? block.crc : crc32Joined(m_crc, block.crc, block.length);
        m_size += block.length;
    }
}

bool DeflateStream::finish()
{
    if (m_finished)
        return m_ok;
    if (m_ok)
        submit(true);
    collect(0);
    m_finished = true;
    if (m_file.isOpen() && !m_file.flush())
        m_ok = false;
    m_file.close();
    return m_ok;
}

DeflatedCopy DeflateStream::result() const
{
    if (!m_finished || !m_ok)
        return {};
    return DeflatedCopy{m_file.fileName(), m_crc, m_size};
}

} // namespace vnk
