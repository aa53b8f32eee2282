#pragma once
#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

namespace vnk {

// A LIKE pattern with the wildcards of the Jet engine: "*" any run of
// characters, "?" one character, "#" one digit, "[abc]" / "[a-z]" one of a
// set, "[!abc]" none of a set. Matching ignores letter case; "%" and "_" are
// ordinary characters. A pattern is compiled once and matched many times.
class JetPattern {
public:
    explicit JetPattern(const QByteArray& utf8Pattern);
    bool matches(const char* utf8Text, size_t length) const;
    bool matches(const QString& text) const;

private:
    struct Token {
        enum Kind { Literal, AnyOne, Digit, Set, Star } kind = Literal;
        char32_t ch = 0;
        bool negated = false;
        std::vector<std::pair<char32_t, char32_t>> ranges;
    };
    bool matchGeneral(const char* utf8Text, size_t length) const;
    bool matchAroundRun(const char* utf8Text, size_t length) const;
    static bool singleMatches(const Token& token, char32_t ch);
    bool matchSegments(const char* text, size_t length) const;
    bool holdsRequiredLetter(const char* text, size_t length) const;

    std::vector<Token> m_tokens;
    // Fast form: literal byte segments separated by "*" (no other wildcards,
    // no letters whose case changes outside ASCII).
    bool m_fast = false;
    bool m_leadingStar = false;
    bool m_trailingStar = false;
    std::vector<std::string> m_segments; // ASCII letters lowered
    // General form: a literal run every match holds (ASCII letters lowered).
    std::string m_required;
    // A letter outside ASCII that changes case, which every match holds:
    // each of the characters that fold to it as written in UTF-8 (a text
    // with none of them is refused before it is decoded).
    std::vector<std::string> m_requiredLetter;
    std::string m_requiredLeads; // the first bytes of those spellings, each once
    // "*", characters and single wildcards, "*": matched where the run stands.
    bool m_anchoredByRun = false;
    size_t m_codePointsBeforeRun = 0;
};

bool jetLike(const QString& pattern, const QString& text);

} // namespace vnk
