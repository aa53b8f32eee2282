#include "core/Md5.h"
#include "platform/Gbk.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QtTest>

namespace {

// "abcd...zabc..." of the given length.
QString letters(int length)
{
    QString s;
    for (int i = 0; i < length; ++i)
        s += QChar(u'a' + i % 26);
    return s;
}

QString rfc1321(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(vnk::gbkEncode(text), QCryptographicHash::Md5).toHex().toUpper());
}

// The program's own final block applies to these lengths (in bytes).
bool ownFinalBlock(qsizetype length)
{
    const qsizetype r = length % 64;
    return r == 56 || (length >= 64 && r > 56);
}

} // namespace

class TestMd5 : public QObject {
    Q_OBJECT
private slots:
    // Digests stored in existing config.xml files; the values of the own final
    // block come from a separate implementation of the same rule.
    void knownDigests_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("0") << letters(0) << "D41D8CD98F00B204E9800998ECF8427E";
        QTest::newRow("3 abc") << letters(3) << "900150983CD24FB0D6963F7D28E17F72";
        QTest::newRow("55") << letters(55) << "0D7AE056B2F015CD7DC67494EFD658F1";
        QTest::newRow("56 own block") << letters(56) << "7625625A9B379F9A583DCD9BB4816E0D";
        QTest::newRow("57") << letters(57) << "FD62AFAF3AA1E2A52882CB464F5CCC4D";
        QTest::newRow("63") << letters(63) << "1B30C0670C15E7DA3C2BA7BCE77EBE99";
        QTest::newRow("64") << letters(64) << "A2EAF6295C32ADC403865FD96A2F182B";
        QTest::newRow("119") << letters(119) << "B05187E08DA41FA3EF16BD56AFAAFD99";
        QTest::newRow("120 own block") << letters(120) << "B7B6E700160CBAA23D83AA22A22DC51E";
        QTest::newRow("124 own block") << letters(124) << "CDEC69AB7E7B8EC010DEB83BC6ADB101";
        QTest::newRow("127 own block") << letters(127) << "A2F6ACFA3A379C11D789BE5C2BA4ABFF";
        QTest::newRow("128") << letters(128) << "3E8C1CCBD71838EF3DF4B72E57FB9BF6";
        // Chinese characters enter as their two GBK bytes.
        QTest::newRow("chinese") << QStringLiteral("密码") << "D2293E30F0C964C5F6242486AA8A483C";
        QTest::newRow("mixed") << QStringLiteral("abc中文密码") << "4972D5D3D16C7AD209CE3497EE91BD77";
        QTest::newRow("56 GBK bytes own block") << QString(28, QChar(u'中')) << "2D8A4EE0AFEFAA298FD11FB3DCA25CAD";
    }
    void knownDigests()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        QCOMPARE(vnk::MD5String(text), digest);
    }

    // Every length up to three blocks: the standard digest exactly where the
    // rule says so, a different one where the own final block applies.
    void agreesWithRfc1321WhereItShould()
    {
        for (int length = 0; length <= 200; ++length) {
            const QString text = letters(length);
            const QString digest = vnk::MD5String(text);
            QCOMPARE(digest.size(), 32);
            QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(digest).hasMatch(), qPrintable(digest));
            if (ownFinalBlock(length))
                QVERIFY2(digest != rfc1321(text), qPrintable(QString::number(length)));
            else
                QVERIFY2(digest == rfc1321(text), qPrintable(QString::number(length)));
        }
    }

    // With the own final block the bytes after the 56th of the last partial
    // block do not count; those before do.
    void ownBlockIgnoresTrailingBytes()
    {
        QString text = letters(124); // 60 bytes in the last partial block
        const QString digest = vnk::MD5String(text);
        QString changedAfter = text;
        changedAfter[64 + 57] = QLatin1Char('#');
        QCOMPARE(vnk::MD5String(changedAfter), digest);
        QString changedBefore = text;
        changedBefore[64 + 55] = QLatin1Char('#');
        QVERIFY(vnk::MD5String(changedBefore) != digest);
    }

    void pureFunction()
    {
        const QString password = QStringLiteral("secret");
        const QString first = vnk::MD5String(password);
        vnk::MD5String(letters(1000));
        vnk::MD5String(QString(5000, QChar(u'字')));
        QCOMPARE(vnk::MD5String(password), first);
        QCOMPARE(password, QStringLiteral("secret"));
    }

    // A character outside GBK enters as "?", as the ANSI conversion of the
    // stored digests did; it never ends the program.
    void charactersOutsideGbk()
    {
        QCOMPARE(vnk::MD5String(QStringLiteral("pw😀")), vnk::MD5String(QStringLiteral("pw?")));
        QCOMPARE(vnk::MD5String(QString(40000, QChar(u'字'))).size(), 32);
    }

    // Marks that show nothing (zero-width, soft hyphen, joiners, variation
    // selectors, tags) are unmappable like any other: each one "?", so a
    // password made of them never digests as the empty password.
    void invisibleMarksBecomeQuestionMarks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("asAnsi");
        QTest::newRow("zero width space") << QStringLiteral("\u200B") << "?";
        QTest::newRow("soft hyphen, joiner") << QStringLiteral("a\u00ADb\u200Dc") << "a?b?c";
        QTest::newRow("byte order mark, word joiner") << QStringLiteral("\uFEFF\u2060") << "??";
        QTest::newRow("variation selector after a letter") << QStringLiteral("中\uFE0F") << "中?";
        QTest::newRow("tag character") << QString::fromUcs4(U"x\U000E0041") << "x?";
        QTest::newRow("emoji stays one mark") << QStringLiteral("😀\u200B") << "??";
        // A surrogate without its partner, wherever it stands.
        const QString high(QChar(0xD800)), low(QChar(0xDC00));
        QTest::newRow("lone high surrogate alone") << high << "?";
        QTest::newRow("lone high surrogate at the end") << QStringLiteral("pw") + high << "pw?";
        QTest::newRow("lone low surrogate inside") << QStringLiteral("a") + low + QStringLiteral("字") << "a?字";
        QTest::newRow("high before a pair") << high + QStringLiteral("😀") << "??";
        QTest::newRow("low before high") << low + high << "??";
    }
    void invisibleMarksBecomeQuestionMarks()
    {
        QFETCH(QString, typed);
        QFETCH(QString, asAnsi);
        QCOMPARE(vnk::gbkEncode(typed), vnk::gbkEncode(asAnsi));
        QCOMPARE(vnk::MD5String(typed), vnk::MD5String(asAnsi));
        QVERIFY(vnk::MD5String(typed) != vnk::MD5String(QString()));
    }
};

QTEST_GUILESS_MAIN(TestMd5)
#include "tst_md5.moc"
