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

    void storedFormRoundTrips()
    {
        const QDateTime t(QDate(2009, 5, 3), QTime(14, 25, 7));
        QCOMPARE(dateTimeText(t), QStringLiteral("2009-05-03 14:25:07"));
        QCOMPARE(parseDateTimeText(dateTimeText(t)), t);
        QCOMPARE(timeStamp(t), QStringLiteral("20090503142507"));
    }
};

QTEST_MAIN(TestDateText)
#include "tst_datetext.moc"
