// Backup, restore and compaction of the open project's database, and the
// manager window.
#include "CrashedDb.h"
#include "DamagedDb.h"
#include "SmallFileSystem.h"
#include "TestDialogs.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "TestWait.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/dbmanager/DbManager.h"
#include "core/dbmanager/RepairedCategories.h"
#include "core/dbmanager/frmDbManage.h"
#include "platform/Database.h"
#include "platform/Forms.h"
#include "platform/MainHold.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QThread>
#include <QtTest>
#include <unistd.h>

using namespace vnk;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A digest of every row of the four tables.
QByteArray contentDigest(const QString& dbFile)
{
    Database db;
    if (!db.open(dbFile, Database::Mode::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const char* sql : {"SELECT * FROM tblMain ORDER BY ID", "SELECT * FROM tblCategory ORDER BY ClassID",
                            "SELECT * FROM tblAttachment ORDER BY FileName", "SELECT * FROM tblTemplate ORDER BY ID"}) {
        Recordset rs = db.query(QString::fromLatin1(sql));
        for (; !rs.eof(); rs.moveNext())
            for (int i = 0; i < rs.fieldCount(); ++i)
                hash.addData(rs.field(i).toString().toUtf8() + '\x1f');
    }
    return hash.result();
}

qint64 count(const QString& dbFile)
{
    Database db;
    db.open(dbFile, Database::Mode::ReadOnly);
    return db.scalar(QStringLiteral("SELECT count(*) FROM tblMain")).toLongLong();
}

bool integrity(const QString& dbFile)
{
    Database db;
    return db.open(dbFile, Database::Mode::ReadOnly) && db.integrityOk();
}

// A project with records, categories and attachment rows; some rows are
// deleted so that compaction has something to give back.
QString makeProject(TestHome& home, int records)
{
    home.createCurrentProject(QStringLiteral("库"));
    const QString file = ProjectDatabaseFile(QStringLiteral("库"));
    Database db;
    if (!db.open(file))
        return {};
    Transaction t(db);
    for (int i = 0; i < records; ++i) {
        db.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Content, TimeCreate) VALUES (?, ?, ?, ?, ?)"),
                   {QStringLiteral("2024010100000%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("01"),
                    QStringLiteral("标题 %1").arg(i), QString(QStringLiteral("正文内容 content %1 ").arg(i)).repeated(40),
                    QStringLiteral("2024-01-01 10:00:00")});
        if (i % 10 == 0)
            db.execute(QStringLiteral("INSERT INTO tblAttachment (ForeignKey, FileName) VALUES (?, ?)"),
                       {i, QStringLiteral("f%1.jpg").arg(i)});
    }
    db.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category) VALUES ('01', '分类')"));
    t.commit();
    db.execute(QStringLiteral("DELETE FROM tblMain WHERE ID % 3 = 0"));
    return file;
}

// A job as the window runs it: the program's connections closed first.
template <typename Job>
JobResult run(Job body)
{
    CloseAllDB();
    FileJob job;
    return body(job);
}

// Every row of tblMain by ID, as text.
QMap<qint64, QString> rowsById(const QString& dbFile)
{
    QMap<qint64, QString> rows;
    Database db;
    if (!db.open(dbFile, Database::Mode::ReadOnly))
        return rows;
    Recordset rs = db.query(QStringLiteral("SELECT * FROM tblMain ORDER BY ID"));
    for (; !rs.eof(); rs.moveNext()) {
        QString row;
        for (int i = 0; i < rs.fieldCount(); ++i)
            row += rs.field(i).toString() + QLatin1Char('\x1f');
        rows.insert(rs.field(QStringLiteral("ID")).toLongLong(), row);
    }
    return rows;
}

// A project whose tblMain has one damaged leaf page in its middle; gives
// the rows it had and the IDs that page held.
struct DamagedProject {
    QString file;
    QMap<qint64, QString> before;
    QList<qint64> lostIds;
    qint64 otherRows = 0; // of the tables left whole
};
DamagedProject makeDamagedProject(TestHome& home, int records)
{
    DamagedProject d;
    d.file = makeProject(home, records);
    {
        Database db;
        db.open(d.file);
        db.execute(QStringLiteral("VACUUM")); // whole pages, no free ones
    }
    d.before = rowsById(d.file);
    {
        Database db;
        db.open(d.file, Database::Mode::ReadOnly);
        for (const char* t : {"tblCategory", "tblAttachment", "tblTemplate"})
            d.otherRows += db.scalar(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(t)).toLongLong();
    }
    const QList<int> leaves = damage::leafPages(d.file, QStringLiteral("tblMain"));
    const int page = leaves.value(leaves.size() / 2);
    d.lostIds = damage::rowidsOnPage(d.file, page);
    damage::smashPage(d.file, page);
    return d;
}

// The manager shown over `main`, kept after it closes.
std::unique_ptr<frmDbManage> shownManager(QWidget* main)
{
    auto w = std::make_unique<frmDbManage>(main);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    return w;
}

} // namespace

