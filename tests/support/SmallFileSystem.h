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
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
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

// An existing folder moved onto a small file system of its own: a tmpfs
// mounted over it, holding a copy of the folder's files and `room` bytes more
// (0: full); read-only after the copy when asked. The folder's own files come
// back when it goes. The caller closes what it holds open in the folder first.
class SmallFolder {
public:
    SmallFolder(const QString& folder, qint64 room, SmallFileSystem::Access access = SmallFileSystem::Writable)
        : m_at(QFile::encodeName(QDir::cleanPath(folder)))
    {
        m_why = SmallFileSystem::ownNamespace();
        if (!m_why.isEmpty())
            return;
        QList<QPair<QString, QByteArray>> files;
        qint64 bytes = room;
        for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
            QFile f(entry.filePath());
            if (!f.open(QIODevice::ReadOnly)) {
                m_why = QStringLiteral("cannot read ") + entry.filePath();
                return;
            }
            files.append({entry.fileName(), f.readAll()});
            bytes += files.last().second.size();
        }
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (mount("tmpfs", m_at.constData(), "tmpfs", 0, options.constData()) != 0) {
            m_why = QStringLiteral("no tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_mounted = true;
        for (const auto& [name, content] : files) {
            QFile f(QDir(folder).filePath(name));
            if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) {
                m_why = QStringLiteral("cannot copy ") + name;
                return;
            }
        }
        if (access == SmallFileSystem::ReadOnly
            && mount(nullptr, m_at.constData(), nullptr, MS_REMOUNT | MS_RDONLY, options.constData()) != 0) {
            m_why = QStringLiteral("no read-only remount: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_ok = true;
    }
    ~SmallFolder()
    {
        if (m_mounted)
            umount2(m_at.constData(), MNT_DETACH);
    }
    SmallFolder(const SmallFolder&) = delete;
    SmallFolder& operator=(const SmallFolder&) = delete;

    bool ok() const { return m_ok; }
    QString why() const { return m_why; }

private:
    QByteArray m_at;
    bool m_mounted = false;
    bool m_ok = false;
    QString m_why;
};
