#include "platform/Gbk.h"

#include <algorithm>
#include <vector>

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

namespace vnk {

namespace {

// The characters Unicode calls default-ignorable (soft hyphen, zero-width
// marks, variation selectors, tags...). The converter library drops them
// silently when the target cannot hold them, where every other unmappable
// character becomes "?"; a password of such marks would hash as empty text.
bool defaultIgnorable(char32_t c)
{
    return c == 0xAD || c == 0x34F || c == 0x61C || (c >= 0x115F && c <= 0x1160) || (c >= 0x17B4 && c <= 0x17B5)
           || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E)
           || (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF
           || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0x1BCA0 && c <= 0x1BCA3)
           || (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

// A first look on UTF-16 units: whether the text may hold a mark or a
// surrogate without its partner at all.
bool mayNeedMarks(const QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        const char16_t u = ch.unicode();
        if (u < 0xAD || (u > 0x3164 && u < 0xD800)) // no mark lies between: all of CJK
            continue;
        if (ch.isHighSurrogate()) {
            if (i + 1 == n || !text.at(i + 1).isLowSurrogate())
                return true;
            if (u == 0xD82F || u == 0xD834 || (u >= 0xDB40 && u <= 0xDB43))
                return true;
            ++i;
            continue;
        }
        if (ch.isLowSurrogate() || defaultIgnorable(u))
            return true;
    }
    return false;
}

QStringEncoder& threadEncoder()
{
    // One converter per thread: opening one costs more than encoding a page,
    // and the converter library serialises the opening.
    thread_local QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    return encoder;
}

// The text with each default-ignorable character GBK cannot hold made "?",
// and each surrogate without its partner too: the converter would drop a
// lone one silently (at the end of a text it waits for a partner that never
// comes), so it counts as one unmappable character like any other.
QString questionMarksForDropped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        char32_t c = ch.unicode();
        if (ch.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(ch, text.at(i + 1));
            ++i;
        } else if (ch.isSurrogate()) {
            out += QLatin1Char('?');
            continue;
        }
        const QString one = QString::fromUcs4(&c, 1);
        if (defaultIgnorable(c) && QByteArray(threadEncoder().encode(one)).isEmpty())
            out += QLatin1Char('?');
        else
            out += one;
    }
    return out;
}

} // namespace

QByteArray gbkEncode(const QString& text)
{
    QStringEncoder& encoder = threadEncoder();
    if (!encoder.isValid())
        return text.toLatin1();
    if (mayNeedMarks(text))
        return encoder.encode(questionMarksForDropped(text));
    return encoder.encode(text);
}

QString gbkDecode(const QByteArray& bytes)
{
    thread_local QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

bool gbkHolds(const QString& text)
{
    // ASCII and the unified ideographs GBK took whole (U+4E00 to U+9FA5) need
    // no round trip: most of a Chinese record is nothing else.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x80 || (u >= 0x4E00 && u <= 0x9FA5);
    });
    return plain || gbkDecode(gbkEncode(text)) == text;
}

namespace {

// Every one- and two-byte sequence as the converter library reads it:
// `single` for a byte that stands alone (kNone when it does not), `pair`
// for a lead byte and its partner (0 when the library refuses the pair).
struct GbkTable {
    static constexpr char16_t kNone = 0xFFFF;
    char16_t single[256];
    std::vector<char16_t> pair; // (lead << 8 | trail)
    bool usable = true;

    GbkTable()
        : pair(1 << 16, 0)
    {
        usable = QStringDecoder("GBK").isValid();
        const auto one = [&](const QByteArray& bytes) -> char16_t {
            // A decoder of its own each: one that has failed keeps failing.
            QStringDecoder d("GBK", QStringConverter::Flag::Stateless);
            const QString text = d.decode(bytes);
            if (d.hasError() || text.isEmpty())
                return 0;
            if (text.size() != 1 || text[0].isSurrogate() || text[0].unicode() == kNone)
                usable = false; // a form the table has no room for
            return text[0].unicode();
        };
        for (int b = 0; b < 256 && usable; ++b) {
            const char16_t c = one(QByteArray(1, char(b)));
            single[b] = c == 0 && b != 0 ? kNone : c;
        }
        for (int lead = 0x80; lead < 256 && usable; ++lead) {
            if (single[lead] != kNone)
                continue;
            for (int trail = 0; trail < 256; ++trail) {
                const char pairBytes[2] = {char(lead), char(trail)};
                pair[size_t(lead << 8 | trail)] = one(QByteArray(pairBytes, 2));
            }
        }
    }
};

const GbkTable& gbkTable()
{
    static const GbkTable table;
    return table;
}

} // namespace

