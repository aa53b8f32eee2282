#pragma once
// What the benchmarks of the main window share: the main window opened on
// the large project, real clicks on its widgets, figures of a series.
#include "BenchRegistry.h"

#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
namespace vnk {
class frmMain;
}

double median(std::vector<double> v);
// "min/median/max" of a series, in milliseconds.
QString spread(const std::vector<double>& v);
double residentMb();
// The process's resident memory by kind, in MB: "heap and anonymous 37, fonts 14, …".
QString residentByKind();
// With VNK_BENCH_DETAIL: what the process holds, by kind, and the heap.
void printMemoryDetail(const char* when);
double since(const QElapsedTimer& t);
void clickAt(QWidget* viewport, const QPoint& at);
// Runs the window system until `done`; false after `limitMs`. It looks
// again after every event and at least every `passMs`, sleeping between.
// passMs 0 looks again after every pass of the event loop without sleeping:
// for a state that changes with no event posted to the window.
bool waitFor(const std::function<bool()>& done, int limitMs, int passMs = 5);
// Changes whenever another connection (a write beside the window) commits:
// a wait for a write asks this, not for the row of megabytes itself, whose
// every read would be a silence of the benchmark's own.
qint64 dataVersion();
// Leaves the window to the event loop for `ms`, as a user reading it does.
void runEventsFor(int ms);

// The main window on the large project, shown, sized as a user's.
std::unique_ptr<vnk::frmMain> openMainWindow(const BenchContext& ctx);
void closeMainWindow(std::unique_ptr<vnk::frmMain>& w);
// A click on a category node (its parent opened first).
void clickNode(vnk::frmMain& w, const QString& key);
// A click on a row of the record list (scrolled into sight first).
void clickRow(vnk::frmMain& w, int row);
// The search bar as a user runs it: the text typed into the focused box, Enter.
void searchBar(vnk::frmMain& w, const QString& text);
