// What a user's click costs on the 100,000-record project, end to end in the
// main window: the click, the query, the list and its paint. Each pair (ours
// against SQLite's own) alternates over several runs; medians are printed,
// and the first run of this process beside them.
#include "BenchClicks.h"
#include "BenchRegistry.h"
#include "BenchWindow.h"

#include "app/mainwindow/frmMain.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "catalog/search/SearchBar.h"
#include "catalog/tags/TagsView.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "platform/Database.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <sqlite3.h>
#include <vector>

namespace {

using vnk::frmMain;

// The list as the user sees it: the click's work done and the list painted.
void painted(frmMain& w)
{
    // processEvents runs the click's queued work first; repaint then paints the list's viewport at
    // once instead of scheduling it, so a timer stopped after this call covers the paint as well.
    QCoreApplication::processEvents();
    w.ListView->viewport()->repaint();
}

// Steps through every row the query returns and counts them, so SQLite reads the whole result with
// no layer of the program in between; the count is the number of rows, not a COUNT(*) value.
qint64 nativeCount(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr);
    qint64 n = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        ++n;
    sqlite3_finalize(stmt);
    return n;
}

// A category of its own holding every record whose ID leaves `remainder`
// divided by `modulus`: records spread through the whole file. Found by its
// name, wherever an earlier run moved it; its code.
QString ensureSpreadCategory(const BenchContext& ctx, const QString& code, int modulus, int remainder)
{
    // The category is looked up by name; when several share it, ORDER BY length(ClassID) takes the
    // one with the shortest code. Only when none exists is it created under `code` and filled, so
    // later runs reuse it without moving records again.
    vnk::Database db;
    db.open(ctx.databasePath);
    const QString name = QStringLiteral("分散 %1").arg(code);
    const QVariant existing = db.scalar(QStringLiteral("SELECT ClassID FROM tblCategory WHERE Category = ? "
                                                       "ORDER BY length(ClassID) LIMIT 1"), {name});
    if (existing.isValid())
        return existing.toString();
    db.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category, TmpPageID, TmpContentID) VALUES (?,?,'','')"),
               {code, name});
    // Takes every matching record out of whatever category held it. With modulus 10 and remainder
    // 3, IDs 3, 13, 23 and so on, one record in ten, spread evenly through the table.
    db.execute(QStringLiteral("UPDATE tblMain SET ClassID = ? WHERE ID % ? = ?"), {code, modulus, remainder});
    return code;
}

} // namespace

