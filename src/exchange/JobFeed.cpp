#include "exchange/JobFeed.h"

#include <QMutexLocker>

namespace vnk {

namespace {

std::function<void()>& stepHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

void setJobStepHook(std::function<void()> hook)
{
    stepHook() = std::move(hook);
}

JobFeed::JobFeed()
    : m_stepHook(stepHook())
{
}

void JobFeed::step(qint64 number, qint64 count)
{
    {
        QMutexLocker lock(&m_mutex);
        m_pending.stepped = true;
        m_pending.number = number;
        m_pending.count = count;
        m_pending.barred = false; // the step sets the bar
    }
    if (m_stepHook)
        m_stepHook();
}

void JobFeed::bar(qint64 value, qint64 maximum)
{
    QMutexLocker lock(&m_mutex);
    m_pending.barred = true;
    m_pending.barValue = value;
    m_pending.barMaximum = maximum;
}

void JobFeed::status(const QString& text)
{
    QMutexLocker lock(&m_mutex);
    m_pending.status = text;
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
    m_pending = Snapshot();
    return s;
}

} // namespace vnk
