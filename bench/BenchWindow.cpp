/*
 * Shared helpers for the main-window benchmarks. They cover series statistics, memory figures read
 * from Linux /proc files and glibc's mallinfo2, event-loop waits, and synthetic mouse and key
 * input. openMainWindow answers every message box with yes and opens the window on the large
 * project. The click and search helpers then act on that window. closeMainWindow destroys it,
 * closes all databases and removes the message-box handler, so it must come last.
 */
#include "BenchWindow.h"

#include "app/mainwindow/frmMain.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "catalog/search/SearchBar.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "platform/Database.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QComboBox>
#include <QKeyEvent>
#include <QFile>
#include <QMouseEvent>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <sqlite3.h>

// Sorts a copy. An even count averages the two middle values: {4,1,3,2} → 2.5. An empty series
// gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

QString spread(const std::vector<double>& v)
{
    if (v.empty())
        return QStringLiteral("-");
    // The series is unsorted, so min and max are found directly: {3,1,2} → "1.0/2.0/3.0 ms".
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return QStringLiteral("%1/%2/%3 ms").arg(*lo, 0, 'f', 1).arg(median(v), 0, 'f', 1).arg(*hi, 0, 'f', 1);
}

// VmRSS is in kB, so "VmRSS: 164352 kB" gives 160.5. Returns 0 when the file or the line is
// missing.
double residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// In smaps, a mapping's header line carries an address range containing '-', with the path as its
// sixth field. Each "Rss:" line after it is added to that header's kind. The tests run in order,
// so a path under the fonts folder counts as fonts even if it contains ".so". Unnamed mappings
// count as heap.
QString residentByKind()
{
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Kinds in the order printed; a mapping's kind is named by its file.
    const char* const kinds[] = {"heap and anonymous", "fonts", "libraries", "shared", "other"};
    double kb[5] = {};
    // Any Rss seen before the first header goes to "other".
    int kind = 4;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.value(0).contains('-') && fields.size() >= 5) { // a mapping's first line
            const QByteArray name = fields.size() > 5 ? fields[5] : QByteArray();
            kind = name.isEmpty() || name == "[heap]"                      ? 0
                   : name.startsWith("/usr/share/fonts")                   ? 1
                   : name.contains(".so")                                  ? 2
                   : name.startsWith("/dev/shm") || name.startsWith("/memfd") ? 3
                                                                           : 4;
        } else if (fields.value(0) == "Rss:") {
            kb[kind] += fields.value(1).toDouble();
        }
    }
    QStringList parts;
    for (int i = 0; i < 5; ++i)
        parts << QStringLiteral("%1 %2").arg(QString::fromLatin1(kinds[i])).arg(kb[i] / 1024, 0, 'f', 0);
    return parts.join(QStringLiteral(", "));
}

// Prints nothing unless VNK_BENCH_DETAIL is set. The line holds resident memory, the rollup's Rss,
// Anonymous and Private_Dirty lines, the malloc heap in use, free and mmapped, and SQLite's own
// usage.
void printMemoryDetail(const char* when)
{
    if (!qEnvironmentVariableIsSet("VNK_BENCH_DETAIL"))
        return;
    QFile f(QStringLiteral("/proc/self/smaps_rollup"));
    QByteArray rollup;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("Rss") || line.startsWith("Anonymous") || line.startsWith("Private_Dirty"))
                rollup += line.simplified() + "; ";
    const struct mallinfo2 m = mallinfo2();
    std::printf("  memory %s: RSS %.0f MB; %s heap in use %.0f MB, free in heap %.0f MB, mmapped %.0f MB;"
                " SQLite %.1f MB\n", when, residentMb(), rollup.constData(), m.uordblks / 1048576.0,
                m.fordblks / 1048576.0, m.hblkhd / 1048576.0, sqlite3_memory_used() / 1048576.0);
    std::fflush(stdout);
    // Every mapping, for a closer look: VNK_BENCH_SMAPS names a folder.
    if (const QString dir = qEnvironmentVariable("VNK_BENCH_SMAPS"); !dir.isEmpty()) {
        QFile smaps(QStringLiteral("/proc/self/smaps"));
        // The file is named after the pid, with spaces in `when` turned into dashes: "window open"
        // → "<dir>/1234-window-open.smaps".
        QFile out(QStringLiteral("%1/%2-%3.smaps").arg(dir).arg(QCoreApplication::applicationPid())
                      .arg(QString::fromUtf8(when).replace(QLatin1Char(' '), QLatin1Char('-'))));
        if (smaps.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
            out.write(smaps.readAll());
    }
}

double since(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

void clickAt(QWidget* viewport, const QPoint& at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(viewport, &release);
}

bool waitFor(const std::function<bool()>& done, int limitMs, int passMs)
{
    QElapsedTimer t;
    t.start();
    // Between events the window's thread sleeps, as a user's does; the tick
    // wakes it to look again at what nothing posts an event for. Spinning
    // here took a processor from the page's engine (two of two on the
    // benchmark's cores).
    QTimer tick;
    if (passMs > 0)
        tick.start(passMs);
    while (!done()) {
        // `done` is tested before the limit, so a state that is already done returns true even
        // with a limit of 0. The limit is checked only between passes, so a wait can overrun by
        // one pass.
        if (t.elapsed() > limitMs)
            return false;
        if (passMs > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

qint64 dataVersion()
{
    // SQLite's data_version for this connection, read as a number.
    return vnk::CurrentDB.scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
}

void runEventsFor(int ms)
{
    // A nested loop that returns when the single-shot timer quits it, processing events all the
    // while.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

std::unique_ptr<vnk::frmMain> openMainWindow(const BenchContext& ctx)
{
    using namespace vnk;
    // Answers every message box with yes so that no modal dialog blocks the run.
    setMsgBoxHandler([](const MsgBoxRequest&) { return int(vbYes); });
    SetDefaultConfig();
    SysSettings.LastProject = ctx.project;
    SysSettings.ShowSearchBar = QStringLiteral("True");
    auto w = std::make_unique<frmMain>();
    w->resize(1200, 800);
    w->Form_Load({});
    w->show();
    // Runs one pass of pending events before returning the window.
    QCoreApplication::processEvents();
    return w;
}

void closeMainWindow(std::unique_ptr<vnk::frmMain>& w)
{
    // The end-program callback is set to do nothing before the window is destroyed. Databases are
    // closed only after the window is gone.
    w->setEndProgram([] {});
    w.reset();
    vnk::CloseAllDB();
    vnk::setMsgBoxHandler(nullptr);
}

void clickNode(vnk::frmMain& w, const QString& key)
{
    QTreeWidgetItem* node = w.TreeView->nodeByKey(key);
    if (!node)
        return;
    if (node->parent())
        node->parent()->setExpanded(true);
    w.TreeView->scrollToItem(node);
    clickAt(w.TreeView->viewport(), w.TreeView->visualItemRect(node).center());
}

void clickRow(vnk::frmMain& w, int row)
{
    // Scrolls first so the row's visual rectangle lies inside the viewport when it is clicked.
    const QModelIndex index = w.ListView->indexOfRow(row);
    w.ListView->scrollTo(index);
    clickAt(w.ListView->viewport(), w.ListView->visualRect(index).center());
}

void searchBar(vnk::frmMain& w, const QString& text)
{
    QComboBox* box = w.fraSearch->txtSearchString;
    box->setFocus();
    box->setEditText(text);
    // Sends only a key press, no release, once the text is set.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
}
