// The inbox that takes a page's long text off the window's thread: what a
// page sends whole comes through; a wrong token, another origin, a text of
// another size, frames a page never sends and a connection cut short give
// nothing, and a token serves once.
#include "platform/browser/AnswerInbox.h"

#include <QCryptographicHash>
#include <QTcpSocket>
#include <QtTest>

using namespace vnk;

namespace {

// Every wait in this file allows up to 60 seconds.
constexpr int kWait = 60000;

// Builds a WebSocket upgrade request for the given path and Origin, with a fixed key so that the
// expected Sec-WebSocket-Accept value can be computed.
QByteArray opening(const QByteArray& path, const QByteArray& origin)
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nOrigin: " + origin
        + "\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
}

// One frame as a page sends it: masked, its length in the shortest form.
QByteArray frame(const QByteArray& payload, int opcode, bool last, bool masked = true)
{
    QByteArray out;
    // The top bit marks the frame final; the opcode fills the low bits: 1 for text, 0 for
    // continuation, 2 for binary.
    out.append(char((last ? 0x80 : 0) | opcode));
    const char mask = masked ? char(0x80) : char(0);
    // Lengths up to 125 fit in the second byte; 126 is followed by a 16-bit length and 127 by a
    // 64-bit one, both big-endian. For example, 1000 bytes give 126, 0x03, 0xE8.
    if (payload.size() < 126) {
        out.append(char(mask | payload.size()));
    } else if (payload.size() < 65536) {
        out.append(char(mask | 126));
        out.append(char(payload.size() >> 8));
        out.append(char(payload.size() & 0xFF));
    } else {
        out.append(char(mask | 127));
        for (int i = 7; i >= 0; --i)
            out.append(char((quint64(payload.size()) >> (8 * i)) & 0xFF));
    }
    // An unmasked frame is built only for the row that checks such frames are refused.
    if (!masked)
        return out + payload;
    // Each payload byte is XORed with key byte i % 4, the key itself written just before the
    // payload.
    const char key[4] = {0x12, 0x34, 0x56, 0x78};
    out.append(key, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
        out.append(char(payload[i] ^ key[i % 4]));
    return out;
}

} // namespace

class TestAnswerInbox : public QObject {
    Q_OBJECT

private slots:
    void whatComesThrough_data()
    {
        QTest::addColumn<bool>("rightToken");
        QTest::addColumn<QByteArray>("origin");
        QTest::addColumn<QByteArray>("frames");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QByteArray>("status"); // the answer to the opening; empty: not read
        // Outcome 0 means the callback never ran, 1 that it ran with no value, 2 that it ran with
        // the text.
        QTest::addColumn<int>("outcome");       // 0 no call, 1 nothing, 2 the text

        // The 13 leading characters plus 70000 copies of one character make 70013 UTF-16 units;
        // since each copy takes three UTF-8 bytes, utf8 is 210017 bytes and its frame uses the
        // 64-bit length form.
        const QString text = QStringLiteral("长文 long text ") + QString(70000, QChar(0x5B57));
        const QByteArray utf8 = text.toUtf8();
        QTest::newRow("whole in one frame") << true << QByteArray("null") << frame(utf8, 1, true) << false
                                            << QByteArray("101") << 2;
        // The first 17 bytes are the prefix, then 327 whole characters end at byte 998, so the cut
        // at 1000 falls inside a character; the text comes through only if the frames are joined
        // before decoding.
        QTest::newRow("whole in two frames") << true << QByteArray("null")
                                             << frame(utf8.left(1000), 1, false) + frame(utf8.mid(1000), 0, true) << false
                                             << QByteArray("101") << 2;
        QTest::newRow("another token") << false << QByteArray("null") << frame(utf8, 1, true) << false
                                       << QByteArray("403") << 0;
        // The other origin is refused with 403, yet the owner is still told: its callback runs
        // once with no value.
        QTest::newRow("a web site's page") << true << QByteArray("http://example.com") << frame(utf8, 1, true) << false
                                           << QByteArray("403") << 1;
        // Dropping 3 bytes removes the last character, so the text no longer has the 70013 units
        // the inbox was told to expect.
        QTest::newRow("shorter than announced") << true << QByteArray("null") << frame(utf8.left(utf8.size() - 3), 1, true)
                                                << false << QByteArray("101") << 1;
        // Closed with the rest of the frame unread, the connection may be
        // reset before its answer to the opening is read.
        QTest::newRow("more than it can take") << true << QByteArray("null") << frame(utf8 + utf8 + utf8 + utf8, 1, true)
                                               << false << QByteArray() << 1;
        QTest::newRow("unmasked") << true << QByteArray("null") << frame(utf8, 1, true, false) << false
                                  << QByteArray("101") << 1;
        QTest::newRow("binary") << true << QByteArray("null") << frame(utf8, 2, true) << false << QByteArray("101") << 1;
        // Only the first 5000 bytes are sent; the test then waits for the handshake answer and
        // aborts the connection.
        QTest::newRow("cut short") << true << QByteArray("null") << frame(utf8, 1, true).left(5000) << true
                                   << QByteArray("101") << 1;
    }

