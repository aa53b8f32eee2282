// The category tree fill, a click on a 10,000-record category and the move
// of a category with about 5,000 records in its subtree, on a copy of the
// large project (the move and the listing set-up change it).
#include "BenchProject.h"
#include "BenchRegistry.h"
#include "BenchVerdict.h"
#include "BenchWindow.h"

#include "app/mainwindow/frmMain.h"

#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "platform/Database.h"
#include "platform/FileOps.h"
#include "platform/Forms.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <sqlite3.h>

VNK_BENCH("catalog: tree, listing and category move")
{
    const QString copy = QStringLiteral("CatalogBench");
    if (!openBenchCopy(ctx, copy)) {
        report(QStringLiteral("catalog: could not copy the large project"), 0, vnk::LoadDbError());
        return;
    }
    vnk::setMsgBoxHandler([](const vnk::MsgBoxRequest&) { return int(vnk::vbYes); });
    vnk::CategoryTree tree;
    vnk::RecordList list;
    tree.setRecordList(&list);
    list.setCategoryTree(&tree);

    const double fill = bestOf(5, [&] { tree.Fill_TreeCategories(); });
    report(QStringLiteral("Fill_TreeCategories"), fill,
           QStringLiteral("%1 categories").arg(vnk::CurrentDB.scalar(QStringLiteral("SELECT count(*) FROM tblCategory")).toLongLong()),
           QStringLiteral("< 50 ms"));

    // One category with 10,000 records of its own.
    vnk::CurrentDB.execute(QStringLiteral("UPDATE tblMain SET ClassID = '0205' WHERE ID <= 10000"));
    tree.Fill_TreeCategories();
    tree.selectKey(QStringLiteral("C0205"));
    list.setRightButtonFlag(true);
    const double click = bestOf(5, [&] { tree.Treeview_NodeClick(); });
    report(QStringLiteral("click on a category: its list shown"), click,
           QStringLiteral("%1 records listed").arg(list.rowCount()), QStringLiteral("< 100 ms"));

    // The rewrite of both tables alone: 04 becomes 0350 and back.
    {
        const qint64 n = vnk::CurrentDB
                             .scalar(QStringLiteral("SELECT count(*) FROM tblMain WHERE ClassID >= '04' AND ClassID < '05'"))
                             .toLongLong();
        QElapsedTimer q;
        q.start();
        const bool ok = vnk::checkCategoryMove(vnk::CurrentDB, QStringLiteral("04"), QStringLiteral("0350")) == vnk::MoveCheck::Ok
                        && vnk::moveCategorySubtree(vnk::CurrentDB, QStringLiteral("04"), QStringLiteral("0350"));
        const double ms = q.nsecsElapsed() / 1e6;
        vnk::moveCategorySubtree(vnk::CurrentDB, QStringLiteral("0350"), QStringLiteral("04"));
        report(QStringLiteral("category move: both tables rewritten in one transaction"), ms,
               QStringLiteral("%1 records, %2").arg(n).arg(ok ? QStringLiteral("moved") : QStringLiteral("NOT moved")),
               QStringLiteral("< 200 ms"));
    }

    // Category 01 with its subtree below category 03.
    const qint64 moved = vnk::CurrentDB
                             .scalar(QStringLiteral("SELECT count(*) FROM tblMain WHERE ClassID >= '01' AND ClassID < '02'"))
                             .toLongLong();
    QElapsedTimer t;
    t.start();
    tree.moveCategoryNode(tree.nodeByKey(QStringLiteral("C01")), tree.nodeByKey(QStringLiteral("C03")));
    const double move = t.nsecsElapsed() / 1e6;
    const bool done = tree.nodeByKey(QStringLiteral("C01")) == nullptr;
    report(QStringLiteral("category drop: move, tree re-keyed, moved category listed"), move,
           QStringLiteral("%1 records, %2").arg(moved).arg(done ? QStringLiteral("moved") : QStringLiteral("NOT moved")),
           QStringLiteral("< 200 ms"));

    vnk::setMsgBoxHandler({});
    vnk::CloseAllDB();
    vnk::removeRecursive(vnk::ProjectFolder(copy));
}

