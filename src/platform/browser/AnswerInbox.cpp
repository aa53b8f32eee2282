#include "platform/browser/AnswerInbox.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <memory>

namespace vnk {

namespace {

// A request's line and headers: a few hundred bytes from the engine.
constexpr qsizetype kHeadLimit = 16 * 1024;
constexpr char kPathStart[] = "/answer/";

struct Expected {
    qsizetype length = 0;
    QByteArray origin;
    QPointer<QObject> context;
    std::function<void(std::optional<QString>)> done;
    // Set on the window's thread by forget(); read there before `done` runs.
    std::shared_ptr<bool> forgotten = std::make_shared<bool>(false);
};

QByteArray newToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

// Runs `done` on the window's thread, unless its owner went or it was forgotten.
void deliver(const Expected& e, std::optional<QString> text)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [context = e.context, done = e.done, forgotten = e.forgotten, text = std::move(text)]() mutable {
            if (context && !*forgotten)
                done(std::move(text));
        },
        Qt::QueuedConnection);
}

QByteArray headerValue(const QList<QByteArray>& lines, const QByteArray& name)
{
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

std::function<void()>& openedHookSlot()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void()> openedHook()
{
    return openedHookSlot();
}

} // namespace

void AnswerInbox::setOpenedHook(std::function<void()> hook)
{
    openedHookSlot() = std::move(hook);
}

class AnswerInbox::Server : public QObject {
public:
    QThread thread;
    QTcpServer* listener = nullptr; // lives on `thread`
    std::atomic<quint16> port{0};
    QMutex lock;
    QHash<QByteArray, Expected> expected; // by token, under `lock`

    void listen()
    {
        listener = new QTcpServer;
        if (listener->listen(QHostAddress::LocalHost, 0))
            port = listener->serverPort();
        QObject::connect(listener, &QTcpServer::newConnection, listener, [this] {
            while (QTcpSocket* s = listener->nextPendingConnection())
                serve(s);
        });
    }

    std::optional<Expected> take(const QByteArray& token)
    {
        QMutexLocker locked(&lock);
        auto it = expected.find(token);
        if (it == expected.end())
            return std::nullopt;
        Expected e = *it;
        expected.erase(it);
        return e;
    }

