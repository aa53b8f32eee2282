#pragma once
// What a package job on its own thread tells its window: the job leaves its
// progress and log lines here, and the window takes them a few times a
// second, so a job of many records costs a handful of repaints, not one per
// record. The window's stop is read by the job at its next step.
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace vnk {

class JobFeed {
public:
    JobFeed();

    // ---- the job's side
    // Record `number` of `count` done (the progress bar runs to `count`).
    void step(qint64 number, qint64 count);
    // The progress bar alone, at `value` of `maximum`.
    void bar(qint64 value, qint64 maximum);
    void status(const QString& text); // panel 1
    void title(const QString& text);  // the window's caption
    void line(const QString& text);   // one more line of the log
    bool stopRequested() const { return m_stop.load(); }

    // ---- the window's side
    void requestStop() { m_stop = true; }
    struct Snapshot {
        bool stepped = false;
        qint64 number = 0, count = 0;
        bool barred = false;
        qint64 barValue = 0, barMaximum = 0;
        QString status, title; // empty: unchanged
        QStringList lines;     // new since the last snapshot
    };
    // What changed since the last call.
    Snapshot take();

private:
    mutable QMutex m_mutex;
    Snapshot m_pending;
    std::atomic<bool> m_stop{false};
    std::function<void()> m_stepHook;
    std::function<void(const QString&)> m_statusHook;
    std::function<void(qint64, qint64)> m_barHook;
};

// Tests make a job slow: called on the job's thread after each step.
void setJobStepHook(std::function<void()> hook);
// The same after each status text, with the text.
void setJobStatusHook(std::function<void(const QString&)> hook);
// The same after each move of the progress bar alone.
void setJobBarHook(std::function<void(qint64 value, qint64 maximum)> hook);

} // namespace vnk
