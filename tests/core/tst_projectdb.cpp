/*
 * Tests how a project's database is opened and closed. Load_DB opens the current project's file
 * into the shared CurrentDB, CurrentRS and CategoryRS, sets RecordTotal and emits
 * recordTotalChanged. CloseAllDB closes these again, together with WordLibDB. Around that, the
 * tests cover the template's schema, the Hits column added once, list indexes made only in files
 * that check sound, work-area notes and attachment parts settled only inside the project's own
 * folders, and damaged or hostile files refused or reported without a byte written. Each test
 * builds a fresh TestHome; a MessageBoxes object kept in scope exposes seen and prompts(), which
 * the tests read to count messages.
 */
#include "DamagedDb.h"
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

namespace {
QByteArray fileBytes(const QString& path)
{
    // Returns an empty array when the file cannot be opened, so before-and-after comparisons need
    // no separate error path.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestProjectDb : public QObject {
    Q_OBJECT
private slots:
    // The template must carry every column the program queries, hold no records, and use SQLite's
    // rollback journal in delete mode, where the journal file is removed after each transaction.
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
        // With no project made current, Load_DB fails, leaves CurrentDB closed and emits no record
        // total.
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
        // Three rows go in through the shared record set. After closing and reopening, the count
        // is read afresh: 3 in RecordTotal, in the last signal's argument and in the record set.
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
        // The category set may either be open or report that it is at its end.
        QVERIFY(CategoryRS.isOpen() || CategoryRS.eof());
    }

    // The first open makes the list indexes only in a file that checks
    // clean: a lost page elsewhere (the category table, a record's content)
    // is not read by the indexes, yet the open must not write into that file
    // nor read it through new indexes. The file stays byte for byte.
    void firstOpenWritesNoIndexesIntoADamagedFile_data()
    {
        QTest::addColumn<QString>("damage");
        // An empty damage name marks the sound case; the other two rows name what gets smashed.
        QTest::newRow("sound file") << QString();
        QTest::newRow("category table page lost") << "tblCategory";
        QTest::newRow("record content page lost") << "content";
    }
    void firstOpenWritesNoIndexesIntoADamagedFile()
    {
        QFETCH(QString, damage);
        TestHome home;
        const QString file = home.createCurrentProject("P") + "/Database/database.mdb";
        {
            Database db;
            QVERIFY(db.open(file));
            // One transaction writes 200 categories and 200 records. ClassID is i + 10 zero-padded
            // to three digits, so i = 0 gives "010" and i = 199 gives "209". Each category name is
            // repeated four times so the table spans several leaf pages. Each content is 1500
            // copies of a five-character string, large enough to need overflow pages for the
            // damage helper to find.
            Transaction t(db);
            for (int i = 0; i < 200; ++i) {
                QVERIFY(db.execute("INSERT INTO tblCategory (ClassID, Category) VALUES (?, ?)",
                                   {QStringLiteral("%1").arg(i + 10, 3, 10, QLatin1Char('0')), QStringLiteral("分类名称 %1").arg(i).repeated(4)}));
                QVERIFY(db.execute("INSERT INTO tblMain (ClassID, Title, Content, Source) VALUES ('010', ?, ?, ?)",
                                   {QStringLiteral("标题 %1").arg(i), QStringLiteral("正文内容 ").repeated(1500),
                                    QStringLiteral("https://example.com/%1").arg(i)}));
            }
            QVERIFY(t.commit());
        }
        if (damage == "tblCategory") {
            const QList<int> leaves = damage::leafPages(file, "tblCategory");
            // More than two pages are required so that the middle one smashed is neither the first
            // nor the last.
            QVERIFY(leaves.size() > 2);
            QVERIFY(damage::smashPage(file, leaves[leaves.size() / 2]));
        } else if (!damage.isEmpty()) {
            const QList<int> chains = damage::pagesOf(file, "tblMain", "overflow");
            QVERIFY(chains.size() > 2);
            QVERIFY(damage::smashPage(file, chains[chains.size() / 2]));
        }
        // The snapshot is taken after the damage, so any later change can only come from the open.
        const QByteArray before = fileBytes(file);
        MessageBoxes boxes;
        // Its result is not checked here; only the file afterwards is judged.
        Load_DB();
        CloseAllDB();
        Database db;
        QVERIFY(db.open(file, Database::Mode::ReadOnly));
        // Counts how many of the four list indexes the open created.
        const int made = db.scalar("SELECT count(*) FROM sqlite_master WHERE name IN "
                                   "('idx_tblMain_List', 'idx_tblMain_Order', 'idx_tblMain_Keywords', 'idx_tblMain_Source')").toInt();
        if (damage.isEmpty()) {
            QCOMPARE(made, 4);
            // In the sound file the indexes are written, so the bytes must differ.
            QVERIFY(fileBytes(file) != before);
        } else {
            QCOMPARE(made, 0);
            QVERIFY(fileBytes(file) == before);
            // No rollback journal is left beside the file either.
            QVERIFY(!QFile::exists(file + "-journal"));
        }
    }

