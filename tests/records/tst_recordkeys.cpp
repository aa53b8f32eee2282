/*
 * Tests record keys and stored file names. A key is 17 digits: 14 of local time to the second,
 * then three random digits from 100 to 999. A stored name is a key, a point and an extension, and
 * it is checked against the names a package may carry. When the generators are given a folder or a
 * database, the names and keys they draw are expected never to repeat, even beyond one second's
 * worth of random values.
 */
#include "TestHome.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "records/keys/RecordKeys.h"
#include "records/keys/StoredNames.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace vnk;

class TestRecordKeys : public QObject {
    Q_OBJECT
private slots:
    // The key holds whole seconds, so it is checked against clock readings taken just before and
    // just after it was made.
    void keyForm()
    {
        const QDateTime before = QDateTime::currentDateTime();
        const QString key = NewIDKey();
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY(isRecordKey(key));
        // The first 14 digits are the local time on the 24-hour clock.
        const QDateTime when = QDateTime::fromString(key.left(14), QStringLiteral("yyyyMMddHHmmss"));
        QVERIFY(when.isValid());
        // The lower bound drops the milliseconds of the first reading. For example, a reading at
        // 10:00:00.700 gives 10:00:00.000, so a key stamped 10:00:00 still passes.
        QVERIFY(when >= before.addMSecs(-before.time().msec()) && when <= after);
        for (int i = 0; i < 2000; ++i) {
            // The three digits are read as a number. A draw such as "045" would give 45 and fail,
            // so the random part never starts with a zero.
            const int random = NewIDKey().right(3).toInt();
            QVERIFY(random >= 100 && random <= 999);
        }
    }

    // A plain ASCII extension is kept as it is; any other gives "dat", so
    // every stored name is one a package import takes back.
    void storedNameKeepsAPlainExtension_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("stored");
        QTest::newRow("upper") << "DOC" << "DOC";
        QTest::newRow("lower") << "jpg" << "jpg";
        QTest::newRow("16 letters") << "abcdefghijklmnop" << "abcdefghijklmnop";
        QTest::newRow("empty") << "" << "dat";
        QTest::newRow("chinese") << "文档" << "dat";
        // Sixteen letters are kept and twenty are replaced; lengths in between are not tried here.
        QTest::newRow("20 letters") << "abcdefghijklmnopqrst" << "dat";
        QTest::newRow("blank inside") << "a b" << "dat";
    }
    void storedNameKeepsAPlainExtension()
    {
        QFETCH(QString, extension);
        QFETCH(QString, stored);
        const QString name = GetRndFileName(extension);
        // The first 17 characters must form a key, and everything after them is the point and the
        // extension.
        QVERIFY(isRecordKey(name.left(17)));
        QCOMPARE(name.mid(17), QLatin1Char('.') + stored);
        QVERIFY(isStoredFileName(name));
    }

    void storedNamesAPackageMayCarry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "20240102030405123.png" << true;
        // Names an older store wrote with a non-ASCII extension, or with none, are still accepted,
        // even though GetRndFileName makes neither now.
        QTest::newRow("chinese extension of an older store") << "20240102030405123.文档" << true;
        QTest::newRow("no extension of an older store") << "20240102030405123." << true;
        QTest::newRow("two points") << "20240102030405123..gif" << true;
        QTest::newRow("no point") << "20240102030405123" << false;
        QTest::newRow("16 digits") << "2024010203040512.png" << false;
        // A name holding a slash, back slash, colon or control character is refused, so it stays a
        // single file name inside its folder.
        QTest::newRow("folder") << "20240102030405123./../x" << false;
        QTest::newRow("back slash") << "20240102030405123.a\\b" << false;
        QTest::newRow("drive or stream") << "20240102030405123.a:b" << false;
        QTest::newRow("control") << "20240102030405123.a\nb" << false;
        // An extension of 65 characters is refused.
        QTest::newRow("too long") << "20240102030405123." + QString(65, QLatin1Char('a')) << false;
    }
    void storedNamesAPackageMayCarry()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(isStoredFileName(name), accepted);
    }

    // More names than the random part has values in one second: every one
    // is new, because a name whose file exists is drawn again.
    void thousandStoredNamesAreDistinct()
    {
        QTemporaryDir dir;
        QSet<QString> names;
        for (int i = 0; i < 1000; ++i) {
            // Given a folder, GetRndFileName compares its draw with the files already there.
            const QString name = GetRndFileName(QStringLiteral("gif"), dir.path());
            QVERIFY2(!names.contains(name), qPrintable(name));
            names.insert(name);
            // The file is created at once, so the next call finds this name taken and draws again.
            QFile f(QDir(dir.path()).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }

    void thousandKeysAreDistinctInTheDatabase()
    {
        TestHome home;
        home.createCurrentProject(QStringLiteral("P"));
        // Load_DB opens the current project's database as CurrentDB, which the loop then draws
        // keys against.
        QVERIFY(Load_DB());
        QSet<QString> keys;
        for (int i = 0; i < 1000; ++i) {
            const QString key = NewIDKey(CurrentDB);
            QVERIFY2(!keys.contains(key), qPrintable(key));
            keys.insert(key);
            // Each key goes into tblMain straight away, so the next NewIDKey call can find it
            // already used.
            QVERIFY(CurrentDB.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID) VALUES (?, '98')"), {key}));
        }
        // The database is closed before the test returns.
        CloseAllDB();
    }

    void recognisesKeys()
    {
        QVERIFY(isRecordKey(QStringLiteral("20090503142507345")));
        QVERIFY(!isRecordKey(QStringLiteral("2009050314250734")));
        // A letter in the last place, or a path of the right length, is refused just like a short
        // key.
        QVERIFY(!isRecordKey(QStringLiteral("2009050314250734x")));
        QVERIFY(!isRecordKey(QStringLiteral("../../etc/passwd0")));
    }
};

// Runs each private slot in turn; the moc include is needed because the Q_OBJECT class is declared
// in this source file.
QTEST_MAIN(TestRecordKeys)
#include "tst_recordkeys.moc"
