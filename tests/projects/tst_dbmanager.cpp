// Backup, restore and compaction of the open project's database, and the
// manager window.
#include "TestDialogs.h"
#include "TestHome.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/dbmanager/DbManager.h"
#include "core/dbmanager/frmDbManage.h"
#include "platform/Database.h"
#include "platform/Forms.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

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
        const JobResult backup = BackupDatabase(DBPath, day);
        QVERIFY2(backup.ok, qPrintable(backup.message));
        QCOMPARE(backup.message, QStringLiteral("2024-03-05.bak"));
        QVERIFY(!CurrentDB.isOpen()); // every database closed for the job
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
        QVERIFY(BackupDatabase(DBPath, day).ok);
        QCOMPARE(listBackups(DBPath), QStringList({QStringLiteral("2024-03-05.bak")}));
        QCOMPARE(contentDigest(bak), later);
        QVERIFY(BackupDatabase(DBPath, day.addDays(1)).ok);
        QCOMPARE(listBackups(DBPath).size(), 2);

        // Restore from the first day's backup after another change.
        QVERIFY(QFile::copy(bak, DBPath + QStringLiteral("2024-03-01.bak")));
        {
            Database db;
            QVERIFY(db.open(file));
            QVERIFY(db.execute(QStringLiteral("DELETE FROM tblMain")));
        }
        const JobResult restored = RestoreDatabase(DBPath, QStringLiteral("2024-03-01.bak"));
        QVERIFY2(restored.ok, qPrintable(restored.message));
        QCOMPARE(restored.message, QStringLiteral("Restore job from 2024-03-01.bak to  database.mdb completed."));
        QVERIFY(integrity(file));
        QCOMPARE(contentDigest(file), later);

        // Compaction keeps every row and leaves a sound file.
        QVERIFY(CompactDatabase(DBPath).ok);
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
        QVERIFY(Load_DB());
        QVERIFY(BackupDatabase(DBPath, QDate(2024, 1, 1)).ok);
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
        const JobResult r = RestoreDatabase(DBPath, QStringLiteral("2024-01-01.bak"));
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
            QVERIFY2(!RestoreDatabase(DBPath, name).ok, qPrintable(name));
        QCOMPARE(fileBytes(file), before);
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
        QCOMPARE(w->windowTitle(), QStringLiteral(" Database Management"));
        QCOMPARE(w->tabstrp->count(), 3);
        QCOMPARE(w->tabstrp->tabText(1), QStringLiteral("恢复"));
        QCOMPARE(w->Label1[0]->text(), QStringLiteral("以日期命名备份当前数据库"));
        QCOMPARE(w->Label1[1]->text(), QStringLiteral("找到 0 个备份，请选择要恢复的数据库。"));
        QVERIFY(main.isEnabled());

        QSignalSpy closed(w, &frmDbManage::databaseClosed);
        const QDate dayBefore = QDate::currentDate();
        w->cmdBackupDB->click();
        QCOMPARE(closed.size(), 1);
        QCOMPARE(w->Label1[0]->text(), QStringLiteral("数据库备份作业已完成"));
        // Named after the day of the backup, which may have turned meanwhile.
        const QString name = w->lblDB[0]->text().mid(QStringLiteral("Database/").size());
        QVERIFY2(name == backupFileName(dayBefore) || name == backupFileName(QDate::currentDate()), qPrintable(name));
        QCOMPARE(w->lblDB[0]->text(), QStringLiteral("Database/") + name);
        QVERIFY(QFileInfo(DBPath + name).isFile());
        QCOMPARE(w->File1->count(), 0); // read when the window opened

        w->cmdCompactDB->click();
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
        QCOMPARE(w->File1->count(), 1);
        w->cmdRestoreDB->click(); // nothing selected: nothing happens
        QVERIFY(box.seen.isEmpty());
        w->File1->setCurrentRow(0);
        box.answer = vbNo;
        w->cmdRestoreDB->click();
        QCOMPARE(box.seen.size(), 1);
        QCOMPARE(box.seen[0].style & 0x7, int(vbYesNo));
        QCOMPARE(fileBytes(file), emptied);
        box.answer = vbYes;
        w->cmdRestoreDB->click();
        QCOMPARE(w->Label1[1]->text(), QStringLiteral("Restore job from ") + name + QStringLiteral(" to  database.mdb completed."));
        QVERIFY(count(file) > 0);

        // Closing opens the project again.
        QSignalSpy reopened(w, &frmDbManage::databaseReopened);
        w->CmdTabClose->click();
        QCOMPARE(reopened.size(), 1);
        QVERIFY(reopened[0][0].toBool());
        QVERIFY(CurrentDB.isOpen());
        QCOMPARE(RecordTotal, count(file));
        QVERIFY(main.isEnabled());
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
        w.close();
        QVERIFY(!CurrentDB.isOpen());
    }
};

QTEST_MAIN(TestDbManager)
#include "tst_dbmanager.moc"
