/*
 * Removes file trees without following links, either directly through RemoveTree or queued to one
 * background thread through RemoveLater. The Remover guards its queue, its busy flag and its stop
 * flag with one mutex. add appends folders and starts the thread on first use. run takes one
 * folder at a time and removes it with the lock released, while wait and pending read the queue
 * and the busy flag. The stop flag is checked between entries, so the destructor at program end
 * waits for at most one entry before joining.
 */
#include "core/RemoveLater.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vnk {

namespace {

// The entries of the folder open as `fd`, removed depth first; `fd` is closed.
bool removeInside(int fd, const std::function<bool()>& stopped, std::atomic<qint64>& removed)
{
    // On success the DIR owns fd and closedir closes it; on failure fd is closed here.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        // A stop leaves the remaining entries in place and reports failure.
        if (stopped && stopped()) {
            ok = false;
            break;
        }
        bool isDir = entry->d_type == DT_DIR;
        // Some file systems give no type. fstatat without following then decides, so a link counts
        // as a file and is unlinked.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            isDir = fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir) {
            // O_NOFOLLOW: a folder swapped for a link meanwhile is not entered.
            const int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // A subfolder that cannot be opened fails but its siblings still go. A failure inside
            // a subfolder stops this folder as well. In both cases the subfolder itself is not
            // unlinked.
            if (sub < 0 || !removeInside(sub, stopped, removed)) {
                ok = false;
                if (sub < 0)
                    continue;
                break;
            }
        }
        // A folder goes after its contents, hence AT_REMOVEDIR. Each entry removed adds one to the
        // count.
        if (unlinkat(dirfd(dir), name, isDir ? AT_REMOVEDIR : 0) == 0)
            ++removed;
        else
            ok = false;
    }
    closedir(dir);
    return ok;
}

// `path` as `rm -rf` removes it, counting the entries gone into `count`.
bool removeTree(const QString& path, const std::function<bool()>& stopped, std::atomic<qint64>& count)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    // A path that is already gone counts as removed; any other lstat failure fails.
    if (lstat(name.constData(), &st) != 0)
        return errno == ENOENT;
    bool ok = true;
    // lstat does not follow, so a link to a folder takes the unlink branch and only the link goes.
    if (S_ISDIR(st.st_mode)) {
        const int fd = open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ok = fd >= 0 && removeInside(fd, stopped, count) && rmdir(name.constData()) == 0;
    } else {
        ok = unlink(name.constData()) == 0;
    }
    // The top entry is counted as well, after its contents.
    if (ok)
        ++count;
    return ok;
}

std::function<void(const QString&)>& removalHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

class Remover {
public:
    ~Remover()
    {
        {
            std::lock_guard lock(m_mutex);
            // Setting the flag under the lock means run sees it either before it waits or when
            // woken.
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void add(const QStringList& folders)
    {
        std::lock_guard lock(m_mutex);
        for (const QString& folder : folders)
            m_folders.push_back(folder);
        // The thread starts on the first add, with the lock held.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_wake.notify_all();
    }

    void wait()
    {
        std::unique_lock lock(m_mutex);
        // Also returns on stop, even with folders still queued.
        m_idle.wait(lock, [this] { return (m_folders.empty() && !m_busy) || m_stop; });
    }

    bool pending()
    {
        std::lock_guard lock(m_mutex);
        return !m_folders.empty() || m_busy;
    }

    std::atomic<qint64> removed{0};

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_folders.empty(); });
            // Stop wins over the queue: folders not yet taken are left.
            if (m_stop)
                return;
            const QString folder = m_folders.front();
            m_folders.pop_front();
            // Covers the time after the pop, so wait and pending do not take an empty queue for
            // finished work.
            m_busy = true;
            lock.unlock();
            if (removalHook())
                removalHook()(folder);
            // Entry by entry: the program's end waits for one entry at most.
            removeTree(folder, [this] { return stopping(); }, removed);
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

    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::deque<QString> m_folders;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread; // last: it uses the rest
};

Remover& remover()
{
    // Made on first use and destroyed at program exit; its destructor stops and joins the thread.
    static Remover instance;
    return instance;
}

} // namespace

bool RemoveTree(const QString& path, const std::function<bool()>& stopped, qint64* removed)
{
    // A counter of its own, added to *removed rather than written over it; a null pointer skips
    // the count.
    std::atomic<qint64> count{0};
    const bool ok = removeTree(path, stopped, count);
    if (removed)
        *removed += count;
    return ok;
}

void RemoveLater(const QString& folder)
{
    remover().add({folder});
}

void RemoveLater(const QStringList& folders)
{
    // An empty list does not start the thread.
    if (!folders.isEmpty())
        remover().add(folders);
}

void WaitForRemovals()
{
    remover().wait();
}

bool RemovalsPending()
{
    return remover().pending();
}

qint64 RemovedEntries()
{
    return remover().removed;
}

void setRemovalHook(std::function<void(const QString& folder)> hook)
{
    removalHook() = std::move(hook);
}

} // namespace vnk
