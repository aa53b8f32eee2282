#include "TestHome.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"

#include <QSignalSpy>
#include <QtTest>

using namespace vnk;

class TestProjectDb : public QObject {
    Q_OBJECT
private slots:
    void templateHasTheSchema()
    {
        TestHome home;
        Database db;
        QVERIFY(db.open(TemplateDatabasePath(), Database::Mode::ReadOnly));
        const QStringList main = db.columnNames("tblMain");
        for (const char* c : {"ID", "IDKey", "ClassID", "Title", "Author", "Keywords", "Content", "Others", "Source",
                              "Creator", "Editor", "TimeCreate", "TimeEdit", "BookMark", "IncludeImage"})
            QVERIFY2(main.contains(QLatin1String(c)), c);
        QCOMPARE(db.columnNames("tblCategory"), QStringList({"ClassID", "Category", "TmpPageID", "TmpContentID"}));
        QCOMPARE(db.columnNames("tblAttachment"),
                 QStringList({"ForeignKey", "FileName", "FileTitle", "FileSize", "FileType", "FileTime", "FilePath"}));
        QCOMPARE(db.columnNames("tblTemplate"), QStringList({"ID", "TmpID", "tmpMode", "TmpCode", "TmpName", "Designer",
                                                             "Description", "TimeCreate", "TimeEdit"}));
        QCOMPARE(db.scalar("SELECT count(*) FROM tblMain").toInt(), 0);
        QCOMPARE(db.scalar("PRAGMA journal_mode").toString(), QStringLiteral("delete"));
    }

    void loadDbWithoutProjectDoesNothing()
    {
        TestHome home;
        QSignalSpy spy(&RunStateNotifier::instance(), &RunStateNotifier::recordTotalChanged);
        QVERIFY(!Load_DB());
        QVERIFY(!CurrentDB.isOpen());
        QCOMPARE(spy.count(), 0);
    }

    void loadDbOpensAndCounts()
    {
        TestHome home;
        home.createCurrentProject("P1");
        QSignalSpy spy(&RunStateNotifier::instance(), &RunStateNotifier::recordTotalChanged);
        QVERIFY(Load_DB());
        QVERIFY(CurrentRS.updatable());
        for (int i = 0; i < 3; ++i) {
            CurrentRS.addNew();
            CurrentRS.setField("ClassID", "98");
            CurrentRS.setField("Title", QString::number(i));
            QVERIFY(CurrentRS.update());
        }
        CloseAllDB();
        QVERIFY(!CurrentDB.isOpen());
        QVERIFY(!CurrentRS.isOpen());
        QVERIFY(Load_DB());
        QCOMPARE(RecordTotal, 3);
        QCOMPARE(spy.last().at(0).toLongLong(), 3);
        QCOMPARE(CurrentRS.recordCount(), 3);
        QVERIFY(CategoryRS.isOpen() || CategoryRS.eof());
    }

    void hitsColumnAddedOnce()
    {
        TestHome home;
        const QString folder = home.createCurrentProject("Old");
        const QString file = folder + "/Database/database.mdb";
        {
            Database db;
            QVERIFY(db.open(file));
            QVERIFY(db.execute("ALTER TABLE tblMain DROP COLUMN Hits"));
            QVERIFY(!db.columnExists("tblMain", "Hits"));
            db.execute("INSERT INTO tblMain (ClassID, Title) VALUES ('98', 'old row')");
        }
        QVERIFY(Load_DB());
        QVERIFY(CurrentDB.columnExists("tblMain", "Hits"));
        QCOMPARE(CurrentDB.scalar("SELECT Hits FROM tblMain").toInt(), 0);
        CloseAllDB();
        QVERIFY(Load_DB());
        const QStringList cols = CurrentDB.columnNames("tblMain");
        QCOMPARE(cols.count("Hits"), 1);
    }

    void wordLibReopensWithProject()
    {
        TestHome home;
        home.createCurrentProject("W");
        {
            Database lib;
            QVERIFY(lib.open(ResourcesFolder() + "/wordLib1.dat", Database::Mode::Create));
            if (!lib.tableExists("wordall"))
                lib.execute("CREATE TABLE wordall (word TEXT)");
        }
        QVERIFY(OpenWordLibDB());
        QVERIFY(Load_DB());
        CloseAllDB();
        QVERIFY(!WordLibDB.isOpen());
        QVERIFY(Load_DB());
        QVERIFY(WordLibDB.isOpen());
    }

    void damagedDatabaseIsReported()
    {
        TestHome home;
        const QString folder = home.createCurrentProject("Bad");
        QFile f(folder + "/Database/database.mdb");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(4096, 'z'));
        f.close();
        QVERIFY(!Load_DB());
        QVERIFY(!LoadDbError().isEmpty());
        QVERIFY(!CurrentDB.isOpen());
        QCOMPARE(f.size(), qint64(4096)); // nothing written over the user's file
    }
};

QTEST_GUILESS_MAIN(TestProjectDb)
#include "tst_projectdb.moc"
