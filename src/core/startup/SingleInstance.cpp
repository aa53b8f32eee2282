#include "core/startup/SingleInstance.h"

// Kept free of everything but Qt: the disk viewer compiles its own copy
// (defaultName, which knows the program folder, lives apart).

#include <QLocalServer>
#include <QLocalSocket>

namespace vnk {

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), m_name(name)
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    if (m_server)
        return true;
    {
        QLocalSocket probe;
        probe.connectToServer(m_name);
        if (probe.waitForConnected(500)) {
            probe.abort();
            return false;
        }
    }
    // Nobody answers: a socket file left by a program that crashed is stale.
    QLocalServer::removeServer(m_name);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_name)) {
        const bool taken = server->serverError() == QAbstractSocket::AddressInUseError;
        delete server;
        // Taken: another instance won the race since the probe. Any other
        // failure (no runtime folder, say) must not keep the user out.
        return !taken;
    }
    // A later instance only checks that we are here: drop its connection.
    connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket* s = server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            s->disconnectFromServer();
        }
    });
    m_server = server;
    return true;
}

} // namespace vnk
