// Usage: vnk_bench_viewer [program folder] [report [seconds] | report-time | report-print]
// The disk viewer on a disk folder of the large project (made by the
// generator when missing), read from a read-only mount of that folder when
// the machine allows one: the window shown, each category level's first
// screen listed, a one-word search beside SQLite's own LIKE scan, and the
// memory the viewer took; then the report of the whole disk left alone on
// screen, with its page process's memory ("report" alone runs only that).
// "report-time": only the report's time beside the sqlite3 tool.
// "report-print": the report of the whole disk printed to a PDF file, with
// the peak memory of the program and of the page process, beside the
// report shown without print.
#include "BenchEnvironment.h"
#include "LargeProject.h"

#include "common/DiskIndexes.h"
#include "platform/FileOps.h"
#include "platform/Gbk.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"
#include "viewer/DiskListModel.h"
#include "viewer/ViewerWidgets.h"
#include "viewer/ViewerApplication.h"
#include "viewer/frmMain.h"
#include "viewer/frmSplash.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPrinter>
#include <QProcess>
#include <QStorageInfo>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

using vnk::viewer::frmMain;

namespace {

void report(const QString& what, double ms, const QString& size, const QString& goal = {})
{
    std::printf("%-60s %10.2f ms   [%s]%s%s\n", qPrintable(what), ms, qPrintable(size), goal.isEmpty() ? "" : "   goal: ",
                qPrintable(goal));
    std::fflush(stdout);
}

double msSince(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

// A line of /proc/self/status in megabytes ("VmHWM", "VmRSS").
double statusMegabytes(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// The disk folder as the disk publication lays it out: settings, help, the database.
QString makeDiskFolder(const QString& programFolder, const QString& database)
{
    const QString disk = programFolder + QStringLiteral("/Large.DSK");
    const QString target = disk + QStringLiteral("/Database/database.mdb");
    if (!QFileInfo::exists(target) || QFileInfo(target).size() != QFileInfo(database).size()) {
        QDir().mkpath(disk + QStringLiteral("/Database"));
        QDir().mkpath(disk + QStringLiteral("/HELP"));
        QFile::remove(target);
        if (!QFile::copy(database, target) || !vnk::AddViewerIndexes(target).isEmpty())
            return {};
        vnk::atomicWrite(disk + QStringLiteral("/sysConfig.ini"),
                         vnk::gbkEncode(QStringLiteral("[sysinfo]\r\nDatabaseName=大型光盘\r\n")));
        vnk::atomicWrite(disk + QStringLiteral("/HELP/HELP.HTM"), "<html><body>help</body></html>");
    }
    return disk;
}

// A read-only view of the folder (a bind mount), as a disc would be; the
// folder itself when the machine does not allow one.
QString readOnlyView(const QString& folder, bool* mounted)
{
    const QString view = folder + QStringLiteral(".ro");
    QDir().mkpath(view);
    *mounted = false;
    if (QStorageInfo(view).isReadOnly() && QFileInfo::exists(view + QStringLiteral("/sysConfig.ini"))) {
        *mounted = true;
        return view;
    }
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--bind"), folder, view}) == 0) {
        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), view}) == 0) {
            *mounted = true;
            return view;
        }
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), view});
    }
    return folder;
}

double sqliteLikeScan(const QString& path, const QString& word, const char* tail, qint64* rows)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray sql =
        QStringLiteral("SELECT ID, Title, TimeEdit FROM tblMain WHERE Content LIKE '%%1%'%2").arg(word, QString::fromLatin1(tail)).toUtf8();
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    qint64 n = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        n += sqlite3_column_bytes(stmt, 1) >= 0 ? 1 : 0;
    sqlite3_finalize(stmt);
    const double ms = msSince(t);
    sqlite3_close(db);
    *rows = n;
    return ms;
}

// Clicks a category node and waits until the list shows its first screen.
double listCategory(frmMain& w, const QString& key, qint64* rows)
{
    QTreeWidgetItem* node = w.TreeView->itemByKey(key);
    w.TreeView->scrollToItem(node);
    QCoreApplication::processEvents();
    const QPoint at = w.TreeView->visualItemRect(node).center();
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(w.TreeView->viewport(), Qt::LeftButton, {}, at);
    // The first screen: every row the view shows, painted.
    w.ListView->viewport()->repaint();
    const double ms = msSince(t);
    *rows = w.listModel()->rowCount();
    return ms;
}

QString spread(QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return QStringLiteral("min %1 / median %2 / max %3 ms")
        .arg(ms.first(), 0, 'f', 0)
        .arg(ms[ms.size() / 2], 0, 'f', 0)
        .arg(ms.last(), 0, 'f', 0);
}

