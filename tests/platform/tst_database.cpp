/*
 * Qt Test cases for the vnk Database and Recordset wrappers over SQLite, and for the salvage,
 * compact and backup file jobs built on them. The helpers create a file holding table t, fill it,
 * and count the prepared statements still alive on a connection. Each slot then opens its own
 * Database on a file in the shared temporary directory. Damage is made with the damage:: helpers,
 * which find a table's pages and smash, scramble or rewrite them. The damaged file is then read
 * back through Database, raw sqlite3 calls or a second connection. Slots that have a _data partner
 * run once per row of that table.
 */
#include "DamagedDb.h"
#include "platform/Database.h"
#include "platform/FileNames.h"
#include "platform/DatabaseRepair.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using vnk::Database;
using vnk::Recordset;

// Each private slot is one test; the non-slot helpers build their files under m_dir, so every file
// of a run lives in one temporary directory.
class TestDatabase : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Makes the file in Create mode and defines t with an AUTOINCREMENT key, so IDs start at 1 and
    // the sqlite_sequence counter is kept; the local connection goes out of scope before the path
    // is returned.
    QString freshDb(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        Database db;
        db.open(path, Database::Mode::Create);
        db.execute("CREATE TABLE t (ID INTEGER PRIMARY KEY AUTOINCREMENT, Title TEXT, Flag INTEGER, Stamp TEXT)");
        return path;
    }

    // A table of `rows` short rows over several leaf pages.
    QString filledDb(const QString& name, int rows)
    {
        const QString path = freshDb(name);
        Database db;
        db.open(path);
        // One transaction around all inserts, so thousands of rows cost one commit; row i gets ID
        // i+1, Title "标题 i" and Flag i % 2, which later tests rely on (ID 10 has Flag 1).
        db.begin();
        for (int i = 0; i < rows; ++i)
            db.execute("INSERT INTO t (Title, Flag) VALUES (?, ?)", {QStringLiteral("标题 %1").arg(i), i % 2});
        db.commit();
        return path;
    }

    // Walks SQLite's list of statements prepared on this connection's handle; a Recordset or query
    // that forgot to finalize its statement shows up here as an extra count.
    static int liveStatements(Database& db)
    {
        int n = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(db.handle(), nullptr); s; s = sqlite3_next_stmt(db.handle(), s))
            ++n;
        return n;
    }

