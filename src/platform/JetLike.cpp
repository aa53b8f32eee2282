#include "platform/JetLike.h"

#include <QChar>
#include <cstring>
#include <algorithm>
#include <unordered_map>

namespace vnk {

static char32_t foldCase(char32_t c)
{
    if (c < 128)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // ASCII letters fold only among themselves (the byte search knows no
    // other spelling of them): the Kelvin sign stays itself.
    const char32_t lower = QChar::toLower(c);
    return lower < 128 ? c : lower;
}

static const std::unordered_map<char32_t, std::vector<char32_t>>& otherCases();

// A character no other character folds to and that has no other case: its
// bytes alone find it.
static bool caseless(char32_t c)
{
    if (QChar::toLower(c) != c || QChar::toUpper(c) != c)
        return false;
    // A few lower-case letters have an upper case that lowers to them but
    // not back (ẞ to ß, ᾈ to ᾀ): they need the table of other cases.
    if (c == 0xDF || (c >= 0x1F80 && c <= 0x1FFF))
        return otherCases().count(c) == 0;
    return true;
}

// Every character outside ASCII whose lower case is another character, by
// that lower case: made once, on the first pattern that needs it.
static const std::unordered_map<char32_t, std::vector<char32_t>>& otherCases()
{
    static const std::unordered_map<char32_t, std::vector<char32_t>> table = [] {
        std::unordered_map<char32_t, std::vector<char32_t>> t;
        for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const char32_t lower = foldCase(c);
            if (lower != c)
                t[lower].push_back(c);
        }
        return t;
    }();
    return table;
}

// The UTF-8 forms of every character that folds to `folded`.
static std::vector<std::string> foldingTo(char32_t folded)
{
    std::vector<char32_t> chars;
    if (foldCase(folded) == folded)
        chars.push_back(folded);
    const auto& table = otherCases();
    if (const auto it = table.find(folded); it != table.end())
        chars.insert(chars.end(), it->second.begin(), it->second.end());
    std::vector<std::string> forms;
    for (char32_t c : chars)
        forms.push_back(QString::fromUcs4(&c, 1).toStdString());
    return forms;
}

static std::u32string decodeUtf8(const char* s, size_t n)
{
    std::u32string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        char32_t c;
        int extra;
        if (b < 0x80) { c = b; extra = 0; }
        else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; extra = 1; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; extra = 2; }
        else if ((b & 0xF8) == 0xF0) { c = b & 0x07; extra = 3; }
        else { out.push_back(0xFFFD); ++i; continue; }
        if (i + extra >= n) { // truncated sequence at the end
            out.push_back(0xFFFD);
            break;
        }
        ++i;
        for (int k = 0; k < extra && i < n; ++k, ++i)
            c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        out.push_back(c);
    }
    return out;
}

