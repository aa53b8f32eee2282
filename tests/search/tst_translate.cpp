// The search expression translator: exact condition texts, the structure
// check, and that every condition it lets through is SQL the database takes.
#include "common/search/Translate.h"
#include "platform/Database.h"

#include <QTemporaryDir>
#include <QtTest>

// Each table row is checked twice: the raw translate text, then translateChecked, which must give
// the same text plus a refusal or none.
class TestTranslate : public QObject {
    Q_OBJECT
private slots:
    // From the rows: a single term uses upper-case LIKE and gets stars added even if it holds one.
    // Several terms use lower-case like, two blanks between parts, and a term holding a star goes
    // in unchanged. Quotes are doubled. The field name is put in as given.
    void table_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("refusal"); // a part of the message; empty: the condition may run

        const QString t = QStringLiteral("Title");
        // Worked examples.
        QTest::newRow("single word") << "abc" << t << " Title LIKE '*abc*' " << "";
        // A lone term is always wrapped in stars, so "abc*" becomes '*abc**'.
        QTest::newRow("single word with star") << "abc*" << t << " Title LIKE '*abc**' " << "";
        QTest::newRow("implicit and") << "a b" << t << " Title like '*a*'  and  Title like '*b*' " << "";
        QTest::newRow("OR") << "a OR b" << t << " Title like '*a*'  or  Title like '*b*' " << "";
        QTest::newRow("and not") << "a and not b" << t << " Title like '*a*'  and  not  Title like '*b*' " << "";
        QTest::newRow("leading NOT") << "NOT a" << t << " not  Title like '*a*' " << "";
        // |, & and 和 are operators like OR and AND; their output is the same lower-case words.
        QTest::newRow("symbols and parentheses") << "( a | b ) 和 c" << t
            << " (  Title like '*a*'  or  Title like '*b*'  )  and  Title like '*c*' " << "";
        QTest::newRow("chinese operators") << "（ 甲 或 乙 ） 与 非 丙" << t
            << " (  Title like '*甲*'  or  Title like '*乙*'  )  and  not  Title like '*丙*' " << "";
        // Among several terms, one with a star is taken as the user's own pattern: 'ab*' gets no
        // added stars.
        QTest::newRow("user wildcard") << "ab* cd" << t << " Title like 'ab*'  and  Title like '*cd*' " << "";
        QTest::newRow("quote doubled") << "It's new" << t << " Title like '*It''s*'  and  Title like '*new*' " << "";
        // Operators in any case and form.
        QTest::newRow("And mixed case") << "a And b" << t << " Title like '*a*'  and  Title like '*b*' " << "";
        QTest::newRow("oR mixed case") << "a oR b" << t << " Title like '*a*'  or  Title like '*b*' " << "";
        QTest::newRow("& and not") << "a & not b" << t << " Title like '*a*'  and  not  Title like '*b*' " << "";
        QTest::newRow("与 和 或") << "a 与 b 或 c" << t
            << " Title like '*a*'  and  Title like '*b*'  or  Title like '*c*' " << "";
        QTest::newRow("非 and ！") << "非 a & ！ b" << t << " not  Title like '*a*'  and  not  Title like '*b*' " << "";
        QTest::newRow("! ascii") << "! a" << t << " not  Title like '*a*' " << "";
        // Words and blanks.
        QTest::newRow("single and is a term") << "and" << t << " Title LIKE '*and*' " << "";
        QTest::newRow("single parenthesis is a term") << "(" << t << " Title LIKE '*(*' " << "";
        QTest::newRow("single word quote") << "It's" << t << " Title LIKE '*It''s*' " << "";
        // Each quote is doubled, so the whole input stays inside a single literal.
        QTest::newRow("single word injection stays quoted") << "x')or('1'='1" << t
            << " Title LIKE '*x'')or(''1''=''1*' " << "";
        QTest::newRow("two blanks") << "a  b" << t << " Title like '*a*'  and  Title like '*b*' " << "";
        QTest::newRow("leading and trailing blanks") << " a b " << t << " Title like '*a*'  and  Title like '*b*' " << "";
        // Parentheses are operators only as separate blank-split tokens; "(a" and "b)" are terms.
        QTest::newRow("parenthesis against a word") << "(a b)" << t << " Title like '*(a*'  and  Title like '*b)*' " << "";
        QTest::newRow("inner star") << "a*b c" << t << " Title like 'a*b'  and  Title like '*c*' " << "";
        QTest::newRow("case kept") << "ABC def" << t << " Title like '*ABC*'  and  Title like '*def*' " << "";
        QTest::newRow("three terms") << "中国 人民 历史" << t
            << " Title like '*中国*'  and  Title like '*人民*'  and  Title like '*历史*' " << "";
        QTest::newRow("other field") << "x y" << "Content" << " Content like '*x*'  and  Content like '*y*' " << "";
        QTest::newRow("page field") << "x" << "keywords" << " keywords LIKE '*x*' " << "";
        QTest::newRow("not not") << "not not a" << t << " not  not  Title like '*a*' " << "";
        QTest::newRow("nested") << "( ( a ) )" << t << " (  (  Title like '*a*'  )  ) " << "";
        QTest::newRow("group after or") << "a | ( b & c )" << t
            << " Title like '*a*'  or  (  Title like '*b*'  and  Title like '*c*'  ) " << "";
        // The full-width space U+3000 does not split terms, so this is the single-term form.
        QTest::newRow("full-width space is no blank") << "甲　乙" << t << " Title LIKE '*甲　乙*' " << "";
        // Refused before they run.
        QTest::newRow("widening parentheses") << "a ) or ( b" << t
            << " Title like '*a*'  )  or  (  Title like '*b*' " << "没有对应的左括号";
        // The quotes are doubled inside the terms, so the attempt to widen the condition rests on
        // the parentheses, which the check refuses.
        QTest::newRow("widening with quotes") << "x' ) or ( 'y" << t
            << " Title like '*x''*'  )  or  (  Title like '*''y*' " << "没有对应的左括号";
        QTest::newRow("not between terms") << "a not b" << t << " Title like '*a*'  not  Title like '*b*' " << "前面缺少";
        QTest::newRow("term after close") << "( a ) b" << t
            << " (  Title like '*a*'  )  Title like '*b*' " << "后面缺少";
        QTest::newRow("operator at end") << "a and" << t << " Title like '*a*'  and " << "后面缺少检索词";
        QTest::newRow("unclosed") << "( a b" << t << " (  Title like '*a*'  and  Title like '*b*' " << "没有对应的右括号";
        // Blanks only give an empty text and a refusal mentioning that the input is empty.
        QTest::newRow("blanks only") << "   " << t << "" << "为空";
        QTest::newRow("empty parentheses") << "( )" << t << " (  ) " << "括号内没有检索词";
        QTest::newRow("operator first") << "or a" << t << " or  Title like '*a*' " << "前面缺少检索词";
        QTest::newRow("close then open") << "a ) ( b" << t << " Title like '*a*'  )  (  Title like '*b*' " << "没有对应的左括号";
        QTest::newRow("not at end") << "a and not" << t << " Title like '*a*'  and  not " << "后面缺少检索词";
        // The field is inserted as is, even when it is not a plain name; translateChecked refuses
        // it with its own message.
        QTest::newRow("field not a name") << "a b" << "Title) or (1" << " Title) or (1 like '*a*'  and  Title) or (1 like '*b*' "
                                          << "检索字段无效";
    }

    void table()
    {
        QFETCH(QString, source);
        QFETCH(QString, field);
        QFETCH(QString, condition);
        QFETCH(QString, refusal);
        const QString before = source;
        QCOMPARE(vnk::translate(source, field), condition);
        QCOMPARE(source, before);
        const vnk::SearchCondition c = vnk::translateChecked(source, field);
        QCOMPARE(c.text, condition);
        if (refusal.isEmpty()) {
            QVERIFY2(c.ok(), qPrintable(c.error));
        } else {
            QVERIFY(!c.ok());
            QVERIFY2(c.error.contains(refusal), qPrintable(c.error));
        }
    }

    // Whatever the check lets through, the database takes inside the
    // callers' query; whatever it refuses for its form, the database refuses too.
    void checkAgreesWithDatabase()
    {
        // A throwaway database with one row. Each condition runs inside the same wrapper the
        // callers use: a ClassID prefix, then the condition in parentheses.
        QTemporaryDir dir;
        vnk::Database db;
        QVERIFY(db.open(dir.filePath(QStringLiteral("t.db")), vnk::Database::Mode::Create));
        QVERIFY(db.execute(QStringLiteral("CREATE TABLE tblMain (ID INTEGER PRIMARY KEY, ClassID TEXT, Title TEXT)")));
        QVERIFY(db.execute(QStringLiteral("INSERT INTO tblMain (ClassID, Title) VALUES ('01', 'a b c')")));
        const QStringList accepted = {"abc", "a b", "( a | b ) 和 c", "（ 甲 或 乙 ） 与 非 丙", "not not a", "( ( a ) )",
                                      "a | ( b & c )", "It's new", "x')or('1'='1", "NOT a"};
        for (const QString& s : accepted) {
            const vnk::SearchCondition c = vnk::translateChecked(s, QStringLiteral("Title"));
            QVERIFY2(c.ok(), qPrintable(s));
            // The text is spliced raw into the SQL. Only the refusal check decides what may run
            // here.
            const QString sql = QStringLiteral("SELECT count(*) FROM tblMain WHERE [ClassID] LIKE '01*' and  (") + c.text + ")";
            QVERIFY2(db.scalar(sql).isValid(), qPrintable(s + QStringLiteral(": ") + db.lastError()));
        }
        const QStringList malformed = {"a not b", "( a ) b", "a and", "( a b", "( )", "or a", "a and not"};
        for (const QString& s : malformed) {
            QVERIFY2(!vnk::translateChecked(s, QStringLiteral("Title")).ok(), qPrintable(s));
            const QString sql = QStringLiteral("SELECT count(*) FROM tblMain WHERE [ClassID] LIKE '01*' and  (")
                + vnk::translate(s, QStringLiteral("Title")) + ")";
            // scalar gives an invalid QVariant when the statement fails, which here shows the
            // database rejected it.
            QVERIFY2(!db.scalar(sql).isValid(), qPrintable(s));
        }
    }

    // Deep nesting is refused with a message, never by the stack: 70,000
    // parentheses or NOTs from any caller end in a refusal.
    void deepNestingIsRefusedNotFatal()
    {
        // 70,000 nested parentheses around a term, and separately 70,000 NOTs before a term. Each
        // must come back as a refusal whose message names the nesting.
        QStringList open, close;
        for (int i = 0; i < 70000; ++i) {
            open << QStringLiteral("(");
            close << QStringLiteral(")");
        }
        const QString parens = open.join(' ') + QStringLiteral(" a ") + close.join(' ');
        QStringList nots;
        for (int i = 0; i < 70000; ++i)
            nots << QStringLiteral("not");
        for (const QString& s : {parens, nots.join(' ') + QStringLiteral(" a")}) {
            const vnk::SearchCondition c = vnk::translateChecked(s, QStringLiteral("Title"));
            QVERIFY(!c.ok());
            QVERIFY2(c.error.contains(QStringLiteral("嵌套")), qPrintable(c.error));
        }
        // A hundred levels (the NOT, 98 parentheses, the term) still pass.
        QString hundred = QStringLiteral("a");
        // Each pass adds one pair of parentheses, so 98 passes wrap "a" in 98 pairs.
        for (int i = 0; i < 98; ++i)
            hundred = QStringLiteral("( ") + hundred + QStringLiteral(" )");
        // Together with the leading NOT this is the 100-level case, which must still pass the
        // check.
        QVERIFY(vnk::translateChecked(QStringLiteral("not ") + hundred, QStringLiteral("Title")).ok());
    }
};

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestTranslate)
#include "tst_translate.moc"