private slots:
    // A recordset dropped without close() gives its statement back: a
    // hundred fills leave only the recordset still held.
    void droppedRecordsetsFreeTheirStatements()
    {
        const QString path = filledDb("stmts.db", 50);
        Database db;
        QVERIFY(db.open(path));
        Recordset shared;
        for (int i = 0; i < 100; ++i) {
            // Each assignment replaces the previous recordset, whose statement must be let go; odd
            // passes use a query, even passes a table recordset, so both kinds are exercised.
            shared = (i % 2) ? db.query("SELECT * FROM t ORDER BY ID DESC") : db.table("t");
            // Destroyed at the end of every pass while still part-way through its rows.
            Recordset local = db.query("SELECT Title FROM t WHERE Flag = ?", {i % 2});
            QVERIFY(!local.eof()); // stopped midway, as a listing does
            // recordCount of 50 shows the count covers all rows, not only those read so far.
            QCOMPARE(shared.recordCount(), 50);
        }
        // After 100 passes the only statement left is the one held by shared; locals and replaced
        // recordsets added none.
        QCOMPARE(liveStatements(db), 1);
        // Assigning an empty Recordset is enough to release the last statement; no close() is
        // called.
        shared = Recordset();
        QCOMPARE(liveStatements(db), 0);
    }

    // Every read that ends in an error says so: a query whose first step
    // fails is not open, a loop that stops early is failed(), and neither a
    // count nor a single value passes for a result.
    void readErrorsAreReported_data()
    {
        QTest::addColumn<bool>("firstPage");
        QTest::newRow("first page damaged") << true;
        QTest::newRow("a later page damaged") << false;
    }
    void readErrorsAreReported()
    {
        QFETCH(bool, firstPage);
        // 3000 rows spread t over many leaf pages, so a damaged page can sit either at the start
        // of the scan or well inside it.
        const QString path = filledDb(firstPage ? "first.db" : "later.db", 3000);
        const QList<int> leaves = damage::leafPages(path, "t");
        QVERIFY(leaves.size() > 4);
        // With firstPage the very first step of the query hits the damage; otherwise the middle
        // leaf is smashed, so roughly half the rows read before the error.
        QVERIFY(damage::smashPage(path, firstPage ? leaves.first() : leaves[leaves.size() / 2]));

        Database db;
        // ReadOnly, so the damaged file is never written to while it is being probed.
        QVERIFY(db.open(path, Database::Mode::ReadOnly));
        Recordset rs = db.query("SELECT ID, Title FROM t ORDER BY ID");
        int read = 0;
        for (; !rs.eof(); rs.moveNext())
            ++read;
        QVERIFY(rs.failed());
        QVERIFY(rs.damaged());
        // Being open depends only on whether the first step worked: first-page damage leaves rs
        // closed, later damage leaves it open with its read rows.
        QCOMPARE(rs.isOpen(), !firstPage);
        QVERIFY(read < 3000);
        QCOMPARE(read == 0, firstPage);
        // The error text must not echo the statement; the SQL is kept apart in lastStatement().
        QVERIFY2(!rs.lastError().contains("SELECT"), qPrintable(rs.lastError()));
        QVERIFY(rs.lastError().startsWith(QStringLiteral("数据库文件已损坏")));

        // A second query over the same damage: its count must not report the rows it reached
        // before the bad page, so it gives 0 and marks the recordset failed.
        rs = db.query("SELECT ID FROM t ORDER BY ID");
        QCOMPARE(rs.recordCount(), 0);
        QVERIFY(rs.failed());
        bool ok = true;
        // scalar's out-parameter ok is what tells a failed read from an empty one; here the
        // invalid value comes with ok false and the connection flagged damaged.
        QVERIFY(!db.scalar("SELECT count(*) FROM t", {}, &ok).isValid());
        QVERIFY(!ok);
        QVERIFY(db.damaged());
        QCOMPARE(db.lastStatement(), QStringLiteral("SELECT count(*) FROM t"));
        // A well-read empty result is no error.
        QVERIFY(!db.scalar("SELECT ID FROM t WHERE ID > 1000000", {}, &ok).isValid());
        // Same invalid QVariant as the failed count above, but ok stays true because no error
        // happened.
        QVERIFY(ok);
    }

    void errorsNeverCarryTheStatement()
    {
        Database db;
        QVERIFY(db.open(freshDb("errors.db")));
        // The statement carries a literal ('abc') and a column name so the test can check that
        // neither leaks into the error text.
        const QString sql = QStringLiteral("SELECT Secret FROM nowhere WHERE x = 'abc'");
        QVERIFY(!db.execute(sql));
        QVERIFY(!db.lastError().isEmpty());
        QVERIFY2(!db.lastError().contains("SELECT") && !db.lastError().contains("abc"), qPrintable(db.lastError()));
        QCOMPARE(db.lastStatement(), sql);
        Recordset rs = db.query(sql);
        QVERIFY(!rs.isOpen());
        QVERIFY(rs.failed());
        // A missing table is a failure but not damage; damaged() is kept for a broken file.
        QVERIFY(!rs.damaged());
        db.close();
        // After close() every call fails with the not-open message rather than reaching SQLite.
        QVERIFY(!db.execute("SELECT 1"));
        QCOMPARE(db.lastError(), QStringLiteral("数据库未打开"));
    }

    // A statement the engine cannot run is said in Chinese, naming the table
    // or column the database lacks; no English word of the engine's.
    void statementFaultsSayTheirReasonInChinese_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // The table name is given without its schema prefix, whether or not the statement wrote
        // main.
        QTest::newRow("missing table") << "SELECT * FROM tblGone" << "数据库中缺少资料表 tblGone";
        QTest::newRow("missing table of the main file") << "SELECT * FROM main.tblGone" << "数据库中缺少资料表 tblGone";
        QTest::newRow("missing column") << "SELECT Gone FROM u" << "数据库中缺少字段 Gone";
        // For an INSERT the column is named with its table, u.Gone; for a SELECT the bare column
        // name is used.
        QTest::newRow("insert into a missing column") << "INSERT INTO u (Gone) VALUES (1)" << "数据库中缺少字段 u.Gone";
        QTest::newRow("unique") << "INSERT INTO u (ID, Title) VALUES (1, 'b')" << "数据重复：u.ID 的值已经存在";
        QTest::newRow("not null") << "INSERT INTO u (ID, Title) VALUES (2, NULL)" << "u.Title 不能为空";
        QTest::newRow("check") << "INSERT INTO u (ID, Title, n) VALUES (3, 'c', -1)" << "数据不符合数据库的约束";
        // A fault with no specific wording falls back to a message carrying the SQLite result
        // code; 1 is SQLITE_ERROR, which a syntax error gives.
        QTest::newRow("a fault of the statement") << "SELEKT 1" << "数据库无法执行这项操作（错误代码 1）";
    }
    void statementFaultsSayTheirReasonInChinese()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        Database db;
        // Every data row reopens the same file name, so the setup below must work whether or not u
        // and its row already exist.
        QVERIFY(db.open(freshDb("statements.db")));
        // IF NOT EXISTS and INSERT OR IGNORE keep these setup steps succeeding when a previous
        // data row already created the table and the row with ID 1.
        QVERIFY(db.execute("CREATE TABLE IF NOT EXISTS u (ID INTEGER PRIMARY KEY, Title TEXT NOT NULL, n INTEGER CHECK (n >= 0))"));
        // Seeds ID 1 so the "unique" row collides with it.
        QVERIFY(db.execute("INSERT OR IGNORE INTO u (ID, Title) VALUES (1, 'a')"));
        QVERIFY(!db.execute(sql));
        QCOMPARE(db.lastError(), expected);
        // MissingDbPartIn parses a message back into the missing table or column; it yields
        // something only for the "数据库中缺少" messages, and its name is the trailing part, for example
        // u.Gone.
        const auto missing = vnk::MissingDbPartIn(db.lastError());
        QCOMPARE(bool(missing), expected.startsWith(QStringLiteral("数据库中缺少")));
        if (missing)
            QVERIFY(expected.endsWith(missing->name));
    }

    // The rebuild keeps every row of the readable pages, rows whose long
    // field lies on a damaged page with their other fields, the rowids of a
    // table without an integer key, the indexes and the AUTOINCREMENT counter.
    void salvageKeepsWhatCanBeRead()
    {
        const QString path = filledDb("salvage.db", 3000);
        {
            Database db;
            QVERIFY(db.open(path));
            // Table c has no INTEGER PRIMARY KEY, so its rows are keyed only by implicit rowids,
            // which the rebuild must keep.
            QVERIFY(db.execute("CREATE TABLE c (ClassID TEXT, Category TEXT)"));
            QVERIFY(db.execute("CREATE INDEX c_code ON c (ClassID)"));
            // Codes "00" to "39", zero-padded to two digits.
            for (int i = 0; i < 40; ++i)
                QVERIFY(db.execute("INSERT INTO c VALUES (?, ?)", {QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("分类%1").arg(i)}));
            // Of rowids 1 to 40, the 8 multiples of 5 go, leaving 32 rows whose rowids skip 5, 10,
            // …, 40.
            QVERIFY(db.execute("DELETE FROM c WHERE rowid % 5 = 0")); // rowids with gaps
            // This row gets ID 3001 and a Stamp far larger than one page, so the field spills onto
            // overflow pages.
            QVERIFY(db.execute("INSERT INTO t (Title, Stamp) VALUES ('long', ?)", {QString(30000, QChar(0x6587))}));
            // Removes IDs 2991 to 3000, so the long row sits after a gap; the AUTOINCREMENT
            // counter stays at 3001.
            QVERIFY(db.execute("DELETE FROM t WHERE ID > 2990 AND ID < 3001"));
            // VACUUM repacks the file so the page layout read below is compact and stable.
            QVERIFY(db.execute("VACUUM"));
        }
        const qint64 longId = 3001;
        QList<int> leaves = damage::leafPages(path, "t");
        int lostPage = 0;
        // Picks the first leaf that neither holds the long row nor is the first leaf, so the long
        // row's own leaf survives and only its overflow chain is hit.
        for (int page : leaves)
            if (!damage::rowidsOnPage(path, page).contains(longId) && page != leaves.first()) {
                lostPage = page;
                break;
            }
        // The rows on that leaf are the ones expected to vanish; every other row must come through
        // unchanged.
        const QList<qint64> lost = damage::rowidsOnPage(path, lostPage);
        QVERIFY(!lost.isEmpty());
        QMap<qint64, QString> expected;
        QStringList categories;
        int overflowPage = 0;
        {
            Database db;
            QVERIFY(db.open(path, Database::Mode::ReadOnly));
            Recordset rs = db.query("SELECT ID, Title, Flag FROM t ORDER BY ID");
            for (; !rs.eof(); rs.moveNext())
                if (!lost.contains(rs.field(0).toLongLong()))
                    expected.insert(rs.field(0).toLongLong(), rs.field(1).toString() + '|' + rs.field(2).toString());
            Recordset cs = db.query("SELECT rowid, ClassID, Category FROM c ORDER BY rowid");
            for (; !cs.eof(); cs.moveNext())
                categories << cs.field(0).toString() + cs.field(1).toString() + cs.field(2).toString();
            // The dbstat virtual table lists each page with its owner and type; the only overflow
            // chain of t belongs to the long row, so its first page is taken.
            overflowPage = db.scalar("SELECT pageno FROM dbstat WHERE name = 't' AND pagetype = 'overflow' LIMIT 1").toInt();
        }
        QVERIFY(overflowPage > 0);
        QVERIFY(damage::smashPage(path, lostPage));
        QVERIFY(damage::smashPage(path, overflowPage));

        const QString target = m_dir.filePath("salvaged.db");
        vnk::FileJob job;
        vnk::SalvageReport report;
        QVERIFY2(vnk::salvageDatabase(path, target, QString(), job, &report), qPrintable(job.error));
        // One unreadable range (the smashed leaf) and one partial row (the long row, whose Stamp
        // lay on the smashed overflow page).
        QCOMPARE(report.unreadableRanges, 1);
        QCOMPARE(report.rowsPartial, 1);

        Database db;
        QVERIFY(db.open(target, Database::Mode::ReadOnly));
        QVERIFY(db.integrityOk());
        QMap<qint64, QString> kept;
        Recordset rs = db.query("SELECT ID, Title, Flag FROM t ORDER BY ID");
        for (; !rs.eof(); rs.moveNext())
            kept.insert(rs.field(0).toLongLong(), rs.field(1).toString() + '|' + rs.field(2).toString());
        // kept includes row 3001 with Title "long" and an empty Flag, matching what was read
        // before the damage.
        QCOMPARE(kept, expected);
        // The long row survives with its unreadable field set to NULL instead of being dropped.
        QVERIFY(db.scalar("SELECT Stamp FROM t WHERE ID = ?", {longId}).isNull());
        QStringList keptCategories;
        Recordset cs = db.query("SELECT rowid, ClassID, Category FROM c ORDER BY rowid");
        for (; !cs.eof(); cs.moveNext())
            keptCategories << cs.field(0).toString() + cs.field(1).toString() + cs.field(2).toString();
        // Same rowids in the same order, so the gaps left by the deletes are kept rather than
        // renumbered.
        QCOMPARE(keptCategories, categories);
        QCOMPARE(db.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'c_code'").toInt(), 1);
        // 3001 is the counter after the long row; the deleted IDs 2991–3000 do not lower it.
        QCOMPARE(db.scalar("SELECT seq FROM sqlite_sequence WHERE name = 't'").toLongLong(), qint64(3001));
        // The damaged file is only read.
        QVERIFY(QFileInfo::exists(path));
    }

    // Whatever a damaged page looks like, the rebuild keeps exactly the rows
    // that a lookup by key still reads from the damaged file, field by field.
    void salvageKeepsEveryRowALookupReads_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("autoincrement");
        // Each kind of damage runs on a table with an AUTOINCREMENT key; the two rows added below
        // repeat the cases most tied to the key without it.
        for (const char* d : {"first leaf", "middle leaf", "last leaf", "interior page", "overflow page",
                              "wild rowid", "fourteen pages"})
            QTest::newRow(d) << QString::fromLatin1(d) << true;
        QTest::newRow("last leaf, no counter") << QStringLiteral("last leaf") << false;
        QTest::newRow("wild rowid, no counter") << QStringLiteral("wild rowid") << false;
    }
    void salvageKeepsEveryRowALookupReads()
    {
        QFETCH(QString, damage);
        QFETCH(bool, autoincrement);
        const int rows = 3000;
        // One file per data row, named from its tag with spaces turned into underscores, e.g.
        // keys-last_leaf-true.db.
        const QString path = m_dir.filePath(QStringLiteral("keys-%1-%2.db").arg(QTest::currentDataTag()).replace(' ', '_'));
        {
            Database db;
            QVERIFY(db.open(path, Database::Mode::Create));
            QVERIFY(db.execute(QStringLiteral("CREATE TABLE t (ID INTEGER PRIMARY KEY%1, Title TEXT, Flag INTEGER, Stamp TEXT)")
                                   .arg(autoincrement ? " AUTOINCREMENT" : "")));
            db.begin();
            // Rows of a kilobyte: a thousand leaves under two levels of
            // interior pages; every tenth row spills onto overflow pages.
            for (int i = 1; i <= rows; ++i)
                QVERIFY(db.execute("INSERT INTO t (Title, Flag, Stamp) VALUES (?, ?, ?)",
                                   {QStringLiteral("标题 %1 ").arg(i).leftJustified(300, QChar(0x6587)), i % 7,
                                    i % 10 ? QString() : QString(12000, QChar('a' + i % 26))}));
            db.commit();
        }
        const QList<int> leaves = damage::pagesOf(path, "t", "leaf");
        const QList<int> interior = damage::pagesOf(path, "t", "internal", false);
        const QList<int> overflow = damage::pagesOf(path, "t", "overflow");
        // More than 500 leaves, plus interior and overflow pages, so each damage case has a page
        // of its kind to hit.
        QVERIFY(leaves.size() > 500 && !interior.isEmpty() && !overflow.isEmpty());
        if (damage == "first leaf")
            QVERIFY(damage::smashPage(path, leaves.first()));
        else if (damage == "middle leaf")
            QVERIFY(damage::smashPage(path, leaves[leaves.size() / 2]));
        else if (damage == "last leaf")
            QVERIFY(damage::smashPage(path, leaves.last()));
        else if (damage == "interior page")
            QVERIFY(damage::smashPage(path, interior[interior.size() / 2]));
        else if (damage == "overflow page")
            QVERIFY(damage::smashPage(path, overflow[overflow.size() / 2]));
        else if (damage == "wild rowid")
            QVERIFY(damage::wildRowid(path, leaves[leaves.size() / 3], 0));
        else
            for (int i = 0; i < 14; ++i)
                QVERIFY(damage::scramblePage(path, leaves[(i * 397) % leaves.size()], i + 1));

        // The reference: each field of each key, as a lookup reads it.
        const QStringList columns{"Title", "Flag", "Stamp"};
        // Reads each column of each key with its own lookup, so one bad field does not hide the
        // others; a row counts as found if any field reads, and unread or NULL fields appear as
        // "<null>".
        auto readByKey = [&](const QString& file) {
            Database db;
            db.open(file, Database::Mode::ReadOnly);
            QMap<qint64, QString> found;
            // Only keys 1 to rows are tried, so a row that turns up under a stray rowid is not in
            // the reference.
            for (qint64 id = 1; id <= rows; ++id) {
                QString row;
                bool any = false;
                for (const QString& c : columns) {
                    bool ok = false;
                    const QVariant v = db.scalar(QStringLiteral("SELECT %1 FROM t WHERE ID = ?").arg(c), {id}, &ok);
                    any = any || (ok && v.isValid());
                    row += (ok && v.isValid() ? v.toString() : QStringLiteral("<null>")) + '|';
                }
                if (any)
                    found.insert(id, row);
            }
            return found;
        };
        const QMap<qint64, QString> reference = readByKey(path);
        // Every case except overflow damage must lose some key; with a smashed overflow page each
        // row is still found through its Title.
        QVERIFY(reference.size() < rows || damage == "overflow page");
        // Damage must leave at least a quarter of the 3000 rows readable, e.g. more than 750.
        QVERIFY(reference.size() > rows / 4);

        const QString target = path + ".salvaged";
        vnk::FileJob job;
        vnk::SalvageReport report;
        QVERIFY2(vnk::salvageDatabase(path, target, QString(), job, &report), qPrintable(job.error));
        // The rebuilt file, read the same way, must give field for field the same rows as the
        // damaged one.
        QCOMPARE(readByKey(target), reference);
        {
            Database db;
            QVERIFY(db.open(target, Database::Mode::ReadOnly));
            QCOMPARE(db.scalar("SELECT count(*) FROM t").toInt(), reference.size()); // nothing beyond the keys
            QVERIFY(db.integrityOk());
        }
        QCOMPARE(report.tables.size(), 1);
        const vnk::TableCount& count = report.tables.first();
        QCOMPARE(count.table, QStringLiteral("t"));
        QCOMPARE(count.kept, qint64(reference.size()));
        // Rows kept plus rows counted lost never exceed the 3000 written.
        QVERIFY(count.kept + count.lost <= rows);
        if (damage == "overflow page") {
            // Overflow damage costs one field of one row and no page of rows.
            QCOMPARE(count.partial, 1);
            QCOMPARE(count.damagedPages, 0);
        } else {
            QVERIFY(count.damagedPages >= 1);
        }
        if (damage == "wild rowid")
            QCOMPARE(count.kept + count.lost, qint64(rows)); // the page still says how many rows it held
    }

    void recordsetAddEditDelete()
    {
        const QString path = freshDb("a.db");
        Database db;
        QVERIFY(db.open(path));
        // An empty table recordset stands at both eof and bof.
        Recordset rs = db.table("t");
        QVERIFY(rs.eof());
        QVERIFY(rs.bof());
        for (int i = 0; i < 3; ++i) {
            // addNew, setField and update together insert one row; setField takes QDateTime and
            // bool as well as text.
            QVERIFY(rs.addNew());
            rs.setField("Title", QStringLiteral("标题%1").arg(i));
            rs.setField("Flag", i == 1);
            rs.setField("Stamp", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
            QVERIFY(rs.update());
        }
        // After three adds into the fresh table lastModified is 3, the same as the ID the third
        // row was given.
        QCOMPARE(rs.lastModified(), 3);
        // requery reruns the recordset so it sees the three rows it added and stands on the first.
        rs.requery();
        QCOMPARE(rs.recordCount(), 3);
        QCOMPARE(rs.text("Title"), QStringLiteral("标题0"));
        // A QDateTime is stored as "yyyy-MM-dd HH:mm:ss" text, e.g. 2026-01-02 03:04:05.
        QCOMPARE(rs.field("Stamp").toString(), QStringLiteral("2026-01-02 03:04:05"));
        rs.moveNext();
        QCOMPARE(rs.field("flag").toInt(), -1); // yes is -1, field names ignore case
        QVERIFY(rs.edit());
        rs.setField("Title", "changed");
        QVERIFY(rs.update());
        QCOMPARE(rs.text("Title"), QStringLiteral("changed"));
        rs.moveNext();
        // Deletes the third row (ID 3); moving on from it then reaches eof.
        QVERIFY(rs.del());
        rs.moveNext();
        QVERIFY(rs.eof());
        QCOMPARE(db.scalar("SELECT count(*) FROM t").toInt(), 2);
        // The edit went to the second row, ID 2.
        QCOMPARE(db.scalar("SELECT Title FROM t WHERE ID = ?", {2}).toString(), QStringLiteral("changed"));
        // A query recordset is read-only.
        Recordset q = db.query("SELECT * FROM t ORDER BY ID DESC");
        QVERIFY(!q.updatable());
        QVERIFY(!q.edit());
        // ID 3 is gone, so the first row in descending order is 2.
        QCOMPARE(q.field("ID").toInt(), 2);
    }

    // Bound text is stored as its UTF-8 bytes, whatever its length.
    void textIsStoredAsUtf8_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("ASCII") << QStringLiteral("plain");
        QTest::newRow("Chinese") << QStringLiteral("梦溪笔谈");
        QTest::newRow("outside the BMP") << QStringLiteral("a😀b𠀀");
        // About 4.4 million characters, so the long case crosses any size limit that a short bind
        // would not.
        QTest::newRow("long") << QStringLiteral("知识管理 knowledge 😀\n").repeated(200000);
    }
    void textIsStoredAsUtf8()
    {
        QFETCH(QString, text);
        Database db;
        // The data tag names the file, so each row gets its own fresh table.
        QVERIFY(db.open(freshDb(QString::fromLatin1(QTest::currentDataTag()) + ".db")));
        QVERIFY(db.execute("INSERT INTO t (Title) VALUES (?)", {text}));
        // typeof shows the value was bound as text rather than blob, and CAST AS BLOB exposes its
        // stored bytes for comparison with toUtf8().
        Recordset rs = db.query("SELECT Title, typeof(Title), CAST(Title AS BLOB) FROM t");
        QCOMPARE(rs.field(0).toString(), text);
        QCOMPARE(rs.field(1).toString(), QStringLiteral("text"));
        QCOMPARE(rs.field(2).toByteArray(), text.toUtf8());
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
        // n counts every row the cursor passes, including the one inserted after the query opened.
        for (; !rs.eof(); rs.moveNext(), ++n)
            last = rs.text("Title");
        QCOMPARE(n, 1001);
        QCOMPARE(last, QStringLiteral("late"));
    }

    // A recordset left standing on a row lets go of the file: another
    // connection commits; reading on continues after that row, for a table
    // even when rows before it went meanwhile.
    void releasedRecordsetLetsOthersCommit()
    {
        const QString path = filledDb("release.db", 10);
        Database db;
        QVERIFY(db.open(path));
        // A second, raw SQLite connection that tries an immediate-write commit with a 200 ms busy
        // timeout; it rolls back on failure and reports whether the commit got through.
        const auto otherCommits = [&] {
            sqlite3* other = nullptr;
            sqlite3_open_v2(QFile::encodeName(path).constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_busy_timeout(other, 200);
            const int rc = sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE t SET Flag = Flag + 10 WHERE ID = 10; COMMIT;",
                                        nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK)
                sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close_v2(other);
            return rc == SQLITE_OK;
        };
        Recordset table = db.table("t");
        table.moveNext();
        table.moveNext();
        // Two moves from ID 1 reach ID 3; the statement is now mid-scan and holds a read lock.
        QCOMPARE(table.field("ID").toInt(), 3);
        QVERIFY(!otherCommits()); // standing part-way: the read is held
        // releaseRead drops the lock while the recordset keeps its place and current values.
        table.releaseRead();
        QVERIFY(otherCommits());
        QVERIFY(table.isOpen());
        // The current row's fields stay readable after the release; ID 3 was filled with i = 2.
        QCOMPARE(table.field("Title").toString(), QStringLiteral("标题 2"));
        QVERIFY(db.execute("DELETE FROM t WHERE ID <= 2"));
        table.moveNext();
        // The next row after ID 3 is 4 even though IDs 1 and 2 were deleted while released.
        QCOMPARE(table.field("ID").toInt(), 4);
        table.edit();
        table.setField("Title", "改");
        QVERIFY(table.update());
        QCOMPARE(db.scalar("SELECT Title FROM t WHERE ID = 4").toString(), QStringLiteral("改"));
        // moveNext took the read again, so the other connection is blocked once more.
        QVERIFY(!otherCommits()); // reading on holds the read again
        table.close();

        Recordset query = db.query("SELECT ID FROM t WHERE ID > 5 ORDER BY ID DESC");
        query.moveNext();
        // IDs above 5 in descending order start 10, 9, …; one move from the start leaves the query
        // on 9.
        QCOMPARE(query.field(0).toInt(), 9);
        query.releaseRead();
        QVERIFY(otherCommits());
        QList<int> rest;
        for (query.moveNext(); !query.eof(); query.moveNext())
            rest << query.field(0).toInt();
        QCOMPARE(rest, QList<int>({8, 7, 6}));
        // ID 10 started with Flag 1 (i = 9); each of the two commits that succeeded added 10,
        // giving 21.
        QCOMPARE(db.scalar("SELECT Flag FROM t WHERE ID = 10").toInt(), 21); // two commits got through
    }

    void likeUsesJetWildcards()
    {
        const QString path = freshDb("like.db");
        Database db;
        QVERIFY(db.open(path));
        db.execute("INSERT INTO t (Title) VALUES ('中文词语'), ('50% off'), ('ABC'), (NULL)");
        // '*' stands for any run of characters, as '%' does in plain SQL.
        QCOMPARE(db.scalar("SELECT count(*) FROM t WHERE Title LIKE '*词*'").toInt(), 1);
        // '%' is no wildcard here, so it would match only a title that is exactly "%".
        QCOMPARE(db.scalar("SELECT count(*) FROM t WHERE Title LIKE '%'").toInt(), 0);
        // '#' matches one digit and '%' is literal: "50% off" matches as 5, 0, %.
        QCOMPARE(db.scalar("SELECT count(*) FROM t WHERE Title LIKE '*5#%*'").toInt(), 1);
        QCOMPARE(db.scalar("SELECT count(*) FROM t WHERE Title LIKE '*5#x*'").toInt(), 0);
        // '##' is two digits and '[%]' a bracketed literal %, followed by a space and anything.
        QCOMPARE(db.scalar("SELECT count(*) FROM t WHERE Title LIKE '##[%] *'").toInt(), 1);
        // Matching ignores case, so 'abc' finds "ABC".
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
        // closeAll shuts every open Database, including b opened separately, and the recordsets on
        // them.
        Database::closeAll();
        QVERIFY(!a.isOpen());
        QVERIFY(!b.isOpen());
        QVERIFY(!rs.isOpen());
        // A recordset left over from a closed connection refuses to add rows.
        QVERIFY(!rs.addNew());
        QVERIFY(a.open(path));
        QVERIFY(a.execute("INSERT INTO t (Title) VALUES ('x')"));
        // Read-only connections refuse changes.
        QVERIFY(b.open(path, Database::Mode::ReadOnly));
        QVERIFY(!b.execute("INSERT INTO t (Title) VALUES ('y')"));
        // Immutable mode still reads the committed row ('x') through a separate open.
        QVERIFY(b.open(path, Database::Mode::Immutable));
        QCOMPARE(b.scalar("SELECT count(*) FROM t").toInt(), 1);
    }

    void transactionRollsBackUnlessCommitted()
    {
        const QString path = freshDb("tx.db");
        Database db;
        QVERIFY(db.open(path));
        {
            // The destructor without commit() rolls the insert back.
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

    // Another program holding the file: an open under its exclusive lock, a
    // write and a commit under its locks fail with the hold in words, never
    // as damage; a commit refused leaves no transaction open behind it.
    void aFileHeldByAnotherProgramIsNotCalledDamaged()
    {
        const QString path = freshDb("held.db");
        const QString held = QStringLiteral("项目数据库正被另一个程序占用");
        Database other;
        QVERIFY(other.open(path));
        // An exclusive transaction keeps every other connection from even reading the file.
        QVERIFY(other.execute("BEGIN EXCLUSIVE"));
        Database db;
        QVERIFY(!db.open(path));
        QVERIFY2(db.lastError().startsWith(held), qPrintable(db.lastError()));
        // held() marks a lock by another program, kept distinct from damaged().
        QVERIFY(db.held() && !db.damaged());
        QVERIFY(other.execute("ROLLBACK"));

        QVERIFY(db.open(path));
        // An immediate transaction lets others read but not write.
        QVERIFY(other.execute("BEGIN IMMEDIATE"));
        QVERIFY(!db.execute("INSERT INTO t (Title) VALUES ('x')"));
        QVERIFY2(db.lastError().startsWith(held), qPrintable(db.lastError()));
        QVERIFY(!db.damaged());
        QVERIFY(other.execute("ROLLBACK"));

        // A reader keeps the commit out.
        QVERIFY(other.execute("BEGIN"));
        // The read inside BEGIN takes a shared lock that lasts until ROLLBACK, which blocks the
        // commit below.
        QVERIFY(other.scalar("SELECT count(*) FROM t").isValid());
        {
            vnk::Transaction tx(db);
            QVERIFY(tx.ok());
            QVERIFY(db.execute("INSERT INTO t (Title) VALUES ('not kept')"));
            // The commit is refused because of the reader; the error says the file is held.
            QVERIFY(!tx.commit());
            QVERIFY2(db.lastError().startsWith(held), qPrintable(db.lastError()));
        }
        // A refused commit leaves no transaction open, so later statements start afresh.
        QVERIFY(!db.inTransaction());
        QVERIFY(other.execute("ROLLBACK"));
        QVERIFY(db.execute("INSERT INTO t (Title) VALUES ('kept')"));
        // Only 'kept' is there: the refused 'not kept' insert was rolled back.
        QCOMPARE(other.scalar("SELECT group_concat(Title) FROM t").toString(), QStringLiteral("kept"));
    }

    void damagedOrMissingFileIsRefused()
    {
        Database db;
        // Default mode does not create, so a missing file fails with an error.
        QVERIFY(!db.open(m_dir.filePath("missing.db")));
        QVERIFY(!db.lastError().isEmpty());
        QFile junk(m_dir.filePath("junk.db"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // 8192 bytes of 'x' are no SQLite header, so the open is refused.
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
            // Deleting the even IDs frees half the pages without shrinking the file, so compacting
            // has space to give back.
            db.execute("DELETE FROM t WHERE ID % 2 = 0");
        }
        const qint64 before = QFileInfo(path).size();
        QString error;
        vnk::FileJob job;
        QList<int> percents;
        // Progress is reported in percents; the last report must be 100.
        job.progress = [&percents](int p) { percents << p; };
        QVERIFY2(Database::compactFile(path, &job), qPrintable(job.error));
        QVERIFY(!percents.isEmpty() && percents.last() == 100);
        QVERIFY(QFileInfo(path).size() < before);
        // The work file beside the original, path + ".compact", must be gone after success.
        QVERIFY(!QFileInfo::exists(path + ".compact"));
        const QString copy = m_dir.filePath("copy.bak");
        QVERIFY2(Database::backupFile(path, copy, &error), qPrintable(error));
        for (const QString& p : {path, copy}) {
            Database db;
            QVERIFY(db.open(p, Database::Mode::ReadOnly));
            QVERIFY(db.integrityOk());
            QCOMPARE(db.scalar("SELECT count(*) FROM t").toInt(), 1000);
            // Odd IDs 1 to 1999 remain: 1000 rows, the largest 1999.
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
        // The file keeps its 21 bytes, the length of "not a database at all".
        QCOMPARE(QFile(junk.fileName()).size(), qint64(21));
    }

    // Work done beside a copy reads the very rows the copy holds, whether a
    // writer comes in meanwhile or not; work that fails leaves no copy.
    void workBesideACopySeesTheCopysRows_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::newRow("rollback journal") << "DELETE";
        QTest::newRow("write-ahead log") << "WAL";
    }
    void workBesideACopySeesTheCopysRows()
    {
        QFETCH(QString, journal);
        const QString path = filledDb("beside-" + journal + ".db", 3000);
        {
            Database db;
            QVERIFY(db.open(path));
            QVERIFY(db.scalar("PRAGMA journal_mode=" + journal).toString().compare(journal, Qt::CaseInsensitive) == 0);
        }
        const QString copy = m_dir.filePath("beside-" + journal + ".copy");
        vnk::FileJob job;
        qint64 seen = -1;
        int writerResult = -1;
        // alongside runs during backupFile with the source connection, while the copy is held to
        // one state of the file.
        job.alongside = [&](Database& source) {
            seen = source.scalar("SELECT count(*) FROM t").toLongLong();
            // A writer without patience: refused under a rollback journal,
            // let in under a log, and in neither case part of what is copied.
            sqlite3* writer = nullptr;
            // sqlite3_open sets no busy timeout, so a locked file fails at once with SQLITE_BUSY
            // instead of waiting.
            sqlite3_open(QFile::encodeName(path).constData(), &writer);
            writerResult = sqlite3_exec(writer, "INSERT INTO t (Title) VALUES ('late')", nullptr, nullptr, nullptr);
            sqlite3_close(writer);
            return true;
        };
        QVERIFY2(Database::backupFile(path, copy, job), qPrintable(job.error));
        QCOMPARE(seen, 3000);
        // The backup's read blocks a writer under a rollback journal, but under WAL the writer
        // appends to the log and succeeds.
        QCOMPARE(writerResult, journal == "WAL" ? SQLITE_OK : SQLITE_BUSY);
        Database copied;
        QVERIFY(copied.open(copy, Database::Mode::ReadOnly));
        QVERIFY(copied.integrityOk());
        // The copy holds the 3000 rows alongside saw, not the 'late' row written meanwhile.
        QCOMPARE(copied.scalar("SELECT count(*) FROM t").toLongLong(), seen);

        vnk::FileJob failing;
        // A failing alongside sets its own error and returns false; backupFile must pass that
        // error on unchanged.
        failing.alongside = [&failing](Database&) {
            failing.error = "stopped";
            return false;
        };
        const QString none = m_dir.filePath("beside-" + journal + ".none");
        QVERIFY(!Database::backupFile(path, none, failing));
        QCOMPARE(failing.error, QStringLiteral("stopped"));
        QVERIFY(!QFileInfo::exists(none));
        // Neither the copy nor its ".part" work file is left behind.
        QVERIFY(!QFileInfo::exists(none + ".part"));
    }
};

// Supplies main() with a QCoreApplication, since no slot needs widgets.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