JetPattern::JetPattern(const QByteArray& utf8Pattern)
{
    const std::u32string p = decodeUtf8(utf8Pattern.constData(), static_cast<size_t>(utf8Pattern.size()));
    for (size_t i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        Token t;
        t.kind = Token::Literal;
        if (c == U'*') {
            if (!m_tokens.empty() && m_tokens.back().kind == Token::Star)
                continue;
            t.kind = Token::Star;
        } else if (c == U'?') {
            t.kind = Token::AnyOne;
        } else if (c == U'#') {
            t.kind = Token::Digit;
        } else if (c == U'[') {
            // A set runs to the next "]"; without one the "[" is literal.
            size_t close = p.find(U']', i + 1);
            if (close == std::u32string::npos) {
                t.ch = foldCase(c);
            } else {
                t.kind = Token::Set;
                size_t j = i + 1;
                if (j < close && p[j] == U'!') {
                    t.negated = true;
                    ++j;
                }
                while (j < close) {
                    char32_t lo = foldCase(p[j]);
                    char32_t hi = lo;
                    if (j + 2 < close && p[j + 1] == U'-') {
                        hi = foldCase(p[j + 2]);
                        j += 3;
                    } else {
                        ++j;
                    }
                    if (hi < lo)
                        std::swap(lo, hi);
                    t.ranges.emplace_back(lo, hi);
                }
                // "[]" matches nothing in Jet; "[!]" any one character.
                i = close;
            }
        } else {
            t.ch = foldCase(c);
        }
        m_tokens.push_back(std::move(t));
    }

    // The fast form: only literals and stars, literals either ASCII or caseless.
    m_fast = true;
    for (const Token& t : m_tokens) {
        if (t.kind == Token::Star)
            continue;
        if (t.kind != Token::Literal || (t.ch >= 128 && !caseless(t.ch))) {
            m_fast = false;
            break;
        }
    }
    if (!m_fast) {
        // Every match holds each run of plain literals: the longest one is
        // looked for in the bytes first, and a text without it is refused
        // before it is decoded at all.
        std::string run, longest;
        size_t runStart = 0, longestStart = 0;
        for (size_t i = 0; i < m_tokens.size(); ++i) {
            const Token& t = m_tokens[i];
            if (t.kind == Token::Literal && (t.ch < 128 || caseless(t.ch))) {
                if (run.empty())
                    runStart = i;
                run += QString::fromUcs4(&t.ch, 1).toStdString();
                continue;
            }
            if (run.size() > longest.size()) {
                longest = run;
                longestStart = runStart;
            }
            run.clear();
        }
        if (run.size() > longest.size()) {
            longest = run;
            longestStart = runStart;
        }
        m_required = longest;
        for (const Token& t : m_tokens)
            if (t.kind == Token::Literal && t.ch >= 128 && !caseless(t.ch)) {
                m_requiredLetter = foldingTo(t.ch);
                for (const std::string& form : m_requiredLetter)
                    if (m_requiredLeads.find(form[0]) == std::string::npos)
                        m_requiredLeads += form[0];
                break;
            }
        // "*" + single characters + "*" (a searched word with "?" or "#"):
        // each place of the run in the text fixes where a match would start.
        const size_t n = m_tokens.size();
        bool innerStar = false;
        for (size_t i = 1; i + 1 < n; ++i)
            innerStar |= m_tokens[i].kind == Token::Star;
        if (!m_required.empty() && n >= 3 && m_tokens.front().kind == Token::Star && m_tokens.back().kind == Token::Star
            && !innerStar) {
            m_anchoredByRun = true;
            m_codePointsBeforeRun = longestStart - 1;
        }
    }
    if (m_fast) {
        m_leadingStar = !m_tokens.empty() && m_tokens.front().kind == Token::Star;
        m_trailingStar = !m_tokens.empty() && m_tokens.back().kind == Token::Star;
        std::string current;
        for (const Token& t : m_tokens) {
            if (t.kind == Token::Star) {
                if (!current.empty())
                    m_segments.push_back(current);
                current.clear();
                continue;
            }
            const QString s = QString::fromUcs4(&t.ch, 1);
            current += s.toStdString();
        }
        if (!current.empty())
            m_segments.push_back(current);
    }
}

static inline unsigned char lowerAscii(unsigned char b)
{
    return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + 32) : b;
}

static bool equalsAt(const char* text, const std::string& seg)
{
    for (size_t k = 0; k < seg.size(); ++k)
        if (lowerAscii(static_cast<unsigned char>(text[k])) != static_cast<unsigned char>(seg[k]))
            return false;
    return true;
}

