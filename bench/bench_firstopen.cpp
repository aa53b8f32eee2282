// The costs a start and a first open carry, each against the tool a user
// would compare it with on the same files: the list indexes of the large
// project against sqlite3 making the same four, and the removal of what a
// killed copy left against `rm -rf` of the same files.
#include "BenchLoad.h"
#include "BenchVerdict.h"
#include "BenchRegistry.h"

#include "core/AppPaths.h"
#include "core/ListIndexes.h"
#include "core/ProjectDb.h"
#include "core/RemoveLater.h"
#include "platform/Database.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <vector>

#include <unistd.h>

namespace {

using namespace vnk;

// A copy of the large project's database without the program's list indexes,
// the page cache warmed by the copy, and the copy on the disk: a project
// opened for the first time was not written a moment before, and the
// system's writing of it back would fall on whichever of the two runs next.
bool copyWithoutIndexes(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (!Database::backupFile(from, to))
        return false;
    Database db;
    if (!db.open(to))
        return false;
    for (const char* name : {"idx_tblMain_List", "idx_tblMain_Order", "idx_tblMain_Keywords", "idx_tblMain_Source"})
        db.execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(name)));
    // The space they took is left free: the file is as one that never had them.
    db.execute(QStringLiteral("VACUUM"));
    db.close();
    QFile file(to);
    return file.open(QIODevice::ReadOnly) && ::fsync(file.handle()) == 0;
}

constexpr int kFirstOpenRuns = 5;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double timed(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

void verdict(const QString& what, const std::vector<double>& ours, const QString& reference,
             const std::vector<double>& theirs, double goal)
{
    report(what, median(ours), QStringLiteral("the reference's %1 ms; load %2").arg(median(theirs), 0, 'f', 0).arg(loadAverage()),
           judgeRatio(what, ours, reference, theirs, goal));
}

} // namespace

VNK_BENCH("first open: list indexes of the large project against sqlite3")
{
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty()) {
        report(QStringLiteral("first open: sqlite3 is not installed"), 0, {});
        return;
    }
    CloseAllDB();
    const QString copy = QDir(ctx.programFolder).filePath(QStringLiteral("firstopen.mdb"));
    const QString listIndexes = QStringLiteral("'idx_tblMain_List', 'idx_tblMain_Order', 'idx_tblMain_Keywords', 'idx_tblMain_Source'");
    atLightAndHeavyLoad([&](const QString& load) {
        std::vector<double> ours, theirs;
        int notMade = 0;
        // Single runs beside busy processes spread by a third either way:
        // five of each, alternated.
        for (int i = 0; i < kFirstOpenRuns; ++i) {
            if (!copyWithoutIndexes(ctx.databasePath, copy)) {
                report(QStringLiteral("first open: could not copy the large project"), 0, {});
                ++notMade;
                break;
            }
            // The open's own road: checked and made beside the window, under its box.
            bool made = false;
            const double ms = timed([&] { made = MakeListIndexesBeside(copy); });
            if (!made) {
                ++notMade;
                continue;
            }
            ours.push_back(ms);
            // The very statements the program ran, from the file they went into.
            QString sql;
            {
                Database db;
                db.open(copy, Database::Mode::ReadOnly);
                Recordset rs = db.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE name IN (%1)").arg(listIndexes));
                for (; !rs.eof(); rs.moveNext())
                    sql += rs.field(0).toString() + QStringLiteral(";\n");
            }
            copyWithoutIndexes(ctx.databasePath, copy);
            theirs.push_back(timed([&] {
                QProcess tool;
                tool.start(sqlite3, {copy});
                tool.write(sql.toUtf8());
                tool.closeWriteChannel();
                tool.waitForFinished(-1);
            }));
        }
        const QString what = QStringLiteral("first open: the four list indexes, %1 (median of %2)").arg(load).arg(kFirstOpenRuns);
        report(what, median(ours),
               QStringLiteral("sqlite3 %1 ms; load average %2%3")
                   .arg(median(theirs), 0, 'f', 0)
                   .arg(loadAverage(), notMade ? QStringLiteral("; indexes NOT made in %1 run(s)").arg(notMade) : QString()),
               judgeRatio(what, ours, QStringLiteral("sqlite3"), theirs, 1.3, notMade));
    });
    QFile::remove(copy);
}

VNK_BENCH("start: what a killed copy left, against rm -rf")
{
    // An e-book's pages and the old copies a package replaced, as a kill leaves them.
    const auto stage = [&] {
        const QString work = WorkArea();
        QDir().mkpath(work);
        for (const QString& name : {QStringLiteral("ebook-aB1cD2"), QStringLiteral("replaced-Xy12Z3")}) {
            const QString folder = work + QLatin1Char('/') + name;
            QDir().mkpath(folder + QStringLiteral("/sub"));
            for (int i = 0; i < 30000; ++i) {
                QFile page(folder + (i % 3 ? QString() : QStringLiteral("/sub")) + QStringLiteral("/p%1.htm").arg(i));
                if (page.open(QIODevice::WriteOnly))
                    page.write("<p>page</p>");
            }
        }
        return work;
    };
    std::vector<double> ours, theirs;
    for (int i = 0; i < 3; ++i) {
        stage();
        ours.push_back(timed([] {
            RemoveLater(SettleWorkLeftovers().later);
            WaitForRemovals();
        }));
        const QString work = stage();
        theirs.push_back(timed([&] {
            QStringList folders;
            for (const QString& name : QDir(work).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                folders << work + QLatin1Char('/') + name;
            QProcess::execute(QStringLiteral("rm"), QStringList{QStringLiteral("-rf")} + folders);
        }));
    }
    verdict(QStringLiteral("start: 60,000 files a killed copy left removed (median of 3)"), ours, QStringLiteral("rm -rf"), theirs, 1.2);
}
