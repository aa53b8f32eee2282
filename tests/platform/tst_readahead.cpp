#include "platform/ReadAhead.h"

#include <QtTest>

using namespace vnk;

namespace {

// Bytes 0, 1, 2, ... (mod 251), `size` of them; a read past `failAt` fails
// as a damaged member does.
class PatternDevice : public QIODevice {
public:
    PatternDevice(qint64 size, qint64 failAt = -1) : m_size(size), m_failAt(failAt) {}
    bool isSequential() const override { return true; }
    bool open(OpenMode mode) override
    {
        m_at = 0;
        ++opened;
        return QIODevice::open(mode);
    }
    int opened = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_failAt >= 0 && m_at >= m_failAt) {
            setErrorString(QStringLiteral("check sum"));
            return -1;
        }
        const qint64 end = m_failAt >= 0 ? m_failAt : m_size;
        const qint64 n = std::min(maxSize, end - m_at);
        for (qint64 i = 0; i < n; ++i)
            data[i] = char((m_at + i) % 251);
        m_at += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 m_size, m_failAt, m_at = 0;
};

QByteArray pattern(qint64 size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char(i % 251);
    return b;
}

// Reads `device` to its end in pieces of odd sizes.
QByteArray readAll(QIODevice& device, qint64* last = nullptr)
{
    QByteArray all;
    QByteArray piece(77777, Qt::Uninitialized);
    for (;;) {
        const qint64 n = device.read(piece.data(), piece.size());
        if (last)
            *last = n;
        if (n <= 0)
            return all;
        all.append(piece.constData(), n);
    }
}

} // namespace

class TestReadAhead : public QObject {
    Q_OBJECT
private slots:
    // Many pieces, peeked at first, and read again from the start after
    // opening anew.
    void readsTheSourceInOrderAndAgain()
    {
        const qint64 size = 5 * 1024 * 1024 + 123;
        auto* source = new PatternDevice(size);
        ReadAheadDevice device{std::unique_ptr<QIODevice>(source)};
        QVERIFY(device.open(QIODevice::ReadOnly));
        QCOMPARE(device.peek(10), pattern(10));
        qint64 last = 1;
        QCOMPARE(readAll(device, &last), pattern(size));
        QCOMPARE(last, 0);
        QVERIFY(!device.failed());

        QVERIFY(device.open(QIODevice::ReadOnly));
        QCOMPARE(source->opened, 2);
        QCOMPARE(readAll(device), pattern(size));
    }

    // Everything the source gave before it failed comes first; only then
    // does a read fail, with the source's reason.
    void theSourcesFailureComesAfterItsBytes()
    {
        const qint64 good = 3 * 1024 * 1024 + 5;
        ReadAheadDevice device{std::make_unique<PatternDevice>(good * 2, good)};
        QVERIFY(device.open(QIODevice::ReadOnly));
        QByteArray start(1000, Qt::Uninitialized);
        QCOMPARE(device.read(start.data(), start.size()), 1000);
        QVERIFY(!device.failed());
        qint64 last = 0;
        QCOMPARE(start + readAll(device, &last), pattern(good));
        QCOMPARE(last, -1);
        QVERIFY(device.failed());
        QCOMPARE(device.errorString(), QStringLiteral("check sum"));
        QCOMPARE(device.source().errorString(), QStringLiteral("check sum"));
    }

    // A reader that stops early, while the source is far ahead and waiting
    // for room, closes at once and leaves the source closed.
    void closingEarlyStopsTheReadingAhead()
    {
        auto* source = new PatternDevice(qint64(64) << 20);
        {
            ReadAheadDevice device{std::unique_ptr<QIODevice>(source)};
            QVERIFY(device.open(QIODevice::ReadOnly));
            QCOMPARE(device.read(10), pattern(10));
            device.close();
            QVERIFY(!source->isOpen());
            QVERIFY(!device.isOpen());
            // Opened and dropped unread.
            QVERIFY(device.open(QIODevice::ReadOnly));
        }
    }
};

QTEST_GUILESS_MAIN(TestReadAhead)
#include "tst_readahead.moc"
