#pragma once
// A web server on 127.0.0.1 for tests that fetch: each request, once its
// head has come, goes to `answer` with the socket to write to (left
// unanswered when `answer` writes nothing).
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QSemaphore>
#include <QThread>
#include <QtTest>
#include "TestWait.h"
#include <atomic>
#include <functional>
#include <memory>

class LocalWebServer : public QObject {
public:
    struct Request {
        QByteArray target;  // "/a.gif?x=1"
        QByteArray head;    // the request line and the headers
        QByteArray header(const QByteArray& lowerName) const
        {
            for (const QByteArray& line : head.split('\n'))
                if (line.toLower().startsWith(lowerName + ':'))
                    return line.mid(lowerName.size() + 1).trimmed();
            return {};
        }
    };
    std::function<void(QTcpSocket*, const Request&)> answer;
    QList<Request> seen;
    QList<QPointer<QTcpSocket>> sockets;

    LocalWebServer()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                sockets.append(s);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // No connection is open any more: every fetch was ended or given up.
    bool allDropped() const
    {
        for (const QPointer<QTcpSocket>& s : sockets)
            if (s && s->state() == QAbstractSocket::ConnectedState)
                return false;
        return true;
    }

    // Every byte of the streams below written so far, all connections together.
    qint64 streamed = 0;

    // An answer that goes on: `head`, then `piece` every `everyMs` while the
    // client takes it (a few pieces waiting at most), until the connection
    // has carried `most` bytes; then the server closes it. A client that
    // gives up closes it sooner.
    void stream(QTcpSocket* s, const QByteArray& head, const QByteArray& piece, int everyMs, qint64 most)
    {
        s->write(head);
        auto* timer = new QTimer(s);
        auto sent = std::make_shared<qint64>(0);
        connect(timer, &QTimer::timeout, s, [this, s, piece, most, timer, sent] {
            if (s->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            if (s->bytesToWrite() > 4 * piece.size())
                return;
            s->write(piece);
            *sent += piece.size();
            streamed += piece.size();
            if (*sent >= most) {
                timer->stop();
                s->disconnectFromHost();
            }
        });
        timer->start(everyMs);
    }

    // A whole answer, the connection closed after it.
    static void reply(QTcpSocket* s, const QByteArray& status, const QByteArray& type, const QByteArray& body,
                      const QByteArray& extraHeaders = {})
    {
        s->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "Connection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }

private:
    void read(QTcpSocket* s)
    {
        QByteArray& buffer = m_buffers[s];
        buffer += s->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request r;
        r.head = buffer.left(end);
        r.target = r.head.split(' ').value(1);
        buffer.clear();
        seen.append(r);
        if (answer)
            answer(s, r);
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// A server on 127.0.0.1 in a thread of its own, for one connection: after
// `head` it writes `piece` again and again as fast as the client takes it,
// whatever the test's own thread is doing, until `most` bytes went out, the
// client closed the connection, or the client took nothing for 30 s.
class FloodServer : public QThread {
public:
    FloodServer(QByteArray head, QByteArray piece, qint64 most)
        : m_head(std::move(head)), m_piece(std::move(piece)), m_most(most)
    {
        start();
        m_ready.acquire();
    }
    ~FloodServer() override { wait(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    std::atomic<qint64> sent{0};
    std::atomic<bool> closedByClient{false};

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        m_ready.release();
        if (!server.waitForNewConnection(kPatience))
            return;
        QTcpSocket* s = server.nextPendingConnection();
        QByteArray request;
        while (!request.contains("\r\n\r\n") && s->waitForReadyRead(30000))
            request += s->readAll();
        s->write(m_head);
        while (sent < m_most && s->state() == QAbstractSocket::ConnectedState) {
            s->write(m_piece);
            if (!s->waitForBytesWritten(30000))
                break;
            sent += m_piece.size();
        }
        closedByClient = s->state() != QAbstractSocket::ConnectedState || s->error() == QAbstractSocket::RemoteHostClosedError;
        s->abort();
    }

private:
    QByteArray m_head, m_piece;
    qint64 m_most;
    quint16 m_port = 0;
    QSemaphore m_ready;
};