namespace {

// SQLite's own statements for a subtree move, in one transaction: the code
// `from` becomes `to` in both tables.
double nativeMove(sqlite3* db, const QString& from, const QString& to)
{
    QElapsedTimer t;
    t.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const char* table : {"tblCategory", "tblMain"}) {
        const QByteArray sql = QStringLiteral("UPDATE %1 SET ClassID = '%2' || substr(ClassID, %3) WHERE ClassID >= '%4' AND ClassID < '%5'")
                                   .arg(QLatin1String(table), to).arg(from.size() + 1)
                                   .arg(from, from.left(from.size() - 1) + QChar(from.back().unicode() + 1)).toUtf8();
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return since(t);
}

} // namespace

VNK_BENCH("catalog: category move through the main window")
{
    using namespace vnk;
    // A copy of the large project with a category of about 3,000 records
    // spread through the whole file, as the generator spreads every category.
    BenchContext copy = ctx;
    copy.project = QStringLiteral("MoveBench");
    if (!openBenchCopy(ctx, copy.project)) {
        report(QStringLiteral("category move: could not copy the large project"), 0, LoadDbError());
        return;
    }
    copy.databasePath = ProjectDatabaseFile(copy.project);
    const QString name = QStringLiteral("分散 95");
    CurrentDB.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category, TmpPageID, TmpContentID) VALUES ('95', ?, '', '')"), {name});
    CurrentDB.execute(QStringLiteral("UPDATE tblMain SET ClassID = '95' WHERE ID % 33 = 5"));
    const qint64 records = CurrentDB.scalar(QStringLiteral("SELECT count(*) FROM tblMain WHERE ClassID = '95'")).toLongLong();
    CloseAllDB();

    std::unique_ptr<frmMain> w = openMainWindow(copy);
    // On the window's own connection: another one would wait for its readers.
    sqlite3* native = CurrentDB.handle();
    QTreeWidgetItem* moved = w->TreeView->nodeByKey(QStringLiteral("C95"));
    std::vector<double> ours, theirs;
    bool allMoved = moved != nullptr;
    for (int i = 0; i < 6 && moved; ++i) {
        // Down under the first category, then back to the top level: the
        // press on the category, then its drop on the target, until the
        // window has answered the drop and painted the list.
        QTreeWidgetItem* target = w->TreeView->nodeByKey(i % 2 == 0 ? QStringLiteral("C01") : QStringLiteral("C"));
        clickNode(*w, w->TreeView->keyOf(moved));
        QCoreApplication::processEvents();
        const QString before = w->TreeView->keyOf(moved).mid(1);
        // A drop sent here has no drag source, which the window takes for a
        // drop from outside, offered a copy: it is offered one too.
        const Qt::DropActions offered = Qt::MoveAction | Qt::CopyAction;
        QMimeData mime;
        mime.setData(QStringLiteral("application/x-velnomark-category"), ("C" + before).toUtf8());
        w->TreeView->scrollToItem(target);
        const QPoint at = w->TreeView->visualItemRect(target).center();
        QWidget* viewport = w->TreeView->viewport();
        QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QDragMoveEvent over(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &over);
        QElapsedTimer t;
        t.start();
        QDropEvent drop(at, offered, &mime, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        QCoreApplication::processEvents();
        w->ListView->viewport()->repaint();
        ours.push_back(since(t));
        const QString after = w->TreeView->keyOf(moved).mid(1);
        allMoved &= after != before
            && CurrentDB.scalar(QStringLiteral("SELECT count(*) FROM tblMain WHERE ClassID = ?"), {after}).toLongLong() == records
            && w->ListView->rowCount() == records;
        // The same rewrite by SQLite alone, there and back (code length +2, as the move).
        const QString aside = QStringLiteral("9R") + after;
        theirs.push_back(nativeMove(native, after, aside));
        nativeMove(native, aside, after);
    }
    // A drop that did not move the category is a failed run.
    const QString caseName = QStringLiteral("category drop on the tree in the main window: moved, tree, list (median)");
    report(caseName, median(ours),
           QStringLiteral("%1 records, %2; ours %3, SQLite's own UPDATEs %4: %5 x")
               .arg(records).arg(allMoved ? QStringLiteral("moved") : QStringLiteral("NOT moved"), spread(ours), spread(theirs))
               .arg(median(ours) / std::max(0.001, median(theirs)), 0, 'f', 2),
           judgeBound(caseName, median(ours), QStringLiteral("ms"), QStringLiteral("< 200 ms"), median(ours) < 200, ours.size(),
                      allMoved ? 0 : int(ours.size())));
    closeMainWindow(w);
    removeRecursive(ProjectFolder(copy.project));
}
