/*
 * Damages a project in one of a fixed set of ways, so that tests can check the program refuses it
 * with a readable message and leaves the file's bytes unchanged. kinds() lists the names that
 * make() handles. make() works on the database at a fixed path under the folder, applies that one
 * change and returns the file to watch along with part of the expected message. The damaged-page
 * kinds fill two tables and then use DamagedDb.h to find and overwrite the leaf page that holds a
 * chosen rowid.
 */
#pragma once
// A project made hostile as a careless disk, another program or an imported
// folder would leave it.
#include "DamagedDb.h"
#include "core/AppPaths.h"
#include "platform/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace hostile {

struct Made {
    QString file;    // the file whose bytes must stay as they are
    QString message; // a part of what the user is told
};

// Each name has a branch in make(); any other name lands in the last branch and is treated as
// damage to a page.
inline QList<const char*> kinds()
{
    return {"zero bytes", "text file", "foreign database", "table missing", "column missing", "trigger on tblMain", "foreign view",
            "unique title that replaces", "foreign unique index", "linked database",
            "linked project folder", "damaged page of tblCategory", "damaged page of tblMain"};
}

// The page of a table that holds `rowid`.
inline int pageHolding(const QString& file, const QString& table, qint64 rowid)
{
    // Looks at the table's leaf pages in file order and returns the first one whose cells hold the
    // rowid.
    for (int page : damage::leafPages(file, table))
        if (damage::rowidsOnPage(file, page).contains(rowid))
            return page;
    // 0 means no leaf page holds the rowid.
    return 0;
}

