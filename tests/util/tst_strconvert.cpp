/*
 * Checks vnk's kana escape, its GBK helpers and its text/HTML conversions, against fixed
 * expectations and against a plain reference. Each kRows entry ties a token index to a character
 * and its two-byte GBK code. token() builds the matching token text, and sequentialEscape()
 * replays the escape as one replace per row in table order. The single-pass vnk::EscapeKana is
 * compared with that reference on fixed edge rows and on random texts. The GBK tests check round
 * trips and gbkHolds, and check that GbkStreamDecoder reads any chunking of a byte stream the way
 * QStringDecoder reads it whole.
 */
#include "core/util/StrConvert.h"
#include "platform/Gbk.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// The stored table: token index, Unicode code point, GBK code.
struct KanaRow {
    int index;
    char16_t unicode;
    // Lead byte in the high half, which is how everyKanaBothWays assembles the two encoded bytes
    // before comparing.
    quint16 gbk;
};
// Indices run 0 to 25 in row order, so table order is also the order in which sequentialEscape
// replaces.
constexpr KanaRow kRows[] = {
    {0, 0x30B4, 0xA5B4},  {1, 0x30AC, 0xA5AC},  {2, 0x30AE, 0xA5AE},  {3, 0x30B0, 0xA5B0},  {4, 0x30B2, 0xA5B2},
    {5, 0x30B6, 0xA5B6},  {6, 0x30B8, 0xA5B8},  {7, 0x30BA, 0xA5BA},  {8, 0x30C5, 0xA5C5},  {9, 0x30C7, 0xA5C7},
    {10, 0x30C9, 0xA5C9}, {11, 0x30DD, 0xA5DD}, {12, 0x30D9, 0xA5D9}, {13, 0x30D7, 0xA5D7}, {14, 0x30D3, 0xA5D3},
    {15, 0x30D1, 0xA5D1}, {16, 0x30F4, 0xA5F4}, {17, 0x30DC, 0xA5DC}, {18, 0x30DA, 0xA5DA}, {19, 0x30D6, 0xA5D6},
    {20, 0x30D4, 0xA5D4}, {21, 0x30D0, 0xA5D0}, {22, 0x30C2, 0xA5C2}, {23, 0x30C0, 0xA5C0}, {24, 0x30BE, 0xA5BE},
    {25, 0x30BC, 0xA5BC},
};

// token(3) gives "Jn3;". The index is written without padding, which is why "Jn03;" is no token.
QString token(int i) { return QStringLiteral("Jn%1;").arg(i); }

// The escape written as 26 plain replacements in table order.
QString sequentialEscape(QString s, bool toTokens)
{
    // Each row's replace sees the result of the rows before it. For example, "JJn10;;" becomes the
    // kana of row 10 with the outer "J" and ";" left in place.
    for (const KanaRow& row : kRows) {
        if (toTokens)
            s.replace(QChar(row.unicode), token(row.index));
        else
            s.replace(token(row.index), QChar(row.unicode));
    }
    return s;
}

} // namespace

class TestStrConvert : public QObject {
    Q_OBJECT
private slots:
    // For each row, the lone character encodes to exactly two bytes that equal the stored code.
    // The escape and unescape map it to and from token(index), and kanaToken and kanaForToken
    // agree with the table.
    void everyKanaBothWays()
    {
        for (const KanaRow& row : kRows) {
            const QString kana(QChar(row.unicode));
            const QByteArray gbk = vnk::gbkEncode(kana);
            QCOMPARE(gbk.size(), 2);
            QCOMPARE(quint16((quint8(gbk[0]) << 8) | quint8(gbk[1])), row.gbk);
            QCOMPARE(vnk::EscapeKana(kana, true), token(row.index));
            QCOMPARE(vnk::EscapeKana(token(row.index), false), kana);
            QCOMPARE(vnk::kanaToken(row.index), token(row.index));
            QCOMPARE(vnk::kanaForToken(row.index), row.unicode);
        }
    }

