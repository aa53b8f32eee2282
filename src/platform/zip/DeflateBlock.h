#pragma once
// Deflate in pieces that can be compressed at the same time and joined: each
// piece is a raw deflate stream primed with the 32 KB before it, and every
// piece but the last ends on a byte boundary without closing the stream, so
// the pieces one after another form one valid deflate stream.
#include <QByteArray>
#include <QByteArrayView>

struct z_stream_s;

namespace vnk {

// The level of the members we deflate: zlib's default, as Info-ZIP's zip
// uses it. Level 9 gains a tenth in size on text at several times the time.
constexpr int kZipDeflateLevel = 6;

class DeflateBlock {
public:
    static constexpr int kDictionary = 32 * 1024;

    explicit DeflateBlock(int level);
    ~DeflateBlock();
    DeflateBlock(const DeflateBlock&) = delete;
    DeflateBlock& operator=(const DeflateBlock&) = delete;

    // The compressed piece of `data`, primed with `before` (at most the last
    // 32 KB count); `last` closes the stream. Empty on a library failure.
    QByteArray compress(QByteArrayView before, QByteArrayView data, bool last);

private:
    z_stream_s* m_stream;
    bool m_ok = false;
};

// The CRC-32 of `data`, continuing `crc`.
quint32 crc32Of(QByteArrayView data, quint32 crc = 0);
// The CRC-32 of two pieces one after the other, from the CRC of each and the
// length of the second.
quint32 crc32Joined(quint32 first, quint32 second, qint64 secondLength);

// The cores this process may run on: the threads worth starting for blocks.
int usableCores();

} // namespace vnk
