/*
 * Measures a bare QWebEngineView's resident memory in a separate process, which is this same
 * executable started again. The parent, bareViewResidentMb, passes the page folder, the load count
 * and the window size through three environment variables, then waits for the child to exit. In
 * the child, runBareViewIfAsked finds those variables, loads the pages and prints a "kinds" line
 * and a "resident" line to standard output. The parent parses those two lines and echoes every
 * other line it reads. The child's standard error goes straight to the parent's.
 */
#include "BareViewProcess.h"

#include "BenchWindow.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QUrl>
#include <QWebEngineView>
#include <cstdio>

namespace {

constexpr char kPagesVar[] = "VNK_BENCH_BARE_PAGES";
constexpr char kLoadsVar[] = "VNK_BENCH_BARE_LOADS";
constexpr char kSizeVar[] = "VNK_BENCH_BARE_SIZE";

} // namespace

// Returns -1 when the child runs past 30 minutes (1,800,000 ms), crashes or exits non-zero, and
// also when it prints no "resident" line. `kinds` is written only if a "kinds" line arrives, so it
// must not be null in that case.
double bareViewResidentMb(const QString& pages, int loads, QSize size, QString* kinds)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kPagesVar), pages);
    env.insert(QString::fromLatin1(kLoadsVar), QString::number(loads));
    env.insert(QString::fromLatin1(kSizeVar), QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(30 * 60 * 1000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    double mb = -1;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        // The prefixes are 9 and 6 characters long, so "resident 161.4" gives 161.4.
        if (line.startsWith("resident "))
            mb = line.mid(9).toDouble();
        else if (line.startsWith("kinds "))
            *kinds = QString::fromUtf8(line.mid(6));
        else if (!line.isEmpty())
            std::printf("  bare window: %s\n", line.constData());
    }
    return mb;
}

// Returns -1 when the pages variable is unset, so main goes on as the benchmark. Returns 2 when
// the folder has no .htm file, the load count is not positive, or the size is not "WxH".
int runBareViewIfAsked(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet(kPagesVar))
        return -1;
    QApplication app(argc, argv);
    const QDir folder(qEnvironmentVariable(kPagesVar));
    const QStringList files = folder.entryList({QStringLiteral("*.htm")}, QDir::Files, QDir::Name);
    const int loads = qEnvironmentVariableIntValue(kLoadsVar);
    const QStringList size = qEnvironmentVariable(kSizeVar).split(QLatin1Char('x'));
    if (files.isEmpty() || loads <= 0 || size.size() != 2)
        return 2;
    QWebEngineView view;
    view.resize(size[0].toInt(), size[1].toInt());
    view.show();
    printMemoryDetail("window open");
    int failures = 0;
    // Cycles through the files by index modulo count: 3 files and 7 loads load files
    // 0,1,2,0,1,2,0.
    for (int i = 0; i < loads; ++i) {
        bool loaded = false;
        // Connects per load and disconnects after it, so the lambda never outlives the `loaded` it
        // captures by reference.
        auto c = QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
        view.load(QUrl::fromLocalFile(folder.filePath(files[i % files.size()])));
        // A load that has not finished within 60 s is counted as a failure, and the loop goes on.
        if (!waitFor([&] { return loaded; }, 60000))
            ++failures;
        QObject::disconnect(c);
    }
    runEventsFor(1000);
    printMemoryDetail("after the loads");
    if (failures)
        std::printf("%d loads did not end\n", failures);
    std::printf("kinds %s\n", qPrintable(residentByKind()));
    std::printf("resident %.1f\n", residentMb());
    return 0;
}