class TestDbManager : public QObject {
    Q_OBJECT
private slots:
    void backupRestoreCompact()
    {
        TestHome home;
        const QString file = makeProject(home, 600);
        const QByteArray digest = contentDigest(file);
        const qint64 records = count(file);
        const qint64 sizeBefore = QFileInfo(file).size();
        QVERIFY(Load_DB());
        QVERIFY(databaseJobsAvailable());
        QVERIFY(projectDatabaseReady());

        const QDate day(2024, 3, 5);
        const JobResult backup = run([&](FileJob& j) { return BackupDatabase(DBPath, j, day); });
        QVERIFY2(backup.ok, qPrintable(backup.message));
        QCOMPARE(backup.message, QStringLiteral("2024-03-05.bak"));
        QVERIFY(!projectDatabaseReady());
        const QString bak = DBPath + QStringLiteral("2024-03-05.bak");
        QVERIFY(integrity(bak));
        QCOMPARE(contentDigest(bak), digest);
        QVERIFY(QFileInfo(file).size() < sizeBefore); // compacted first
        QCOMPARE(contentDigest(file), digest);
        // Only the database and the backup: no temporary file is left.
        QCOMPARE(QDir(DBPath).entryList(QDir::Files), QStringList({QStringLiteral("2024-03-05.bak"), QStringLiteral("database.mdb")}));

        // Another backup the same day replaces the first.
        {
            Database db;
            QVERIFY(db.open(file));
            QVERIFY(db.execute(QStringLiteral("DELETE FROM tblMain WHERE ID < 100")));
        }
        const QByteArray later = contentDigest(file);
        QVERIFY(run([&](FileJob& j) { return BackupDatabase(DBPath, j, day); }).ok);
        QCOMPARE(listBackups(DBPath), QStringList({QStringLiteral("2024-03-05.bak")}));
        QCOMPARE(contentDigest(bak), later);
        QVERIFY(run([&](FileJob& j) { return BackupDatabase(DBPath, j, day.addDays(1)); }).ok);
        QCOMPARE(listBackups(DBPath).size(), 2);

        // Restore from the first day's backup after another change.
        QVERIFY(QFile::copy(bak, DBPath + QStringLiteral("2024-03-01.bak")));
        {
            Database db;
            QVERIFY(db.open(file));
            QVERIFY(db.execute(QStringLiteral("DELETE FROM tblMain")));
        }
        const JobResult restored = run([&](FileJob& j) { return RestoreDatabase(DBPath, QStringLiteral("2024-03-01.bak"), j); });
        QVERIFY2(restored.ok, qPrintable(restored.message));
        QCOMPARE(restored.message, QStringLiteral("Restore job from 2024-03-01.bak to  database.mdb completed."));
        QVERIFY(integrity(file));
        QCOMPARE(contentDigest(file), later);

        // Compaction keeps every row and leaves a sound file.
        QVERIFY(run([&](FileJob& j) { return CompactDatabase(DBPath, j); }).ok);
        QVERIFY(integrity(file));
        QCOMPARE(contentDigest(file), later);
        QVERIFY(Load_DB());
        QCOMPARE(RecordTotal, count(file));
        QVERIFY(records > RecordTotal);
    }

