#include "core/startup/SingleInstance.h"

#include "core/AppPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vnk {

namespace {
const QByteArray kRaise = QByteArrayLiteral("raise\n");
}

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), m_name(name)
{
}

SingleInstance::~SingleInstance()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd); // the lock goes with the descriptor
}

QString SingleInstance::defaultName()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    const QByteArray home = QDir(ProgramFolder()).absolutePath().toUtf8();
    const QByteArray hash = QCryptographicHash::hash(home, QCryptographicHash::Sha1).toHex().left(12);
    return folder + QStringLiteral("/velnomark-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

QString SingleInstance::lockFilePath()
{
    return QDir(ProgramFolder()).filePath(QStringLiteral(".velnomark.lock"));
}

bool SingleInstance::acquire()
{
    if (isHolder())
        return true;
    // Never through a link; not inherited by the programs we start, so the
    // lock ends with this process.
    const int fd = ::open(QFile::encodeName(lockFilePath()).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // A folder that cannot hold the file cannot hold the program's data
        // either: nothing to guard, and the user is not kept out.
        qWarning("No instance lock in the program folder: %s", strerror(errno));
        m_unlocked = true;
        listen();
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        // Another instance works on this folder: ask it for its window, if
        // its socket can be reached from here.
        QLocalSocket socket;
        socket.connectToServer(m_name);
        if (socket.waitForConnected(1000)) {
            socket.write(kRaise);
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
        }
        return false;
    }
    m_lockFd = fd;
    listen();
    return true;
}

void SingleInstance::listen()
{
    // We hold the lock: a socket file of that name is a crashed instance's.
    QLocalServer::removeServer(m_name);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_name)) {
        delete server; // no runtime folder: later starts are refused all the same
        return;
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
}

} // namespace vnk
