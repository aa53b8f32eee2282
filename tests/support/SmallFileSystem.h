#pragma once
// A small file system of a test's own, to fill up (or read-only): a tmpfs
// mounted in a mount namespace private to the calling thread (and the threads
// it starts later), so no other process sees it and it goes away with the
// test even after a crash. Needs root; ok() is false with the reason in why()
// otherwise.
//
// Threads started before the namespace was made still write to the real
// disk: a test whose writes come from such threads (the browser engine's)
// calls SmallFileSystem::ownNamespace() first thing in main().
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

class SmallFileSystem {
public:
    enum Access { Writable, ReadOnly };

    // The whole process's own mount namespace, made before it starts any
    // thread; "" when made, else why not.
    static QString ownNamespace()
    {
        static const QString why = [] {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return QStringLiteral("no mount namespace of our own: ") + QString::fromLocal8Bit(std::strerror(errno));
            return QString();
        }();
        return why;
    }

    explicit SmallFileSystem(qint64 bytes, Access access = Writable)
    {
        if (!m_dir.isValid()) {
            m_why = QStringLiteral("no temporary folder");
            return;
        }
        m_why = ownNamespace();
        if (!m_why.isEmpty())
            return;
        const QByteArray options = "size=" + QByteArray::number(bytes);
        const unsigned long flags = access == ReadOnly ? MS_RDONLY : 0;
        if (mount("tmpfs", m_dir.path().toLocal8Bit().constData(), "tmpfs", flags, options.constData()) != 0) {
            m_why = QStringLiteral("no tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_ok = true;
    }
    ~SmallFileSystem()
    {
        if (m_ok)
            umount2(m_dir.path().toLocal8Bit().constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool ok() const { return m_ok; }
    QString why() const { return m_why; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_why;
};
