#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <functional>

// Each benchmark file registers its measurements with VNK_BENCH; the runner
// opens the large project first and prints every figure with its size.
struct BenchContext {
    QString programFolder;
    QString project;      // name of the large project
    QString databasePath; // its database.mdb
};

using BenchFunction = std::function<void(const BenchContext&)>;
int registerBench(const char* name, BenchFunction fn);
void report(const QString& what, double milliseconds, const QString& size, const QString& goal = {});

// The best of `runs` timings of f, in milliseconds.
template <typename F>
double bestOf(int runs, F&& f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// The longest gap between ticks of a 10 ms timer while `job` runs: how long
// the window would not have answered.
template <typename Job>
double longestPause(Job&& job)
{
    QElapsedTimer since;
    double longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, since.nsecsElapsed() / 1e6);
        since.restart();
    });
    since.start();
    tick.start(10);
    job();
    return std::max(longest, since.nsecsElapsed() / 1e6);
}

#define VNK_BENCH_CAT2(a, b) a##b
#define VNK_BENCH_CAT(a, b) VNK_BENCH_CAT2(a, b)
#define VNK_BENCH(name) \
    static void VNK_BENCH_CAT(bench_, __LINE__)(const BenchContext&); \
    static int VNK_BENCH_CAT(bench_reg_, __LINE__) = registerBench(name, VNK_BENCH_CAT(bench_, __LINE__)); \
    static void VNK_BENCH_CAT(bench_, __LINE__)(const BenchContext& ctx)
