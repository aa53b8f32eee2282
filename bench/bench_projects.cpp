// Compaction of the large project's database by the database manager's job,
// side by side with SQLite's own VACUUM INTO on the same file.
#include "BenchRegistry.h"

#include "core/dbmanager/DbManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

// Times SQLite's VACUUM INTO from source to target in milliseconds, or returns -1 when the step
// does not end with SQLITE_DONE. The target is deleted afterwards, so only the time is kept.
static double nativeVacuumInto(const QString& source, const QString& target)
{
    // VACUUM INTO refuses a target that already exists and is not empty, so a file left by the
    // previous round is removed first.
    QFile::remove(target);
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(source).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // The clock starts after the open, so the open is not timed; only prepare, bind and step are.
    QElapsedTimer t;
    t.start();
    sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &stmt, nullptr);
    const QByteArray name = QFile::encodeName(target);
    sqlite3_bind_text(stmt, 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    const double ms = t.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    QFile::remove(target);
    return rc == SQLITE_DONE ? ms : -1;
}

VNK_BENCH("projects: database compaction")
{
    // A copy, so that the large project itself stays as the other benchmarks expect it.
    const QString folder = ctx.programFolder + QStringLiteral("/bench-compact/");
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("database.mdb");
    QFile::remove(file);
    if (!QFile::copy(ctx.databasePath, file)) {
        report(QStringLiteral("compaction: could not copy the database"), 0, {});
        return;
    }
    const QString size = QStringLiteral("%1 MB").arg(QFileInfo(file).size() / 1e6, 0, 'f', 1);
    // These start above any real time, so the first successful round sets each minimum; if every
    // native round fails, native stays at 1e12.
    double native = 1e12, ours = 1e12;
    for (int round = 0; round < 3; ++round) {
        const double n = nativeVacuumInto(file, folder + QStringLiteral("native.mdb"));
        if (n >= 0)
            native = std::min(native, n);
        QElapsedTimer t;
        t.start();
        vnk::FileJob job;
        // Each round compacts the copy again; CompactDatabase is given the folder that holds that
        // copy.
        const vnk::JobResult r = vnk::CompactDatabase(folder, job);
        const double o = t.nsecsElapsed() / 1e6;
        // A failed compaction is reported with its time and message, and the comparison is
        // skipped.
        if (!r.ok) {
            report(QStringLiteral("CompactDatabase failed: ") + r.message, o, size);
            return;
        }
        ours = std::min(ours, o);
    }
    report(QStringLiteral("SQLite VACUUM INTO"), native, size);
    // Example: 300 ms for ours against 240 ms native gives a ratio of 1.25, inside the 1.5 goal.
    report(QStringLiteral("CompactDatabase (VACUUM INTO, check, rename)"), ours,
           QStringLiteral("%1, ratio %2").arg(size).arg(ours / native, 0, 'f', 2), QStringLiteral("ratio <= 1.5"));
    QFile::remove(file);
    // rmdir removes the folder only if it is empty.
    QDir().rmdir(folder);
}
