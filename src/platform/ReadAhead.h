#pragma once
// A device read ahead on a thread of its own: what the source costs to
// produce (unpacking a zip member, say) is done beside the work that reads
// it. The source's bytes come out in order, and so does its failure: a read
// meets it only once everything read before it has been taken.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace vnk {

class ReadAheadDevice : public QIODevice {
public:
    explicit ReadAheadDevice(std::unique_ptr<QIODevice> source);
    ~ReadAheadDevice() override;

    // Opens the source (read-only) and starts reading it ahead; opened again,
    // it starts again from the source's beginning.
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return true; }

    // True once a read has met the source's failure.
    bool failed() const { return m_failedSeen; }
    // The source, its reading ahead stopped first.
    QIODevice& source();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    void produce();
    void stop();

    std::unique_ptr<QIODevice> m_source;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_chunks;
    qsizetype m_taken = 0; // of the first chunk
    bool m_ended = false, m_sourceFailed = false, m_stopping = false;
    QString m_sourceError;
    bool m_failedSeen = false;
};

} // namespace vnk
