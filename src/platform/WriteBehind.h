#pragma once
// The system's writing of a file's changed pages to the disk, started while
// its writer goes on: a writer that syncs the file at its end (a database's
// commit) then finds little left to write. A hint only: it changes no byte
// and no order of the writer's own writes and syncs.
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vnk {

class WriteBehind {
public:
    // Starts the writing of `path`'s changed pages every `intervalMs`, on a
    // thread of its own, until it is destroyed. A file that cannot be opened
    // is left to its writer.
    explicit WriteBehind(const QString& path, int intervalMs = 50);
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

private:
    void run(int intervalMs);
    int m_fd = -1;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace vnk
