// Keyword extraction over the word dictionary: forward maximum matching,
// repeats and parts of earlier words dropped, quotes ignored, and no
// proposal (and no crash) without a dictionary.
#include "TestHome.h"
#include "catalog/keywords/KeywordExtractor.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "platform/Database.h"

#include <QFile>
#include <QtTest>

using namespace vnk;

// Each test builds a TestHome before touching the dictionary, and the dictionary tests go through
// the shared WordLibDB connection that ExtractKeywords and KeywordDictionarySize read.
class TestKeywords : public QObject {
    Q_OBJECT

    // Replaces the program folder's dictionary with these words and opens it.
    static bool useDictionary(const QStringList& words)
    {
        // The shared connection is closed before the file is removed and rebuilt, so that
        // OpenWordLibDB at the end opens the new file.
        WordLibDB.close();
        QFile::remove(WordLibPath());
        {
            // The block ends db's scope before OpenWordLibDB opens the same file; only a failed
            // create or CREATE TABLE returns false, and each INSERT result is ignored.
            Database db;
            if (!db.open(WordLibPath(), Database::Mode::Create) || !db.execute(QStringLiteral("CREATE TABLE wordall (word TEXT)")))
                return false;
            for (const QString& w : words)
                db.execute(QStringLiteral("INSERT INTO wordall (word) VALUES (?)"), {w});
        }
        return OpenWordLibDB();
    }

private slots:
    // Worked cases: at 南 the longest word is 南京市, so matching resumes at 长 and takes 长江大桥, never
    // 市长. "中华人民" yields only 中华人民 because its parts are consumed. The six-character stored word
    // finds nothing, so candidates longer than five are never tried.
    void smallDictionary_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keywords");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("one character") << "中" << "";
        QTest::newRow("longest wins and is skipped") << "中华人民" << "中华人民";
        QTest::newRow("part of an earlier word dropped") << "中国人 中国" << "中国人";
        QTest::newRow("repeat returned once, first place") << "人民 中华 人民 中华" << "人民 中华";
        QTest::newRow("quotes never split a word") << "中\"华人'民" << "中华人民";
        QTest::newRow("stored trailing blanks") << "北京欢迎你" << "北京";
        QTest::newRow("stored leading blank never matches") << "上海" << "";
        QTest::newRow("two words in a row") << "南京市长江大桥" << "南京市 长江大桥";
        QTest::newRow("case matters") << "apple Apple" << "Apple";
        QTest::newRow("blank in a candidate") << "中 华" << "";
        QTest::newRow("word at the very end") << "我爱人民" << "人民";
        QTest::newRow("longer than five never matches") << "一二三四五六" << "";
    }

    // The second comparison checks that ExtractKeywords leaves its argument unchanged.
    void smallDictionary()
    {
        QFETCH(QString, text);
        QFETCH(QString, keywords);
        TestHome home;
        QVERIFY(useDictionary({"中华", "中华人民", "人民", "中国人", "中国", "北京  ", "  上海", "南京市", "市长", "大桥",
                               "长江大桥", "Apple", "一二三四五六"}));
        const QString before = text;
        QCOMPARE(ExtractKeywords(text), keywords);
        QCOMPARE(text, before);
    }

    // The expected list shows plain forward matching: 和文 and 护工 are cut across real word borders.
    // 北京 alone is dropped as part of the earlier 首都北京, while 北京市 is kept.
    void builtDictionary()
    {
        TestHome home; // carries the dictionary the build made from the word list
        QVERIFY(OpenWordLibDB());
        QVERIFY(KeywordDictionarySize() > 100000);
        QCOMPARE(ExtractKeywords(QStringLiteral("中华人民共和国是一个历史悠久的国家，首都北京是全国的政治和文化中心。"
                                                "北京的历史文化名城保护工作由北京市人民政府负责。")),
                 QStringLiteral("中华人民 共和国 历史 国家 首都北京 全国 政治 和文 中心 文化名城 护工 北京市 人民政府"));
        QCOMPARE(ExtractKeywords(QStringLiteral("南京市长江大桥")), QStringLiteral("南京市 长江大桥"));
        QCOMPARE(ExtractKeywords(QStringLiteral("The quick brown fox")), QString());
    }

    // Removing the file must succeed, so OpenWordLibDB really meets a missing dictionary: size 0
    // and an empty result.
    void missingDictionary()
    {
        TestHome home;
        WordLibDB.close();
        QVERIFY(QFile::remove(WordLibPath()));
        QVERIFY(!OpenWordLibDB());
        QCOMPARE(KeywordDictionarySize(), 0);
        QCOMPARE(ExtractKeywords(QStringLiteral("中华人民共和国")), QString());
    }

    // A dictionary file without the table proposes nothing either.
    void dictionaryWithoutTable()
    {
        TestHome home;
        WordLibDB.close();
        QFile::remove(WordLibPath());
        {
            Database db;
            QVERIFY(db.open(WordLibPath(), Database::Mode::Create));
            QVERIFY(db.execute(QStringLiteral("CREATE TABLE other (x TEXT)")));
        }
        // Opening succeeds because the file exists; the extraction still finds no words.
        QVERIFY(OpenWordLibDB());
        QCOMPARE(ExtractKeywords(QStringLiteral("中华人民共和国")), QString());
    }
};

// Only the data layer is used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestKeywords)
#include "tst_keywords.moc"
