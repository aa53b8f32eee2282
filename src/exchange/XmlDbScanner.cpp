/*
 * Scans decoded UTF-16 XML text that a source callback supplies in chunks, and returns one start
 * tag, end tag, text run or processing instruction per call to next(). It gives up as Unsure on
 * anything outside its subset. next() loops over scan(). scan() hands a '<' to markup() and
 * anything else to text(); each handler completes a token, asks for more input (NeedMore) or
 * refuses (Bad). On NeedMore, more() moves the unread tail to the buffer's start and appends a
 * chunk, and the token is scanned again from its start. Open element names are stacked in m_open
 * so end tags can be matched. Views from name() and text() point into m_buf or m_scratch, so they
 * last only until the buffer moves.
 */
#include "exchange/XmlDbScanner.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>

namespace vnk {

namespace {

bool isSpace(char16_t c)
{
    // Only the four XML white-space characters count; other Unicode spaces are ordinary characters
    // here.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Names of ASCII letters, digits, "_", "-" and "."; anything else is left
// to the general parser.
bool isNameStart(char16_t c)
{
    // Setting bit 0x20 folds ASCII upper case onto lower case, so 'A' (0x41) becomes 'a' (0x61);
    // no character outside the letters lands in a–z.
    const char16_t lower = c | 0x20;
    return (lower >= u'a' && lower <= u'z') || c == u'_';
}

bool isNameChar(char16_t c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

// Attributes and instructions whose names begin with "xml" (namespace
// declarations among them) are the general parser's to judge.
bool reserved(QStringView name)
{
    // The comparison ignores case, so "XMLNS" and "xml:lang" are both reserved, and a tag or
    // instruction holding one is refused.
    return name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive);
}

bool isXmlChar(char32_t c)
{
    // The Char production of XML 1.0: tab, LF and CR, and the planes without surrogates and
    // without U+FFFE and U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The character a reference names ("lt", "#65", "#x41"), or 0.
char32_t referenced(QStringView name)
{
    if (name == u"lt")
        return U'<';
    if (name == u"gt")
        return U'>';
    if (name == u"amp")
        return U'&';
    if (name == u"quot")
        return U'"';
    if (name == u"apos")
        return U'\'';
    // At most nine characters leaves room for eight decimal or seven hex digits, so code stays
    // below 2^32 and the loop cannot overflow char32_t.
    if (name.size() < 2 || name.size() > 9 || name[0] != u'#')
        return 0;
    // Only a lower-case 'x' marks hex; in "#X41" the 'X' is read as a digit and refused.
    const bool hex = name[1] == u'x';
    QStringView digits = name.mid(hex ? 2 : 1);
    if (digits.isEmpty())
        return 0;
    char32_t code = 0;
    for (QChar d : digits) {
        const char16_t c = d.unicode();
        int v = -1;
        if (c >= u'0' && c <= u'9')
            v = c - u'0';
        else if (hex && (c | 0x20) >= u'a' && (c | 0x20) <= u'f')
            v = (c | 0x20) - u'a' + 10;
        if (v < 0)
            return 0;
        code = code * (hex ? 16 : 10) + char32_t(v);
    }
    // Zero doubles as the failure value, and "&#0;" fails too because U+0000 is no XML character.
    // Example: "#x41" gives 4·16 + 1 = 65, 'A'.
    return isXmlChar(code) ? code : 0;
}

} // namespace

XmlDbScanner::Token XmlDbScanner::next()
{
    // Once Unsure has been given, no further input is read.
    if (m_unsure)
        return Unsure;
    if (m_done)
        return EndOfDocument;
    // A self-closing tag gives StartElement first, and its EndElement comes here on the next call
    // without reading. name() still shows the same name, because neither m_name nor the buffer has
    // changed.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_open.resize(size_t(m_openStarts.back()));
        m_openStarts.pop_back();
        --m_depth;
        return EndElement;
    }
    for (;;) {
        Token token = Unsure;
        // Skipped covers the declaration, comments and white space outside the root; the loop then
        // goes on to the next token.
        switch (scan(token)) {
        case Done: return token;
        case Skipped: continue;
        case Bad: m_unsure = true; return Unsure;
        case NeedMore: break;
        }
        // Only NeedMore reaches this point. When more() adds text, the loop scans the same token
        // again from m_pos.
        if (!more()) {
            // The end: fine only where the root element has closed.
            if (!m_sourceFailed && m_pos == m_end && m_rootSeen && m_depth == 0) {
                m_done = true;
                return EndOfDocument;
            }
            m_unsure = true;
            return Unsure;
        }
    }
}

bool XmlDbScanner::more()
{
    if (m_sourceDone)
        return false;
    // What is left of the buffer moves to its start; the buffer keeps its size.
    if (m_pos > 0) {
        // Moving the buffer makes offsets and views from earlier tokens stale; the token being
        // scanned is scanned again from offset 0.
        std::memmove(m_buf.data(), m_buf.data() + m_pos, size_t(m_end - m_pos) * sizeof(char16_t));
        m_end -= m_pos;
        m_pos = 0;
    }
    // Keeps the kChunkRoom characters the Source contract promises free after m_end; a token
    // spread over several chunks makes the buffer grow.
    if (qsizetype(m_buf.size()) < m_end + kChunkRoom)
        m_buf.resize(size_t(m_end + kChunkRoom));
    char16_t* const out = m_buf.data() + m_end;
    char16_t* const end = m_source(out);
    // A failed source is recorded apart from a finished one, so next() answers Unsure and not
    // EndOfDocument.
    if (!end) {
        m_sourceDone = m_sourceFailed = true;
        return false;
    }
    if (end == out) {
        m_sourceDone = true;
        return false;
    }
    m_end = end - m_buf.data();
    return true;
}

XmlDbScanner::Step XmlDbScanner::scan(Token& token)
{
    qsizetype at = m_pos;
    if (at == m_end)
        return NeedMore;
    // Handlers move only the copy `at`; m_pos changes only when the token is complete, so a
    // NeedMore leaves the token to be scanned again.
    const Step step = m_buf[size_t(at)] == u'<' ? markup(at, token) : text(at, token);
    if (step == Done || step == Skipped) {
        m_pos = at;
        // Set after the first token, so an XML declaration is accepted only at the very start.
        m_started = true;
    }
    // m_looked belongs to the token at m_pos. It is kept on NeedMore so the next attempt resumes
    // its search, and it is cleared otherwise.
    if (step != NeedMore)
        m_looked = 0;
    return step;
}

qsizetype XmlDbScanner::find(qsizetype from, QStringView what)
{
    // Text already searched for this token is not searched again.
    from = std::max(from, m_pos + m_looked);
    // By its first character, which the library looks for many at a time,
    // then the rest in place: a search for the whole string goes character by
    // character through values of many kilobytes.
    const QStringView rest(m_buf.data() + from, m_end - from);
    for (qsizetype found = rest.indexOf(what.front()); found >= 0; found = rest.indexOf(what.front(), found + 1))
        if (rest.sliced(found).startsWith(what))
            return from + found;
    // A long value comes in many chunks: the next search starts where this
    // one could not have missed the end.
    m_looked = std::max<qsizetype>(0, m_end - m_pos - (what.size() - 1));
    return -1;
}

XmlDbScanner::Step XmlDbScanner::text(qsizetype& at, Token& token)
{
    const char16_t* const b = m_buf.data();
    if (m_depth == 0) {
        // Outside the root element only white space.
        qsizetype i = at;
        while (i < m_end && isSpace(b[i]))
            ++i;
        // scan() calls text() only on a character other than '<', so i == at means a non-space
        // character outside the root, which is refused. Spaces that reach the buffer's end are
        // skipped.
        if (i == at || (i < m_end && b[i] != u'<'))
            return Bad;
        at = i;
        return Skipped;
    }
    // A text run cut by the chunk's end waits for more, so each run between tags comes as a single
    // Characters token.
    const qsizetype lt = find(at, u"<");
    if (lt < 0)
        return NeedMore;
    if (!content(at, lt, true, false))
        return Bad;
    at = lt;
    token = Characters;
    return Done;
}

XmlDbScanner::Step XmlDbScanner::markup(qsizetype& at, Token& token)
{
    const char16_t* const b = m_buf.data();
    // The character after '<' decides the kind of markup.
    if (at + 1 >= m_end)
        return NeedMore;
    switch (b[at + 1]) {
    case u'/': token = EndElement; return endTag(at);
    case u'?': return instruction(at, token);
    case u'!': {
        const QStringView rest(b + at, m_end - at);
        if (rest.startsWith(QLatin1String("<!--")))
            return comment(at);
        if (rest.startsWith(QLatin1String("<![CDATA["))) {
            if (m_depth == 0)
                return Bad;
            token = Characters;
            return cdata(at);
        }
        // A DOCTYPE or anything else of the kind: the general parser's.
        const bool cut = QStringView(u"<![CDATA[").startsWith(rest) || QStringView(u"<!--").startsWith(rest);
        return cut ? NeedMore : Bad;
    }
    default: token = StartElement; return startTag(at);
    }
}

// A name touching m_end gives NeedMore, since it may go on in the next chunk.
XmlDbScanner::Step XmlDbScanner::pastName(qsizetype& i) const
{
    if (i == m_end)
        return NeedMore;
    if (!isNameStart(m_buf[size_t(i)]))
        return Bad;
    while (i < m_end && isNameChar(m_buf[size_t(i)]))
        ++i;
    return i == m_end ? NeedMore : Done;
}

XmlDbScanner::Step XmlDbScanner::startTag(qsizetype& at)
{
    const char16_t* const b = m_buf.data();
    qsizetype i = at + 1;
    const qsizetype name = i;
    if (const Step step = pastName(i); step != Done)
        return step;
    const qsizetype nameSize = i - name;
    // Once the root has closed, the depth is back at 0 with m_rootSeen set.
    if (m_rootSeen && m_depth == 0)
        return Bad; // a second root element is no document
    // Earlier values stay in m_attributes but are hidden by the count, so the slots are reused
    // from tag to tag.
    m_attributeCount = 0;
    bool empty = false;
    for (;;) {
        const qsizetype space = i;
        while (i < m_end && isSpace(b[i]))
            ++i;
        if (i == m_end)
            return NeedMore;
        if (b[i] == u'>') {
            ++i;
            break;
        }
        if (b[i] == u'/') {
            if (i + 1 == m_end)
                return NeedMore;
            if (b[i + 1] != u'>')
                return Bad;
            i += 2;
            empty = true;
            break;
        }
        // Each attribute must follow white space, so <a b="1"c="2"> is refused.
        if (i == space)
            return Bad;
        const qsizetype attribute = i;
        if (const Step step = pastName(i); step != Done)
            return step;
        const QStringView attributeName(b + attribute, i - attribute);
        if (reserved(attributeName))
            return Bad;
        // Names are compared through their offsets in the buffer. attribute() reads them the same
        // way, which holds while the buffer is not moved.
        for (size_t k = 0; k < m_attributeCount; ++k)
            if (QStringView(b + m_attributes[k].name, m_attributes[k].size) == attributeName)
                return Bad; // given twice
        while (i < m_end && isSpace(b[i]))
            ++i;
        if (i == m_end)
            return NeedMore;
        if (b[i] != u'=')
            return Bad;
        ++i;
        while (i < m_end && isSpace(b[i]))
            ++i;
        if (i == m_end)
            return NeedMore;
        const char16_t quote = b[i];
        if (quote != u'"' && quote != u'\'')
            return Bad;
        ++i;
        // A value ends at the first quote of its own kind; the other kind may stand inside it.
        const qsizetype close = QStringView(b + i, m_end - i).indexOf(QChar(quote));
        if (close < 0)
            return NeedMore;
        if (!content(i, i + close, true, true))
            return Bad;
        if (m_attributes.size() <= m_attributeCount)
            m_attributes.resize(m_attributeCount + 1);
        // The value is copied because m_text may point into m_scratch, which the next content()
        // call overwrites.
        m_attributes[m_attributeCount++] = {attribute, attributeName.size(), m_text.toString()};
        i += close + 1;
    }
    // m_openStarts records where this name begins in m_open, so endTag() can compare it and cut it
    // off.
    m_openStarts.push_back(qsizetype(m_open.size()));
    m_open.append(b + name, size_t(nameSize));
    ++m_depth;
    m_rootSeen = true;
    m_name = name;
    m_nameSize = nameSize;
    // For <a/> the depth is already raised; next() lowers it when it gives the pending EndElement.
    m_pendingEnd = empty;
    at = i;
    return Done;
}

XmlDbScanner::Step XmlDbScanner::endTag(qsizetype& at)
{
    const char16_t* const b = m_buf.data();
    qsizetype i = at + 2;
    const qsizetype name = i;
    // The name is scanned loosely; the comparison with the stored name decides. "</a >" matches a
    // start tag "a" after trimming.
    while (i < m_end && isNameChar(b[i]))
        ++i;
    while (i < m_end && isSpace(b[i]))
        ++i;
    if (i == m_end)
        return NeedMore;
    // An end tag at depth 0 has nothing to close.
    if (b[i] != u'>' || m_depth == 0)
        return Bad;
    const QStringView open = QStringView(m_open).mid(m_openStarts.back());
    if (QStringView(b + name, i - name).trimmed() != open)
        return Bad;
    m_open.resize(size_t(m_openStarts.back()));
    m_openStarts.pop_back();
    --m_depth;
    m_name = name;
    // m_name points at the end tag's own name in the buffer; its size comes from the stored name.
    m_nameSize = open.size();
    at = i + 1;
    return Done;
}

XmlDbScanner::Step XmlDbScanner::instruction(qsizetype& at, Token& token)
{
    const char16_t* const b = m_buf.data();
    qsizetype i = at + 2;
    const qsizetype name = i;
    if (const Step step = pastName(i); step != Done)
        return step;
    const QStringView target(b + name, i - name);
    const qsizetype found = find(i, u"?>");
    if (found < 0)
        return NeedMore;
    const qsizetype close = found - i;
    // The declaration is taken only at offset 0 before any token. Elsewhere "<?xml" is reserved
    // and refused below.
    if (target.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0 && at == 0 && !m_started) {
        if (declaration(at, i + close + 2) != Done)
            return Bad;
        at = i + close + 2;
        return Skipped;
    }
    // The target must be followed by white space or directly by "?>": "<?pi?>" passes and
    // "<?pi@x?>" is refused.
    if (reserved(target) || (close > 0 && !isSpace(b[i])))
        return Bad;
    qsizetype data = i;
    while (data < i + close && isSpace(b[data]))
        ++data;
    if (!content(data, i + close, false, false))
        return Bad;
    // With references off, content() rewrites only CRs. A rewritten m_text points into m_scratch
    // instead of the buffer, and that case is refused here.
    if (m_text.utf16() != b + data)
        return Bad; // line ends inside: the general parser's
    m_name = name;
    m_nameSize = target.size();
    at = i + close + 2;
    token = Instruction;
    return Done;
}

XmlDbScanner::Step XmlDbScanner::comment(qsizetype& at)
{
    const char16_t* const b = m_buf.data();
    const qsizetype from = at + 4;
    // The first "--" must be followed by '>', so a "--" inside a comment is refused; the character
    // after it has to be in the buffer first.
    const qsizetype found = find(from, u"--");
    if (found < 0 || found + 2 >= m_end)
        return NeedMore;
    const qsizetype dashes = found - from;
    // content() is used only for its check here; the m_text it leaves is not used.
    if (b[from + dashes + 2] != u'>' || !content(from, from + dashes, false, false))
        return Bad;
    at = from + dashes + 3;
    return Skipped;
}

XmlDbScanner::Step XmlDbScanner::cdata(qsizetype& at)
{
    const qsizetype from = at + 9;
    // CDATA is taken as written, without references; its first "]]>" ends it.
    const qsizetype found = find(from, u"]]>");
    if (found < 0)
        return NeedMore;
    const qsizetype close = found - from;
    if (!content(from, from + close, false, false))
        return Bad;
    at = from + close + 3;
    return Done;
}

XmlDbScanner::Step XmlDbScanner::declaration(qsizetype at, qsizetype end)
{
    // Static, so the pattern is built once. Anchored, the whole declaration must match: version
    // "1.0" first, then an optional encoding and an optional standalone, in that order.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral(
        "<\\?xml[ \t\r\n]+version[ \t\r\n]*=[ \t\r\n]*(\"1\\.0\"|'1\\.0')"
        "([ \t\r\n]+encoding[ \t\r\n]*=[ \t\r\n]*(\"[A-Za-z][A-Za-z0-9._-]*\"|'[A-Za-z][A-Za-z0-9._-]*'))?"
        "([ \t\r\n]+standalone[ \t\r\n]*=[ \t\r\n]*(\"(yes|no)\"|'(yes|no)'))?[ \t\r\n]*\\?>")));
    return form.match(QStringView(m_buf.data() + at, end - at).toString()).hasMatch() ? Done : Bad;
}