GbkStreamDecoder::GbkStreamDecoder()
    : m_library(gbkTable().usable ? QStringDecoder() : QStringDecoder("GBK"))
{
}

namespace {

// The table's decoding of one chunk, each character written at `o` by
// `put`, which gives the place for the next; `failed` at the first byte that
// is no GBK (the reading stops there). The places are passed by value: held in
// memory, every byte written would make the compiler reload them.
template <typename Out, typename Put>
Out* decodeByTable(const GbkTable& t, QByteArrayView bytes, int& lead, Out* o, Put put, bool& failed)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = b + bytes.size();
    const char16_t* const single = t.single;
    const char16_t* const pair = t.pair.data();
    if (lead >= 0 && b < end) {
        const char16_t c = pair[size_t(lead << 8 | *b++)];
        lead = -1;
        if (c == 0) {
            failed = true;
            return o;
        }
        o = put(o, c);
    }
    while (b < end) {
        const unsigned char c = *b;
        if (c < 0x80) {
            o = put(o, char16_t(c));
            ++b;
            continue;
        }
        if (single[c] != GbkTable::kNone) {
            o = put(o, single[c]);
            ++b;
            continue;
        }
        if (b + 1 == end) {
            lead = c;
            break;
        }
        const char16_t p = pair[size_t(c << 8 | b[1])];
        if (p == 0) {
            failed = true;
            return o;
        }
        o = put(o, p);
        b += 2;
    }
    return o;
}

} // namespace

QString GbkStreamDecoder::decode(QByteArrayView bytes)
{
    if (!gbkTable().usable) {
        const QString text = m_library.decode(bytes);
        m_error = m_error || m_library.hasError();
        return text;
    }
    QString out(bytes.size() + 1, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    out.truncate(decode(bytes, begin) - begin);
    return out;
}

char16_t* GbkStreamDecoder::decode(QByteArrayView bytes, char16_t* out)
{
    const GbkTable& t = gbkTable();
    if (!t.usable) {
        char16_t* const end = reinterpret_cast<char16_t*>(m_library.appendToBuffer(reinterpret_cast<QChar*>(out), bytes));
        m_error = m_error || m_library.hasError();
        return end;
    }
    const auto put = [](char16_t* o, char16_t c) {
        *o = c;
        return o + 1;
    };
    return m_error ? out : decodeByTable(t, bytes, m_lead, out, put, m_error);
}

QByteArray GbkStreamDecoder::decodeToUtf8(QByteArrayView bytes)
{
    const GbkTable& t = gbkTable();
    if (!t.usable)
        return decode(bytes).toUtf8();
    // GBK holds only characters of the Basic Multilingual Plane: three bytes
    // of UTF-8 at most for each byte read.
    QByteArray out(bytes.size() * 3 + 1, Qt::Uninitialized);
    auto* const begin = reinterpret_cast<unsigned char*>(out.data());
    const auto put = [](unsigned char* o, char16_t c) {
        if (c < 0x80) {
            *o++ = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            *o++ = static_cast<unsigned char>(0xC0 | c >> 6);
            *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else {
            *o++ = static_cast<unsigned char>(0xE0 | c >> 12);
            *o++ = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
        return o;
    };
    unsigned char* const o = m_error ? begin : decodeByTable(t, bytes, m_lead, begin, put, m_error);
    out.truncate(o - begin);
    return out;
}

void GbkStreamDecoder::finish()
{
    if (!gbkTable().usable) {
        m_library.decode(QByteArrayView());
        m_error = m_error || m_library.hasError();
        return;
    }
    m_lead = -1;
}

QString toCrLf(const QString& text)
{
    QString lf = text;
    lf.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lf.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return lf;
}

} // namespace vnk
