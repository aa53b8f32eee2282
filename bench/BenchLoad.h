#pragma once
#include <QString>
#include <functional>
#include <vector>

// Users run other programs beside this one: the speed goals are measured at
// the machine's own (light) load and again beside a load of busy processes.

// Busy processes that spin until the object goes.
class BusyLoad
{
public:
    explicit BusyLoad(int processes);
    ~BusyLoad();
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;

private:
    std::vector<long long> pids_;
};

// The one-minute load average, as uptime prints it first.
QString loadAverage();

// Runs `measure` at the present load, then beside twice as many busy
// processes as the machine has cores; `loadName` names each for the report
// ("light load" / "load 2x16 cores"). VNK_BENCH_LOAD=light or =heavy runs one.
void atLightAndHeavyLoad(const std::function<void(const QString& loadName)>& measure);