    struct Connection;
    // One connection: its opening checked before a byte of its text is
    // kept, then the text as one message of WebSocket frames.
    void serve(QTcpSocket* socket)
    {
        auto r = std::make_shared<Connection>();
        socket->setParent(listener);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, r] {
            // Cut short (the page's process killed, the page gone): no text.
            r->finish(std::nullopt);
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, r] {
            r->in += socket->readAll();
            if (r->finished) {
                r->in.clear();
                return;
            }
            if (!r->open) {
                const qsizetype end = r->in.indexOf("\r\n\r\n");
                if (end < 0) {
                    if (r->in.size() > kHeadLimit)
                        refuse(socket, *r);
                    return;
                }
                const QByteArray key = acceptOpening(*r, r->in.left(end));
                r->in.remove(0, end + 4);
                if (key.isEmpty()) {
                    refuse(socket, *r);
                    return;
                }
                r->open = true;
                if (const auto hook = openedHook())
                    hook();
                socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Accept: " + key + "\r\n\r\n");
            }
            switch (readFrames(*r)) {
            case Frames::More:
                return;
            case Frames::Bad:
                refuse(socket, *r);
                return;
            case Frames::Whole:
                break;
            }
            // Decoded here, off the window's thread; a text of another
            // length or with bytes that are no UTF-8 is no answer.
            QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString text = decode(r->text);
            r->text.clear();
            const bool whole = !decode.hasError() && text.size() == r->wanted->length;
            r->finish(whole ? std::optional<QString>(std::move(text)) : std::nullopt);
            // A close frame: the page's socket ends without an error.
            socket->write(QByteArray::fromHex("8802") + QByteArray::fromHex(whole ? "03e8" : "03f0"));
            socket->disconnectFromHost();
        });
    }

    struct Connection {
        QByteArray in;   // received, not yet read
        QByteArray text; // the message so far
        bool open = false;
        bool begun = false; // the message's first frame is in
        bool finished = false;
        std::optional<Expected> wanted;
        void finish(std::optional<QString> answer)
        {
            if (!finished && wanted)
                deliver(*wanted, std::move(answer));
            finished = true;
        }
    };

    void refuse(QTcpSocket* socket, Connection& r)
    {
        r.finish(std::nullopt);
        if (!r.open)
            socket->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
    }

    // The opening: a WebSocket to a token expected, from its page. The
    // token is used up by the try. The accept key, empty when refused.
    QByteArray acceptOpening(Connection& r, const QByteArray& head)
    {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        if (start.size() != 3 || start[0] != "GET" || !start[1].startsWith(kPathStart))
            return {};
        r.wanted = take(start[1].mid(qsizetype(sizeof kPathStart - 1)));
        const QByteArray key = headerValue(lines, "Sec-WebSocket-Key");
        if (!r.wanted || headerValue(lines, "Origin") != r.wanted->origin || key.isEmpty()
            || headerValue(lines, "Upgrade").compare("websocket", Qt::CaseInsensitive) != 0)
            return {};
        r.text.reserve(r.wanted->length);
        return QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
    }

    enum class Frames { More, Whole, Bad };

    // The frames received so far, unmasked into the message: Whole once its
    // last frame is in. Only text and its continuations, masked as a page
    // sends them, and never more bytes than the text announced can take
    // (each UTF-16 unit is one to three bytes of UTF-8).
    static Frames readFrames(Connection& r)
    {
        while (true) {
            const auto* b = reinterpret_cast<const uchar*>(r.in.constData());
            const qsizetype have = r.in.size();
            if (have < 2)
                return Frames::More;
            const bool last = b[0] & 0x80;
            const int opcode = b[0] & 0x0F;
            if (!(b[1] & 0x80) || (b[0] & 0x70))
                return Frames::Bad;
            qsizetype at = 2;
            quint64 size = b[1] & 0x7F;
            if (size == 126 || size == 127) {
                const int bytes = size == 126 ? 2 : 8;
                if (have < at + bytes)
                    return Frames::More;
                size = 0;
                for (int i = 0; i < bytes; ++i)
                    size = (size << 8) | b[at + i];
                at += bytes;
            }
            // A text frame first, continuations after it; nothing else.
            if (opcode != (r.begun ? 0x0 : 0x1))
                return Frames::Bad;
            if (quint64(r.text.size()) + size > quint64(3 * r.wanted->length))
                return Frames::Bad;
            if (quint64(have) < quint64(at + 4) + size)
                return Frames::More;
            const uchar* mask = b + at;
            at += 4;
            const qsizetype from = r.text.size();
            r.text.append(r.in.constData() + at, qsizetype(size));
            char* out = r.text.data() + from;
            for (qsizetype i = 0; i < qsizetype(size); ++i)
                out[i] = char(out[i] ^ mask[i % 4]);
            r.in.remove(0, at + qsizetype(size));
            r.begun = true;
            if (last)
                return Frames::Whole;
        }
    }
};

AnswerInbox& AnswerInbox::instance()
{
    // Lives to the program's end; its thread stops with the application.
    static AnswerInbox* inbox = new AnswerInbox;
    return *inbox;
}

AnswerInbox::AnswerInbox() : m_server(new Server)
{
    m_server->thread.setObjectName(QStringLiteral("AnswerInbox"));
    m_server->thread.start();
    m_server->moveToThread(&m_server->thread);
    QMetaObject::invokeMethod(m_server, [s = m_server] { s->listen(); }, Qt::BlockingQueuedConnection);
    Server* server = m_server;
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [server] {
        QMetaObject::invokeMethod(server, [server] { delete server->listener; }, Qt::BlockingQueuedConnection);
        server->thread.quit();
        server->thread.wait();
    });
}

AnswerInbox::~AnswerInbox() = default;

QUrl AnswerInbox::expect(qsizetype length, const QByteArray& origin, QObject* context,
                         std::function<void(std::optional<QString>)> done)
{
    const quint16 port = m_server->port;
    if (port == 0 || length <= 0)
        return {};
    const QByteArray token = newToken();
    {
        QMutexLocker locked(&m_server->lock);
        m_server->expected.insert(token, Expected{length, origin, context, std::move(done)});
    }
    return QUrl(QStringLiteral("ws://127.0.0.1:%1%2%3").arg(port).arg(QLatin1String(kPathStart), QString::fromLatin1(token)));
}

void AnswerInbox::forget(const QUrl& address)
{
    const QByteArray token = address.path().mid(qsizetype(sizeof kPathStart - 1)).toLatin1();
    QMutexLocker locked(&m_server->lock);
    auto it = m_server->expected.find(token);
    if (it != m_server->expected.end()) {
        *it->forgotten = true;
        m_server->expected.erase(it);
    }
}

} // namespace vnk
