#include "core/ListIndexes.h"

#include "platform/CheckedTransaction.h"
#include "platform/Database.h"
#include "platform/WaitBeside.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>

namespace vnk {

namespace {
// A database file smaller than this gets its indexes in a moment (a
// hundredth of a second or so); a large project's take seconds.
constexpr qint64 kQuietOpenBytes = 8LL * 1024 * 1024;

struct ListIndex {
    const char* name;
    const char* sql;
};

const QList<ListIndex>& listIndexes()
{
    static const QList<ListIndex> indexes = {
        // A category: its records, bookmarked first, the newest first.
        {"idx_tblMain_List", "CREATE INDEX IF NOT EXISTS idx_tblMain_List ON tblMain "
                             "(ClassID, BookMark, ID DESC, Title, TimeEdit, TimeCreate, IncludeImage)"},
        // The project root: every record in that same order.
        {"idx_tblMain_Order", "CREATE INDEX IF NOT EXISTS idx_tblMain_Order ON tblMain "
                              "(BookMark, ID DESC, ClassID, Title, TimeEdit, TimeCreate, IncludeImage)"},
        // The tags page reads every record's keywords in the records' order.
        {"idx_tblMain_Keywords", "CREATE INDEX IF NOT EXISTS idx_tblMain_Keywords ON tblMain (ID, Keywords)"},
        // A capture asks whether its page was saved before: by source,
        // letter case aside, as the question compares.
        {"idx_tblMain_Source", "CREATE INDEX IF NOT EXISTS idx_tblMain_Source ON tblMain (Source COLLATE NOCASE)"},
    };
    return indexes;
}
} // namespace

bool HasListIndexes(Database& db)
{
    if (!db.isOpen())
        return false;
    QStringList names;
    for (const ListIndex& index : listIndexes())
        names.append(QStringLiteral("'%1'").arg(QLatin1String(index.name)));
    bool ok = false;
    const qint64 present = db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN (%1)")
                                         .arg(names.join(QLatin1Char(','))),
                                     {}, &ok).toLongLong();
    return ok && present == listIndexes().size();
}

bool CreateListIndexes(Database& db)
{
    if (!db.isOpen())
        return false;
    // Already there: nothing to write.
    if (HasListIndexes(db))
        return true;
    // Nothing is written into a damaged file: the user saves what is left
    // of it first (backup as it is, repair). Making the indexes reads only
    // the columns they hold, so damage elsewhere in tblMain (a page of its
    // contents) or in another table would go unseen, and the open that
    // follows reads through the new indexes past it: the whole file is
    // checked, beside the making, and the indexes are committed only when
    // it is clean. All four in one transaction: a failure writes nothing.
    // The making sorts every row of tblMain once an index: a large
    // project's sort outgrows the page cache and goes in parts, which SQLite
    // sorts on worker threads of this connection when it may (a sixth less
    // time for the whole making on a quiet machine).
    db.execute(QStringLiteral("PRAGMA threads = %1").arg(std::clamp(QThread::idealThreadCount(), 1, 4)));
    QStringList statements;
    for (const ListIndex& index : listIndexes())
        statements << QString::fromLatin1(index.sql);
    return ExecuteCheckedTransaction(db, statements);
}

namespace {
bool opensBeside(const QString& file)
{
    return QFileInfo(file).size() >= kQuietOpenBytes && qobject_cast<QApplication*>(QCoreApplication::instance());
}
} // namespace

void PrepareBesideWhenLarge(const QString& file, const std::function<void()>& work)
{
    if (!opensBeside(file)) {
        work();
        return;
    }
    BusyWindow busy(QApplication::activeWindow());
    InputGate gate;
    runBeside(work);
}

bool MakeListIndexesBeside(const QString& file)
{
    {
        Database db;
        if (!db.open(file, Database::Mode::ReadWrite))
            return false;
        if (HasListIndexes(db))
            return true;
    }
    // A usual project is done in a moment, on the spot: nothing else runs in
    // the middle of its open. So is one of a program without windows (a
    // tool), which has no window to keep answering.
    if (!opensBeside(file)) {
        Database db;
        return db.open(file, Database::Mode::ReadWrite) && CreateListIndexes(db);
    }
    // A large one takes seconds, once: the window paints and takes no input
    // meanwhile, and the box shows.
    auto made = std::make_shared<std::atomic_bool>(false);
    QWidget* window = QApplication::activeWindow();
    BusyWindow busy(window);
    // On the heap: the window it stands over may go meanwhile, and the box with it.
    QPointer<QProgressDialog> box =
        new QProgressDialog(QStringLiteral("正在为项目建立列表索引（只在第一次打开时进行），请稍候……"), QString(), 0, 0, window);
    prepareJobBox(*box, QStringLiteral("frmListIndexes"), kJobBoxAfterMs);
    withoutStopButton(*box);
    InputGate gate({box.data()});
    // Waited for to its end: each index is written whole or not at all, so
    // a kill meanwhile leaves the rest for the next open.
    runBeside([made, file] {
        Database db;
        if (db.open(file, Database::Mode::ReadWrite))
            *made = CreateListIndexes(db);
    });
    if (box)
        endJobBox(*box);
    delete box.data();
    return *made;
}

} // namespace vnk