    void hitsColumnAddedOnce()
    {
        TestHome home;
        const QString folder = home.createCurrentProject("Old");
        const QString file = folder + "/Database/database.mdb";
        {
            Database db;
            QVERIFY(db.open(file));
            // Dropping Hits and then adding a row gives a file that lacks the column but holds
            // data.
            QVERIFY(db.execute("ALTER TABLE tblMain DROP COLUMN Hits"));
            QVERIFY(!db.columnExists("tblMain", "Hits"));
            db.execute("INSERT INTO tblMain (ClassID, Title) VALUES ('98', 'old row')");
        }
        QVERIFY(Load_DB());
        // Load_DB adds the column back, and the existing row reads 0.
        QVERIFY(CurrentDB.columnExists("tblMain", "Hits"));
        QCOMPARE(CurrentDB.scalar("SELECT Hits FROM tblMain").toInt(), 0);
        CloseAllDB();
        QVERIFY(Load_DB());
        const QStringList cols = CurrentDB.columnNames("tblMain");
        // A second load finds the column already there and does not add it again.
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
        // LoadDbError is passed along so a refused open shows why.
        QVERIFY2(Load_DB(), qPrintable(LoadDbError()));
        QVERIFY(CurrentDB.columnExists("tblMain", "Hits"));
        QVERIFY(CurrentDB.scalar("SELECT 1 FROM sqlite_master WHERE name = 'idx_tblMain_List'").isValid());
        CloseAllDB();
        // The second load sees the indexes the first one made and must still accept the file.
        QVERIFY2(Load_DB(), qPrintable(LoadDbError()));
    }

    // A note left in the work area settles only a staging folder the program
    // makes: inside the project's own attachment folder, reached without a
    // link. A planted or copied note that leads elsewhere moves nothing.
    void workNotesActOnlyOnTheProjectsOwnStaging_data()
    {
        QTest::addColumn<QString>("kind");
        // movedIn says whether the staged file should end up in the project's attachment folder.
        QTest::addColumn<bool>("movedIn");
        QTest::newRow("own staging folder") << "own" << true;
        QTest::newRow("staging folder that is a link") << "linked staging" << false;
        QTest::newRow("attachment folder that is a link") << "linked attachment" << false;
        QTest::newRow("staging folder outside the data folder") << "outside" << false;
        QTest::newRow("another project's database") << "other database" << false;
    }
    void workNotesActOnlyOnTheProjectsOwnStaging()
    {
        QFETCH(QString, kind);
        QFETCH(bool, movedIn);
        TestHome home;
        const QString project = home.createProject("P");
        const QString other = home.createProject("Q");
        // A folder in the test home that lies outside every project, used as a link target or as a
        // foreign staging place.
        const QString outside = home.path() + "/elsewhere";
        QString attachment = project + "/Attachment";
        QString staged = attachment + "/.import-z";
        QString database = project + "/Database/database.mdb";
        QDir().mkpath(attachment);
        if (kind == "own") {
            QDir().mkpath(staged);
        } else if (kind == "linked staging") {
            QDir().mkpath(outside);
            // The staging folder itself is a link leading outside.
            QVERIFY(QFile::link(outside, staged));
        } else if (kind == "linked attachment") {
            QVERIFY(QDir(attachment).removeRecursively());
            QDir().mkpath(outside + "/.import-z");
            // The attachment folder is replaced by a link, so the staging folder really lives
            // under the outside folder.
            QVERIFY(QFile::link(outside, attachment));
        } else if (kind == "outside") {
            // The note names a staging folder and a target folder that both lie wholly outside the
            // project.
            attachment = outside;
            staged = outside + "/.import-z";
            QDir().mkpath(staged);
        } else {
            QDir().mkpath(staged);
            // The staging folder is the project's own, but the note names project Q's database.
            database = other + "/Database/database.mdb";
        }
        // The user's file where the staged files would be; the category the
        // note waits for is committed, in both databases.
        const QString userFile = testfiles::writeFile(staged + "/photo.jpg", "the user's own");
        for (const QString& db : {project, other}) {
            Database d;
            QVERIFY(d.open(db + "/Database/database.mdb"));
            QVERIFY(d.execute("INSERT INTO tblCategory (ClassID, Category) VALUES ('01', 'x')"));
        }
        QDir().mkpath(WorkArea());
        // autoRemove is off so that only RemoveWorkLeftovers can take the job folder away.
        QTemporaryDir job(WorkArea() + "/import-XXXXXX");
        job.setAutoRemove(false);
        // The note is made of tab-separated key and value lines: the database, the category code,
        // a before value of 0, the staged folder and the target folder.
        testfiles::writeFile(job.path() + "/note", "database\t" + database.toUtf8() + "\ncode\t01\nbefore\t0\nstaged\t"
                                                   + staged.toUtf8() + "\ninto\t" + attachment.toUtf8() + "\n");

        RemoveWorkLeftovers();
        QVERIFY(!QFileInfo::exists(job.path())); // the note is settled either way
        if (movedIn) {
            QCOMPARE(testfiles::readFile(attachment + "/photo.jpg"), QByteArray("the user's own"));
            QVERIFY(!QFileInfo::exists(staged));
        } else {
            // When refused, the file stays where it was written, reached through the link in the
            // linked-staging case, and nothing arrives in P's attachment folder.
            QCOMPARE(testfiles::readFile(userFile), QByteArray("the user's own"));
            QVERIFY(!QFileInfo::exists(project + "/Attachment/photo.jpg"));
        }
    }

