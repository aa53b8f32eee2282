#include "platform/Database.h"

#include <QTemporaryDir>
#include <QtTest>

using vnk::Database;
using vnk::Recordset;

class TestDatabase : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString freshDb(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        Database db;
        db.open(path, Database::Mode::Create);
        db.execute("CREATE TABLE t (ID INTEGER PRIMARY KEY AUTOINCREMENT, Title TEXT, Flag INTEGER, Stamp TEXT)");
        return path;
    }

private slots:
    void recordsetAddEditDelete()
    {
        const QString path = freshDb("a.db");
        Database db;
        QVERIFY(db.open(path));
        Recordset rs = db.table("t");
        QVERIFY(rs.eof());
        QVERIFY(rs.bof());
        for (int i = 0; i < 3; ++i) {
            QVERIFY(rs.addNew());
            rs.setField("Title", QStringLiteral("标题%1").arg(i));
            rs.setField("Flag", i == 1);
            rs.setField("Stamp", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
            QVERIFY(rs.update());
        }
        QCOMPARE(rs.lastModified(), 3);
        rs.requery();
        QCOMPARE(rs.recordCount(), 3);
        QCOMPARE(rs.text("Title"), QStringLiteral("标题0"));
        QCOMPARE(rs.field("Stamp").toString(), QStringLiteral("2026-01-02 03:04:05"));
        rs.moveNext();
        QCOMPARE(rs.field("flag").toInt(), -1); // yes is -1, field names ignore case
        QVERIFY(rs.edit());
        rs.setField("Title", "changed");
        QVERIFY(rs.update());
        QCOMPARE(rs.text("Title"), QStringLiteral("changed"));
        rs.moveNext();
        QVERIFY(rs.del());
        rs.moveNext();
        QVERIFY(rs.eof());
        QCOMPARE(db.scalar("SELECT count(*) FROM t").toInt(), 2);
        QCOMPARE(db.scalar("SELECT Title FROM t WHERE ID = ?", {2}).toString(), QStringLiteral("changed"));
        // A query recordset is read-only.
        Recordset q = db.query("SELECT * FROM t ORDER BY ID DESC");
        QVERIFY(!q.updatable());
        QVERIFY(!q.edit());
        QCOMPARE(q.field("ID").toInt(), 2);
    }

    void rowsAreReadAsVisited()
    {
        const QString path = freshDb("lazy.db");
        Database db;
        QVERIFY(db.open(path));
        db.begin();
        for (int i = 0; i < 1000; ++i)
            db.execute("INSERT INTO t (Title) VALUES (?)", {QString::number(i)});
        db.commit();
        Recordset rs = db.query("SELECT Title FROM t ORDER BY ID");
        // A row added after the query opened is seen when the cursor gets
        // there: the result is not a copy made at open time.
        db.execute("INSERT INTO t (Title) VALUES ('late')");
        int n = 0;
        QString last;
        for (; !rs.eof(); rs.moveNext(), ++n)
            last = rs.text("Title");
        QCOMPARE(n, 1001);
        QCOMPARE(last, QStringLiteral("late"));
    }

    void likeUsesJetWildcards()
    {
        const QString path = freshDb("like.db");
        Database db;
        QVERIFY(db.open(path));
        db.execute("INSERT INTO t (Title) VALUES ('中文词语'), ('50% off'), ('ABC'), (NULL)");
        QCOMPARE(db.scalar("SELECT count(*) FROM t WHERE Title LIKE '*词*'").toInt(), 1);
        QCOMPARE(db.scalar("SELECT count(*) FROM t WHERE Title LIKE '%'").toInt(), 0);
        QCOMPARE(db.scalar("SELECT count(*) FROM t WHERE Title LIKE '*5#%*'").toInt(), 1);
        QCOMPARE(db.scalar("SELECT count(*) FROM t WHERE Title LIKE '*5#x*'").toInt(), 0);
        QCOMPARE(db.scalar("SELECT count(*) FROM t WHERE Title LIKE '##[%] *'").toInt(), 1);
        QCOMPARE(db.scalar("SELECT count(*) FROM t WHERE Title LIKE 'abc'").toInt(), 1);
        QCOMPARE(db.scalar("SELECT count(*) FROM t WHERE Title NOT LIKE '*'").toInt(), 0); // NULL stays unknown
    }

    void closeAllAndReopen()
    {
        const QString path = freshDb("close.db");
        Database a, b;
        QVERIFY(a.open(path));
        QVERIFY(b.open(path, Database::Mode::ReadOnly));
        Recordset rs = a.table("t");
        Database::closeAll();
        QVERIFY(!a.isOpen());
        QVERIFY(!b.isOpen());
        QVERIFY(!rs.isOpen());
        QVERIFY(!rs.addNew());
        QVERIFY(a.open(path));
        QVERIFY(a.execute("INSERT INTO t (Title) VALUES ('x')"));
        // Read-only connections refuse changes.
        QVERIFY(b.open(path, Database::Mode::ReadOnly));
        QVERIFY(!b.execute("INSERT INTO t (Title) VALUES ('y')"));
        QVERIFY(b.open(path, Database::Mode::Immutable));
        QCOMPARE(b.scalar("SELECT count(*) FROM t").toInt(), 1);
    }

    void transactionRollsBackUnlessCommitted()
    {
        const QString path = freshDb("tx.db");
        Database db;
        QVERIFY(db.open(path));
        {
            vnk::Transaction tx(db);
            db.execute("INSERT INTO t (Title) VALUES ('gone')");
        }
        QCOMPARE(db.scalar("SELECT count(*) FROM t").toInt(), 0);
        {
            vnk::Transaction tx(db);
            db.execute("INSERT INTO t (Title) VALUES ('kept')");
            QVERIFY(tx.commit());
        }
        QCOMPARE(db.scalar("SELECT count(*) FROM t").toInt(), 1);
    }

    void damagedOrMissingFileIsRefused()
    {
        Database db;
        QVERIFY(!db.open(m_dir.filePath("missing.db")));
        QVERIFY(!db.lastError().isEmpty());
        QFile junk(m_dir.filePath("junk.db"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(8192, 'x'));
        junk.close();
        QVERIFY(!db.open(junk.fileName()));
        QVERIFY(!db.isOpen());
    }

    void compactAndBackupKeepEveryRow()
    {
        const QString path = freshDb("big.db");
        {
            Database db;
            QVERIFY(db.open(path));
            db.begin();
            for (int i = 0; i < 2000; ++i)
                db.execute("INSERT INTO t (Title) VALUES (?)", {QString(500, QChar(0x4E00 + i % 100))});
            db.commit();
            db.execute("DELETE FROM t WHERE ID % 2 = 0");
        }
        const qint64 before = QFileInfo(path).size();
        QString error;
        vnk::FileJob job;
        QList<int> percents;
        job.progress = [&percents](int p) { percents << p; };
        QVERIFY2(Database::compactFile(path, &job), qPrintable(job.error));
        QVERIFY(!percents.isEmpty() && percents.last() == 100);
        QVERIFY(QFileInfo(path).size() < before);
        QVERIFY(!QFileInfo::exists(path + ".compact"));
        const QString copy = m_dir.filePath("copy.bak");
        QVERIFY2(Database::backupFile(path, copy, &error), qPrintable(error));
        for (const QString& p : {path, copy}) {
            Database db;
            QVERIFY(db.open(p, Database::Mode::ReadOnly));
            QVERIFY(db.integrityOk());
            QCOMPARE(db.scalar("SELECT count(*) FROM t").toInt(), 1000);
            QCOMPARE(db.scalar("SELECT max(ID) FROM t").toInt(), 1999);
        }
        // A file that is no database is not "compacted" into success.
        QFile junk(m_dir.filePath("junk2.db"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a database at all");
        junk.close();
        vnk::FileJob refused;
        QVERIFY(!Database::compactFile(junk.fileName(), &refused));
        QVERIFY(refused.damaged);
        QCOMPARE(QFile(junk.fileName()).size(), qint64(21));
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