    // Whether GBK holds a text is what a round trip through it says, for
    // the characters it takes without one as for the rest.
    void gbkHoldsWhatARoundTripKeeps()
    {
        // True when decoding the encoded text gives the same text back.
        const auto roundTrip = [](const QString& t) { return vnk::gbkDecode(vnk::gbkEncode(t)) == t; };
        // 0x4E00 to 0x9FA5 inclusive; a failure prints the code point in hex.
        for (char16_t u = 0x4E00; u <= 0x9FA5; ++u)
            QVERIFY2(roundTrip(QString(QChar(u))), qPrintable(QString::number(u, 16)));
        // Starts at 1, so the zero character is not checked.
        for (char16_t u = 1; u < 0x80; ++u)
            QVERIFY2(roundTrip(QString(QChar(u))), qPrintable(QString::number(u, 16)));
        QVERIFY(vnk::gbkHolds(QStringLiteral("汉字 ABC，。")));
        // A single Korean letter, or a character outside the BMP in the next check, makes the
        // whole text not held.
        QVERIFY(!vnk::gbkHolds(QStringLiteral("汉字 한글")));
        QVERIFY(!vnk::gbkHolds(QStringLiteral("汉字 \U0001F600")));
    }

    // The stream decoder reads what the converter library reads, whatever
    // chunk a character is split across, and fails where the library fails.
    void gbkStreamReadsAsTheLibrary()
    {
        QByteArray all;
        // Keeps every lead 0x80–0xFF and trail 0x40–0xFE pair that a stateless decoder reads
        // without error, and appends 'a' after each pair.
        for (int lead = 0x80; lead <= 0xFF; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char pair[2] = {char(lead), char(trail)};
                QStringDecoder one("GBK", QStringConverter::Flag::Stateless);
                const QString read = one.decode(QByteArray(pair, 2));
                if (!one.hasError())
                    all += QByteArray(pair, 2) + "a";
            }
        // At least 20000 accepted pairs of three bytes each, so the comparison below cannot pass
        // on a nearly empty stream.
        QVERIFY(all.size() > 20000 * 3);
        const QString expected = QStringDecoder("GBK").decode(all);
        // Chunks of 1 and 3 split pairs across calls. 1 << 20 reads everything in one call, since
        // the stream is at most 128 × 191 × 3 bytes.
        for (int chunk : {1, 2, 3, 4096, 1 << 20}) {
            vnk::GbkStreamDecoder d;
            QString text;
            for (qsizetype at = 0; at < all.size(); at += chunk)
                text += d.decode(QByteArrayView(all.constData() + at, std::min<qsizetype>(chunk, all.size() - at)));
            d.finish();
            QVERIFY(!d.hasError());
            QVERIFY2(text == expected, qPrintable(QString::number(chunk)));
        }

        const struct {
            const char* name;
            QByteArray bytes;
            bool refused;
        } ends[] = {
            {"lead before a space", QByteArray("ab\xB0 c"), true},
            {"lead before DEL", QByteArray("ab\x81\x7F"), true},
            {"lead without its partner at the end", QByteArray("ab\xB0"), false},
        };
        // The library text includes what a final empty decode flushes. The library's error flag
        // must equal `refused`, and the stream decoder must refuse exactly the same rows. Texts
        // are compared only for the rows that are not refused.
        for (const auto& e : ends) {
            QStringDecoder library("GBK");
            const QString libraryText = QString(library.decode(e.bytes)) + library.decode(QByteArrayView());
            QCOMPARE(library.hasError(), e.refused);
            vnk::GbkStreamDecoder d;
            const QString text = d.decode(e.bytes);
            d.finish();
            QVERIFY2(d.hasError() == e.refused, e.name);
            if (!e.refused)
                QCOMPARE(text, libraryText);
        }
    }