    // Parts are finished or removed only in the project's own attachment
    // folder: one that is a link leaves the hidden files where it leads alone.
    void attachmentPartsOnlyInTheProjectsOwnFolder()
    {
        // Each pass gets its own TestHome: first a plain attachment folder, then one replaced by a
        // link to a folder outside.
        for (const bool linked : {false, true}) {
            TestHome home;
            const QString folder = home.createCurrentProject("P");
            const QString outside = home.path() + "/elsewhere";
            QDir().mkpath(outside);
            if (linked) {
                QVERIFY(QDir(folder + "/Attachment").removeRecursively());
                QVERIFY(QFile::link(outside, folder + "/Attachment"));
            }
            const QString place = linked ? outside : folder + "/Attachment";
            QDir().mkpath(place);
            // A hidden ".part" file is placed where the attachment folder leads.
            const QString part = testfiles::writeFile(place + "/.notes.txt.part", "kept?");
            QVERIFY2(Load_DB(), qPrintable(LoadDbError()));
            // After the load, the file is gone from the project's own folder but stays untouched
            // behind a link.
            QCOMPARE(QFileInfo::exists(part), linked);
            CloseAllDB();
        }
    }

    void wordLibReopensWithProject()
    {
        TestHome home;
        home.createCurrentProject("W");
        {
            Database lib;
            // Create mode makes the word library file if it is missing, and the table is added
            // only when absent.
            QVERIFY(lib.open(ResourcesFolder() + "/wordLib1.dat", Database::Mode::Create));
            if (!lib.tableExists("wordall"))
                lib.execute("CREATE TABLE wordall (word TEXT)");
        }
        // With the library open, CloseAllDB closes it along with the project, and the next Load_DB
        // opens it again.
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
        // Kinds whose names start with "damaged" open with a message instead, and are tested
        // separately.
        for (const char* k : hostile::kinds())
            if (!QByteArray(k).startsWith("damaged"))
                QTest::newRow(k) << QString::fromLatin1(k);
    }
    void hostileDatabases()
    {
        QFETCH(QString, kind);
        TestHome home;
        // A sound project is made first so the end of the test can switch to it.
        home.createProject("Good");
        const QString folder = home.createCurrentProject("Bad");
        const hostile::Made made = hostile::make(folder, kind, home.path() + "/elsewhere");
        const QByteArray before = testfiles::readFile(made.file);
        // The modification time is recorded too, so even a rewrite of the same bytes would be
        // caught.
        const QDateTime stamp = QFileInfo(made.file).lastModified();

        MessageBoxes boxes;
        // CheckHitsField runs before Load_DB and must not touch the file either.
        CheckHitsField();
        QVERIFY(!Load_DB());
        QVERIFY2(LoadDbError().contains(made.message), qPrintable(LoadDbError()));
        // The message must not show SQL text or SQLite's schema table name.
        QVERIFY2(!LoadDbError().contains("SELECT") && !LoadDbError().contains("sqlite_master"), qPrintable(LoadDbError()));
        QVERIFY(!CurrentDB.isOpen());
        QVERIFY(!CurrentRS.isOpen());
        QVERIFY(boxes.seen.isEmpty()); // the caller shows the one message
        QCOMPARE(testfiles::readFile(made.file), before);
        QCOMPARE(QFileInfo(made.file).lastModified(), stamp);
        QCOMPARE(QDir(QFileInfo(made.file).path()).entryList(QDir::Files).size(), 1); // no journal, no leftovers

        // The good project is made current through the settings value and DBPath, and Load_DB must
        // then open it despite the failed attempt before.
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
        // The open succeeds despite the damage and prompts once with the damage message.
        QVERIFY(Load_DB());
        QVERIFY(CurrentDB.isOpen());
        QCOMPARE(boxes.prompts(), QStringList{DatabaseDamageMessage()});
        // Reads failing in the same turn add no second message.
        ReportDatabaseDamage();
        QCOMPARE(boxes.seen.size(), 1);
        // Running the event loop ends the turn, so the next report prompts again.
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
        // 4096 bytes of 'z' carry no SQLite header, so the open fails with a message.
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
