// Usage: vnk_bench [program folder] [filter]
// Creates the large project in the program folder when it is missing, then
// runs every registered benchmark whose name holds the filter.
#include "BareViewProcess.h"
#include "BenchEnvironment.h"
#include "BenchRegistry.h"
#include "BenchResults.h"
#include "LargeProject.h"

#include "core/AppPaths.h"
#include "platform/Database.h"
#include "platform/FileOps.h"
#include "platform/HeapRules.h"
#include "platform/browser/DocScheme.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>
#include <map>

static std::map<QString, BenchFunction>& benches()
{
    static std::map<QString, BenchFunction> all;
    return all;
}

int registerBench(const char* name, BenchFunction fn)
{
    benches()[QString::fromUtf8(name)] = std::move(fn);
    return 0;
}

void report(const QString& what, double ms, const QString& size, const QString& goal)
{
    // A line whose goal is a plain bound on its time ("< 100 ms") is judged
    // here, unless its case was judged already; 0 ms is no figure.
    static const QRegularExpression bound(QStringLiteral("^(?:<|<=|under) ([0-9.]+) ms$"));
    QString verdict;
    const QRegularExpressionMatch m = bound.match(goal);
    if (m.hasMatch() && (judgedRows().empty() || judgedRows().back().name != what))
        verdict = QStringLiteral(": ") + judgeBound(what, ms, QStringLiteral("ms"), goal, ms < m.captured(1).toDouble(), ms > 0 ? 1 : 0);
    std::printf("%-60s %10.2f ms   [%s]%s%s%s\n", qPrintable(what), ms, qPrintable(size), goal.isEmpty() ? "" : "   goal: ",
                qPrintable(goal), qPrintable(verdict));
    std::fflush(stdout);
}

static qint64 recordCount(const QString& databasePath)
{
    vnk::Database db;
    if (!db.open(databasePath, vnk::Database::Mode::ReadOnly))
        return 0;
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM tblMain")).toLongLong();
}

int main(int argc, char** argv)
{
    if (const int code = benchUsageExit(argc, argv, "[program folder] [filter]"); code >= 0)
        return code;
    prepareBenchEnvironment();
    if (const int code = runBareViewIfAsked(argc, argv); code >= 0)
        return code;
    // The process set up as the program's own main does.
    vnk::setHeapRules();
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = QFileInfo(args.value(1, QDir::tempPath() + QStringLiteral("/vnk-bench"))).absoluteFilePath();
    const QString filter = args.value(2);
    QDir().mkpath(folder + QStringLiteral("/resources"));
    qputenv("VELNOMARK_HOME", folder.toUtf8());
    // The program folder needs the staged resources (template database, the
    // editor's page and so on), copied again at every run: a folder made by an
    // older build would otherwise measure that build's pages.
    const QString staged = QCoreApplication::applicationDirPath() + QStringLiteral("/../Velnomark/resources");
    vnk::copyRecursive(staged, folder + QStringLiteral("/resources"));

    BenchContext ctx{folder, QStringLiteral("Large"), folder + QStringLiteral("/PROJECTS/Large/Database/database.mdb")};
    if (!QFileInfo::exists(ctx.databasePath)) {
        std::printf("creating the large project in %s ...\n", qPrintable(folder));
        std::fflush(stdout);
        if (makeLargeProject(folder, ctx.project, LargeProjectSpec()).isEmpty()) {
            std::fprintf(stderr, "could not create the large project\n");
            return 1;
        }
    }
    // The results file gets this run's judged cases after each benchmark, so
    // a run stopped part way keeps what it measured.
    const QString resultsPath = resultsFilePath();
    QString before;
    if (QFile old(resultsPath); old.open(QIODevice::ReadOnly))
        before = QString::fromUtf8(old.readAll());
    const QString run = QStringLiteral("%1, a project of %2 records, %3 cores")
                            .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd hh:mm 'UTC'")))
                            .arg(recordCount(ctx.databasePath))
                            .arg(QThread::idealThreadCount());
    for (const auto& [name, fn] : benches()) {
        if (!filter.isEmpty() && !name.contains(filter))
            continue;
        std::printf("== %s\n", qPrintable(name));
        fn(ctx);
        if (!judgedRows().empty() && !writeResults(resultsPath, resultsText(judgedRows(), run, before)))
            std::fprintf(stderr, "could not write %s\n", qPrintable(resultsPath));
    }
    if (!judgedRows().empty())
        std::printf("results: %s\n", qPrintable(resultsPath));
    return 0;
}
