/*
 * Reads HTML by offsets without building a tree. scanTags walks from each "<" and steps over
 * comments, declarations and a "<" that starts no tag. It reads each tag's name, leaves attributes
 * to readTagRest, and jumps over the content of raw-text elements. Each HtmlTag keeps its start
 * and end offsets in the source. decodeEntities turns numeric and a short list of named entities
 * into characters. applyEdits splices replacement text over ranges in one pass.
 */
#include "records/html/HtmlScan.h"

#include "common/html/HtmlComment.h"

#include <algorithm>

namespace vnk {

namespace {

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
        || c == QLatin1Char('\f');
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Elements whose content is text to the browser, never markup.
bool isRawTextElement(QStringView name)
{
    for (const char* raw : {"script", "style", "xmp", "textarea", "title"})
        if (name.compare(QLatin1String(raw), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// Names are lowercased when read, so `lowerName` must be lower case; the first attribute with that
// name wins.
const HtmlAttribute* HtmlTag::attribute(const QString& lowerName) const
{
    for (const HtmlAttribute& a : attributes)
        if (a.name == lowerName)
            return &a;
    return nullptr;
}

// Returns the index after ">" or "/>", or -1 when the text ends first or a quoted value is never
// closed.
qsizetype readTagRest(const QString& s, qsizetype i, QList<HtmlAttribute>* attributes, bool* selfClosing)
{
    const qsizetype n = s.size();
    for (;;) {
        // A slash counts as self-closing only directly before ">"; elsewhere it is skipped like a
        // blank.
        while (i < n && (isSpace(s[i]) || s[i] == QLatin1Char('/'))) {
            if (s[i] == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('>')) {
                if (selfClosing)
                    *selfClosing = true;
                return i + 2;
            }
            ++i;
        }
        if (i >= n)
            return -1;
        if (s[i] == QLatin1Char('>'))
            return i + 1;
        HtmlAttribute a;
        a.start = i;
        // A name runs to a blank, "/", ">" or "="; a leading "=" belongs to it.
        qsizetype j = i + 1;
        while (j < n && !isSpace(s[j]) && s[j] != QLatin1Char('/') && s[j] != QLatin1Char('>') && s[j] != QLatin1Char('='))
            ++j;
        a.end = j;
        bool unclosed = false;
        qsizetype k = j;
        while (k < n && isSpace(s[k]))
            ++k;
        if (k < n && s[k] == QLatin1Char('=')) {
            ++k;
            while (k < n && isSpace(s[k]))
                ++k;
            if (k < n && (s[k] == QLatin1Char('"') || s[k] == QLatin1Char('\''))) {
                a.quote = s[k];
                const qsizetype close = s.indexOf(a.quote, k + 1);
                // An unclosed quote runs the value to the end of the text. The attribute is still
                // appended before -1 is returned.
                unclosed = close < 0;
                a.valueStart = k + 1;
                a.valueEnd = close < 0 ? n : close;
                a.end = close < 0 ? n : close + 1;
            } else {
                // An unquoted value may hold "/". In "<a href=x/>" the value is "x/" and the tag
                // is not self-closing.
                qsizetype e = k;
                while (e < n && !isSpace(s[e]) && s[e] != QLatin1Char('>'))
                    ++e;
                a.valueStart = k;
                a.valueEnd = e;
                a.end = e;
            }
            i = a.end;
        } else {
            i = j;
        }
        if (attributes) {
            a.name = s.mid(a.start, j - a.start).toLower();
            if (a.valueStart >= 0)
                a.value = s.mid(a.valueStart, a.valueEnd - a.valueStart);
            attributes->append(a);
        }
        if (unclosed)
            return -1;
    }
}

QList<HtmlTag> scanTags(const QString& s, const QString& onlyName)
{
    QList<HtmlTag> tags;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype lt = s.indexOf(QLatin1Char('<'), i);
        if (lt < 0 || lt + 1 >= n)
            break;
        const QChar next = s[lt + 1];
        if (next == QLatin1Char('!') || next == QLatin1Char('?')) {
            // Comments end where htmlCommentEnd says. Any other "<!" or "<?" ends at the next ">",
            // or at the end of the text.
            if (QStringView(s).mid(lt, 4) == QLatin1String("<!--")) {
                i = htmlCommentEnd(s, lt);
            } else {
                const qsizetype close = s.indexOf(QLatin1Char('>'), lt + 2);
                i = close < 0 ? n : close + 1;
            }
            continue;
        }
        const bool closing = next == QLatin1Char('/');
        const qsizetype nameStart = lt + (closing ? 2 : 1);
        if (nameStart >= n || !isAsciiLetter(s[nameStart])) {
            if (closing && nameStart < n) {
                // "</>" is dropped, and "</" before anything but a letter
                // opens a comment that the next ">" ends.
                const qsizetype close = s.indexOf(QLatin1Char('>'), nameStart);
                i = close < 0 ? n : close + 1;
            } else {
                // Scanning resumes right after a "<" that starts no tag, so "a < b" yields
                // nothing.
                i = lt + 1; // a "<" in text
            }
            continue;
        }
        qsizetype j = nameStart;
        while (j < n && !isSpace(s[j]) && s[j] != QLatin1Char('/') && s[j] != QLatin1Char('>'))
            ++j;
        const QStringView name = QStringView(s).mid(nameStart, j - nameStart);
        const bool wanted = onlyName.isEmpty() || name.compare(onlyName, Qt::CaseInsensitive) == 0;
        HtmlTag tag;
        // Attributes are parsed only for wanted opening tags; otherwise readTagRest just finds the
        // end.
        const qsizetype end = readTagRest(s, j, wanted && !closing ? &tag.attributes : nullptr);
        // A tag that never ends stops the scan. If wanted, it is still listed, with its end at the
        // end of the text.
        i = end < 0 ? n : end;
        if (wanted) {
            tag.name = name.toString().toLower();
            tag.closing = closing;
            tag.start = lt;
            tag.end = i;
            tags.append(std::move(tag));
        }
        // This is checked for every opening tag, wanted or not, so a "<b>" inside a script's text
        // is never listed.
        if (!closing && isRawTextElement(name)) {
            // The skip stops at "</name" without passing it, so the closing tag is read by the
            // next round. Without a close, the rest of the text is skipped.
            const qsizetype close = s.indexOf(QStringLiteral("</") + name.toString(), i, Qt::CaseInsensitive);
            i = close < 0 ? n : close;
        }
    }
    return tags;
}

QString decodeEntities(const QString& text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    static const QList<QPair<QString, QChar>> named = {
        {QStringLiteral("amp"), QLatin1Char('&')},   {QStringLiteral("lt"), QLatin1Char('<')},
        {QStringLiteral("gt"), QLatin1Char('>')},    {QStringLiteral("quot"), QLatin1Char('"')},
        {QStringLiteral("apos"), QLatin1Char('\'')}, {QStringLiteral("nbsp"), QChar(0xA0)},
        {QStringLiteral("colon"), QLatin1Char(':')}, {QStringLiteral("tab"), QLatin1Char('\t')},
        {QStringLiteral("newline"), QLatin1Char('\n')},
    };
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != QLatin1Char('&')) {
            out += text[i];
            continue;
        }
        if (i + 1 < n && text[i + 1] == QLatin1Char('#')) {
            qsizetype j = i + 2;
            const bool hex = j < n && (text[j] == QLatin1Char('x') || text[j] == QLatin1Char('X'));
            if (hex)
                ++j;
            const qsizetype digitsStart = j;
            while (j < n && (hex ? isxdigit(text[j].unicode()) != 0 && text[j].unicode() < 128
                                 : text[j].isDigit() && text[j].unicode() < 128))
                ++j;
            if (j > digitsStart) {
                bool ok = false;
                // At most the first 8 digits are parsed. A value of 0, one above 0x10FFFF or a
                // failed parse leaves the "&" as text.
                const uint code = text.mid(digitsStart, j - digitsStart).left(8).toUInt(&ok, hex ? 16 : 10);
                if (ok && code > 0 && code <= 0x10FFFF) {
                    out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
                    // The ";" is optional, so "&#65;" and "&#65" both give "A". i is set one short
                    // because the loop adds one.
                    if (j < n && text[j] == QLatin1Char(';'))
                        ++j;
                    i = j - 1;
                    continue;
                }
            }
            out += text[i];
            continue;
        }
        bool done = false;
        for (const auto& [name, ch] : named) {
            // A named entity matches when the next characters begin with its name in any case,
            // with an optional ";". So "&AMP;" gives "&", and "&ltx" gives "<" then "x".
            if (text.mid(i + 1, name.size()).compare(name, Qt::CaseInsensitive) == 0) {
                qsizetype j = i + 1 + name.size();
                if (j < n && text[j] == QLatin1Char(';'))
                    ++j;
                out += ch;
                i = j - 1;
                done = true;
                break;
            }
        }
        if (!done)
            out += text[i];
    }
    return out;
}

QString applyEdits(const QString& text, QList<TextEdit> edits)
{
    // One pass from the start: the text between the edits is copied once.
    std::sort(edits.begin(), edits.end(), [](const TextEdit& a, const TextEdit& b) { return a.start < b.start; });
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    for (const TextEdit& e : edits) {
        out += QStringView(text).mid(at, e.start - at);
        out += e.text;
        // The next copy starts at this edit's end, so start..end is replaced by e.text. An edit
        // whose start equals its end only inserts.
        at = e.end;
    }
    out += QStringView(text).mid(at);
    return out;
}

} // namespace vnk