    void whatComesThrough()
    {
        QFETCH(bool, rightToken);
        QFETCH(QByteArray, origin);
        QFETCH(QByteArray, frames);
        QFETCH(bool, cut);
        QFETCH(QByteArray, status);
        QFETCH(int, outcome);
        const QString text = QStringLiteral("长文 long text ") + QString(70000, QChar(0x5B57));

        QObject context;
        int calls = 0;
        std::optional<QString> got;
        // The size given is the text's length in UTF-16 units, not in UTF-8 bytes; the callback is
        // tied to context, which lives only for this test.
        const QUrl address = AnswerInbox::instance().expect(text.size(), "null", &context, [&](std::optional<QString> t) {
            ++calls;
            got = std::move(t);
        });
        QCOMPARE(address.scheme(), QStringLiteral("ws"));
        QCOMPARE(address.host(), QStringLiteral("127.0.0.1"));
        // A wrong token is a made-up path of the same shape on the same port.
        const QByteArray path = rightToken ? address.path().toLatin1() : QByteArray("/answer/0123456789abcdef0123456789abcdef");

        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(address.port()));
        QVERIFY(socket.waitForConnected(kWait));
        // The handshake and the frames go out in one write, before any answer is read.
        socket.write(opening(path, origin) + frames);
        QByteArray answer;
        if (cut) {
            // Reading stops once the end of the response headers arrives, and the socket is then
            // aborted to cut the frame short.
            QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).contains("\r\n\r\n"), kWait);
            socket.abort();
        } else {
            // The comma expression appends whatever has arrived and then checks the state, so the
            // loop ends once the inbox closes the connection.
            QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll(), socket.state() == QAbstractSocket::UnconnectedState), kWait);
        }
        if (!status.isEmpty())
            QVERIFY2(answer.startsWith("HTTP/1.1 " + status), answer.constData());
        if (status == "101") {
            // The accept value is the SHA-1 of the key joined with the fixed WebSocket GUID, in
            // base64, as the handshake rule requires.
            const QByteArray accept = QCryptographicHash::hash("dGhlIHNhbXBsZSBub25jZQ==258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                               QCryptographicHash::Sha1)
                                          .toBase64();
            QVERIFY(answer.contains("Sec-WebSocket-Accept: " + accept + "\r\n"));
        }
        // After the wrong-token attempt, the real address is used and must still deliver the whole
        // text.
        if (outcome == 0) {
            // A guess leaves the page's own address as it was: it still serves.
            QTcpSocket page;
            page.connectToHost(QHostAddress::LocalHost, quint16(address.port()));
            QVERIFY(page.waitForConnected(kWait));
            page.write(opening(address.path().toLatin1(), "null") + frame(text.toUtf8(), 1, true));
            QTRY_COMPARE_WITH_TIMEOUT(calls, 1, kWait);
            QCOMPARE(got, std::optional<QString>(text));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, kWait);
        // The callback ran once; it carries a value only for outcome 2, and that value must be the
        // whole text.
        QCOMPARE(got.has_value(), outcome == 2);
        if (got)
            QCOMPARE(*got, text);

        // Used up: the same address again is refused, and nothing more is told.
        QTcpSocket again;
        again.connectToHost(QHostAddress::LocalHost, quint16(address.port()));
        QVERIFY(again.waitForConnected(kWait));
        again.write(opening(address.path().toLatin1(), "null") + frame(text.toUtf8(), 1, true));
        QByteArray refused;
        QTRY_VERIFY_WITH_TIMEOUT((refused += again.readAll(), again.state() == QAbstractSocket::UnconnectedState), kWait);
        QVERIFY2(refused.startsWith("HTTP/1.1 403"), refused.constData());
        // Lets any queued callback run before checking that the count is still one.
        QCoreApplication::processEvents();
        QCOMPARE(calls, 1);
    }

    // An address forgotten is refused, and its owner hears nothing.
    void aForgottenAddress()
    {
        QObject context;
        int calls = 0;
        // The callback only counts calls; the size of 10 matches the ten-byte frame sent below.
        const QUrl address = AnswerInbox::instance().expect(10, "null", &context, [&](std::optional<QString>) { ++calls; });
        // Forgetting the address before anyone connects must make it refuse like a used one.
        AnswerInbox::instance().forget(address);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(address.port()));
        QVERIFY(socket.waitForConnected(kWait));
        socket.write(opening(address.path().toLatin1(), "null") + frame("0123456789", 1, true));
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll(), socket.state() == QAbstractSocket::UnconnectedState), kWait);
        QVERIFY2(answer.startsWith("HTTP/1.1 403"), answer.constData());
        // Queued events run first, so a late callback would show in the count.
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);
    }
};

// The tests need no GUI, so a core application runs them.
QTEST_GUILESS_MAIN(TestAnswerInbox)
#include "tst_answerinbox.moc"
