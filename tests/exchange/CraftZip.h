#pragma once
// Zip archives written byte by byte, for packages no honest tool would make:
// names that leave the folder, links, members that lie about their size.
#include <QByteArray>
#include <QList>
#include <QtEndian>

namespace craft {

inline quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A raw deflate stream (one block of fixed codes) that inflates to `count`
// zero bytes: a literal 0, then copies of 258 bytes at distance 1.
inline QByteArray deflatedZeros(qint64 count)
{
    QByteArray out;
    quint32 bits = 0;
    int used = 0;
    auto put = [&](quint32 value, int n) { // least significant bit first
        bits |= value << used;
        used += n;
        while (used >= 8) {
            out.append(char(bits & 0xFF));
            bits >>= 8;
            used -= 8;
        }
    };
    auto code = [&](quint32 c, int n) { // Huffman codes go most significant bit first
        quint32 r = 0;
        for (int i = 0; i < n; ++i)
            r |= ((c >> i) & 1u) << (n - 1 - i);
        put(r, n);
    };
    put(1, 1); // last block
    put(1, 2); // fixed codes
    code(0x30, 8); // literal 0
    qint64 left = count - 1;
    while (left >= 258) {
        code(0xC5, 8); // length 258
        code(0, 5);    // distance 1
        left -= 258;
    }
    for (; left > 0; --left)
        code(0x30, 8);
    code(0, 7); // end of block
    if (used > 0)
        out.append(char(bits & 0xFF));
    return out;
}

struct Entry {
    QByteArray name;              // raw bytes, as stored
    QByteArray data;              // the member's bytes as stored (deflated when method 8)
    quint16 method = 0;           // 0 stored, 8 deflated
    quint32 crc = 0;              // filled from data for stored members when 0
    qint64 declaredSize = -1;     // the size when inflated; data's size when -1
    quint32 unixMode = 0100644;   // the file type and rights of a Unix archive
    bool utf8 = false;
};

inline QByteArray archive(const QList<Entry>& entries)
{
    QByteArray out, central;
    auto u16 = [](QByteArray& b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&](QByteArray& b, quint32 v) { u16(b, quint16(v & 0xFFFF)); u16(b, quint16(v >> 16)); };
    for (const Entry& e : entries) {
        const quint32 crc = e.crc ? e.crc : (e.method == 0 ? crc32(e.data) : 0);
        const quint32 size = quint32(e.declaredSize < 0 ? e.data.size() : e.declaredSize);
        const quint16 flags = e.utf8 ? 0x0800 : 0;
        const quint32 offset = quint32(out.size());
        u32(out, 0x04034b50); u16(out, 20); u16(out, flags); u16(out, e.method);
        u16(out, 0); u16(out, 0x5821); // 2024-01-01 00:00
        u32(out, crc); u32(out, quint32(e.data.size())); u32(out, size);
        u16(out, quint16(e.name.size())); u16(out, 0);
        out += e.name;
        out += e.data;
        u32(central, 0x02014b50); u16(central, (3 << 8) | 20); u16(central, 20); u16(central, flags);
        u16(central, e.method); u16(central, 0); u16(central, 0x5821);
        u32(central, crc); u32(central, quint32(e.data.size())); u32(central, size);
        u16(central, quint16(e.name.size())); u16(central, 0); u16(central, 0); u16(central, 0); u16(central, 0);
        u32(central, e.unixMode << 16); u32(central, offset);
        central += e.name;
    }
    const quint32 centralOffset = quint32(out.size());
    out += central;
    u32(out, 0x06054b50); u16(out, 0); u16(out, 0);
    u16(out, quint16(entries.size())); u16(out, quint16(entries.size()));
    u32(out, quint32(central.size())); u32(out, centralOffset); u16(out, 0);
    return out;
}

} // namespace craft
