/*
 * Tests for reading and writing the settings file: defaults with no file, a write and read that
 * give back the same record, the reader's per-key rules, and files that are oversized, deeply
 * nested or use entities. Each test first makes a TestHome, which gives ConfigFilePath() a fresh
 * folder. SetDefaultConfig() always runs before ReadConfig(), so any key the file lacks or the
 * reader refuses shows up as its default. Damaged and linked files are checked through
 * ConfigFileDamage(), ConfigFileRefusal(), the kept copies and the file's own size and time.
 */
#include "TestHome.h"
#include "core/AppPaths.h"
#include "core/Md5.h"
#include "core/RunState.h"
#include "core/SysSettings.h"

#include <QtTest>

using namespace vnk;

// QVERIFY in a void helper only returns from the helper, so a failed open leaves no file and the
// caller's later checks fail instead. The QFile closes and flushes when it goes out of scope,
// before the caller reads.
static void writeConfig(const QByteArray& bytes)
{
    QFile f(ConfigFilePath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void defaultsWithoutFile()
    {
        TestHome home;
        SetDefaultConfig();
        ReadConfig();
        QCOMPARE(SysSettings.UserName, QString()); // the login shows ANONYMOUS
        QCOMPARE(SysSettings.ShowFloatWindow, QStringLiteral("True"));
        QCOMPARE(SysSettings.ShowSysMenu, QStringLiteral("False"));
        QCOMPARE(SysSettings.ScrollInterval, QStringLiteral("20"));
        QCOMPARE(SysSettings.EditorStyle, QStringLiteral("gray"));
        QCOMPARE(SysSettings.FontSize, QStringLiteral("14px"));
        QCOMPARE(SysSettings.SysPassword, NoPasswordDigest);
    }

    void writeThenReadGivesTheSameRecord()
    {
        TestHome home;
        SetDefaultConfig();
        int n = 0;
        for (const auto& k : SysSettingsRecord::keys())
            SysSettings.*k.field = QStringLiteral("v%1").arg(n++);
        // LastProject, LastNode and LastItem are set to values the reader accepts. "v1" as a node
        // would be blanked on reading and break the comparison at the end.
        SysSettings.LastProject = QStringLiteral("我的项目");
        SysSettings.LastNode = QStringLiteral("0102");
        SysSettings.LastItem = QStringLiteral("17");
        CurrentPassword = QStringLiteral("secret");
        QVERIFY(WriteConfig());
        SysSettingsRecord written = SysSettings;
        // The file holds the MD5 of CurrentPassword, not the field's own value, so the expected
        // record takes that digest.
        written.SysPassword = MD5String(QStringLiteral("secret"));

        QFile f(ConfigFilePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("<SysInfo><LastProject>"));
        // The plain password must never reach the file, only its digest.
        QVERIFY(!bytes.contains("secret"));
        QVERIFY(!bytes.contains('\n'));
        QVERIFY(bytes.contains("<BackImage>v16</BackImage>"));

        // Clearing the record first means every value compared below can only have come from the
        // file.
        SysSettings = SysSettingsRecord();
        SetDefaultConfig();
        ReadConfig();
        QVERIFY(SysSettings == written);
    }

    void emptyValuesAndNoPassword()
    {
        TestHome home;
        SetDefaultConfig();
        QVERIFY(WriteConfig());
        QFile f(ConfigFilePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Empty values are written as self-closing elements, in the same key order, with no
        // whitespace between elements.
        QVERIFY(bytes.startsWith("<SysInfo><LastProject/><LastNode/><LastItem/><UserName/><ShowFloatWindow>True"));
        QVERIFY(bytes.contains("<SysPassword>0A1B2C3D4E5F60718293A4B5C6D7E8F9</SysPassword></SysInfo>"));
    }

    void readerRules_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // LastNode loses its leading letters and is kept only as an even run of digits: "C0102"
        // gives "0102". "C" leaves nothing, one digit is refused, and anything that is not digits
        // gives "".
        QTest::newRow("node letters") << QByteArray("<SysInfo><LastNode>C0102</LastNode></SysInfo>") << "LastNode" << "0102";
        QTest::newRow("node C alone") << QByteArray("<SysInfo><LastNode>C</LastNode></SysInfo>") << "LastNode" << "";
        QTest::newRow("node one digit") << QByteArray("<SysInfo><LastNode>5</LastNode></SysInfo>") << "LastNode" << "";
        QTest::newRow("node recycle bin") << QByteArray("<SysInfo><LastNode>99</LastNode></SysInfo>") << "LastNode" << "99";
        QTest::newRow("node hostile") << QByteArray("<SysInfo><LastNode>01' OR 1=1</LastNode></SysInfo>") << "LastNode" << "";
        QTest::newRow("item ID") << QByteArray("<SysInfo><LastItem>ID17</LastItem></SysInfo>") << "LastItem" << "17";
        QTest::newRow("item hostile") << QByteArray("<SysInfo><LastItem>1;DROP TABLE tblMain</LastItem></SysInfo>") << "LastItem" << "";
        // A project name with a slash or ".." is dropped whole, so it can never point outside the
        // data folder.
        QTest::newRow("project escape") << QByteArray("<SysInfo><LastProject>../../etc</LastProject></SysInfo>") << "LastProject" << "";
        QTest::newRow("project slash") << QByteArray("<SysInfo><LastProject>a/b</LastProject></SysInfo>") << "LastProject" << "";
        QTest::newRow("project plain") << QByteArray("<SysInfo><LastProject>资料 2026</LastProject></SysInfo>") << "LastProject" << "资料 2026";
        // A file that parses but has no UserName gives "ANNOYMOUS". With no file at all, the
        // default stays empty.
        QTest::newRow("no user name") << QByteArray("<SysInfo></SysInfo>") << "UserName" << "ANNOYMOUS";
        QTest::newRow("lower-case flag kept") << QByteArray("<SysInfo><ShowSysMenu>true</ShowSysMenu></SysInfo>") << "ShowSysMenu" << "true";
        // Keys are found at any depth under SysInfo, and the first occurrence wins.
        QTest::newRow("nested element") << QByteArray("<SysInfo><x><y><FontName>Arial</FontName></y></x></SysInfo>") << "FontName" << "Arial";
        QTest::newRow("first match wins") << QByteArray("<SysInfo><FontSize>9px</FontSize><FontSize>30px</FontSize></SysInfo>") << "FontSize" << "9px";
        // A wrong root or a truncated document gives the defaults for every key.
        QTest::newRow("wrong root") << QByteArray("<Other><FontName>Arial</FontName></Other>") << "FontName" << "SimSun";
        QTest::newRow("truncated") << QByteArray("<SysInfo><FontName>Arial</FontN") << "FontName" << "SimSun";
        QTest::newRow("empty file") << QByteArray("") << "EditorStyle" << "gray";
        // The explicit length keeps the bytes after the leading NUL, which would otherwise end the
        // literal.
        QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe garbage", 12) << "SlidInterval" << "1";
    }
    void readerRules()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TestHome home;
        writeConfig(file);
        SetDefaultConfig();
        ReadConfig();
        QCOMPARE(SysSettings.value(key), expected);
        // isOn must be true only for exactly "True", so the kept lower-case "true" counts as off.
        QVERIFY(!isOn(SysSettings.value(key)) || SysSettings.value(key) == QLatin1String("True"));
    }

    // Files another program or a careless disk could leave: read in one pass
    // or refused as damaged, never written by the reading.
    void hostileFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("fontName");
        QTest::addColumn<QString>("userName");
        const QByteArray head = "<SysInfo><FontName>Arial</FontName><UserName>U</UserName><junk>";
        const QByteArray tail = "</junk></SysInfo>";
        const qint64 cap = kMaxConfigFileBytes;
        // The filler makes the file exactly kMaxConfigFileBytes. The head is 63 bytes and the tail
        // 17, so for a cap of 1,048,576 the filler is 1,048,496 'x'. One more byte on the next row
        // makes it damaged.
        QTest::newRow("1 MB, read") << head + QByteArray(cap - head.size() - tail.size(), 'x') + tail << "Arial" << "U";
        QTest::newRow("1 MB and a byte, damaged") << head + QByteArray(cap - head.size() - tail.size() + 1, 'x') + tail
                                                  << "SimSun" << "";
        // 50 << 20 is 52,428,800 bytes, far over the file cap.
        QTest::newRow("50 MB value, damaged") << "<SysInfo><FontName>" + QByteArray(50 << 20, 'v') + "</FontName></SysInfo>"
                                              << "SimSun" << "";
        QTest::newRow("200,000 nested elements, damaged")
            << "<SysInfo>" + QByteArray("<a>").repeated(200000) + "<FontName>Deep</FontName>"
                   + QByteArray("</a>").repeated(200000) + "</SysInfo>"
            << "SimSun" << "";
        QTest::newRow("100,000 nested elements, read")
            << "<SysInfo>" + QByteArray("<a>").repeated(100000) + "<FontName>Deep</FontName>"
                   + QByteArray("</a>").repeated(100000) + "</SysInfo>"
            << "Deep" << "ANNOYMOUS";
        // A 256-character value is refused on its own. FontName falls back to SimSun while
        // UserName is still read, and 255 characters are kept.
        QTest::newRow("value over its cap") << "<SysInfo><FontName>" + QByteArray(256, 'f') + "</FontName><UserName>U</UserName></SysInfo>"
                                            << "SimSun" << "U";
        QTest::newRow("value at its cap") << "<SysInfo><FontName>" + QByteArray(255, 'f') + "</FontName></SysInfo>"
                                          << QString(255, QLatin1Char('f')) << "ANNOYMOUS";
        // A key's value is all the text inside it, nested text included ("abc"), and the nested
        // key is read too.
        QTest::newRow("key inside a key") << QByteArray("<SysInfo><UserName>a<FontName>b</FontName>c</UserName></SysInfo>")
                                          << "b" << "abc";
        // The external entity is not resolved: its reference adds nothing, giving "ab", and the
        // file is not treated as damaged.
        QTest::newRow("external entity") << QByteArray("<!DOCTYPE SysInfo [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                                       "<SysInfo><UserName>a&x;b</UserName></SysInfo>")
                                         << "SimSun" << "ab";
        // Nested entities that would expand to 100,000 characters make the whole file damaged,
        // even though FontName sits before them.
        QTest::newRow("entity bomb") << QByteArray("<!DOCTYPE SysInfo [<!ENTITY a \"aaaaaaaaaa\">"
                                                   "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                                   "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                                                   "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                                                   "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
                                                   "<SysInfo><FontName>Arial</FontName><UserName>&e;</UserName></SysInfo>")
                                     << "SimSun" << "";
    }
    void hostileFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, fontName);
        QFETCH(QString, userName);
        TestHome home;
        writeConfig(file);
        // The time is taken before reading so the test can show that reading never rewrites the
        // file.
        const QDateTime written = QFileInfo(ConfigFilePath()).lastModified();
        SetDefaultConfig();
        ReadConfig();
        QCOMPARE(SysSettings.FontName, fontName);
        QCOMPARE(SysSettings.UserName, userName);
        // Refusal is kept for files that are not read at all, such as a link. Damage is reported
        // separately.
        QVERIFY(ConfigFileRefusal().isEmpty());
        QCOMPARE(QFileInfo(ConfigFilePath()).size(), qint64(file.size()));
        QCOMPARE(QFileInfo(ConfigFilePath()).lastModified(), written);
        // A damaged file is said once, and kept whole beside before the
        // exit writes the defaults over it.
        const QStringList kept = QDir(QFileInfo(ConfigFilePath()).absolutePath())
                                     .entryList({QStringLiteral("config.xml.damaged-*")}, QDir::Files);
        // In this data an empty userName marks the rows whose file is damaged.
        if (userName.isEmpty()) {
            QVERIFY2(ConfigFileDamage().startsWith(QStringLiteral("设置文件已损坏，无法读取：")), qPrintable(ConfigFileDamage()));
            QCOMPARE(kept.size(), 1);
            // The kept copy has the original's size, so the damaged bytes are saved whole before
            // anything is written over them.
            QCOMPARE(QFileInfo(QFileInfo(ConfigFilePath()).absolutePath() + QLatin1Char('/') + kept[0]).size(), qint64(file.size()));
            // Later starts that find the same file keep no further copy.
            for (int start = 0; start < 2; ++start) {
                SetDefaultConfig();
                ReadConfig();
                // Each later read names the copy already kept instead of making another.
                QVERIFY2(ConfigFileDamage().contains(kept[0]), qPrintable(ConfigFileDamage()));
            }
            QCOMPARE(QDir(QFileInfo(ConfigFilePath()).absolutePath()).entryList({QStringLiteral("config.xml.damaged-*")}, QDir::Files),
                     kept);
        } else {
            QCOMPARE(ConfigFileDamage(), QString());
            QVERIFY(kept.isEmpty());
        }
        // What is written back holds only the thirty capped values, and is
        // read at the next start without a word.
        QVERIFY(WriteConfig());
        // Only the capped values are written back, so the file shrinks from megabytes to under 4
        // KB.
        QVERIFY(QFileInfo(ConfigFilePath()).size() < 4096);
        ReadConfig();
        QCOMPARE(ConfigFileDamage(), QString());
    }

    // A settings file that is a link is neither read nor written through.
    void linkedFileIsRefused()
    {
        TestHome home;
        const QString outside = home.path() + "/outside.xml";
        const QByteArray theirs = "<SysInfo><FontName>Theirs</FontName></SysInfo>";
        {
            QFile f(outside);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(theirs);
        }
        // On Unix, QFile::link makes a symbolic link at the settings path that points outside.
        QVERIFY(QFile::link(outside, ConfigFilePath()));
        SetDefaultConfig();
        ReadConfig();
        QCOMPARE(SysSettings.FontName, QStringLiteral("SimSun"));
        QVERIFY(ConfigFileRefusal().contains(QStringLiteral("符号链接")));
        QString why;
        // Writing refuses too, with a reason, so the link is not replaced and the outside file
        // keeps its bytes.
        QVERIFY(!WriteConfig(&why));
        QVERIFY(why.contains(QStringLiteral("符号链接")));
        QVERIFY(QFileInfo(ConfigFilePath()).isSymLink());
        QFile f(outside);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), theirs);
    }

    void unwritableFileIsReportedNotFatal()
    {
        TestHome home;
        SetDefaultConfig();
        // A folder standing where the file belongs cannot be replaced by a file.
        QVERIFY(QDir().mkpath(ConfigFilePath() + "/inner"));
        // The write only reports failure, and the folder with its contents survives.
        QVERIFY(!WriteConfig());
        QVERIFY(QFileInfo(ConfigFilePath() + "/inner").isDir());
        ReadConfig(); // not a readable file: defaults stay
        QCOMPARE(SysSettings.FontName, QStringLiteral("SimSun"));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
