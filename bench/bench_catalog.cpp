// The category tree fill, a click on a 10,000-record category and the move
// of a category with about 5,000 records in its subtree, on a copy of the
// large project (the move and the listing set-up change it).
#include "BenchProject.h"
#include "BenchRegistry.h"

#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "platform/Database.h"
#include "platform/FileOps.h"
#include "platform/Forms.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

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
