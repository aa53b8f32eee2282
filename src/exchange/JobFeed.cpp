/*
 * Keeps what a job has told but the window has not yet shown, behind one mutex. The job's thread
 * writes into the pending snapshot, and the window's thread takes and clears it. The test hooks
 * live in process-wide statics, and each feed copies them when it is built, so a hook set later
 * only reaches feeds made after it.
 */
#include "exchange/JobFeed.h"

#include <QMutexLocker>

namespace vnk {

namespace {

// Function-local statics start empty, so a feed built before any setter runs has no hooks.
std::function<void()>& stepHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void(const QString&)>& statusHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

std::function<void(qint64, qint64)>& barHook()
{
    static std::function<void(qint64, qint64)> hook;
    return hook;
}

} // namespace

void setJobBarHook(std::function<void(qint64 value, qint64 maximum)> hook)
{
    barHook() = std::move(hook);
}

void setJobStatusHook(std::function<void(const QString&)> hook)
{
    statusHook() = std::move(hook);
}

void setJobStepHook(std::function<void()> hook)
{
    stepHook() = std::move(hook);
}

JobFeed::JobFeed()
    : m_stepHook(stepHook())
    , m_statusHook(statusHook())
    , m_barHook(barHook())
{
}

void JobFeed::step(qint64 number, qint64 count)
{
    {
        QMutexLocker lock(&m_mutex);
        m_pending.stepped = true;
        m_pending.number = number;
        m_pending.count = count;
        // A bar() told earlier in the same interval is dropped. For example, bar(5, 10) then
        // step(3, 20) gives a snapshot of 3/20 with barred false, so the window sets the bar from
        // the step alone.
        m_pending.barred = false; // the step sets the bar
    }
    // The hook runs after the lock is let go, so a slow hook never blocks the window's take().
    if (m_stepHook)
        m_stepHook();
}

void JobFeed::bar(qint64 value, qint64 maximum)
{
    {
        QMutexLocker lock(&m_mutex);
        m_pending.barred = true;
        m_pending.barValue = value;
        m_pending.barMaximum = maximum;
    }
    if (m_barHook)
        m_barHook(value, maximum);
}

void JobFeed::status(const QString& text)
{
    {
        QMutexLocker lock(&m_mutex);
        m_pending.status = text;
    }
    if (m_statusHook)
        m_statusHook(text);
}

void JobFeed::title(const QString& text)
{
    QMutexLocker lock(&m_mutex);
    m_pending.title = text;
}

void JobFeed::line(const QString& text)
{
    QMutexLocker lock(&m_mutex);
    m_pending.lines << text;
}

JobFeed::Snapshot JobFeed::take()
{
    QMutexLocker lock(&m_mutex);
    Snapshot s = std::move(m_pending);
    // Resetting after the move means each line and status is handed over once; a take with nothing
    // new gives stepped and barred false and empty texts.
    m_pending = Snapshot();
    return s;
}

} // namespace vnk
