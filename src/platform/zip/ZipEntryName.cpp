/*
 * Picks the bytes and UTF-8 flag each entry name is stored with, turns stored bytes back into
 * text, and reduces an entry name to a relative path that cannot leave its folder.
 */
#include "platform/zip/ZipEntryName.h"

#include "platform/Gbk.h"

#include <QStringDecoder>
#include <QStringList>

namespace vnk {

static bool isAscii(const QByteArray& bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

static bool readsAsUtf8(const QByteArray& bytes)
{
    // Stateless keeps no partial sequence between calls, so hasError reflects this one input
    // alone.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    [[maybe_unused]] const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

EncodedEntryName encodeEntryName(const QString& name)
{
    const QByteArray latin = name.toUtf8();
    if (isAscii(latin))
        return {latin, false};
    if (gbkHolds(name)) {
        const QByteArray gbk = gbkEncode(name);
        // GBK bytes that also form valid UTF-8 could be shown as different text by a reader that
        // guesses UTF-8, so such names fall through to flagged UTF-8.
        if (!readsAsUtf8(gbk))
            return {gbk, false};
    }
    return {latin, true};
}

QString decodeEntryName(const QByteArray& raw, bool utf8)
{
    // ASCII bytes decode the same either way, so only non-ASCII unflagged names go through GBK.
    if (utf8 || isAscii(raw))
        return QString::fromUtf8(raw);
    return gbkDecode(raw);
}

QString safeEntryPath(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')))
        return {};
    // A name such as "C:x" would be absolute on Windows.
    if (n.size() >= 2 && n[1] == QLatin1Char(':') && n[0].isLetter())
        return {};
    QStringList kept;
    for (const QString& part : n.split(QLatin1Char('/'))) {
        // Parts are dropped, not refused: "a//./b/" keeps "a" and "b" and becomes "a/b".
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String(".."))
            return {};
        for (QChar c : part)
            if (c.unicode() < 32 || c.unicode() == 127)
                return {};
        kept << part;
    }
    return kept.join(QLatin1Char('/'));
}

} // namespace vnk