// Finds seg (ASCII letters lowered) in text[from, end), ignoring ASCII case.
static const char* findSegment(const char* from, const char* end, const std::string& seg)
{
    const size_t n = seg.size();
    if (static_cast<size_t>(end - from) < n)
        return nullptr;
    // Anchor on one byte that is not an ASCII letter, found by memchr, and
    // compare around it. A byte inside a multi-byte character is the rarest
    // in text (the lead bytes of Chinese characters are few and everywhere);
    // a title is too short for memmem's preparation to pay off.
    size_t anchor = n;
    for (size_t k = 0; k < n; ++k) {
        const unsigned char b = static_cast<unsigned char>(seg[k]);
        if ((b & 0xC0) == 0x80) {
            anchor = k;
            break;
        }
        if (anchor == n && !(b >= 'a' && b <= 'z'))
            anchor = k;
    }
    const char* last = end - n; // last possible start
    if (anchor < n) {
        const char a = seg[anchor];
        const char* p = from + anchor;
        int misses = 0;
        while (p <= last + anchor) {
            p = static_cast<const char*>(memchr(p, a, static_cast<size_t>(last + anchor - p + 1)));
            if (!p)
                return nullptr;
            if (equalsAt(p - anchor, seg))
                return p - anchor;
            // The byte is everywhere in this text (digits among digits):
            // memmem is quicker from here when no letter needs folding.
            if (++misses == 16 && std::none_of(seg.begin(), seg.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
                return static_cast<const char*>(memmem(p - anchor, static_cast<size_t>(end - (p - anchor)), seg.data(), n));
            ++p;
        }
        return nullptr;
    }
    // Every byte is a letter: scan for either case of the first letter.
    const char lc = seg[0];
    const char uc = static_cast<char>(lc - 32);
    const char* pl = from;
    const char* pu = from;
    const size_t span = static_cast<size_t>(last - from + 1);
    const char* nl = static_cast<const char*>(memchr(pl, lc, span));
    const char* nu = static_cast<const char*>(memchr(pu, uc, span));
    while (nl || nu) {
        const char* cand;
        bool tookLower;
        if (nl && (!nu || nl < nu)) { cand = nl; tookLower = true; }
        else { cand = nu; tookLower = false; }
        if (equalsAt(cand, seg))
            return cand;
        if (tookLower)
            nl = (cand < last) ? static_cast<const char*>(memchr(cand + 1, lc, static_cast<size_t>(last - cand))) : nullptr;
        else
            nu = (cand < last) ? static_cast<const char*>(memchr(cand + 1, uc, static_cast<size_t>(last - cand))) : nullptr;
    }
    return nullptr;
}

bool JetPattern::matchSegments(const char* text, size_t length) const
{
    const char* p = text;
    const char* end = text + length;
    if (m_segments.empty())
        return m_leadingStar || length == 0;
    size_t first = 0;
    size_t lastIndex = m_segments.size();
    if (!m_leadingStar) {
        const std::string& s = m_segments.front();
        if (length < s.size() || !equalsAt(p, s))
            return false;
        p += s.size();
        first = 1;
        if (m_segments.size() == 1 && !m_trailingStar)
            return p == end;
    }
    if (!m_trailingStar) {
        const std::string& s = m_segments.back();
        if (static_cast<size_t>(end - p) < s.size() || !equalsAt(end - s.size(), s))
            return false;
        end -= s.size();
        --lastIndex;
    }
    for (size_t i = first; i < lastIndex; ++i) {
        const char* found = findSegment(p, end, m_segments[i]);
        if (!found)
            return false;
        p = found + m_segments[i].size();
    }
    return true;
}

// One code point of UTF-8 at p, which moves past it; malformed bytes count
// as one character each.
static inline char32_t nextCodePoint(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char b = *p++;
    if (b < 0x80)
        return b;
    int extra;
    char32_t c;
    if ((b & 0xE0) == 0xC0) { c = b & 0x1F; extra = 1; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; extra = 2; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; extra = 3; }
    else return 0xFFFD;
    if (end - p < extra) {
        p = end;
        return 0xFFFD;
    }
    for (int k = 0; k < extra; ++k)
        c = (c << 6) | (*p++ & 0x3F);
    return c;
}

static inline void skipCodePoint(const unsigned char*& p, const unsigned char* end)
{
    nextCodePoint(p, end);
}

bool JetPattern::singleMatches(const Token& tok, char32_t ch)
{
    switch (tok.kind) {
    case Token::Literal: return foldCase(ch) == tok.ch;
    case Token::AnyOne: return true;
    case Token::Digit: return ch >= U'0' && ch <= U'9';
    case Token::Set: {
        const char32_t c = foldCase(ch);
        bool in = false;
        for (const auto& r : tok.ranges)
            if (c >= r.first && c <= r.second) {
                in = true;
                break;
            }
        return tok.negated ? !in : in;
    }
    case Token::Star: return false;
    }
    return false;
}

// Matching on the bytes themselves, one code point at a time: no copy of the
// text, and a trailing "*" ends the work as soon as the rest has matched.
bool JetPattern::matchGeneral(const char* utf8Text, size_t length) const
{
    const unsigned char* t = reinterpret_cast<const unsigned char*>(utf8Text);
    const unsigned char* const end = t + length;
    const size_t n = m_tokens.size();
    size_t k = 0;
    size_t starToken = SIZE_MAX;
    const unsigned char* starText = nullptr;
    auto single = [](const Token& tok, char32_t ch) { return singleMatches(tok, ch); };
    while (t < end) {
        if (k < n && m_tokens[k].kind == Token::Star) {
            starToken = k++;
            starText = t;
            if (k == n)
                return true; // the rest of the text is the star's
            continue;
        }
        const unsigned char* next = t;
        if (k < n && single(m_tokens[k], nextCodePoint(next, end))) {
            ++k;
            t = next;
        } else if (starToken != SIZE_MAX) {
            k = starToken + 1;
            skipCodePoint(starText, end);
            t = starText;
        } else {
            return false;
        }
    }
    while (k < n && m_tokens[k].kind == Token::Star)
        ++k;
    return k == n;
}

bool JetPattern::matchAroundRun(const char* utf8Text, size_t length) const
{
    const char* const end = utf8Text + length;
    const size_t middle = m_tokens.size() - 2;
    for (const char* run = findSegment(utf8Text, end, m_required); run;
         run = findSegment(run + 1, end, m_required)) {
        // Back by as many characters as the pattern has before the run.
        const unsigned char* start = reinterpret_cast<const unsigned char*>(run);
        const unsigned char* const begin = reinterpret_cast<const unsigned char*>(utf8Text);
        size_t back = m_codePointsBeforeRun;
        while (back > 0 && start > begin) {
            --start;
            while (start > begin && (*start & 0xC0) == 0x80)
                --start;
            --back;
        }
        if (back > 0)
            continue;
        const unsigned char* t = start;
        const unsigned char* const stop = reinterpret_cast<const unsigned char*>(end);
        size_t k = 0;
        for (; k < middle && t < stop; ++k)
            if (!singleMatches(m_tokens[k + 1], nextCodePoint(t, stop)))
                break;
        if (k == middle)
            return true;
    }
    return false;
}

bool JetPattern::holdsRequiredLetter(const char* text, size_t length) const
{
    // One memchr pass for each lead byte of the letter's spellings: a lead
    // byte outside ASCII is rare in most texts, so the passes run at memory
    // speed and the spellings are compared only where one may start.
    const char* const end = text + length;
    for (const char lead : m_requiredLeads) {
        int misses = 0;
        for (const char* p = static_cast<const char*>(memchr(text, lead, length)); p;
             p = (p + 1 < end) ? static_cast<const char*>(memchr(p + 1, lead, static_cast<size_t>(end - p - 1))) : nullptr) {
            const size_t room = static_cast<size_t>(end - p);
            for (const std::string& form : m_requiredLetter)
                if (form[0] == lead && form.size() <= room && std::memcmp(p, form.data(), form.size()) == 0)
                    return true;
            // A text in the letter's own script has the lead byte everywhere:
            // past a few misses, a search for each whole spelling is quicker.
            if (++misses == 16) {
                for (const std::string& form : m_requiredLetter)
                    if (form[0] == lead && memmem(p, room, form.data(), form.size()))
                        return true;
                break;
            }
        }
    }
    return false;
}

bool JetPattern::matches(const char* utf8Text, size_t length) const
{
    if (m_fast)
        return matchSegments(utf8Text, length);
    if (!m_requiredLetter.empty() && !holdsRequiredLetter(utf8Text, length))
        return false;
    if (m_anchoredByRun)
        return matchAroundRun(utf8Text, length);
    if (!m_required.empty() && !findSegment(utf8Text, utf8Text + length, m_required))
        return false;
    return matchGeneral(utf8Text, length);
}

bool JetPattern::matches(const QString& text) const
{
    const QByteArray utf8 = text.toUtf8();
    return matches(utf8.constData(), static_cast<size_t>(utf8.size()));
}

bool jetLike(const QString& pattern, const QString& text)
{
    return JetPattern(pattern.toUtf8()).matches(text);
}

} // namespace vnk
