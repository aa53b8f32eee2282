#include "platform/JetLike.h"

#include <QtTest>

class TestJetLike : public QObject {
    Q_OBJECT
private slots:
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
        QTest::newRow("runs without the char") << "*知识?管理*" << "知识管理" << false;
        QTest::newRow("run in other case, digit after") << "*Qt#*" << "about qT6" << true;
        QTest::newRow("run missing") << "*Qt#*" << "about Q6" << false;
        QTest::newRow("run only in a set") << "*[ab]xyz?*" << "bXYZ!" << true;
        QTest::newRow("non-ascii letter breaks the run") << "*ÄB?*" << "äbc" << true;
        QTest::newRow("char before the run") << "*?知识*" << "x知识" << true;
        QTest::newRow("no char before the run") << "*?知识*" << "知识" << false;
        QTest::newRow("second place of the run") << "*ab?d*" << "abxe ABcd" << true;
        QTest::newRow("run at both ends") << "*#ab?*" << "1ab" << false;
        QTest::newRow("run, wide char in the gap") << "*kno?ledge*" << "KNO中LEDGE" << true;
        QTest::newRow("two segments order") << "*cd*ab*" << "xxABxxCDxx" << false;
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
        QTest::newRow("final sigma stays itself") << "*ς*" << "ΣΑΣ" << false;
        QTest::newRow("fullwidth beside ascii") << "*Ａb*" << "xａB" << true;
        QTest::newRow("fullwidth beside ascii, apart") << "*Ａb*" << "ａ b" << false;
        QTest::newRow("ascii run, one unknown, fullwidth") << "*net?Ｗ*" << "NETxｗ" << true;
        QTest::newRow("ascii run, one unknown, no fullwidth") << "*net?Ｗ*" << "NETxw" << false;
    }
    void table()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, match);
        QCOMPARE(vnk::jetLike(pattern, text), match);
    }
};

QTEST_GUILESS_MAIN(TestJetLike)
#include "tst_jetlike.moc"
