/*
 * Turns the raw bytes of pages and text files into text by choosing an encoding in a fixed order:
 * a byte-order mark, then any charset that is named, then UTF-8 when the bytes decode without
 * error, else GBK through gbkDecode. ReadHtmlFile reads a file no larger than kMaxPageFileBytes,
 * decodes it through DecodeHtmlBytes and rewrites every line ending as CR LF. HtmlPageTitle works
 * on that decoded text and takes the last complete title element.
 */
#include "capture/HtmlFile.h"

#include "platform/Gbk.h"
#include "platform/RegularFile.h"
#include "records/html/HtmlScan.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace vnk {

namespace {

// Decodes by a byte-order mark; false when there is none.
bool decodeByBom(const QByteArray& bytes, QString& text)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
        return true;
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // Both UTF-16 marks are two bytes long, so one mid(2) drops either; which mark was found
        // picks the byte order.
        QStringDecoder d(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = d.decode(bytes.mid(2));
        return true;
    }
    return false;
}

// The charset a page declares in its first few kilobytes, "" for none.
QString declaredCharset(const QByteArray& bytes)
{
    static const QRegularExpression meta(
        QStringLiteral("<meta\\b[^>]*?charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:-]+)"), QRegularExpression::CaseInsensitiveOption);
    // Latin-1 maps each byte to one character, so ASCII tag text matches whatever the real
    // encoding is; only the first 8192 bytes are searched, and the name is lowercased, so "UTF-8"
    // becomes "utf-8".
    const QRegularExpressionMatch m = meta.match(QString::fromLatin1(bytes.left(8192)));
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

} // namespace

bool isValidUtf8(const QByteArray& bytes)
{
    // Stateless keeps no state between calls, so a sequence cut short at the end is not held over
    // for a later call.
    QStringDecoder d(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The decoding runs only when its result is taken.
    const QString text = d.decode(bytes);
    return !d.hasError();
}

void chopPartialUtf8(QByteArray& bytes)
{
    // The last lead byte among the final four, and whether its character is whole.
    for (qsizetype back = 1; back <= 4 && back <= bytes.size(); ++back) {
        const uchar c = uchar(bytes.at(bytes.size() - back));
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte
        // Example: bytes ending E4 B8: at back 1, B8 is a continuation byte; at back 2, E4 gives
        // length 3, which is more than 2, so both bytes are chopped. Bytes that cannot start a
        // character count as length 1 and are kept.
        const qsizetype length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        if (length > back)
            bytes.chop(back);
        return;
    }
}

QString DecodeTextBytes(const QByteArray& bytes)
{
    QString text;
    if (decodeByBom(bytes, text))
        return text;
    return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : gbkDecode(bytes);
}

QString DecodeHtmlBytes(const QByteArray& bytes, const QString& headerCharset)
{
    QString text;
    if (decodeByBom(bytes, text))
        return text;
    // The server's word on the charset counts before the page's own.
    for (const QString& charset : {headerCharset.trimmed().toLower(), declaredCharset(bytes)}) {
        if (charset.isEmpty())
            continue;
        // GB2312 pages hold GBK characters more often than not.
        if (charset == QLatin1String("gb2312") || charset == QLatin1String("gbk") || charset == QLatin1String("x-gbk")
            || charset == QLatin1String("cp936") || charset == QLatin1String("windows-936"))
            return gbkDecode(bytes);
        // A name QStringDecoder does not know gives an invalid decoder, and the loop moves on to
        // the next source.
        QStringDecoder d(charset.toLatin1().constData());
        if (d.isValid())
            return d.decode(bytes);
    }
    return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : gbkDecode(bytes);
}

QString ReadHtmlFile(const QString& path, bool* ok, bool* tooLarge)
{
    QByteArray bytes;
    bool whole = false;
    // A read that stops at the cap counts as failed, even though a prefix was read.
    const bool read = readRegularFilePrefix(path, kMaxPageFileBytes, bytes, &whole) && whole;
    if (ok)
        *ok = read;
    if (tooLarge)
        *tooLarge = !whole && !bytes.isEmpty();
    if (!read)
        return {};
    QString text = DecodeHtmlBytes(bytes);
    // CR LF is folded first so that its CR is not turned into a second line break; then a lone CR
    // becomes LF. Example: "a\r\nb\rc" becomes "a\nb\nc", then "a\nb\nc\n", then
    // "a\r\nb\r\nc\r\n".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Empty text stays empty and gets no line break added.
    if (text.isEmpty())
        return text;
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

QString HtmlPageTitle(const QString& html)
{
    static const QRegularExpression title(QStringLiteral("<title\\b[^>]*>([^<]*)</title\\s*>"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString last;
    // Every match is visited and only the last one is kept; a title that holds a tag does not
    // match, because [^<]* stops at the tag.
    for (auto it = title.globalMatch(html); it.hasNext();)
        last = it.next().captured(1);
    return decodeEntities(last).simplified();
}

} // namespace vnk
