/*
 * Checks vnk::jetLike and vnk::JetPattern in three ways: a table of patterns and texts, byte texts
 * cut inside a UTF-8 character, and random cases measured against a reference matcher. The table
 * covers the *, ?, # and [set] wildcards, case folding inside and outside ASCII, % and _ taken as
 * plain characters, and empty patterns and texts. sameAsPlainMatch draws patterns and texts from a
 * fixed alphabet with a seeded generator. It gets the expected answer from plainMatch, which walks
 * UCS-4 code points, and stops at the first case where jetLike disagrees.
 */
#include "platform/JetLike.h"

#include <QtTest>

class TestJetLike : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a pattern, a text, and whether the text should match the pattern.
    void table_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("match");
        QTest::newRow("star middle") << "*词*" << "一个词语" << true;
        QTest::newRow("star no match") << "*词*" << "一个字" << false;
        QTest::newRow("exact") << "abc" << "ABC" << true;
        QTest::newRow("exact longer") << "abc" << "abcd" << false;
        QTest::newRow("prefix") << "ab*" << "ABxyz" << true;
        QTest::newRow("suffix") << "*yz" << "abXYZ" << true;
        QTest::newRow("suffix no") << "*yz" << "abXYZa" << false;
        QTest::newRow("two segments") << "*ab*cd*" << "xxABxxCDxx" << true;
        // Wildcards beside literal runs: the runs are looked for first.
        QTest::newRow("one char between runs") << "*知识?管理*" << "关于知识与管理" << true;
        // The ? must take exactly one character between the two runs, so the runs written side by
        // side fail.
        QTest::newRow("runs without the char") << "*知识?管理*" << "知识管理" << false;
        QTest::newRow("run in other case, digit after") << "*Qt#*" << "about qT6" << true;
        QTest::newRow("run missing") << "*Qt#*" << "about Q6" << false;
        QTest::newRow("run only in a set") << "*[ab]xyz?*" << "bXYZ!" << true;
        // Ä folds to ä, B folds to b, and ? takes c, so the run is split at the non-ASCII letter
        // and still matches.
        QTest::newRow("non-ascii letter breaks the run") << "*ÄB?*" << "äbc" << true;
        QTest::newRow("char before the run") << "*?知识*" << "x知识" << true;
        QTest::newRow("no char before the run") << "*?知识*" << "知识" << false;
        QTest::newRow("second place of the run") << "*ab?d*" << "abxe ABcd" << true;
        // The pattern needs at least four characters (digit, a, b, one more), but the text has
        // three.
        QTest::newRow("run at both ends") << "*#ab?*" << "1ab" << false;
        QTest::newRow("run, wide char in the gap") << "*kno?ledge*" << "KNO中LEDGE" << true;
        QTest::newRow("two segments order") << "*cd*ab*" << "xxABxxCDxx" << false;
        // A prefix and a suffix of three characters each need six characters, and the text has
        // five, so they cannot share the middle a.
        QTest::newRow("prefix and suffix overlap") << "aba*aba" << "ababa" << false;
        QTest::newRow("prefix and suffix") << "ab*ba" << "abba" << true;
        QTest::newRow("question") << "a?c" << "abc" << true;
        QTest::newRow("question chinese") << "中?国" << "中华国" << true;
        QTest::newRow("question needs one") << "a?c" << "ac" << false;
        QTest::newRow("hash digit") << "a#c" << "a5c" << true;
        QTest::newRow("hash not letter") << "a#c" << "abc" << false;
        QTest::newRow("set") << "[abc]x" << "Bx" << true;
        QTest::newRow("set range") << "[a-c]x" << "dx" << false;
        QTest::newRow("set negated") << "[!a-c]x" << "dx" << true;
        QTest::newRow("set negated no") << "[!a-c]x" << "bx" << false;
        QTest::newRow("percent literal") << "50%" << "50%" << true;
        // The % is a literal, so it must meet a % in the text.
        QTest::newRow("percent not wildcard") << "5%" << "5abc" << false;
        QTest::newRow("underscore literal") << "a_c" << "abc" << false;
        QTest::newRow("underscore itself") << "a_c" << "a_c" << true;
        QTest::newRow("star only") << "*" << "" << true;
        QTest::newRow("empty pattern") << "" << "" << true;
        QTest::newRow("empty pattern text") << "" << "a" << false;
        QTest::newRow("star star") << "**a**" << "bab" << true;
        QTest::newRow("greek case") << "*ΑΒΓ*" << "xαβγx" << true;
        QTest::newRow("mixed chinese english") << "*Qt框架*" << "使用QT框架开发" << true;
        QTest::newRow("star then question") << "*a?" << "xxab" << true;
        QTest::newRow("backtrack") << "*ab?d" << "abxabcd" << true;
        // Without a closing ] the [ is an ordinary character, compared without regard to case like
        // the rest.
        QTest::newRow("unclosed bracket literal") << "a[b" << "A[B" << true;
        QTest::newRow("all letters scan") << "*network*" << "a NETWORK b" << true;
        QTest::newRow("all letters scan no") << "*network*" << "a NETWOR b" << false;
        // Patterns with no ASCII or caseless character to look for first:
        // every spelling of a letter in another case is still found.
        QTest::newRow("fullwidth, other case") << "*ＡＢＣ*" << "关于ａｂｃ的记录" << true;
        QTest::newRow("fullwidth, mixed case") << "*ａＢｃ*" << "ＡｂＣ" << true;
        QTest::newRow("fullwidth, not there") << "*ＡＢＣ*" << "ABC ａｂ ｃ" << false;
        QTest::newRow("fullwidth at the very end") << "*Ｃ" << "记录ｃ" << true;
        QTest::newRow("cyrillic, other case") << "*привет*" << "ПРИВЕТ, мир" << true;
        QTest::newRow("cyrillic with one unknown") << "*При?ет*" << "xпРИвЕТ" << true;
        QTest::newRow("cyrillic, only other letters") << "*привет*" << "пока" << false;
        QTest::newRow("title case letter, upper in text") << "*ǅ*" << "aǄb" << true;
        QTest::newRow("title case letter, lower in text") << "*Ǆ*" << "ǆ" << true;
        QTest::newRow("accented letters only") << "É*É" << "éTÉ" << true;
        QTest::newRow("accented letters only, no end") << "É*É" << "éTE" << false;
        // Σ lowers to σ and never to ς, so the final sigma finds neither capital.
        QTest::newRow("final sigma stays itself") << "*ς*" << "ΣΑΣ" << false;
        QTest::newRow("fullwidth beside ascii") << "*Ａb*" << "xａB" << true;
        QTest::newRow("fullwidth beside ascii, apart") << "*Ａb*" << "ａ b" << false;
        QTest::newRow("ascii run, one unknown, fullwidth") << "*net?Ｗ*" << "NETxｗ" << true;
        QTest::newRow("ascii run, one unknown, no fullwidth") << "*net?Ｗ*" << "NETxw" << false;
        // Letters outside ASCII beside an ASCII run: each spelling of the
        // letter is looked for by its first byte.
        QTest::newRow("accent, upper case in text") << "*Café*" << "关于CAFÉ的记录" << true;
        QTest::newRow("accent, lower case in text") << "*CAFÉ*" << "une café" << true;
        QTest::newRow("accent missing") << "*Café*" << "Cafe" << false;
        QTest::newRow("accent, other accent") << "*Café*" << "Cafè" << false;
        QTest::newRow("accent, text cut before it") << "*Café*" << "Caf" << false;
        QTest::newRow("accent elsewhere, run elsewhere") << "*Café*" << "é caf" << false;
        QTest::newRow("accent at the start") << "é*" << "Éclair" << true;
        QTest::newRow("accent at the end") << "*é" << "CAFÉ" << true;
        QTest::newRow("accent after one unknown") << "?é" << "xÉ" << true;
        QTest::newRow("accent in a set") << "*caf[é]*" << "CAFÉ" << true;
        QTest::newRow("accent outside a negated set") << "[!é]" << "É" << false;
        QTest::newRow("accent beside chinese") << "*记录é*" << "一条记录É" << true;
        QTest::newRow("sharp s, capital in text") << "*straße*" << "STRAẞE" << true;
        QTest::newRow("capital sharp s finds itself") << "*ẞ*" << "GROẞ" << true;
        QTest::newRow("capital sharp s finds the small one") << "ẞ" << "ß" << true;
        // Folding maps one character to one character, so ß never stands for two s.
        QTest::newRow("sharp s is not ss") << "*ß*" << "STRASSE" << false;
        QTest::newRow("greek word, other case") << "*Σοφία*" << "Η ΣΟΦΊΑ" << true;
        // The accented ί and the plain Ι are different letters in either case.
        QTest::newRow("greek, other accent") << "*σοφία*" << "ΣΟΦΙΑ" << false;
        QTest::newRow("greek iota subscript, capital in text") << "*ᾀ*" << "ᾈ" << true;
        QTest::newRow("cyrillic beside ascii") << "*Qt для*" << "QT ДЛЯ" << true;
        QTest::newRow("kelvin sign finds itself") << "*\u212A*" << "273 \u212A" << true;
        // Many characters sharing the letter's first byte before it, or none.
        QTest::newRow("letter after many of its script") << "*п*" << QString(QStringLiteral("д").repeated(40) + "П") << true;
        QTest::newRow("letter missing among its script") << "*п*" << QString(QStringLiteral("д").repeated(40)) << false;
        QTest::newRow("accent after many accents") << "*Café*" << QString(QStringLiteral("è").repeated(40) + "CAFÉ") << true;
        QTest::newRow("number among many numbers") << "*2024*" << QString(QStringLiteral("2023 ").repeated(40) + "2024") << true;
        QTest::newRow("number missing among numbers") << "*2024*" << QString(QStringLiteral("2023 ").repeated(40)) << false;
        QTest::newRow("digit and letter among digits") << "*1a*" << QString(QStringLiteral("1b").repeated(40) + "1A") << true;
        // A Chinese word is looked for by a byte inside its characters.
        QTest::newRow("chinese word at the start") << "*记录*" << "记录 0 knowledge" << true;
        QTest::newRow("chinese word at the end") << "*记录" << "一条记录" << true;
        QTest::newRow("chinese word, halves apart") << "*记录*" << "记 录" << false;
        QTest::newRow("chinese word, text shorter") << "*记录*" << "记" << false;
        QTest::newRow("chinese word after a near miss") << "*录记*" << "记录记" << true;
        QTest::newRow("chinese between ascii") << "*a记录b*" << "xA记录B" << true;
        // Folding treats U+212A as its own letter, so it does not equal ASCII k, while row 101
        // shows it still finds itself.
        QTest::newRow("kelvin sign is not k") << "*\u212A*" << "273 k" << false;
    }
    void table()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, match);
        // Each table row is checked once against the QString entry point.
        QCOMPARE(vnk::jetLike(pattern, text), match);
    }

    // Bytes as SQLite hands them over: a text may end inside a character.
    void cutText()
    {
        // The pattern is given as raw UTF-8, and matches() takes a pointer and a byte count, the
        // way SQLite passes text.
        const vnk::JetPattern cafe(QByteArrayLiteral("*caf\xC3\xA9*"));
        // The text stops after the lead byte of the é, so the é cannot be matched.
        QVERIFY(!cafe.matches("caf\xC3", 4));
        QVERIFY(!cafe.matches("caf\xC3\x89", 4)); // the length stops before the last byte
        // All six bytes are counted, and É matches é regardless of case.
        QVERIFY(cafe.matches("CAF\xC3\x89", 6));
        const vnk::JetPattern sharp(QByteArrayLiteral("*\xC3\x9F")); // *ß
        // Two of the three bytes of ẞ are not enough to match ß.
        QVERIFY(!sharp.matches("\xE1\xBA", 2));
        QVERIFY(sharp.matches("\xE1\xBA\x9E", 3)); // ẞ
    }

    // Every way through the matcher gives what a plain character-by-character
    // match gives, on random patterns and texts over letters whose case
    // changes in and outside ASCII, caseless ones and every wildcard.
    void sameAsPlainMatch()
    {
        // The alphabet holds ASCII letters with case pairs, É/é, both sharp s forms, the three
        // sigmas, a Cyrillic pair, caseless Chinese, the Kelvin sign beside k, a digit and a
        // space.
        const QString letters = QStringLiteral("caFCé\u00C9ßẞσΣςдД记录\u212Ak1 ");
        const QString wild = QStringLiteral("*?#");
        // A fixed seed gives the same 20000 cases on every run, so any failure can be reproduced.
        QRandomGenerator rng(4711);
        const auto pick = [&](const QString& from) { return from.at(rng.bounded(from.size())); };
        int matched = 0;
        for (int round = 0; round < 20000; ++round) {
            QString pattern;
            const int plen = 1 + rng.bounded(6);
            for (int i = 0; i < plen; ++i) {
                // Out of ten draws, six add a letter, three add a wildcard and one adds a
                // two-letter set. The set is negated one time in three. No '-' is in the alphabet,
                // so sets never hold ranges.
                const int kind = rng.bounded(10);
                if (kind < 6)
                    pattern += pick(letters);
                else if (kind < 9)
                    pattern += pick(wild);
                else
                    pattern += QStringLiteral("[") + (rng.bounded(3) == 0 ? QStringLiteral("!") : QString()) + pick(letters)
                               + pick(letters) + QStringLiteral("]");
            }
            QString text;
            // Texts are 0 to 8 characters long, so empty texts are covered.
            const int tlen = rng.bounded(9);
            for (int i = 0; i < tlen; ++i)
                text += pick(letters);
            const bool expected = plainMatch(pattern.toUcs4(), 0, text.toUcs4(), 0);
            matched += expected ? 1 : 0;
            if (vnk::jetLike(pattern, text) != expected)
                QFAIL(qPrintable(QStringLiteral("\"%1\" LIKE \"%2\" should be %3").arg(text, pattern).arg(expected)));
        }
        // The threshold guards against the random cases proving only that non-matches are refused.
        QVERIFY(matched > 500); // the cases hold matches, not only refusals
    }

