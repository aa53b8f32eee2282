/*
 * Checks the date-text helpers against tables of inputs. listDateText shortens a stored date to a
 * two-digit year without seconds, and passes empty or dateless text through unchanged.
 * parseDateTimeText accepts dashes, slashes, a T separator and surrounding spaces. It yields an
 * invalid QDateTime for impossible dates or stray letters, and reads 24:00:00 as the next
 * midnight. dateTimeText and timeStamp write the stored and compact forms, and the stored form
 * parses back unchanged.
 */
#include "platform/DateText.h"

#include <QtTest>

using namespace vnk;

class TestDateText : public QObject {
    Q_OBJECT
private slots:
    void listForm_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("stored form") << "2024-05-06 07:08:09" << "24-05-06 07:08";
        QTest::newRow("slashes, no leading zeros") << "2024/5/6 7:08:09" << "24-05-06 07:08";
        // A date with no time is listed at midnight, 00:00.
        QTest::newRow("date alone") << "2024-05-06" << "24-05-06 00:00";
        QTest::newRow("never saved") << "" << "";
        QTest::newRow("no date at all") << "gestern" << "gestern";
    }
    void listForm()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(listDateText(stored), shown);
    }

    void parsedForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("parsed");
        // A default QDateTime is invalid, so rows expecting it mean the text was rejected.
        const QDateTime none;
        QTest::newRow("stored form") << " 2024-02-29 23:59:58 " << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58));
        QTest::newRow("no such day") << "2023-02-29 10:00:00" << none;
        QTest::newRow("no such month") << "2024-13-01 10:00:00" << none;
        QTest::newRow("no such hour") << "2024-03-05 25:00:00" << none;
        QTest::newRow("the end of a day") << "2024-03-05 24:00:00" << QDateTime(QDate(2024, 3, 6), QTime(0, 0));
        QTest::newRow("a letter among the digits") << "2024-03-0x 10:00:00" << none;
        QTest::newRow("slashes") << "2024/3/5 7:08:09" << QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9));
        QTest::newRow("ISO with T") << "2024-03-05T07:08:09" << QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9));
    }
    void parsedForms()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, parsed);
        QCOMPARE(parseDateTimeText(text), parsed);
    }

    void storedFormRoundTrips()
    {
        const QDateTime t(QDate(2009, 5, 3), QTime(14, 25, 7));
        QCOMPARE(dateTimeText(t), QStringLiteral("2009-05-03 14:25:07"));
        // Writing and then parsing must give back the same second, since seconds are kept.
        QCOMPARE(parseDateTimeText(dateTimeText(t)), t);
        QCOMPARE(timeStamp(t), QStringLiteral("20090503142507"));
    }
};

QTEST_MAIN(TestDateText)
#include "tst_datetext.moc"