    void mixedText()
    {
        // Only characters in kRows become tokens. Other katakana, the hiragana and the trailing
        // "ABC;Jn" stay as written, and unescaping the result gives the text back.
        const QString text = QStringLiteral("日本語：ゴジラ vs ガンダム, パン & ビール；ヴァイオリン。カキクケコ ひらがな が ABC;Jn");
        const QString escaped = vnk::EscapeKana(text, true);
        QCOMPARE(escaped, QStringLiteral("日本語：Jn0;Jn6;ラ vs Jn1;ンJn23;ム, Jn15;ン & Jn14;ール；Jn16;ァイオリン。"
                                         "カキクケコ ひらがな が ABC;Jn"));
        QCOMPARE(vnk::EscapeKana(escaped, false), text);
    }

    // The rows are an empty string, a null string, an invalid variant, and a QString-typed variant
    // holding no value.
    void emptyAndNull_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("empty string") << QVariant(QString(""));
        QTest::newRow("null string") << QVariant(QString());
        QTest::newRow("unassigned") << QVariant();
        QTest::newRow("null field") << QVariant(QMetaType::fromType<QString>());
    }
    void emptyAndNull()
    {
        QFETCH(QVariant, value);
        // Both directions give an empty string for each row.
        QCOMPARE(vnk::EscapeKana(value, true), QString());
        QCOMPARE(vnk::EscapeKana(value, false), QString());
    }

    void unescapeEdges_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("own token comes back as kana") << "A Jn3; B" << "A グ B";
        // Only the exact case "Jn" followed by digits and ";" is a token. "Jn03;", indices 26 and
        // above, three digits and a cut-off "Jn2" all stay text.
        QTest::newRow("lower case is no token") << "jn3; JN3; jN3;" << "jn3; JN3; jN3;";
        QTest::newRow("leading zero") << "Jn03;" << "Jn03;";
        QTest::newRow("past the table") << "Jn26;Jn99;" << "Jn26;Jn99;";
        QTest::newRow("last row") << "Jn25;" << "ゼ";
        QTest::newRow("three digits") << "Jn123;" << "Jn123;";
        // A "Jn1" with no semicolon stays text, and the "Jn2;" right after it is still read.
        QTest::newRow("no semicolon") << "Jn1Jn2;" << "Jn1ギ";
        QTest::newRow("doubled J") << "JJn10;;" << "Jド;";
        QTest::newRow("adjacent") << "Jn1;Jn10;Jn0;" << "ガドゴ";
        QTest::newRow("cut at end") << "xJn2" << "xJn2";
        QTest::newRow("two digit prefix") << "Jn1;0" << "ガ0";
    }
    void unescapeEdges()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(vnk::EscapeKana(stored, false), shown);
        // Each row must also equal the table-order replacements.
        QCOMPARE(vnk::EscapeKana(stored, false), sequentialEscape(stored, false));
    }

    // The one-pass escape gives what the 26 replacements in order give, on
    // texts made to hold near-tokens, tokens and kana side by side.
    void sameAsSequentialReplacement()
    {
        // Token fragments, whole tokens, digits, and kana from both ends of the table, so random
        // joins put near-tokens and tokens next to kana.
        const QStringList pieces = {QStringLiteral("J"), QStringLiteral("n"), QStringLiteral(";"), QStringLiteral("1"),
                                    QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("Jn"),
                                    QStringLiteral("中"), QStringLiteral("カ"), QStringLiteral("ガ"), QStringLiteral("ゼ"),
                                    QStringLiteral("ヴ"), QStringLiteral("Jn2;"), QStringLiteral("Jn25;"), QStringLiteral(" ")};
        // A fixed seed makes every run test the same 3000 texts.
        QRandomGenerator rng(20240611);
        for (int round = 0; round < 3000; ++round) {
            QString text;
            // bounded(1, 30) gives 1 to 29 pieces.
            const int count = rng.bounded(1, 30);
            for (int i = 0; i < count; ++i)
                text += pieces[rng.bounded(int(pieces.size()))];
            QCOMPARE(vnk::EscapeKana(text, true), sequentialEscape(text, true));
            QCOMPARE(vnk::EscapeKana(text, false), sequentialEscape(text, false));
        }
    }

    void stripControlChars()
    {
        // Tab, CR and LF are dropped, so "a\tb\r\n" gives "ab".
        QCOMPARE(vnk::StripControlChars(QStringLiteral("a\tb\r\n")), QStringLiteral("ab"));
        QString all;
        for (int c = 0; c < 40; ++c)
            all += QChar(c);
        all += QChar(127);
        all += QChar(0x3000);
        // Of codes 0 to 39, only 1 to 31 are dropped. Code 0, 32 to 39, 127 and U+3000 stay.
        QString expected(1, QChar(0));
        for (int c = 32; c < 40; ++c)
            expected += QChar(c);
        expected += QChar(127);
        expected += QChar(0x3000);
        QCOMPARE(vnk::StripControlChars(all), expected);
    }

    void textToHtml_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        // CR and LF each give one <BR>, so a CR LF pair gives two.
        QTest::newRow("CR LF gives two breaks") << "a\r\nb" << "a<BR><BR>b";
        QTest::newRow("lone CR") << "a\rb" << "a<BR>b";
        QTest::newRow("lone LF") << "a\nb" << "a<BR>b";
        QTest::newRow("less than") << "x<y" << "x&lt;y";
        QTest::newRow("greater than") << "x>y" << "x&gt;y";
        QTest::newRow("tab") << "\t" << "\u3000\u3000";
        // Blanks turn into one U+3000 per pair, and an odd blank left over becomes &nbsp;. Three
        // blanks give U+3000 then &nbsp;.
        QTest::newRow("one blank") << "a b" << "a&nbsp;b";
        QTest::newRow("two blanks") << "a  b" << "a\u3000b";
        QTest::newRow("three blanks") << "a   b" << "a\u3000&nbsp;b";
        QTest::newRow("four blanks") << "a    b" << "a\u3000\u3000b";
        QTest::newRow("quote") << "say \"hi\"" << "say&nbsp;&quot;hi&quot;";
        // & is not escaped, so an existing "&amp;" passes through unchanged.
        QTest::newRow("ampersand kept") << "&amp; &" << "&amp;&nbsp;&";
        QTest::newRow("chinese") << "中文\r\n第二行" << "中文<BR><BR>第二行";
        QTest::newRow("empty") << "" << "";
    }
    void textToHtml()
    {
        QFETCH(QString, text);
        QFETCH(QString, html);
        QCOMPARE(vnk::TextToHtml(text), html);
    }

    void htmlToText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        // A <BR> gives "\r\r\n", the same as a CR LF pair in the input. Every LF is written as CR
        // LF, and any CR already before it stays.
        QTest::newRow("BR") << "a<BR>b" << "a\r\r\nb";
        QTest::newRow("CR LF doubled CR") << "a\r\nb" << "a\r\r\nb";
        QTest::newRow("lone LF") << "a\nb" << "a\r\nb";
        QTest::newRow("EOL") << "a[EOL]b" << "a\r\nb";
        QTest::newRow("amp kept") << "&amp;" << "&amp;";
        QTest::newRow("lower br kept") << "a<br>b" << "a<br>b";
        // &nbsp; gives a plain space, while &amp; and lower-case <br> are left as they are.
        QTest::newRow("entities") << "&gt;&lt;&nbsp;&quot;&apos;" << ">< \"'";
        // "&lt;BR&gt;" ends as a break, so entities are decoded before <BR> is looked for.
        QTest::newRow("escaped BR becomes a break") << "&lt;BR&gt;" << "\r\r\n";
        QTest::newRow("ideographic space kept") << "\u3000" << "\u3000";
    }
    void htmlToText()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(vnk::HtmlToText(html), text);
    }
};

QTEST_GUILESS_MAIN(TestStrConvert)
#include "tst_strconvert.moc"
