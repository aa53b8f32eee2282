#include "common/SingleInstance.h"

// Kept free of everything but Qt and the system: the disk viewer compiles
// its own copy (defaultName and defaultLockFile, which know the program
// folder, live apart).

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vnk {

namespace {
const QByteArray kRaise = QByteArrayLiteral("raise\n");
}

SingleInstance::SingleInstance(const QString& name, const QString& lockFile, QObject* parent)
    : QObject(parent), m_name(name), m_lockFile(lockFile)
{
}

SingleInstance::~SingleInstance()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd); // the lock goes with the descriptor
}

bool SingleInstance::acquire()
{
    if (isHolder())
        return true;
    if (m_lockFile.isEmpty()) {
        if (askRunningToRaise())
            return false;
        m_held = listen();
        return m_held;
    }
    // Never through a link; not inherited by the programs we start, so the
    // lock ends with this process.
    const int fd = ::open(QFile::encodeName(m_lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // A folder that cannot hold the file cannot hold the program's data
        // either: nothing to guard, and the user is not kept out.
        qWarning("No instance lock in the program folder: %s", std::strerror(errno));
        listen();
        m_held = true;
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        askRunningToRaise(); // reached only when its socket is in our runtime folder
        return false;
    }
    m_lockFd = fd;
    // We hold the lock: a socket file of that name is a crashed instance's.
    QLocalServer::removeServer(m_name);
    listen(); // without a runtime folder later starts are refused all the same
    return true;
}

bool SingleInstance::askRunningToRaise()
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(500))
        return false;
    socket.write(kRaise);
    socket.waitForBytesWritten(500);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen()
{
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_name)) {
        // Nobody answered on it: a socket file left by a program that crashed.
        QLocalServer::removeServer(m_name);
        if (!server->listen(m_name)) {
            const bool taken = server->serverError() == QAbstractSocket::AddressInUseError;
            delete server;
            // Taken: another instance won the race. Any other failure (no
            // runtime folder, say) must not keep the user out.
            return !taken;
        }
    }
    connect(server, &QLocalServer::newConnection, server, [this, server] {
        while (QLocalSocket* s = server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->canReadLine() && s->readLine(64) == kRaise)
                    emit raiseRequested();
                s->disconnectFromServer();
            });
        }
    });
    m_server = server;
    return true;
}

} // namespace vnk
