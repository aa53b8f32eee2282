#include "core/RemoveLater.h"

#include "platform/FileOps.h"

#include <QDirIterator>
#include <QFile>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vnk {

namespace {

class Remover {
public:
    ~Remover()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void add(const QString& folder)
    {
        std::lock_guard lock(m_mutex);
        m_folders.push_back(folder);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_wake.notify_all();
    }

    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return (m_folders.empty() && !m_busy) || m_stop; });
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_folders.empty(); });
            if (m_stop)
                return;
            const QString folder = m_folders.front();
            m_folders.pop_front();
            m_busy = true;
            lock.unlock();
            remove(folder);
            lock.lock();
            m_busy = false;
            m_idle.notify_all();
        }
    }

    bool stopping()
    {
        std::lock_guard lock(m_mutex);
        return m_stop;
    }

    // File by file: the program's end waits for one file at most.
    void remove(const QString& folder)
    {
        for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System); it.hasNext();) {
            if (stopping())
                return;
            QFile::remove(it.next());
        }
        removeRecursive(folder);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::deque<QString> m_folders;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread; // last: it uses the rest
};

Remover& remover()
{
    static Remover instance;
    return instance;
}

} // namespace

void RemoveLater(const QString& folder)
{
    remover().add(folder);
}

void WaitForRemovals()
{
    remover().wait();
}

} // namespace vnk
