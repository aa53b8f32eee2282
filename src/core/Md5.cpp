/*
 * Computes the program's MD5 digest. The text becomes GBK bytes, each whole 64-byte block goes
 * through the compression step, and a tail buffer of one or two blocks carries the rest with its
 * padding and length. The state starts at MD5's four initial words and is updated in place by each
 * transform call. Its bytes, low first, make the 32-digit upper-case result.
 */
#include "core/Md5.h"

#include "platform/Gbk.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace vnk {

namespace {

struct Md5State {
    uint32_t a = 0x67452301, b = 0xefcdab89, c = 0x98badcfe, d = 0x10325476;
};

// Left rotation; every shift taken from S lies between 4 and 23, so no shift is by 32.
inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Folds one 64-byte block into the state: the block is read as 16 little-endian words, then 64
// steps mix them with MD5's constants and shifts.
void transform(Md5State& st, const unsigned char* block)
{
    static const uint32_t K[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static const int S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                              5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                              4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                              6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t(block[i * 4]) | (uint32_t(block[i * 4 + 1]) << 8) | (uint32_t(block[i * 4 + 2]) << 16)
               | (uint32_t(block[i * 4 + 3]) << 24);
    uint32_t a = st.a, b = st.b, c = st.c, d = st.d;
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        // Each quarter of the 64 steps has its own mixing function and its own order of message
        // words; the first quarter takes them in turn.
        if (i < 16) { f = (b & c) | (~b & d); g = i; }
        else if (i < 32) { f = (d & b) | (~d & c); g = (5 * i + 1) % 16; }
        else if (i < 48) { f = b ^ c ^ d; g = (3 * i + 5) % 16; }
        else { f = c ^ (b | ~d); g = (7 * i) % 16; }
        // Rotates the four registers so that the new value lands in b.
        const uint32_t tmp = d;
        d = c;
        c = b;
        b = b + rotl(a + f + K[i] + m[g], S[i]);
        a = tmp;
    }
    // The block's result is added to the state, not stored in it, so the blocks chain.
    st.a += a;
    st.b += b;
    st.c += c;
    st.d += d;
}

} // namespace

QString MD5String(const QString& text)
{
    // GBK gives one byte for every single-byte character; a character that
    // needs two bytes enters as both, so no input can end the program.
    const QByteArray bytes = gbkEncode(text);
    const size_t length = static_cast<size_t>(bytes.size());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());

    Md5State st;
    const size_t full = length / 64;
    for (size_t i = 0; i < full; ++i)
        transform(st, data + i * 64);

    const size_t r = length % 64;
    const unsigned char* rest = data + full * 64;
    std::array<unsigned char, 128> tail{};
    size_t tailLength;
    // Example: 120 bytes give r = 56, so the last 56 bytes and the length fill one block with no
    // 0x80; 60 bytes give r = 60 with a length under 64, so 0x80 follows and two blocks are
    // hashed.
    const bool ownFinalBlock = (r == 56) || (length >= 64 && r > 56);
    if (ownFinalBlock) {
        std::memcpy(tail.data(), rest, 56);
        tailLength = 64;
    } else {
        std::memcpy(tail.data(), rest, r);
        tail[r] = 0x80;
        tailLength = (r < 56) ? 64 : 128;
    }
    // Only 32 length bits are written, low byte first; the upper four length bytes stay zero from
    // tail{}.
    const uint32_t bits = static_cast<uint32_t>(length * 8);
    unsigned char* lengthBytes = tail.data() + tailLength - 8;
    for (int i = 0; i < 4; ++i)
        lengthBytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    for (size_t off = 0; off < tailLength; off += 64)
        transform(st, tail.data() + off);

    QString out;
    out.reserve(32);
    // Each word gives its bytes low first, two hex digits each.
    for (uint32_t word : {st.a, st.b, st.c, st.d})
        for (int i = 0; i < 4; ++i)
            out += QStringLiteral("%1").arg((word >> (8 * i)) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

} // namespace vnk
