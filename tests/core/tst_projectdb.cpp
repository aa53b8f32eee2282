#include "HostileProject.h"
#include "TestDialogs.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "core/AppPaths.h"
#include "common/DataDamage.h"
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

    // What the program itself adds to a project over time is its own and
    // opens: the Hits column, the list indexes, the templates' unique key, a
    // plain column with a default; so do a table in lower case and quoted names.
    void theProgramsOwnAdditionsOpen()
    {
        TestHome home;
        const QString folder = home.createCurrentProject("Grown");
        {
            Database db;
            QVERIFY(db.open(folder + "/Database/database.mdb"));
            QVERIFY(db.execute("ALTER TABLE tblMain DROP COLUMN Hits"));
            QVERIFY(db.execute("CREATE UNIQUE INDEX IF NOT EXISTS idx_tblTemplate_TmpID ON tblTemplate (TmpID)"));
            QVERIFY(db.execute("ALTER TABLE tblCategory ADD COLUMN \"SortOrder\" INTEGER DEFAULT 0"));
            QVERIFY(db.execute("CREATE INDEX idx_extra ON tblAttachment (FileTitle)"));
        }
        QVERIFY2(Load_DB(), qPrintable(LoadDbError()));
        QVERIFY(CurrentDB.columnExists("tblMain", "Hits"));
        QVERIFY(CurrentDB.scalar("SELECT 1 FROM sqlite_master WHERE name = 'idx_tblMain_List'").isValid());
        CloseAllDB();
        QVERIFY2(Load_DB(), qPrintable(LoadDbError()));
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

    // Hostile database files: one clear message, nothing written, the project
    // closed, and the next project opens as ever.
    void hostileDatabases_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* k : hostile::kinds())
            if (!QByteArray(k).startsWith("damaged"))
                QTest::newRow(k) << QString::fromLatin1(k);
    }
    void hostileDatabases()
    {
        QFETCH(QString, kind);
        TestHome home;
        home.createProject("Good");
        const QString folder = home.createCurrentProject("Bad");
        const hostile::Made made = hostile::make(folder, kind, home.path() + "/elsewhere");
        const QByteArray before = testfiles::readFile(made.file);
        const QDateTime stamp = QFileInfo(made.file).lastModified();

        MessageBoxes boxes;
        CheckHitsField();
        QVERIFY(!Load_DB());
        QVERIFY2(LoadDbError().contains(made.message), qPrintable(LoadDbError()));
        QVERIFY2(!LoadDbError().contains("SELECT") && !LoadDbError().contains("sqlite_master"), qPrintable(LoadDbError()));
        QVERIFY(!CurrentDB.isOpen());
        QVERIFY(!CurrentRS.isOpen());
        QVERIFY(boxes.seen.isEmpty()); // the caller shows the one message
        QCOMPARE(testfiles::readFile(made.file), before);
        QCOMPARE(QFileInfo(made.file).lastModified(), stamp);
        QCOMPARE(QDir(QFileInfo(made.file).path()).entryList(QDir::Files).size(), 1); // no journal, no leftovers

        SysSettings.LastProject = "Good";
        DBPath = DatabaseFolderWithSlash("Good");
        QVERIFY(Load_DB());
        QVERIFY(CurrentDB.isOpen());
    }

    // A file that opens but whose first records cannot be read opens (what
    // is left can be saved) and says so once.
    void damagedPageOpensWithOneMessage()
    {
        TestHome home;
        const QString folder = home.createCurrentProject("Torn");
        hostile::make(folder, "damaged page of tblMain", {});
        MessageBoxes boxes;
        QVERIFY(Load_DB());
        QVERIFY(CurrentDB.isOpen());
        QCOMPARE(boxes.prompts(), QStringList{DatabaseDamageMessage()});
        // Reads failing in the same turn add no second message.
        ReportDatabaseDamage();
        QCOMPARE(boxes.seen.size(), 1);
        QCoreApplication::processEvents();
        ReportDatabaseDamage();
        QCOMPARE(boxes.seen.size(), 2);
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