VNK_BENCH("main road: a user's clicks on the large project")
{
    using namespace vnk;
    // A tree node's key is "C" followed by the category code, the form clickNode looks nodes up
    // by.
    const QString spreadKey = QStringLiteral("C") + ensureSpreadCategory(ctx, QStringLiteral("96"), 10, 3); // ~10,000 records
    const QString movedKey = QStringLiteral("C") + ensureSpreadCategory(ctx, QStringLiteral("95"), 33, 5); // ~3,000 to move
    {
        // A word in one record of a hundred, for a search with a usual number of hits.
        vnk::Database db;
        db.open(ctx.databasePath);
        // Record 7 is checked as a marker: the UPDATE appends the word to every record whose ID
        // leaves 7 divided by 100, so a project already marked by an earlier run is not appended
        // to again. The pattern uses the * wildcard, the form the search patterns below are
        // converted to.
        if (db.scalar(QStringLiteral("SELECT count(*) FROM tblMain WHERE ID = 7 AND Content LIKE '*稀有词*'")).toInt() == 0)
            db.execute(QStringLiteral("UPDATE tblMain SET Content = Content || '<p>稀有词</p>' WHERE ID % 100 = 7"));
    }
    // Every message box is answered Yes, so no box waits for a user during the timed steps.
    setMsgBoxHandler([](const MsgBoxRequest&) { return int(vbYes); });
    SetDefaultConfig();
    SysSettings.LastProject = ctx.project;
    SysSettings.ShowSearchBar = QStringLiteral("True");
    const double before = residentMb();

    // The open time covers constructing the window, Form_Load, show and one pass of events.
    QElapsedTimer open;
    open.start();
    frmMain w;
    w.resize(1200, 800);
    w.Form_Load({});
    w.show();
    QCoreApplication::processEvents();
    report(QStringLiteral("open the project in the main window (indexes made once)"), since(open),
           QStringLiteral("%1 records, RSS %2 MB (before %3 MB)").arg(RecordTotal).arg(residentMb(), 0, 'f', 0).arg(before, 0, 'f', 0));
    const double afterOpen = residentMb();

    // Listings: the root, a spread 10,000-record category, alternated.
    std::vector<double> root, spread;
    double firstRoot = 0, firstSpread = 0;
    int rootRows = 0, spreadRows = 0;
    // Six alternating runs. Run 0 goes to the first-run figure and the other five go to the
    // medians, so a cold first listing doesn't sway them.
    for (int i = 0; i < 6; ++i) {
        QElapsedTimer t;
        t.start();
        clickNode(w, QStringLiteral("C"));
        painted(w);
        (i == 0 ? firstRoot : root.emplace_back()) = since(t);
        rootRows = w.ListView->rowCount();
        t.restart();
        clickNode(w, spreadKey);
        painted(w);
        (i == 0 ? firstSpread : spread.emplace_back()) = since(t);
        spreadRows = w.ListView->rowCount();
    }
    if (!qEnvironmentVariableIsEmpty("VNK_SHOT_DIR")) {
        clickNode(w, QStringLiteral("C"));
        painted(w);
        w.grab().save(qEnvironmentVariable("VNK_SHOT_DIR") + QStringLiteral("/large-root.png"));
    }
    report(QStringLiteral("click the root: list shown and painted (median)"), median(root),
           QStringLiteral("%1 rows; first run %2 ms").arg(rootRows).arg(firstRoot, 0, 'f', 1), QStringLiteral("< 100 ms"));
    const double afterRoot = residentMb();
    report(QStringLiteral("click a spread category: list shown and painted (median)"), median(spread),
           QStringLiteral("%1 rows; first run %2 ms").arg(spreadRows).arg(firstSpread, 0, 'f', 1), QStringLiteral("< 100 ms"));

    // Searches through the bar (标题 and 内容) against SQLite's own LIKE scan of the same column.
    sqlite3* native = nullptr;
    sqlite3_open_v2(ctx.databasePath.toUtf8().constData(), &native, SQLITE_OPEN_READONLY, nullptr);
    // field is the index set in the bar's field box, where 0 is 标题 and 1 is 内容. column names the
    // matching column for the direct SQLite queries.
    struct Case { QString what, ours, like; int field = 1; QString column = QStringLiteral("Content"); };
    const QList<Case> cases = {{QStringLiteral("with 1% hits"), QStringLiteral("稀有词"), QStringLiteral("%稀有词%")},
                               {QStringLiteral("with 90% hits"), QStringLiteral("network"), QStringLiteral("%network%")},
                               {QStringLiteral("without hits"), QStringLiteral("zqxjv"), QStringLiteral("%zqxjv%")},
                               {QStringLiteral("with ?"), QStringLiteral("Kno?ledge"), QStringLiteral("%Kno_ledge%")},
                               {QStringLiteral("with hits"), QStringLiteral("knowledge"), QStringLiteral("%knowledge%"), 0, QStringLiteral("Title")},
                               {QStringLiteral("without hits"), QStringLiteral("zqxjv"), QStringLiteral("%zqxjv%"), 0, QStringLiteral("Title")}};
    clickNode(w, QStringLiteral("C"));
    // This index is set again after each search inside the loop, so that every search starts from
    // the same choice.
    w.fraSearch->comClass->setCurrentIndex(1);
    for (const Case& c : cases) {
        std::vector<double> ours, theirs, ourLike, theirLike;
        double first = 0;
        qint64 hits = 0, listed = 0;
        // Turns the SQL LIKE pattern into the program's wildcards. For example, "%Kno_ledge%"
        // becomes "*Kno?ledge*".
        const QString ourPattern = QString(c.like).replace(QLatin1Char('%'), QLatin1Char('*')).replace(QLatin1Char('_'), QLatin1Char('?'));
        w.fraSearch->comFields->setCurrentIndex(c.field);
        for (int i = 0; i < 6; ++i) {
            QElapsedTimer t;
            t.start();
            searchBar(w, c.ours);
            painted(w);
            (i == 0 ? first : ours.emplace_back()) = since(t);
            listed = w.ListView->rowCount();
            w.fraSearch->comClass->setCurrentIndex(1);
            t.restart();
            // Mirrors the list's query, with the same columns and ORDER BY ID DESC. The number of
            // rows it returns becomes the hit count shown in the goal text. %1 takes the pattern
            // and %2 the column.
            hits = nativeCount(native, QStringLiteral("SELECT ID, Title, TimeEdit, BookMark FROM tblMain WHERE %2 LIKE '%1' "
                                                      "ORDER BY ID DESC").arg(c.like, c.column));
            theirs.push_back(since(t));
            t.restart();
            // The program's own LIKE over the same column, with only a count, is timed against
            // SQLite's bare scan just below.
            CurrentDB.scalar(QStringLiteral("SELECT count(*) FROM tblMain WHERE %1 LIKE ?").arg(c.column), {ourPattern});
            ourLike.push_back(since(t));
            t.restart();
            nativeCount(native, QStringLiteral("SELECT 1 FROM tblMain WHERE %2 LIKE '%1'").arg(c.like, c.column));
            theirLike.push_back(since(t));
        }
        report(QStringLiteral("search bar in %1, %2: typed, Enter, listed, painted").arg(c.field == 0 ? QStringLiteral("标题") : QStringLiteral("内容"), c.what), median(ours),
               QStringLiteral("%1 listed, %2 x SQLite's %3 ms; first run %4 ms").arg(listed).arg(median(ours) / median(theirs), 0, 'f', 2)
                   .arg(median(theirs), 0, 'f', 1).arg(first, 0, 'f', 1),
               QStringLiteral("<= 1.25 x SQLite (%1 rows)").arg(hits));
        // The ratio is theirs over ours, so 0.8 allows ours to be up to 1.25 times slower.
        report(QStringLiteral("our like() over %1, %2").arg(c.column, c.what), median(ourLike),
               QStringLiteral("SQLite's LIKE %1 ms: %2 x its speed").arg(median(theirLike), 0, 'f', 1)
                   .arg(median(theirLike) / median(ourLike), 0, 'f', 2),
               QStringLiteral(">= 0.8 x SQLite's speed"));
    }
    sqlite3_close(native);
    w.fraSearch->comFields->setCurrentIndex(0);

    // The tags page, filled afresh each time.
    std::vector<double> tags;
    // Clearing the tags and going to tab 1 first means that selecting tab 3 refills the page each
    // time. The timer covers the switch and one pass of events.
    for (int i = 0; i < 5; ++i) {
        w.lvTags->clearTags();
        w.setSelectedTab(1);
        QElapsedTimer t;
        t.start();
        w.setSelectedTab(3);
        QCoreApplication::processEvents();
        tags.push_back(since(t));
    }
    report(QStringLiteral("tags page shown"), median(tags), QStringLiteral("%1 tags").arg(w.lvTags->rowCount()),
           QStringLiteral("< 300 ms"));
    w.setSelectedTab(1);

    // A category dropped under another and back: the move, the re-keyed tree, the list.
    std::vector<double> moves;
    const QString movedCode = movedKey.mid(1);
    // Counts the records whose ClassID starts with the moved code, so records in its subcategories
    // are counted too. The count is taken once, before any move.
    const qint64 moved = CurrentDB.scalar(QStringLiteral("SELECT count(*) FROM tblMain WHERE substr(ClassID, 1, ?) = ?"),
                                          {movedCode.size(), movedCode}).toLongLong();
    QTreeWidgetItem* movedNode = w.TreeView->nodeByKey(movedKey);
    // Even runs drop the node under C01 and odd runs put it back at the top level, so four moves
    // leave it where it started. No move is made if the node isn't found.
    for (int i = 0; i < 4 && movedNode; ++i) {
        // Down under the first category, then back to the top level.
        QTreeWidgetItem* target = w.TreeView->nodeByKey(i % 2 == 0 ? QStringLiteral("C01") : QStringLiteral("C"));
        w.TreeView->setCurrentItem(movedNode);
        QElapsedTimer t;
        t.start();
        w.TreeView->moveCategoryNode(movedNode, target);
        painted(w);
        moves.push_back(since(t));
    }
    // Sorting lets front() and back() give the minimum and maximum; the median is unchanged.
    std::sort(moves.begin(), moves.end());
    report(QStringLiteral("category drop: move, re-keyed tree, list (median)"), median(moves),
           QStringLiteral("%1 records, %2 moves, min/med/max %3/%4/%5 ms").arg(moved).arg(moves.size())
               .arg(moves.empty() ? 0 : moves.front(), 0, 'f', 1).arg(median(moves), 0, 'f', 1)
               .arg(moves.empty() ? 0 : moves.back(), 0, 'f', 1),
           QStringLiteral("< 200 ms for 3,000 records"));

    // 10,000 selected records deleted (to the recycle bin), then put back.
    clickNode(w, spreadKey);
    painted(w);
    const int selected = w.ListView->rowCount();
    w.ListView->selectAll();
    QElapsedTimer del;
    del.start();
    w.ListView->DeleteSelectedRecords();
    painted(w);
    const double deleteMs = since(del);
    // Gives the same one-in-ten records the spread category's code again, as ensureSpreadCategory
    // first assigned it.
    CurrentDB.execute(QStringLiteral("UPDATE tblMain SET ClassID = ? WHERE ID % 10 = 3"), {spreadKey.mid(1)});
    // report judges only goals of the form "< N ms". A goal of "< 2 s" is printed but gets no
    // verdict there, and neither do the "x SQLite" and "for 3,000 records" goals above.
    report(QStringLiteral("select all, Delete: records to the recycle bin"), deleteMs, QStringLiteral("%1 records").arg(selected),
           QStringLiteral("< 2 s"));

    // Memory over a hundred clicks.
    const QStringList nodes = {QStringLiteral("C"), spreadKey, QStringLiteral("C01"), QStringLiteral("D"),
                               QStringLiteral("C0101")};
    double at50 = 0;
    // Five nodes cycled over a hundred clicks, twenty clicks each. at50 is read after the fiftieth
    // click, when i is 49.
    for (int i = 0; i < 100; ++i) {
        clickNode(w, nodes[i % nodes.size()]);
        painted(w);
        if (i == 49)
            at50 = residentMb();
    }
    // A time of 0 means this line carries no figure, so report gives it no verdict and the goal
    // stays a note.
    report(QStringLiteral("resident memory"), 0,
           QStringLiteral("after open %1 MB, after the root listing %2 MB, after 50 clicks %3 MB, after 100 clicks %4 MB")
               .arg(afterOpen, 0, 'f', 0).arg(afterRoot, 0, 'f', 0).arg(at50, 0, 'f', 0).arg(residentMb(), 0, 'f', 0),
           QStringLiteral("< 300 MB after 100 clicks, steady"));
    // The message box handler is cleared before the databases are closed.
    setMsgBoxHandler(nullptr);
    w.setEndProgram([] {});
    CloseAllDB();
}