// The sqlite3 tool reading what the report reads: the listing in title
// order, and the text of every listed record.
double sqliteToolReport(const QString& path)
{
    QProcess tool;
    tool.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    tool.start(QStringLiteral("sqlite3"),
               {QStringLiteral("-readonly"), path,
                QStringLiteral("SELECT ID, Title, TimeEdit, ClassID FROM tblMain ORDER BY Title COLLATE NOCASE, ID;"
                               "SELECT Content FROM tblMain WHERE ID IN (SELECT ID FROM tblMain);")});
    tool.waitForFinished(-1);
    return msSince(t);
}

// The report button on the whole disk: the time until the report is
// written, and the longest the window went without answering meanwhile.
void reportOnTheWholeDisk(frmMain& w, const QString& dbPath)
{
    qint64 rows = 0;
    listCategory(w, QStringLiteral("C"), &rows);
    QList<double> tool, ours, frozen;
    for (int i = 0; i < 3; ++i) {
        tool << sqliteToolReport(dbPath);
        QElapsedTimer sinceTurn;
        double longest = 0;
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longest = std::max(longest, msSince(sinceTurn));
            sinceTurn.restart();
        });
        beat.start(10);
        bool written = false;
        QMetaObject::Connection c = QObject::connect(&w, &frmMain::reportWritten, [&] { written = true; });
        QElapsedTimer t;
        t.start();
        sinceTurn.start();
        QToolBar* bar = w.Toolbar;
        QTest::mouseClick(bar->widgetForAction(w.toolbarAction(QStringLiteral("CreateReoprt"))), Qt::LeftButton);
        while (!written)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ours << msSince(t);
        longest = std::max(longest, msSince(sinceTurn));
        frozen << longest;
        QObject::disconnect(c);
    }
    const double toolMedian = [&] { QList<double> s = tool; std::sort(s.begin(), s.end()); return s[1]; }();
    const double oursMedian = [&] { QList<double> s = ours; std::sort(s.begin(), s.end()); return s[1]; }();
    report(QStringLiteral("sqlite3 tool reading the report's rows (%1 records)").arg(rows), toolMedian, spread(tool));
    report(QStringLiteral("report of the whole disk (button to REPORT.HTM)"), oursMedian,
           spread(ours) + QStringLiteral(", %1 x the tool").arg(oursMedian / toolMedian, 0, 'f', 2),
           QStringLiteral("<= 2 x the sqlite3 tool"));
    report(QStringLiteral("longest the window went unanswered during the report"), *std::max_element(frozen.begin(), frozen.end()),
           spread(frozen), QStringLiteral("<= 500 ms"));
}

