// A writing connection whose rollback journal is gathered into large writes
// keeps the file as safe as one that writes the journal as SQLite does: a
// transaction that changes far more pages than the connection keeps in
// memory (so that changed pages reach the file before the end) is committed
// whole, or rolled back, killed midway or stopped by a full disk with the
// file as it was.
#include "SmallFileSystem.h"
#include "platform/Database.h"
#include "platform/GatheredJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using vnk::Database;

namespace {

constexpr int kRows = 1000;
// The connection keeps this few pages: the changes spill into the file.
const QString kSmallCache = QStringLiteral("PRAGMA cache_size = 20");
// Changes the leaf page of every row it touches.
const QString kChange = QStringLiteral("UPDATE t SET Tag = Tag + 1 WHERE ID <= ?");

// Rows of about 1.5 KB: two to a page, some 500 pages.
void fill(const QString& path)
{
    Database db;
    QVERIFY(db.open(path, Database::Mode::Create));
    QVERIFY(db.execute(QStringLiteral("CREATE TABLE t (ID INTEGER PRIMARY KEY, Tag INTEGER, Body TEXT)")));
    QVERIFY(db.begin());
    for (int i = 1; i <= kRows; ++i)
        QVERIFY(db.execute(QStringLiteral("INSERT INTO t (ID, Tag, Body) VALUES (?, 1, ?)"),
                           {i, QString(1500, QChar(u'a' + i % 26))}));
    QVERIFY(db.commit());
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file opens, whole, with every row as the end left it.
void checkRows(const QString& path, int tag)
{
    Database db;
    QVERIFY(db.open(path));
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM t WHERE Tag = ?"), {tag}).toInt(), kRows);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM t WHERE length(Body) = 1500")).toInt(), kRows);
}

Database::JournalWrites journalWrites(bool gathered)
{
    return gathered ? Database::JournalWrites::Gathered : Database::JournalWrites::Direct;
}

// A writer killed midway through its transaction, in a process of its own:
// false when it could not get that far.
bool killMidway(const QString& path, bool gathered)
{
    const QByteArray name = QFile::encodeName(path);
    const char* vfs = gathered ? vnk::GatheredJournalVfs() : nullptr;
    const pid_t pid = ::fork();
    if (pid == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, vfs) != SQLITE_OK
            || sqlite3_exec(db, "PRAGMA cache_size = 20; BEGIN; UPDATE t SET Tag = Tag + 1 WHERE ID <= 700", nullptr,
                            nullptr, nullptr)
                   != SQLITE_OK)
            ::_exit(1);
        ::kill(::getpid(), SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace

class TestJournalWrites : public QObject {
    Q_OBJECT

private slots:
    void everyEndLeavesTheFileWhole_data()
    {
        QTest::addColumn<bool>("gathered");
        QTest::addColumn<QString>("end");
        for (const bool gathered : {false, true})
            for (const char* end : {"commit", "rollback", "killed", "disk full"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(gathered ? "gathered" : "direct", end))) << gathered << end;
    }
    void everyEndLeavesTheFileWhole()
    {
        QFETCH(bool, gathered);
        QFETCH(QString, end);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.db"));
        fill(path);
        const QByteArray before = bytesOf(path);

        if (end == QLatin1String("killed")) {
            QVERIFY(killMidway(path, gathered));
            // Changed pages had reached the file: only the journal can bring it back.
            QVERIFY(bytesOf(path) != before);
            QVERIFY(QFileInfo::exists(path + QStringLiteral("-journal")));
            checkRows(path, 1);
        } else {
            std::unique_ptr<SmallFolder> disk;
            if (end == QLatin1String("disk full")) {
                // Room for half a journal of every page.
                disk = std::make_unique<SmallFolder>(dir.path(), before.size() / 2);
                if (!disk->ok())
                    QSKIP(qPrintable(QStringLiteral("no small file system of our own: ") + disk->why()));
            }
            Database db;
            QVERIFY(db.open(path, Database::Mode::ReadWrite, journalWrites(gathered)));
            QVERIFY(db.execute(kSmallCache));
            QVERIFY(db.begin());
            const bool changed = db.execute(kChange, {kRows});
            if (end == QLatin1String("commit")) {
                QVERIFY2(changed, qPrintable(db.lastError()));
                QVERIFY(db.commit());
            } else if (end == QLatin1String("rollback")) {
                QVERIFY(changed);
                QVERIFY(bytesOf(path) != before); // the spilled pages
                QVERIFY(db.rollback());
            } else {
                QVERIFY(!changed);
                QCOMPARE(db.lastErrorCode(), SQLITE_FULL);
                QVERIFY2(db.lastError().contains(QStringLiteral("磁盘空间不足")), qPrintable(db.lastError()));
                db.rollback();
            }
            db.close();
            // No journal waits for the next reader.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("t.db")});
            if (end != QLatin1String("commit"))
                QVERIFY(bytesOf(path) == before);
            checkRows(path, end == QLatin1String("commit") ? 2 : 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestJournalWrites)
#include "tst_journalwrites.moc"