// A first pass checks each character and notes whether anything needs rewriting. Only then does a
// second pass copy into m_scratch; otherwise m_text points into the buffer.
bool XmlDbScanner::content(qsizetype from, qsizetype to, bool references, bool attributeValue)
{
    const char16_t* const begin = m_buf.data() + from;
    const char16_t* const end = m_buf.data() + to;
    bool plain = true;
    for (const char16_t* p = begin; p < end; ++p) {
        const char16_t c = *p;
        // None of 0x40–0xD7FF needs a check, so most characters pass here at once.
        if (c >= 0x40 && c < 0xD800)
            continue; // most of any text
        if (c < 0x20) {
            // A CR always needs rewriting, and tab and LF need it only in an attribute value.
            // Other control characters are no XML characters.
            if (c == u'\r' || (attributeValue && (c == u'\t' || c == u'\n')))
                plain = false;
            else if (c != u'\t' && c != u'\n')
                return false;
        } else if (c < 0x40) {
            if (c == u'&' && references)
                plain = false;
            else if (c == u'<' && attributeValue)
                return false;
            else if (c == u'>' && references && p - begin >= 2 && p[-1] == u']' && p[-2] == u']')
                return false; // "]]>" may not stand in text
        } else if (c <= 0xDBFF) {
            // A high surrogate needs a low one inside the range; a pair cut by `to` is refused.
            if (p + 1 == end || p[1] < 0xDC00 || p[1] > 0xDFFF)
                return false;
            ++p;
        } else if (c <= 0xDFFF || c == 0xFFFE || c == 0xFFFF) {
            return false;
        }
    }
    if (plain) {
        m_text = QStringView(begin, end);
        return true;
    }
    // Line ends become LF (and white space a blank in an attribute value),
    // references the characters they name.
    m_scratch.resize(end - begin);
    char16_t* out = reinterpret_cast<char16_t*>(m_scratch.data());
    char16_t* const outBegin = out;
    for (const char16_t* p = begin; p < end; ++p) {
        const char16_t c = *p;
        if (c == u'\r') {
            *out++ = attributeValue ? u' ' : u'\n';
            if (p + 1 < end && p[1] == u'\n')
                ++p;
        } else if (attributeValue && (c == u'\t' || c == u'\n')) {
            *out++ = u' ';
        } else if (c == u'&' && references) {
            const char16_t* semicolon = p + 1;
            // The search for ';' goes only a few characters; a name longer than nine is refused by
            // referenced().
            while (semicolon < end && semicolon - p <= 10 && *semicolon != u';')
                ++semicolon;
            if (semicolon == end || *semicolon != u';')
                return false;
            const char32_t code = referenced(QStringView(p + 1, semicolon));
            if (code == 0)
                return false;
            // Above U+FFFF a surrogate pair is written: "&#x1F600;" gives 0xD83D 0xDE00.
            if (code > 0xFFFF) {
                *out++ = QChar::highSurrogate(code);
                *out++ = QChar::lowSurrogate(code);
            } else {
                *out++ = char16_t(code);
            }
            p = semicolon;
        } else {
            *out++ = c;
        }
    }
    // m_text now points into m_scratch, which holds until the next content() call.
    m_text = QStringView(outBegin, out);
    return true;
}

QString XmlDbScanner::attribute(QStringView name) const
{
    // A linear search over the current start tag's attributes. A null QString means absent, unlike
    // an empty value.
    for (size_t k = 0; k < m_attributeCount; ++k)
        if (QStringView(m_buf.data() + m_attributes[k].name, m_attributes[k].size) == name)
            return m_attributes[k].value;
    return QString();
}

} // namespace vnk