    void damagedBackupChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("damage");
        QTest::newRow("not a database") << QByteArray("garbage");
        QTest::newRow("truncated") << QByteArray("truncate");
        QTest::newRow("torn page") << QByteArray("torn");
        QTest::newRow("empty database") << QByteArray("empty");
    }
    void damagedBackupChangesNothing()
    {
        QFETCH(QByteArray, damage);
        TestHome home;
        const QString file = makeProject(home, 300);
        QVERIFY(run([&](FileJob& j) { return BackupDatabase(DBPath, j, QDate(2024, 1, 1)); }).ok);
        const QString bak = DBPath + QStringLiteral("2024-01-01.bak");
        QByteArray bytes = fileBytes(bak);
        if (damage == "garbage")
            bytes = QByteArray(8192, 'g');
        else if (damage == "truncate")
            bytes.truncate(bytes.size() / 2);
        else if (damage == "torn")
            for (int i = 4096 * 2; i < bytes.size(); i += 4096)
                bytes.replace(i + 20, 200, QByteArray(200, '\xff'));
        else {
            Database empty;
            QVERIFY(empty.open(home.path() + QStringLiteral("/empty.db"), Database::Mode::Create));
            QVERIFY(empty.execute(QStringLiteral("CREATE TABLE other (x)")));
            empty.close();
            bytes = fileBytes(home.path() + QStringLiteral("/empty.db"));
        }
        QFile f(bak);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();

        const QByteArray before = fileBytes(file);
        const JobResult r = run([&](FileJob& j) { return RestoreDatabase(DBPath, QStringLiteral("2024-01-01.bak"), j); });
        QVERIFY(!r.ok);
        QVERIFY(r.message.startsWith(QStringLiteral("恢复失败，当前数据库未作改动")));
        QCOMPARE(fileBytes(file), before);
        QCOMPARE(QDir(DBPath).entryList(QDir::Files), QStringList({QStringLiteral("2024-01-01.bak"), QStringLiteral("database.mdb")}));
    }

    void refusals()
    {
        TestHome home;
        QVERIFY(!databaseJobsAvailable()); // no project open
        const QString file = makeProject(home, 10);
        QVERIFY(databaseJobsAvailable());
        QFile::copy(file, home.path() + QStringLiteral("/PROJECTS/outside.bak"));
        const QByteArray before = fileBytes(file);
        for (const QString& name : {QStringLiteral("../../outside.bak"), QStringLiteral("missing.bak"), QStringLiteral("database.mdb")})
            QVERIFY2(!run([&](FileJob& j) { return RestoreDatabase(DBPath, name, j); }).ok, qPrintable(name));
        QCOMPARE(fileBytes(file), before);
    }

    // A damaged database can neither be compacted nor backed up compacted;
    // the copy as it is and the repair save what is left.
    void damagedDatabaseIsSavedAsItIsAndRepaired()
    {
        TestHome home;
        const DamagedProject d = makeDamagedProject(home, 3000);
        QVERIFY(!d.lostIds.isEmpty());
        const QByteArray damagedBytes = fileBytes(d.file);

        FileJob backupJob;
        CloseAllDB();
        const JobResult backup = BackupDatabase(DBPath, backupJob, QDate(2024, 5, 1));
        QVERIFY(!backup.ok);
        QVERIFY(backupJob.damaged);
        QVERIFY2(!backup.message.contains(QStringLiteral("SELECT")) && !backup.message.contains(QStringLiteral("VACUUM")),
                 qPrintable(backup.message));
        QCOMPARE(fileBytes(d.file), damagedBytes); // refused, not half done
        FileJob compactJob;
        QVERIFY(!CompactDatabase(DBPath, compactJob).ok);
        QVERIFY(compactJob.damaged);
        QCOMPARE(QDir(DBPath).entryList(QDir::Files), QStringList{QStringLiteral("database.mdb")});

        const JobResult asIs = run([&](FileJob& j) { return BackupAsIs(DBPath, j, QDate(2024, 5, 1)); });
        QVERIFY2(asIs.ok, qPrintable(asIs.message));
        QCOMPARE(asIs.message, QStringLiteral("2024-05-01-原样.bak"));
        QCOMPARE(fileBytes(DBPath + asIs.message), damagedBytes);

        SalvageReport report;
        FileJob repairJob;
        QList<int> percents;
        repairJob.progress = [&percents](int p) { percents << p; };
        const JobResult repaired = RepairDatabase(DBPath, repairJob, &report);
        QVERIFY2(repaired.ok, qPrintable(repaired.message));
        QCOMPARE(percents.last(), 100);
        // Every row of the undamaged pages, field for field; none of the lost page.
        QMap<qint64, QString> expected = d.before;
        for (qint64 id : d.lostIds)
            expected.remove(id);
        QCOMPARE(rowsById(d.file), expected);
        QVERIFY(integrity(d.file));
        QCOMPARE(report.rowsKept, qint64(expected.size()) + d.otherRows);
        QCOMPARE(report.unreadableRanges, 1);
        // The damaged original stays beside the new file.
        const QStringList kept = QDir(DBPath).entryList({QStringLiteral("database.mdb.damaged-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(fileBytes(DBPath + kept.first()), damagedBytes);
        QVERIFY(repaired.message.contains(kept.first()));
        // The repaired database is the program's again: it opens, counts and compacts.
        QVERIFY2(Load_DB(), qPrintable(LoadDbError()));
        QCOMPARE(RecordTotal, qint64(expected.size()));
        QVERIFY(run([&](FileJob& j) { return CompactDatabase(DBPath, j); }).ok);
        // New records do not take the numbers of the lost ones.
        QVERIFY(Load_DB());
        QVERIFY(CurrentDB.execute(QStringLiteral("INSERT INTO tblMain (ClassID, Title) VALUES ('98', 'new')")));
        QVERIFY(CurrentDB.lastInsertId() > d.before.lastKey());
    }

    void leftoversOfKilledJobsGoWhenTheProjectOpens()
    {
        TestHome home;
        const QString file = makeProject(home, 20);
        const QStringList leftovers = {QStringLiteral("database.mdb.compact"), QStringLiteral("2024-01-01.bak.part"),
                                       QStringLiteral("database.mdb.restore"), QStringLiteral("database.mdb.repair"),
                                       QStringLiteral("database.mdb.compact-journal"),
                                       QStringLiteral("database.mdb.repair-journal"),
                                       QStringLiteral("2024-01-01.bak.part-journal"),
                                       QStringLiteral("database.mdb.before-restore"),
                                       QStringLiteral("database.mdb.before-restore-journal")};
        for (const QString& name : leftovers)
            QVERIFY(QFile::copy(file, DBPath + name));
        QFile keep(DBPath + QStringLiteral("2024-01-01.bak"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        // The database's own journal is a crashed writer's: rolled back, not removed.
        const QByteArray before = contentDigest(file);
        QVERIFY(crashed::leaveHotJournal(file, "DELETE FROM tblMain; DELETE FROM tblCategory"));
        QVERIFY2(Load_DB(), qPrintable(LoadDbError()));
        QCOMPARE(QDir(DBPath).entryList(QDir::Files),
                 QStringList({QStringLiteral("2024-01-01.bak"), QStringLiteral("database.mdb")}));
        CloseAllDB();
        QCOMPARE(contentDigest(file), before);
    }

    // Every job of the manager works on a database a crashed writer left:
    // on its last committed state.
    void jobsOnACrashedDatabase()
    {
        TestHome home;
        const QString file = makeProject(home, 300);
        const QByteArray before = contentDigest(file);
        const qint64 rows = count(file);
        const char* crash = "DELETE FROM tblMain; CREATE TABLE filler (b); INSERT INTO filler SELECT randomblob(60000) "
                            "FROM tblAttachment";
        QVERIFY(crashed::leaveHotJournal(file, crash));
        QVERIFY(run([&](FileJob& j) { return BackupDatabase(DBPath, j, QDate(2024, 5, 1)); }).ok);
        QCOMPARE(contentDigest(DBPath + QStringLiteral("2024-05-01.bak")), before);
        QVERIFY(crashed::leaveHotJournal(file, crash));
        QVERIFY(run([&](FileJob& j) { return CompactDatabase(DBPath, j); }).ok);
        QCOMPARE(contentDigest(file), before);
        QVERIFY(crashed::leaveHotJournal(file, crash));
        SalvageReport report;
        const JobResult repaired = run([&](FileJob& j) { return RepairDatabase(DBPath, j, &report); });
        QVERIFY2(repaired.ok, qPrintable(repaired.message));
        QCOMPARE(count(file), rows);
        QCOMPARE(report.unreadableRanges, 0);
        QCOMPARE(contentDigest(file), before);
    }

    void window()
    {
        TestHome home;
        const QString file = makeProject(home, 100);
        QVERIFY(Load_DB());
        QWidget main;
        MessageBoxes box(vbYes);
        auto* w = new frmDbManage(&main);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QCOMPARE(w->windowTitle(), QStringLiteral(" Database Management"));
        QCOMPARE(w->tabstrp->count(), 3);
        QCOMPARE(w->tabstrp->tabText(1), QStringLiteral("恢复"));
        QCOMPARE(w->Label1[0]->text(), QStringLiteral("以日期命名备份当前数据库"));
        QCOMPARE(w->Label1[1]->text(), QStringLiteral("找到 0 个备份，请选择要恢复的数据库。"));
        QVERIFY(main.isEnabled());

        // The job runs beside the window's thread, which keeps handling
        // events; the main window is held while the database is closed, and
        // the job opens it again before it gives the main window back.
        QSignalSpy closed(w, &frmDbManage::databaseClosed);
        QSignalSpy finished(w, &frmDbManage::jobFinished);
        QSignalSpy reopened(w, &frmDbManage::databaseReopened);
        const QDate dayBefore = QDate::currentDate();
        QTest::mouseClick(w->cmdBackupDB, Qt::LeftButton);
        QCOMPARE(closed.size(), 1);
        QVERIFY(w->isBusy());
        QVERIFY(!CurrentDB.isOpen());
        QVERIFY(!main.isEnabled());
        QCOMPARE(MainHold::of(&main)->jobNames(), QStringList{QStringLiteral("数据库管理")});
        QVERIFY(w->isEnabled());
        QVERIFY(w->prgJob->isVisible());
        QVERIFY(!w->CmdTabClose->isEnabled());
        QVERIFY(waitUntil([&] { return finished.size() == 1; }));
        QVERIFY(finished[0][0].toBool());
        QCOMPARE(reopened.size(), 1);
        QVERIFY(reopened[0][0].toBool());
        QVERIFY(CurrentDB.isOpen());
        QVERIFY(main.isEnabled());
        QVERIFY(!MainHold::of(&main)->isHeld());
        QVERIFY(!w->prgJob->isVisible());
        QCOMPARE(w->Label1[0]->text(), QStringLiteral("数据库备份作业已完成"));
        // Named after the day of the backup, which may have turned meanwhile.
        const QString name = w->lblDB[0]->text().mid(QStringLiteral("Database/").size());
        QVERIFY2(name == backupFileName(dayBefore) || name == backupFileName(QDate::currentDate()), qPrintable(name));
        QVERIFY(QFileInfo(DBPath + name).isFile());

        QTest::mouseClick(w->cmdCompactDB, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return finished.size() == 2; }));
        QCOMPARE(w->Label1[2]->text(), QStringLiteral("数据库压缩与修复作业已完成"));
        QVERIFY(box.seen.isEmpty());
        delete w;

        // A second opening lists the backup; restore asks first.
        {
            Database db;
            QVERIFY(db.open(file));
            QVERIFY(db.execute(QStringLiteral("DELETE FROM tblMain")));
        }
        const QByteArray emptied = fileBytes(file);
        w = new frmDbManage(&main);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QSignalSpy restoredSpy(w, &frmDbManage::jobFinished);
        QCOMPARE(w->File1->count(), 1);
        QTest::mouseClick(w->cmdRestoreDB, Qt::LeftButton); // nothing selected: nothing happens
        QVERIFY(box.seen.isEmpty());
        QVERIFY(!w->isBusy());
        w->tabstrp->setCurrentIndex(1);
        QTest::mouseClick(w->File1->viewport(), Qt::LeftButton, {}, w->File1->visualItemRect(w->File1->item(0)).center());
        QCOMPARE(w->Label1[1]->text(), name);
        box.answer = vbNo;
        QTest::mouseClick(w->cmdRestoreDB, Qt::LeftButton);
        QCOMPARE(box.seen.size(), 1);
        QCOMPARE(box.seen[0].style & 0x7, int(vbYesNo));
        QCOMPARE(fileBytes(file), emptied);
        box.answer = vbYes;
        QTest::mouseClick(w->cmdRestoreDB, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return restoredSpy.size() == 1; }));
        QCOMPARE(w->Label1[1]->text(), QStringLiteral("Restore job from ") + name + QStringLiteral(" to  database.mdb completed."));
        QVERIFY(count(file) > 0);

        // The restored database is open at the job's end; closing the window
        // leaves it as it is.
        QVERIFY(CurrentDB.isOpen());
        QCOMPARE(RecordTotal, count(file));
        QSignalSpy reopenedAtClose(w, &frmDbManage::databaseReopened);
        QTest::mouseClick(w->CmdTabClose, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QVERIFY(reopenedAtClose.isEmpty());
        QVERIFY(CurrentDB.isOpen());
        QVERIFY(main.isEnabled());
        delete w;
    }

    // A restore through the window: a backup that an open would refuse or
    // that is damaged leaves the project's file and its open database as
    // they were, and the box names the backup; a good one replaces it and
    // nothing of the old file stays behind.
    void restoreChecksTheBackupAsAnOpenWould_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("foreign schema") << QStringLiteral("foreign");
        QTest::newRow("damaged") << QStringLiteral("damaged");
        QTest::newRow("good") << QStringLiteral("good");
    }
    void restoreChecksTheBackupAsAnOpenWould()
    {
        QFETCH(QString, kind);
        TestHome home;
        const QString file = makeProject(home, 60);
        const QString backupName = QStringLiteral("2031-01-01.bak");
        const QString bak = DBPath + backupName;
        QVERIFY(QFile::copy(file, bak));
        {
            Database db;
            QVERIFY(db.open(bak));
            QVERIFY(db.execute(QStringLiteral("DELETE FROM tblMain WHERE ID > 20")));
            if (kind == "foreign") {
                // The same columns, but a title that replaces another record
                // on conflict.
                QString sql = db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'tblMain'")).toString();
                const int at = sql.indexOf(QStringLiteral("Title TEXT"), 0, Qt::CaseInsensitive);
                QVERIFY(at > 0);
                sql.insert(at + 10, QStringLiteral(" UNIQUE ON CONFLICT REPLACE"));
                sql.replace(QStringLiteral("tblMain"), QStringLiteral("tblMainNew"));
                QVERIFY(db.execute(sql));
                QVERIFY(db.execute(QStringLiteral("INSERT INTO tblMainNew SELECT * FROM tblMain")));
                QVERIFY(db.execute(QStringLiteral("DROP TABLE tblMain")));
                QVERIFY(db.execute(QStringLiteral("ALTER TABLE tblMainNew RENAME TO tblMain")));
            }
            QVERIFY(db.execute(QStringLiteral("VACUUM")));
        }
        const qint64 backupRows = count(bak);
        if (kind == "damaged") {
            const QList<int> leaves = damage::leafPages(bak, QStringLiteral("tblMain"));
            QVERIFY(!leaves.isEmpty());
            QVERIFY(damage::smashPage(bak, leaves.last()));
        }
        QVERIFY(Load_DB());
        const qint64 before = RecordTotal;
        QVERIFY(before != backupRows);
        const QByteArray beforeBytes = fileBytes(file);

        QWidget main;
        MessageBoxes box(vbYes);
        auto w = shownManager(&main);
        QSignalSpy finished(w.get(), &frmDbManage::jobFinished);
        QTest::mouseClick(w->tabstrp->tabBar(), Qt::LeftButton, {}, w->tabstrp->tabBar()->tabRect(1).center());
        QCOMPARE(w->tabstrp->currentIndex(), 1);
        QCOMPARE(w->File1->count(), 1);
        QTest::mouseClick(w->File1->viewport(), Qt::LeftButton, {}, w->File1->visualItemRect(w->File1->item(0)).center());
        QTest::mouseClick(w->cmdRestoreDB, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return finished.size() == 1; }));
        QVERIFY(CurrentDB.isOpen());
        QVERIFY(main.isEnabled());
        // Nothing of the job stays beside the database.
        QCOMPARE(QDir(DBPath).entryList(QDir::Files), QStringList({backupName, QStringLiteral("database.mdb")}));
        const QString shown = w->Label1[1]->text();
        testfiles::shot(w.get(), QStringLiteral("manager-restore-") + kind);
        if (kind == "good") {
            QVERIFY(finished[0][0].toBool());
            QCOMPARE(shown, QStringLiteral("Restore job from 2031-01-01.bak to  database.mdb completed."));
            QCOMPARE(RecordTotal, backupRows);
            QCOMPARE(count(file), backupRows);
            QCOMPARE(box.seen.size(), 1); // the question only
            return;
        }
        QVERIFY(!finished[0][0].toBool());
        QCOMPARE(fileBytes(file), beforeBytes);
        QCOMPARE(RecordTotal, before);
        QCOMPARE(box.seen.size(), 2); // the question, then the failure once
        const QString told = box.seen[1].prompt;
        QCOMPARE(told, shown);
        QVERIFY2(told.startsWith(QStringLiteral("恢复失败，当前数据库未作改动")), qPrintable(told));
        QVERIFY2(told.contains(backupName) && !told.contains(QStringLiteral(".restore")), qPrintable(told));
        QVERIFY2(!told.contains(QStringLiteral("completed")), qPrintable(told));
        if (kind == "foreign")
            QVERIFY2(told.contains(QStringLiteral("与本程序的不同")), qPrintable(told));
    }

    // A compaction onto a full disk or a read-only one fails, leaves the
    // database as it was, and says why in the user's words, not the
    // database engine's.
    void failuresSayTheSystemReasonInChinese_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full") << false << QStringLiteral("磁盘空间不足");
        QTest::newRow("read-only") << true << QStringLiteral("只读文件系统");
    }
    void failuresSayTheSystemReasonInChinese()
    {
        QFETCH(bool, readOnly);
        QFETCH(QString, reason);
        TestHome home;
        const QString file = makeProject(home, 300);
        const QByteArray bytes = fileBytes(file);
        // The project's database folder becomes a small file system of its
        // own: room for the database, not for a compacted copy beside it.
        CloseAllDB();
        SmallFolder small(DBPath, 8192, readOnly ? SmallFileSystem::ReadOnly : SmallFileSystem::Writable);
        if (!small.ok())
            QSKIP(qPrintable(small.why()));
        QVERIFY2(Load_DB(), qPrintable(LoadDbError()));

        QWidget main;
        MessageBoxes box(vbNo);
        auto w = shownManager(&main);
        QSignalSpy finished(w.get(), &frmDbManage::jobFinished);
        QTest::mouseClick(w->tabstrp->tabBar(), Qt::LeftButton, {}, w->tabstrp->tabBar()->tabRect(2).center());
        QTest::mouseClick(w->cmdCompactDB, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return finished.size() == 1; }));
        QVERIFY(!finished[0][0].toBool());
        QCOMPARE(box.seen.size(), 1);
        const QString told = box.seen[0].prompt;
        QCOMPARE(w->Label1[2]->text(), told);
        QVERIFY2(told.startsWith(QStringLiteral("数据库压缩失败：")) && told.contains(reason), qPrintable(told));
        // No words of the engine's own ("database or disk is full",
        // "unable to open database file").
        QVERIFY2(!told.contains(QRegularExpression(QStringLiteral("database|disk|file|unable|readonly"))), qPrintable(told));
        QCOMPARE(fileBytes(file), bytes);
        QVERIFY(CurrentDB.isOpen());
        QCOMPARE(RecordTotal, count(file));
    }

    // The restore page lists the backups as the folder holds them after a
    // backup made in the same window, and restores the new one.
    void restoreListFollowsABackup_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("listed");
        QTest::newRow("first backup") << QStringList() << 1;
        QTest::newRow("an older backup") << QStringList{QStringLiteral("2001-01-01.bak")} << 2;
        QTest::newRow("today's backup again") << QStringList{backupFileName(QDate::currentDate())} << 1;
    }
    void restoreListFollowsABackup()
    {
        QFETCH(QStringList, before);
        QFETCH(int, listed);
        TestHome home;
        const QString file = makeProject(home, 50);
        for (const QString& name : before)
            QVERIFY(QFile::copy(file, DBPath + name));
        QVERIFY(Load_DB());
        QWidget main;
        MessageBoxes box(vbYes);
        const std::unique_ptr<frmDbManage> w = shownManager(&main);
        QCOMPARE(w->File1->count(), before.size());
        QSignalSpy finished(w.get(), &frmDbManage::jobFinished);
        QTest::mouseClick(w->cmdBackupDB, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return finished.size() == 1; }));
        const QString made = w->lblDB[0]->text().mid(QStringLiteral("Database/").size());

        w->tabstrp->setCurrentIndex(1);
        QCOMPARE(w->Label1[1]->text(), QStringLiteral("找到 %1 个备份，请选择要恢复的数据库。").arg(listed));
        QStringList shown;
        for (int i = 0; i < w->File1->count(); ++i)
            shown << w->File1->item(i)->text();
        QCOMPARE(shown, listBackups(DBPath));
        QVERIFY(shown.contains(made));

        {
            Database db;
            QVERIFY(db.open(file));
            QVERIFY(db.execute(QStringLiteral("DELETE FROM tblMain")));
        }
        QListWidgetItem* item = w->File1->findItems(made, Qt::MatchExactly).value(0);
        QTest::mouseClick(w->File1->viewport(), Qt::LeftButton, {}, w->File1->visualItemRect(item).center());
        QTest::mouseClick(w->cmdRestoreDB, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return finished.size() == 2; }));
        QVERIFY(finished[1][0].toBool());
        QCOMPARE(RecordTotal, count(file));
        QVERIFY(RecordTotal > 0);
    }

    // Backups copied in or removed by another program while the window is
    // open: the list shows the folder as it is when the user comes back to
    // the window or to its page, and a backup gone since it was listed is
    // said in words, before the question or after it, with nothing replaced.
    void restoreListIsReadAgainWhenTheUserComesBack()
    {
        TestHome home;
        const QString file = makeProject(home, 30);
        QVERIFY(Load_DB());
        QWidget main;
        main.show();
        MessageBoxes box(vbYes);
        const std::unique_ptr<frmDbManage> w = shownManager(&main);
        QSignalSpy finished(w.get(), &frmDbManage::jobFinished);
        QTabBar* tabs = w->tabstrp->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(w->tabstrp->currentIndex(), 1);
        QCOMPARE(w->File1->count(), 0);
        const auto listed = [&] {
            QStringList names;
            for (int i = 0; i < w->File1->count(); ++i)
                names << w->File1->item(i)->text();
            return names;
        };
        const auto clickItem = [&](const QString& name) {
            QListWidgetItem* item = w->File1->findItems(name, Qt::MatchExactly).value(0);
            QVERIFY(item);
            QTest::mouseClick(w->File1->viewport(), Qt::LeftButton, {}, w->File1->visualItemRect(item).center());
            QCOMPARE(w->Label1[1]->text(), name);
        };

        // Copied in while another window had the focus.
        main.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(main.isActiveWindow(), 20000);
        QVERIFY(QFile::copy(file, DBPath + QStringLiteral("2001-01-01.bak")));
        QVERIFY(QFile::copy(file, DBPath + QStringLiteral("2002-02-02.bak")));
        w->activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(listed(), (QStringList{QStringLiteral("2001-01-01.bak"), QStringLiteral("2002-02-02.bak")}), 20000);
        QCOMPARE(w->Label1[1]->text(), QStringLiteral("找到 2 个备份，请选择要恢复的数据库。"));

        // Copied in while another page was shown; the selection stays.
        clickItem(QStringLiteral("2002-02-02.bak"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QVERIFY(QFile::copy(file, DBPath + QStringLiteral("2003-03-03.bak")));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(listed().size(), 3);
        QCOMPARE(w->File1->currentItem()->text(), QStringLiteral("2002-02-02.bak"));
        QVERIFY(w->File1->currentItem()->isSelected());

        // Removed while another window had the focus: the page says so when
        // the user comes back.
        const QByteArray before = fileBytes(file);
        clickItem(QStringLiteral("2003-03-03.bak"));
        main.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(main.isActiveWindow(), 20000);
        QVERIFY(QFile::remove(DBPath + QStringLiteral("2003-03-03.bak")));
        w->activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(listed().size(), 2, 20000);
        QCOMPARE(w->Label1[1]->text(), QStringLiteral("备份文件 2003-03-03.bak 已不在数据库文件夹中（可能已被移走或删除）。\n"
                                                      "找到 2 个备份，请选择要恢复的数据库。"));
        QVERIFY(box.seen.isEmpty());
        QVERIFY(QFile::copy(file, DBPath + QStringLiteral("2003-03-03.bak")));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(listed().size(), 3);
        clickItem(QStringLiteral("2002-02-02.bak"));

        // Removed before the click on the button, then during the question.
        QVERIFY(QFile::remove(DBPath + QStringLiteral("2002-02-02.bak")));
        QTest::mouseClick(w->cmdRestoreDB, Qt::LeftButton);
        QCOMPARE(box.seen.size(), 1);
        QCOMPARE(box.seen[0].prompt, missingBackupText(QStringLiteral("2002-02-02.bak")));
        QCOMPARE(box.seen[0].style & 0x7, int(vbOKOnly));
        QCOMPARE(listed(), (QStringList{QStringLiteral("2001-01-01.bak"), QStringLiteral("2003-03-03.bak")}));
        QVERIFY2(w->Label1[1]->text().endsWith(QStringLiteral("找到 2 个备份，请选择要恢复的数据库。")), qPrintable(w->Label1[1]->text()));

        clickItem(QStringLiteral("2001-01-01.bak"));
        box.answerFor = [&](const MsgBoxRequest& r) {
            if ((r.style & 0x7) == vbYesNo)
                QFile::remove(DBPath + QStringLiteral("2001-01-01.bak"));
            return int(vbYes);
        };
        QTest::mouseClick(w->cmdRestoreDB, Qt::LeftButton);
        QCOMPARE(box.seen.size(), 3);
        QCOMPARE(box.seen[2].prompt, missingBackupText(QStringLiteral("2001-01-01.bak")));
        QCOMPARE(listed(), QStringList{QStringLiteral("2003-03-03.bak")});
        for (const MsgBoxRequest& r : box.seen)
            QVERIFY2(!r.prompt.contains(QRegularExpression(QStringLiteral("[A-Za-z]{4,}"))) || r.prompt.contains(QStringLiteral("database.mdb")),
                     qPrintable(r.prompt));
        QVERIFY(finished.isEmpty());
        QVERIFY(!w->isBusy());
        QVERIFY(CurrentDB.isOpen());
        QVERIFY(main.isEnabled());
        QCOMPARE(fileBytes(file), before);

        // A restore job whose backup went between the click and the job
        // refuses in the same words and changes nothing.
        const JobResult late = run([](FileJob& j) { return RestoreDatabase(DBPath, QStringLiteral("2001-01-01.bak"), j); });
        QVERIFY(!late.ok);
        QCOMPARE(late.message, missingBackupText(QStringLiteral("2001-01-01.bak")));
        QCOMPARE(fileBytes(file), before);
    }

    // A job starts only when the project may close (the save question was
    // not cancelled) and no other job holds the main window.
    void jobWaitsForTheProjectAndOtherJobs()
    {
        TestHome home;
        const QString file = makeProject(home, 50);
        QVERIFY(Load_DB());
        const QByteArray before = fileBytes(file);
        QWidget main;
        MessageBoxes box(vbYes);
        const std::unique_ptr<frmDbManage> w = shownManager(&main);
        QSignalSpy finished(w.get(), &frmDbManage::jobFinished);
        int asked = 0;
        w->setMayCloseProject([&asked] {
            ++asked;
            return false;
        });
        QTest::mouseClick(w->cmdCompactDB, Qt::LeftButton);
        QCOMPARE(asked, 1);
        {
            Hold other(&main, MainHold::Job{QStringLiteral("批量导入"), {}});
            w->setMayCloseProject({});
            QTest::mouseClick(w->cmdCompactDB, Qt::LeftButton);
            QCOMPARE(box.prompts(), QStringList{QStringLiteral("“批量导入”正在进行，请在其完成后再管理数据库。")});
        }
        QVERIFY(!w->isBusy());
        QVERIFY(CurrentDB.isOpen());
        QVERIFY(main.isEnabled());
        QVERIFY(finished.isEmpty());
        QCOMPARE(fileBytes(file), before);

        // Allowed, the job asks once and runs.
        w->setMayCloseProject([&asked] {
            ++asked;
            return true;
        });
        QTest::mouseClick(w->cmdCompactDB, Qt::LeftButton);
        QCOMPARE(asked, 2);
        QVERIFY(waitUntil([&] { return finished.size() == 1; }));
        QVERIFY(CurrentDB.isOpen());
        QVERIFY(main.isEnabled());
    }

    // The window with a damaged database: the backup offers the copy as it
    // is, the compaction offers the repair; the window stays while a job runs.
    void windowSavesWhatIsLeft()
    {
        TestHome home;
        const DamagedProject d = makeDamagedProject(home, 2000);
        const QByteArray damagedBytes = fileBytes(d.file);
        MessageBoxes box(vbYes);
        Load_DB(); // opens, and says the file is damaged
        QWidget main;
        auto* w = new frmDbManage(&main);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QSignalSpy finished(w, &frmDbManage::jobFinished);
        QSignalSpy progress(w->prgJob, &QProgressBar::valueChanged);

        QTest::mouseClick(w->cmdBackupDB, Qt::LeftButton);
        // Closing is refused until the job ends.
        w->close();
        QVERIFY(w->isVisible());
        QVERIFY(waitUntil([&] { return finished.size() == 1; }));
        QVERIFY(box.shown(QStringLiteral("是否将数据库文件按原样复制为备份")));
        const QString asIs = asIsBackupFileName(QDate::currentDate());
        QVERIFY(QFileInfo::exists(DBPath + asIs) || QFileInfo::exists(DBPath + asIsBackupFileName(QDate::currentDate().addDays(-1))));
        QVERIFY(w->lblDB[0]->text().endsWith(QStringLiteral("-原样.bak")));
        QVERIFY(!progress.isEmpty());

        w->tabstrp->setCurrentIndex(2);
        box.seen.clear();
        QTest::mouseClick(w->cmdCompactDB, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return finished.size() == 2; }));
        QVERIFY(box.shown(QStringLiteral("是否修复数据库")));
        QVERIFY2(w->Label1[2]->text().startsWith(QStringLiteral("数据库修复作业已完成")), qPrintable(w->Label1[2]->text()));
        testfiles::shot(w, "manager-repaired");
        QMap<qint64, QString> expected = d.before;
        for (qint64 id : d.lostIds)
            expected.remove(id);
        QCOMPARE(rowsById(d.file), expected);
        QVERIFY2(w->Label1[2]->text().contains(QStringLiteral("\ntblMain：保留 %1 行，").arg(expected.size())),
                 qPrintable(w->Label1[2]->text()));
        QCOMPARE(QDir(DBPath).entryList({QStringLiteral("database.mdb.damaged-*")}, QDir::Files).size(), 1);
        box.seen.clear();
        QTest::mouseClick(w->CmdTabClose, Qt::LeftButton);
        QVERIFY(CurrentDB.isOpen());
        QCOMPARE(RecordTotal, qint64(expected.size()));
        QVERIFY(box.seen.isEmpty()); // the repaired database reads whole
        Q_UNUSED(damagedBytes);
        delete w;
    }

    // A repair whose new file fills the disk halfway through its rows says
    // so, first, before the project opens again on the damaged file (which
    // then says it is damaged); the damaged file is left as it was and no
    // part of the new one stays.
    void repairOnAFullDiskSaysSoFirst()
    {
        TestHome home;
        // More rows than SQLite's page cache holds: the new file is written
        // while the rows are copied, not only at the commit.
        const DamagedProject d = makeDamagedProject(home, 8000);
        const QByteArray damagedBytes = fileBytes(d.file);
        QVERIFY(damagedBytes.size() > 4 << 20);
        SmallFolder small(DBPath, 64 << 10);
        if (!small.ok())
            QSKIP(qPrintable(small.why()));
        MessageBoxes box(vbYes);
        Load_DB(); // opens, and says the file is damaged
        box.seen.clear();
        QWidget main;
        auto w = shownManager(&main);
        QSignalSpy finished(w.get(), &frmDbManage::jobFinished);
        QTest::mouseClick(w->tabstrp->tabBar(), Qt::LeftButton, {}, w->tabstrp->tabBar()->tabRect(2).center());
        QTest::mouseClick(w->cmdRepairDB, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return finished.size() == 1; }));
        QVERIFY(!finished[0][0].toBool());
        const QStringList told = box.prompts();
        QVERIFY2(told.size() >= 2 && told[0].contains(QStringLiteral("是否继续")), qPrintable(told.join(QLatin1Char('|'))));
        QVERIFY2(told[1].startsWith(QStringLiteral("数据库修复失败，原数据库未作改动：无法写入修复后的数据库："))
                     && told[1].contains(QStringLiteral("磁盘空间不足")) && !told[1].contains(QStringLiteral("错误代码")),
                 qPrintable(told[1]));
        QCOMPARE(w->Label1[2]->text(), told[1]);
        // The project opened again after the failure was told, and said then
        // what it found.
        QVERIFY2(told.size() == 2 || told[2].contains(QStringLiteral("损坏")), qPrintable(told.join(QLatin1Char('|'))));
        QVERIFY(CurrentDB.isOpen());
        QCOMPARE(fileBytes(d.file), damagedBytes);
        QCOMPARE(QDir(DBPath).entryList(QDir::Files), QStringList{QStringLiteral("database.mdb")});
        w->close();
        CloseAllDB();
    }

    // A repair finds what the damage hid: records whose category rows went
    // with tblCategory's pages (or never had one) come back under rebuilt
    // categories, each missing code above them too; a file whose first page
    // (the schema, rewritten at every commit) is damaged is read through the
    // template's schema, every row kept. A read-only folder is said before
    // the work.
    void repairFindsWhatTheDamageHid_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("category pages lost") << QStringLiteral("categories");
        QTest::newRow("first eight bytes") << QStringLiteral("header");
        QTest::newRow("read-only folder") << QStringLiteral("read-only");
    }
    void repairFindsWhatTheDamageHid()
    {
        QFETCH(QString, damage);
        TestHome home;
        const QString file = makeProject(home, 1500);
        {
            Database db;
            QVERIFY(db.open(file));
            // Records in a sub-category, in a second tree, and in the
            // transfer category and the recycle bin, which are no categories.
            for (const auto& [code, modulo] : {std::pair{"0100", 5}, {"0201", 7}, {"98", 11}, {"99", 13}})
                QVERIFY(db.execute(QStringLiteral("UPDATE tblMain SET ClassID = ? WHERE ID % ? = 1"),
                                   {QString::fromLatin1(code), modulo}));
            QVERIFY(db.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category) VALUES ('0100', '子类')")));
            QVERIFY(db.execute(QStringLiteral("VACUUM")));
        }
        const QMap<qint64, QString> before = rowsById(file);
        const int attachments = [&] {
            Database db;
            db.open(file, Database::Mode::ReadOnly);
            return db.scalar(QStringLiteral("SELECT count(*) FROM tblAttachment")).toInt();
        }();
        QVERIFY(attachments > 0);
        std::unique_ptr<SmallFolder> small;
        if (damage == QLatin1String("categories")) {
            for (const QString& kind : {QStringLiteral("leaf"), QStringLiteral("internal")})
                for (int page : damage::pagesOf(file, QStringLiteral("tblCategory"), kind))
                    QVERIFY(damage::smashPage(file, page));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QCOMPARE(f.write(QByteArray(8, '\xde')), qint64(8));
        }
        const QByteArray damagedBytes = fileBytes(file);
        MessageBoxes box(vbYes);
        Load_DB(); // says the file is damaged, or refuses it
        if (damage == QLatin1String("read-only")) {
            CloseAllDB();
            small = std::make_unique<SmallFolder>(DBPath, 0, SmallFileSystem::ReadOnly);
            if (!small->ok())
                QSKIP(qPrintable(small->why()));
        }
        box.seen.clear();
        QWidget main;
        auto w = shownManager(&main);
        QSignalSpy finished(w.get(), &frmDbManage::jobFinished);
        QTest::mouseClick(w->tabstrp->tabBar(), Qt::LeftButton, {}, w->tabstrp->tabBar()->tabRect(2).center());
        QVERIFY(w->cmdRepairDB->isEnabled());
        QTest::mouseClick(w->cmdRepairDB, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return finished.size() == 1; }));
        const QString told = w->Label1[2]->text();
        if (damage == QLatin1String("read-only")) {
            QVERIFY(!finished[0][0].toBool());
            QVERIFY2(told.startsWith(QStringLiteral("数据库修复失败，原数据库未作改动：无法写入目标位置"))
                         && told.contains(QStringLiteral("只读文件系统")) && !told.contains(QStringLiteral("无法打开")),
                     qPrintable(told));
            QCOMPARE(fileBytes(file), damagedBytes);
            w->close();
            CloseAllDB();
            return;
        }
        QVERIFY2(finished[0][0].toBool(), qPrintable(told));
        QCOMPARE(rowsById(file), before);
        QVERIFY(integrity(file));
        // Each code the records name, and the codes above them, has its
        // category; not 98 or 99. The fixture never named 02 and 0201.
        const bool header = damage == QLatin1String("header");
        QStringList categories;
        {
            Database db;
            QVERIFY(db.open(file, Database::Mode::ReadOnly));
            Recordset rs = db.query(QStringLiteral("SELECT ClassID || '|' || Category FROM tblCategory ORDER BY ClassID"));
            for (; !rs.eof(); rs.moveNext())
                categories << rs.field(0).toString();
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM tblAttachment")).toInt(), attachments);
        }
        QStringList expected;
        for (const char* code : {"01", "0100", "02", "0201"}) {
            const QString c = QString::fromLatin1(code);
            expected << c + QLatin1Char('|')
                            + (header && c == QLatin1String("01")     ? QStringLiteral("分类")
                               : header && c == QLatin1String("0100") ? QStringLiteral("子类")
                                                                       : RepairedCategoryName(c));
        }
        QCOMPARE(categories, expected);
        QVERIFY2(told.contains(QStringLiteral("%1 个分类已丢失而其中仍有记录").arg(header ? 2 : 4))
                     && told.contains(QStringLiteral("“%1”").arg(RepairedCategoryName(header ? QStringLiteral("02") : QStringLiteral("01")))),
                 qPrintable(told));
        QCOMPARE(told.contains(QStringLiteral("按程序模板中的结构")), header);
        box.seen.clear();
        QTest::mouseClick(w->CmdTabClose, Qt::LeftButton);
        QVERIFY(CurrentDB.isOpen());
        QCOMPARE(RecordTotal, qint64(before.size()));
        QVERIFY2(box.seen.isEmpty(), qPrintable(box.prompts().join(QLatin1Char('|'))));
    }

    // A repair killed once it had kept the damaged file aside left that copy
    // (a second name of the file, or a copy of its bytes): the next repair
    // keeps no other copy of the same file, and another damaged file kept
    // earlier stays as it was.
    void repairKeepsOneCopyOfTheDamagedFile_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("second name of the file") << true;
        QTest::newRow("copy of its bytes") << false;
    }
    void repairKeepsOneCopyOfTheDamagedFile()
    {
        QFETCH(bool, linked);
        TestHome home;
        DamagedProject d = makeDamagedProject(home, 400);
        const QByteArray damagedBytes = fileBytes(d.file);
        const QString other = d.file + QStringLiteral(".damaged-20190101-000000");
        const QString earlier = d.file + QStringLiteral(".damaged-20200101-000000");
        {
            QFile f(other);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(damagedBytes.left(damagedBytes.size() - 1) + "x"); // same size, other bytes
        }
        if (linked)
            QCOMPARE(::link(QFile::encodeName(d.file).constData(), QFile::encodeName(earlier).constData()), 0);
        else
            QVERIFY(QFile::copy(d.file, earlier));
        const JobResult repaired = run([&](FileJob& j) { return RepairDatabase(DBPath, j); });
        QVERIFY2(repaired.ok, qPrintable(repaired.message));
        QVERIFY2(repaired.message.contains(QFileInfo(earlier).fileName()), qPrintable(repaired.message));
        QCOMPARE(QDir(DBPath).entryList({QStringLiteral("database.mdb.damaged-*")}, QDir::Files),
                 (QStringList{QFileInfo(other).fileName(), QFileInfo(earlier).fileName()}));
        QCOMPARE(fileBytes(earlier), damagedBytes);
        QCOMPARE(fileBytes(other), damagedBytes.left(damagedBytes.size() - 1) + "x");
        QVERIFY(integrity(d.file));
        QVERIFY(fileBytes(d.file) != damagedBytes);
    }

    // A repair of a database that reads whole says so, and neither rebuilds
    // it nor keeps a copy of it.
    void repairOfASoundDatabaseChangesNothing()
    {
        TestHome home;
        const QString file = makeProject(home, 200);
        QVERIFY(Load_DB());
        const QByteArray before = fileBytes(file);
        QWidget main;
        MessageBoxes box(vbYes);
        auto* w = new frmDbManage(&main);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QSignalSpy finished(w, &frmDbManage::jobFinished);
        w->tabstrp->setCurrentIndex(2);
        QTest::mouseClick(w->cmdRepairDB, Qt::LeftButton);
        QCOMPARE(box.seen.size(), 1); // the question before the repair
        QVERIFY(waitUntil([&] { return finished.size() == 1; }));
        QVERIFY(finished[0][0].toBool());
        QCOMPARE(w->Label1[2]->text(), QStringLiteral("数据库修复作业已完成：未发现损坏，数据库未作改动。"));
        QCOMPARE(QDir(DBPath).entryList(QDir::Files), QStringList{QStringLiteral("database.mdb")});
        QCOMPARE(fileBytes(file), before);
        QTest::mouseClick(w->CmdTabClose, Qt::LeftButton);
        QVERIFY(CurrentDB.isOpen());
        delete w;
    }

    void windowWithoutProject()
    {
        TestHome home;
        frmDbManage w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(!w.cmdBackupDB->isEnabled());
        QVERIFY(!w.cmdRestoreDB->isEnabled());
        QVERIFY(!w.cmdCompactDB->isEnabled());
        QVERIFY(!w.cmdRepairDB->isEnabled());
        w.close();
        QVERIFY(!CurrentDB.isOpen());
    }
};

QTEST_MAIN(TestDbManager)
#include "tst_dbmanager.moc"