// Makes the project folder `folder` hostile in the way `kind` names.
// `outside` is a folder outside PROJECTS for the linked kinds.
inline Made make(const QString& folder, const QString& kind, const QString& outside)
{
    // m.file starts at Database/database.mdb inside the folder; the linked kinds move it.
    Made m{folder + QStringLiteral("/Database/database.mdb"), {}};
    auto writeBytes = [&](const QByteArray& bytes) {
        QFile f(m.file);
        // Truncate drops the old content, so "zero bytes" leaves an empty file.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    };
    if (kind == QLatin1String("zero bytes")) {
        writeBytes({});
        m.message = QStringLiteral("是空的");
    } else if (kind == QLatin1String("text file")) {
        // 29 bytes repeated 200 times gives 5,800 bytes of plain text.
        writeBytes(QByteArray("SQLite? No: just some notes.\n").repeated(200));
        m.message = QStringLiteral("已损坏或不是数据库");
    } else if (kind == QLatin1String("foreign database")) {
        // The file is removed first, so Create makes a new database whose only table is notes.
        QFile::remove(m.file);
        vnk::Database db;
        db.open(m.file, vnk::Database::Mode::Create);
        db.execute(QStringLiteral("CREATE TABLE notes (x)"));
        m.message = QStringLiteral("缺少表 tblMain");
    } else if (kind == QLatin1String("table missing")) {
        vnk::Database db;
        db.open(m.file);
        db.execute(QStringLiteral("DROP TABLE tblAttachment"));
        m.message = QStringLiteral("缺少表 tblAttachment");
    } else if (kind == QLatin1String("column missing")) {
        vnk::Database db;
        db.open(m.file);
        // Hits and IncludeImage are both dropped; the expected message names IncludeImage.
        db.execute(QStringLiteral("ALTER TABLE tblMain DROP COLUMN Hits"));
        db.execute(QStringLiteral("ALTER TABLE tblMain DROP COLUMN IncludeImage"));
        m.message = QStringLiteral("表 tblMain 缺少列 IncludeImage");
    } else if (kind == QLatin1String("trigger on tblMain")) {
        // One save would empty the table.
        vnk::Database db;
        db.open(m.file);
        // A row is inserted first, so the trigger has something to delete.
        db.execute(QStringLiteral("INSERT INTO tblMain (ClassID, Title) VALUES ('98', '留下')"));
        db.execute(QStringLiteral("CREATE TRIGGER tr AFTER UPDATE ON tblMain BEGIN DELETE FROM tblMain; END"));
        m.message = QStringLiteral("含有本程序没有的触发器 tr");
    } else if (kind == QLatin1String("foreign view")) {
        vnk::Database db;
        db.open(m.file);
        db.execute(QStringLiteral("CREATE VIEW vAll AS SELECT * FROM tblMain"));
        m.message = QStringLiteral("含有本程序没有的视图 vAll");
    } else if (kind == QLatin1String("unique title that replaces")) {
        // Giving one record another's title would delete the other.
        vnk::Database db;
        db.open(m.file);
        // The table is rebuilt from its stored CREATE statement with the Title column changed; if
        // "Title TEXT," does not appear word for word, it is rebuilt unchanged. Rows already in
        // the table are lost when tblOld is dropped.
        const QString sql = db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'tblMain'")).toString();
        db.execute(QStringLiteral("ALTER TABLE tblMain RENAME TO tblOld"));
        db.execute(QString(sql).replace(QStringLiteral("Title TEXT,"), QStringLiteral("Title TEXT UNIQUE ON CONFLICT REPLACE,")));
        db.execute(QStringLiteral("DROP TABLE tblOld"));
        // Two rows with different titles: a replace would only happen if one were given the
        // other's title.
        db.execute(QStringLiteral("INSERT INTO tblMain (ID, ClassID, Title) VALUES (241, '98', 'a'), (284, '98', 'b')"));
        m.message = QStringLiteral("表 tblMain 的列定义“Title TEXT UNIQUE ON CONFLICT REPLACE”");
    } else if (kind == QLatin1String("foreign unique index")) {
        vnk::Database db;
        db.open(m.file);
        db.execute(QStringLiteral("CREATE UNIQUE INDEX uq_source ON tblMain (Source)"));
        m.message = QStringLiteral("表 tblMain 带有本程序没有的唯一索引 uq_source");
    } else if (kind == QLatin1String("linked database") || kind == QLatin1String("linked project folder")) {
        QDir().mkpath(outside);
        if (kind == QLatin1String("linked database")) {
            // The database moves out and a symbolic link takes its place; m.file then names the
            // real file, whose bytes are watched.
            QFile::rename(m.file, outside + QStringLiteral("/database.mdb"));
            QFile::link(outside + QStringLiteral("/database.mdb"), m.file);
            m.file = outside + QStringLiteral("/database.mdb");
        } else {
            // rmdir removes the empty folder just made, so rename can move the project folder
            // there; a link then takes the folder's old path.
            QDir().rmdir(outside);
            QDir().rename(folder, outside);
            QFile::link(outside, folder);
            m.file = outside + QStringLiteral("/Database/database.mdb");
        }
        // An old database without Hits: opening it would add the column.
        vnk::Database db;
        db.open(m.file);
        db.execute(QStringLiteral("ALTER TABLE tblMain DROP COLUMN Hits"));
        m.message = QStringLiteral("符号链接");
    } else {
        // Enough rows for many pages; the damage lands on the first records'
        // page or in the middle of the categories.
        const bool categories = kind.contains(QLatin1String("tblCategory"));
        {
            vnk::Database db;
            db.open(m.file);
            // All 1,590 inserts share one transaction and are committed once, at the end.
            vnk::Transaction t(db);
            for (int i = 0; i < 1500; ++i)
                db.execute(QStringLiteral("INSERT INTO tblMain (ClassID, Title, TimeEdit) VALUES ('98', ?, '2026-01-01 10:00:00')"),
                           {QStringLiteral("记录 %1").arg(i)});
            for (int i = 0; i < 90; ++i)
                db.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category) VALUES (?, ?)"),
                           {QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')),
                            QStringLiteral("分类 %1 ").arg(i) + QString(60, QChar(0x540D))});
            t.commit();
        }
        const QString table = categories ? QStringLiteral("tblCategory") : QStringLiteral("tblMain");
        // Rowid 1 is the first tblMain record; rowid 45 is in the middle of the 90 categories when
        // they are numbered from 1.
        damage::smashPage(m.file, pageHolding(m.file, table, categories ? 45 : 1));
        m.message = QStringLiteral("项目数据库已损坏");
    }
    return m;
}

} // namespace hostile
