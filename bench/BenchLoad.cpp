/*
 * Runs a measurement at the machine's own load and then again beside forked busy processes.
 * BusyLoad forks children that spin forever, and its destructor kills and reaps every child it
 * recorded. atLightAndHeavyLoad keeps its BusyLoad only for the heavy measurement's scope.
 * loadAverage reads the first field of /proc/loadavg, or returns "?".
 */
#include "BenchLoad.h"

#include <QFile>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

BusyLoad::BusyLoad(int processes)
{
    for (int i = 0; i < processes; ++i) {
        const pid_t pid = fork();
        // The child never leaves this loop. A failed fork (pid < 0) is not recorded.
        if (pid == 0) {
            // Only async-signal-safe work after fork in a threaded process.
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        if (pid > 0)
            pids_.push_back(pid);
    }
}

BusyLoad::~BusyLoad()
{
    // Sends SIGKILL to every child first, then waits on each, so none is left as a zombie.
    for (const long long pid : pids_)
        kill(static_cast<pid_t>(pid), SIGKILL);
    for (const long long pid : pids_)
        waitpid(static_cast<pid_t>(pid), nullptr, 0);
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 0);
}

void atLightAndHeavyLoad(const std::function<void(const QString& loadName)>& measure)
{
    const QByteArray only = qgetenv("VNK_BENCH_LOAD");
    if (only.isEmpty() || only == "light")
        measure(QStringLiteral("light load"));
    if (only.isEmpty() || only == "heavy") {
        const int cores = QThread::idealThreadCount();
        // With 8 cores this makes 16 spinners, and the case is named "load 2x8 cores".
        BusyLoad load(2 * cores);
        std::printf("   (beside %d busy processes)\n", 2 * cores);
        std::fflush(stdout);
        measure(QStringLiteral("load 2x%1 cores").arg(cores));
    }
}