// A line of /proc/<pid>/status in megabytes, -1 when the process is gone.
double processMegabytes(qint64 pid, const char* key)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// The report of the whole disk shown and then left alone: the page
// process's memory, sampled each second for `seconds`, its deaths, and
// whether the page still answers at the end with every row.
void reportPageLeftAlone(frmMain& w, int seconds)
{
    qint64 rows = 0;
    listCategory(w, QStringLiteral("C"), &rows);
    bool written = false;
    QMetaObject::Connection c = QObject::connect(&w, &frmMain::reportWritten, [&] { written = true; });
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(w.Toolbar->widgetForAction(w.toolbarAction(QStringLiteral("CreateReoprt"))), Qt::LeftButton);
    while (!written)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QObject::disconnect(c);
    int deaths = 0;
    QObject::connect(w.webBrowser->page(), &QWebEnginePage::renderProcessTerminated, [&] { ++deaths; });
    while (!w.webBrowser->isDocumentComplete())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    report(QStringLiteral("report of the whole disk shown (button to page loaded)"), msSince(t),
           QStringLiteral("%1 records").arg(rows));
    double peak = 0, first = -1, last = -1;
    QElapsedTimer alone;
    alone.start();
    while (alone.elapsed() < seconds * 1000LL) {
        QElapsedTimer tick;
        tick.start();
        while (tick.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        const double now = processMegabytes(w.webBrowser->page()->renderProcessPid(), "VmRSS");
        if (first < 0)
            first = now;
        last = now;
        peak = std::max(peak, now);
    }
    bool ok = false;
    const int shown = w.webBrowser->evaluate(QStringLiteral("document.querySelectorAll('td:first-child').length"), &ok).toInt();
    std::printf("%-60s %10.1f MB   [after 1 s %0.1f MB, after %d s %0.1f MB, %d page process deaths, %s]   goal: < 1024 MB, no death\n",
                "report page process memory left alone, peak resident", peak, first, seconds, last, deaths,
                ok ? qPrintable(QStringLiteral("the page answers, %1 rows laid out").arg(shown)) : "the page does not answer");
    std::fflush(stdout);
}

// The report of the whole disk shown, then printed to a PDF file through
// the browser's print (the path 打印 takes after its dialog). Memory is
// sampled twice a second: first 10 s of the report only shown, as the
// reference, then during the print.
void reportPrinted(frmMain& w, const QString& folder)
{
    qint64 rows = 0;
    listCategory(w, QStringLiteral("C"), &rows);
    bool written = false;
    QMetaObject::Connection c = QObject::connect(&w, &frmMain::reportWritten, [&] { written = true; });
    QTest::mouseClick(w.Toolbar->widgetForAction(w.toolbarAction(QStringLiteral("CreateReoprt"))), Qt::LeftButton);
    while (!written || !w.webBrowser->isDocumentComplete())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QObject::disconnect(c);
    struct Peak {
        double self = 0, page = 0;
    };
    const auto sample = [&](Peak& peak) {
        peak.self = std::max(peak.self, statusMegabytes("VmRSS"));
        peak.page = std::max(peak.page, processMegabytes(w.webBrowser->page()->renderProcessPid(), "VmRSS"));
    };
    const auto pump = [] {
        QElapsedTimer tick;
        tick.start();
        while (tick.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    };
    Peak shown;
    for (int i = 0; i < 20; ++i) {
        pump();
        sample(shown);
    }
    std::printf("%-60s %10.1f MB   [page process %0.1f MB, %lld records]\n",
                "report shown, not printed (reference): program peak resident", shown.self, shown.page, rows);
    std::fflush(stdout);

    const QString pdf = folder + QStringLiteral("/report-print.pdf");
    QFile::remove(pdf);
    int ended = -1;
    int parts = 0;
    int pages = 0;
    int part = 0;
    QObject::connect(w.webBrowser, &vnk::WebBrowser::printEnded, [&](bool ok) { ended = ok ? 1 : 0; });
    QObject::connect(w.webBrowser, &vnk::WebBrowser::printProgress, [&](int k, int n, int p) {
        part = k;
        parts = n;
        pages = p;
    });
    // The page process's peak over the first five parts, against the whole
    // print's: bounded memory shows as the same peak.
    Peak printing, firstParts;
    QElapsedTimer t;
    t.start();
    // As 打印 does once its dialog is answered: the browser's printer, its file.
    w.webBrowser->printer()->setOutputFormat(QPrinter::PdfFormat);
    w.webBrowser->printer()->setOutputFileName(pdf);
    w.webBrowser->printWithoutDialog();
    while (ended < 0) {
        pump();
        sample(printing);
        if (part < 5)
            sample(firstParts);
    }
    const double ms = msSince(t);
    QPdfDocument out;
    out.load(pdf);
    report(QStringLiteral("report of the whole disk printed to a PDF file"), ms,
           QStringLiteral("%1, %2 parts, %3 sheets drawn, %4 pages in the file, %5 MB")
               .arg(ended ? QStringLiteral("printed") : QStringLiteral("FAILED"))
               .arg(parts)
               .arg(pages)
               .arg(out.pageCount())
               .arg(QFileInfo(pdf).size() / 1048576.0, 0, 'f', 1));
    std::printf("%-60s %10.1f MB   [page process peak %0.1f MB (first five parts %0.1f MB); shown only: %0.1f MB and %0.1f MB]\n",
                qPrintable(QStringLiteral("report printing at %1 dpi: program peak resident").arg(w.webBrowser->printer()->resolution())),
                printing.self, printing.page, firstParts.page, shown.self, shown.page);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (const int code = benchUsageExit(argc, argv, "[program folder] [report [seconds] | report-time | report-print]"); code >= 0)
        return code;
    prepareBenchEnvironment();
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    vnk::viewer::setUpViewerApplication(app);
    const QString folder = QFileInfo(app.arguments().value(1, QDir::tempPath() + QStringLiteral("/vnk-bench"))).absoluteFilePath();
    QDir().mkpath(folder + QStringLiteral("/resources"));
    const QString staged = QCoreApplication::applicationDirPath() + QStringLiteral("/../Velnomark/resources");
    if (!QFileInfo::exists(folder + QStringLiteral("/resources/VNK.QTX")))
        vnk::copyRecursive(staged, folder + QStringLiteral("/resources"));
    const QString database = folder + QStringLiteral("/PROJECTS/Large/Database/database.mdb");
    if (!QFileInfo::exists(database)) {
        std::printf("creating the large project in %s ...\n", qPrintable(folder));
        std::fflush(stdout);
        if (makeLargeProject(folder, QStringLiteral("Large"), LargeProjectSpec()).isEmpty())
            return 1;
    }
    const QString disk = makeDiskFolder(folder, database);
    if (disk.isEmpty())
        return 1;
    bool mounted = false;
    const QString view = readOnlyView(disk, &mounted);
    std::printf("== disk viewer on %s (%s)\n", qPrintable(view),
                mounted ? "a read-only mount" : "a writable folder: no read-only mount allowed here");
    std::fflush(stdout);
    qputenv("ZEPH_DISK_FOLDER", view.toUtf8());
    vnk::viewer::frmMain::setEndViewerHook([] {});

    // The window: the start-up window's load (which loads the main window
    // with the database and its tree) until the main window is shown.
    QElapsedTimer t;
    t.start();
    auto* splash = new vnk::viewer::frmSplash();
    splash->setInstanceName(folder + QStringLiteral("/bench-viewer.lock"));
    splash->Form_Load();
    frmMain* w = splash->mainWindow();
    splash->close();
    w->show();
    w->repaint();
    report(QStringLiteral("viewer window shown (load, database, tree of 2,000 categories)"), msSince(t),
           w->panelText(1) + (mounted ? QStringLiteral(", immutable") : QString()), QStringLiteral("< 1500 ms"));

    // "report [seconds]": only the report page left alone.
    if (app.arguments().value(2) == QLatin1String("report")) {
        reportPageLeftAlone(*w, app.arguments().value(3, QStringLiteral("120")).toInt());
        delete w;
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), view});
        return 0;
    }

    // "report-time": only the report button's time against the sqlite3 tool.
    if (app.arguments().value(2) == QLatin1String("report-time")) {
        reportOnTheWholeDisk(*w, view + QStringLiteral("/Database/database.mdb"));
        delete w;
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), view});
        return 0;
    }

    if (app.arguments().value(2) == QLatin1String("report-print")) {
        reportPrinted(*w, folder);
        delete w;
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), view});
        return 0;
    }

    // Each level of the tree, and the whole disk.
    const QList<QPair<QString, QString>> nodes = {
        {QStringLiteral("C"), QStringLiteral("the whole disk")},
        {QStringLiteral("C01"), QStringLiteral("a top category")},
        {QStringLiteral("C0101"), QStringLiteral("a middle category")},
        {QStringLiteral("C010101"), QStringLiteral("a leaf category")},
    };
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& [key, what] : nodes) {
            qint64 rows = 0;
            const double ms = listCategory(*w, key, &rows);
            if (pass == 1)
                report(QStringLiteral("first screen of %1 listed by title").arg(what), ms,
                       QStringLiteral("%1 records").arg(rows), QStringLiteral("< 100 ms"));
        }

    // A one-word search over all content, typed into the search box.
    w->TreeView->setCurrentItem(w->TreeView->itemByKey(QStringLiteral("C")));
    qint64 all = 0;
    listCategory(*w, QStringLiteral("C"), &all);
    w->txtFields->setCurrentIndex(1);
    const QString dbPath = view + QStringLiteral("/Database/database.mdb");
    // (The viewer searches for two to twenty characters.)
    for (const QString& word : {QStringLiteral("的一"), QStringLiteral("分类"), QStringLiteral("Network")}) {
        qint64 nativeRows = 0, sortedRows = 0;
        sqliteLikeScan(dbPath, word, "", &nativeRows);   // the file in the cache
        double native = 1e12, sorted = 1e12, ours = 1e12;
        qint64 ourRows = 0;
        for (int i = 0; i < 3; ++i) {
            native = std::min(native, sqliteLikeScan(dbPath, word, "", &nativeRows));
            sorted = std::min(sorted, sqliteLikeScan(dbPath, word, " ORDER BY Title", &sortedRows));
            w->txtSearchString->setEditText(word);
            QElapsedTimer s;
            s.start();
            // The box itself takes the keys, as when the reader types into it.
            QTest::keyClick(w->txtSearchString, Qt::Key_Return);
            w->ListView->viewport()->repaint();
            ours = std::min(ours, msSince(s));
            ourRows = w->listModel()->rowCount();
        }
        report(QStringLiteral("SQLite LIKE '%%1%' over Content").arg(word), native, QStringLiteral("%1 records").arg(nativeRows));
        report(QStringLiteral("SQLite LIKE '%%1%' over Content, by title").arg(word), sorted,
               QStringLiteral("%1 records").arg(sortedRows));
        report(QStringLiteral("viewer search \"%1\" in 正文, listed by title").arg(word), ours,
               QStringLiteral("%1 records, %2 x the scan, %3 x the scan by title")
                   .arg(ourRows)
                   .arg(ours / native, 0, 'f', 2)
                   .arg(ours / sorted, 0, 'f', 2),
               QStringLiteral("<= 1.25 x SQLite"));
    }
    reportOnTheWholeDisk(*w, dbPath);
    reportPageLeftAlone(*w, 120);

    std::printf("%-60s %10.1f MB   [now %0.1f MB]   goal: < 300 MB\n", "viewer process memory, peak resident",
                statusMegabytes("VmHWM"), statusMegabytes("VmRSS"));
    delete w;
    // The engine's helper processes may still hold the folder: detach the mount lazily.
    if (mounted)
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), view});
    return 0;
}
