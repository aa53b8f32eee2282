#include "platform/WriteBehind.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace vnk {

WriteBehind::WriteBehind(const QString& path, int intervalMs)
{
    // Read-only: the pages written back are the file's, whoever wrote them.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (m_fd >= 0)
        m_thread = std::thread([this, intervalMs] { run(intervalMs); });
}

WriteBehind::~WriteBehind()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

void WriteBehind::run(int intervalMs)
{
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, std::chrono::milliseconds(intervalMs), [this] { return m_stop; })) {
        lock.unlock();
        // Starts the writing of what is dirty now; waits for none of it.
        ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        lock.lock();
    }
}

} // namespace vnk
