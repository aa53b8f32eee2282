#include "platform/CheckedTransaction.h"

#include "platform/Database.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <sqlite3.h>

namespace vnk {

namespace {

enum class Check { Running, Clean, Failed };

struct CheckState {
    std::atomic<Check> check{Check::Running};
    std::atomic<sqlite3*> writer{nullptr};
    std::chrono::steady_clock::time_point ended;
};

// The usual wait of a connection for another's lock (Database::open).
constexpr int kUsualBusyMs = 5000;

bool quickCheck(const QString& file)
{
    Database check;
    if (!check.open(file, Database::Mode::ReadOnly))
        return false;
    bool ok = false;
    return check.scalar(QStringLiteral("PRAGMA quick_check"), {}, &ok).toString() == QLatin1String("ok") && ok;
}

// The writer's wait for a lock: its pages wait for the check's reader as
// long as the check runs, and go nowhere once it has failed.
int waitForCheck(void* state, int)
{
    auto* s = static_cast<CheckState*>(state);
    const Check check = s->check.load();
    if (check == Check::Failed)
        return 0;
    if (check == Check::Clean
        && std::chrono::steady_clock::now() - s->ended > std::chrono::milliseconds(kUsualBusyMs))
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return 1;
}

} // namespace

bool ExecuteCheckedTransaction(Database& db, const QStringList& statements)
{
    if (!db.isOpen())
        return false;
    auto state = std::make_shared<CheckState>();
    sqlite3* writer = db.handle();
    Transaction transaction(db);
    if (!transaction.ok())
        return false;
    sqlite3_busy_handler(writer, waitForCheck, state.get());
    state->writer = writer;
    std::future<void> checked = std::async(std::launch::async, [state, file = db.path()] {
        const bool clean = quickCheck(file);
        state->ended = std::chrono::steady_clock::now();
        state->check = clean ? Check::Clean : Check::Failed;
        // A damaged file: the statements stop where they are.
        if (!clean)
            if (sqlite3* w = state->writer.load())
                sqlite3_interrupt(w);
    });
    bool done = true;
    for (const QString& sql : statements)
        if (state->check == Check::Failed || !db.execute(sql)) {
            done = false;
            break;
        }
    // The check ends before the commit asks for the file alone, and no
    // interrupt comes after this point.
    checked.wait();
    state->writer = nullptr;
    done = done && state->check == Check::Clean && transaction.commit();
    sqlite3_busy_timeout(writer, kUsualBusyMs);
    return done; // rolled back with the transaction unless committed
}

} // namespace vnk