private:
    // ASCII A–Z is lowered by adding 32. Any other code point is lowered by Qt, unless the result
    // falls inside ASCII: U+212A would lower to k (0x6B), so fold returns U+212A unchanged. ẞ
    // lowers to ß and Σ to σ, so those pairs compare equal.
    static char32_t fold(char32_t c)
    {
        if (c < 128)
            return (c >= 'A' && c <= 'Z') ? c + 32 : c;
        const char32_t lower = QChar::toLower(c);
        return lower < 128 ? c : lower;
    }

    // Matches the pattern from index i against the text from index j by recursion. The cost grows
    // quickly with stars, but patterns here have at most 6 items and texts at most 8 characters.
    static bool plainMatch(const QList<uint>& p, qsizetype i, const QList<uint>& t, qsizetype j)
    {
        if (i == p.size())
            return j == t.size();
        const char32_t c = p[i];
        // A star either matches nothing (the pattern moves on) or takes one more text character
        // and is tried again.
        if (c == '*')
            return plainMatch(p, i + 1, t, j) || (j < t.size() && plainMatch(p, i, t, j + 1));
        // The text has run out, and any pattern item other than a star needs one character.
        if (j == t.size())
            return false;
        const char32_t ch = t[j];
        if (c == '[') {
            // A [ with no ] after it is not a set and falls through to the literal comparison
            // below.
            const qsizetype close = p.indexOf(']', i + 1);
            if (close >= 0) {
                qsizetype k = i + 1;
                // A ! right after [ negates the set. "[!]" has nothing after the ! and so is not
                // negated.
                const bool negated = k < close && p[k] == '!';
                if (negated)
                    ++k;
                bool in = false;
                for (; k < close; ++k)
                    in |= fold(p[k]) == fold(ch); // sets here hold no ranges
                // For a plain set the character must be in it; for a negated set it must be
                // outside.
                return in != negated && plainMatch(p, close + 1, t, j + 1);
            }
        }
        // ? takes any one character and # takes an ASCII digit; any other item must equal the text
        // character after folding.
        bool one = false;
        if (c == '?')
            one = true;
        else if (c == '#')
            one = ch >= '0' && ch <= '9';
        else
            one = fold(c) == fold(ch);
        return one && plainMatch(p, i + 1, t, j + 1);
    }
};

// The test runs without a widget application, since no windows are needed.
QTEST_GUILESS_MAIN(TestJetLike)
#include "tst_jetlike.moc"
