/*
 * Runs publication steps in order, each on the window's thread through a zero timer or on a fresh
 * QThread. A step's 0-to-1 fraction is mapped into its from-to range. Every step ends in stepDone,
 * which picks the next step, a stop, a failure or success. end drops the steps before emitting
 * finished. The helpers copy a tree with throttled reports, run such a copy on a std::thread
 * beside later steps, and copy a database with optional work beside it, showing the mean of both.
 */
#include "publish/PublishJob.h"

#include "core/util/XcopyFile.h"
#include "platform/Database.h"
#include "publish/PublishSpace.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>

namespace vnk {

void PublishJobContext::progress(double fraction)
{
    if (m_progress)
        m_progress(qBound(0.0, fraction, 1.0));
}

void PublishJobContext::fileText(const QString& text)
{
    if (m_fileText)
        m_fileText(text);
}

PublishJob::PublishJob(QObject* parent) : QObject(parent)
{
    // Called on the job thread: signals reach the window through its queue.
    m_context.m_progress = [this](double fraction) {
        // Reports arriving after end has reset m_index to -1 are dropped.
        if (m_index < 0 || m_index >= m_steps.size())
            return;
        const PublishStep& s = m_steps.at(m_index);
        // A step from 20 to 60 at fraction 0.5 shows 20 + int(40 * 0.5) = 40.
        emit progressChanged(s.from + int((s.to - s.from) * fraction));
    };
    m_context.m_fileText = [this](const QString& text) { emit fileText(text); };
}

PublishJob::~PublishJob()
{
    // The stop flag is set before waiting so a running copy ends between files instead of running
    // to its end.
    m_context.m_stop = true;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
    m_steps.clear(); // what they started beside them ends while the context is there
}

void PublishJob::start(const QList<PublishStep>& steps)
{
    // A second start while one is running is ignored; the current steps and index stay.
    if (m_running)
        return;
    m_steps = steps;
    m_index = -1;
    m_context.m_stop = false;
    m_running = true;
    runNext();
}

void PublishJob::stop()
{
    m_context.m_stop = true;
}

void PublishJob::runNext()
{
    // Checked before advancing, so a stop asked for between steps starts no further step.
    if (m_context.m_stop) {
        end(false, true, QStringLiteral("已停止"));
        return;
    }
    ++m_index;
    if (m_index >= m_steps.size()) {
        end(true, false, QString());
        return;
    }
    const PublishStep& step = m_steps.at(m_index);
    emit stepStarted(step.text, step.from, step.to);
    emit progressChanged(step.from);
    if (step.onWindow) {
        // After the window has painted the step's text.
        QTimer::singleShot(0, this, [this] { stepDone(m_context.m_stop ? QString() : m_steps.at(m_index).onWindow()); });
        return;
    }
    m_threadError.clear();
    // The thread reads m_index when it runs; m_index only moves again in stepDone, after this
    // thread has finished.
    m_thread = QThread::create([this] { m_threadError = m_steps.at(m_index).onThread(m_context); });
    // finished is emitted from the job thread, so this lambda is queued to the job's own thread;
    // m_threadError is read only once the thread has ended.
    connect(m_thread, &QThread::finished, this, [this] {
        m_thread->wait();
        m_thread->deleteLater();
        m_thread = nullptr;
        stepDone(m_threadError);
    });
    m_thread->start();
}

void PublishJob::stepDone(const QString& error)
{
    if (error.isEmpty() && m_index + 1 == m_steps.size()) {
        // The last step did its work: what it finished is in place, stop or not.
        emit progressChanged(m_steps.at(m_index).to);
        end(true, false, QString());
        return;
    }
    // A stop outranks the step's error, since a stopped copy returns a failure text of its own.
    if (m_context.m_stop) {
        end(false, true, QStringLiteral("已停止"));
        return;
    }
    if (!error.isEmpty()) {
        end(false, false, error);
        return;
    }
    emit progressChanged(m_steps.at(m_index).to);
    runNext();
}

void PublishJob::end(bool ok, bool stopped, const QString& error)
{
    m_running = false;
    // The steps go with what they started beside them (a copy still running
    // is stopped and waited for): the window may remove what the job wrote.
    m_steps.clear();
    m_index = -1;
    emit finished(ok, stopped, error);
}

QString CopyTreeForJob(PublishJobContext& context, const QString& source, const QString& target,
                       const std::function<void(double)>& progress, const std::function<bool()>& stop, int threads)
{
    const auto stopped = [&] { return context.stopRequested() || (stop && stop()); };
    // A single file counts as one. For a folder, every file, hidden and system ones included, is
    // counted first, and a stop cuts the count short.
    qint64 total = 1;
    if (QFileInfo(source).isDir()) {
        total = 0;
        QDirIterator it(source, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext() && !stopped()) {
            it.next();
            ++total;
        }
    }
    qint64 done = 0;
    QString error;
    // Thousands of small files: the window hears of some, enough to follow.
    QElapsedTimer sinceReport;
    sinceReport.start();
    const bool ok = XcopyFile(
        source, target,
        [&](const QString& line) {
            if (line.startsWith(QLatin1String("copying file: ")))
                ++done;
            // Reports at most every 100 ms, but always once done reaches total, so the last file
            // is never swallowed.
            if (sinceReport.elapsed() < 100 && done < total)
                return;
            sinceReport.restart();
            // 250 of 1000 files gives 0.25; qMax keeps an empty folder (total 0) from dividing by
            // zero.
            const double fraction = double(done) / double(qMax<qint64>(total, 1));
            if (progress)
                progress(fraction);
            else
                context.progress(fraction);
            context.fileText(line);
        },
        &error, stopped, threads);
    // A failed copy's error is turned into text by DiskFullText together with the target.
    return ok ? QString() : DiskFullText(error, target);
}

TreeCopyBeside::~TreeCopyBeside()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void TreeCopyBeside::start(PublishJobContext& context, const QString& source, const QString& target, int threads)
{
    // A copy already running is left as it is.
    if (m_thread.joinable())
        return;
    m_fraction = 0;
    m_failed = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // m_done is cleared under the lock, so a wait called right after start blocks until the
        // thread sets it again.
        m_done = false;
    }
    m_thread = std::thread([this, &context, source, target, threads] {
        const QString error = CopyTreeForJob(context, source, target, [this](double f) { m_fraction = f; },
                                             [this] { return m_stop.load(); }, threads);
        // A failure that came from a stop, of this copy or of the job, is not recorded, so wait
        // gives the empty text for it.
        if (!error.isEmpty() && !m_stop.load() && !context.stopRequested()) {
            m_error = error;
            m_failed = true;
        } else if (error.isEmpty()) {
            m_fraction = 1.0;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        m_done = true;
        m_ended.notify_all();
    });
}

QString TreeCopyBeside::wait(const std::function<void()>& waiting)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // Waits in 100 ms slices and releases the lock around waiting, so the thread can take it to
    // set m_done.
    while (!m_ended.wait_for(guard, std::chrono::milliseconds(100), [this] { return m_done; })) {
        guard.unlock();
        if (waiting)
            waiting();
        guard.lock();
    }
    guard.unlock();
    if (m_thread.joinable())
        m_thread.join();
    // m_error is read only after the join, once the thread has written it.
    return m_failed.load() ? m_error : QString();
}

QString CopyDatabaseForJob(PublishJobContext& context, const QString& databaseFile, const QString& targetFolder,
                           const BesideCopy& beside)
{
    if (context.stopRequested())
        return QStringLiteral("已停止");
    if (!QDir().mkpath(targetFolder))
        return QStringLiteral("无法创建文件夹：") + targetFolder;
    const QString name = QFileInfo(databaseFile).fileName();
    context.fileText(QStringLiteral("copying file: ") + name);
    FileJob job;
    job.flushToDisk = false; // a publication stopped by a crash is made again
    // Both halves report from their own threads: the bar shows their mean,
    // and never goes back.
    std::atomic<double> copied{0}, besideDone{beside ? 0.0 : 1.0}, shown{0};
    auto report = [&] {
        // Without beside work besideDone starts at 1, so a copy at 40 percent shows (0.4 + 1) / 2
        // = 0.7.
        const double now = (copied.load() + besideDone.load()) / 2;
        // The compare-exchange loop only ever raises shown, so reports racing from the two threads
        // cannot move the bar back.
        double before = shown.load();
        while (now > before)
            if (shown.compare_exchange_weak(before, now)) {
                context.progress(now);
                break;
            }
    };
    job.progress = [&](int percent) {
        copied = percent / 100.0;
        report();
    };
    QString besideError;
    if (beside)
        job.alongside = [&](Database& source) {
            const bool ok = beside(source, [&](double fraction) {
                besideDone = fraction;
                report();
                // Returning false asks the beside work to end once the job is stopped.
                return !context.stopRequested();
            }, &besideError);
            // Set to 1 whatever the outcome, so the mean can still reach the copy's own share.
            besideDone = 1.0;
            return ok;
        };
    if (!Database::backupFile(databaseFile, QDir(targetFolder).filePath(name), job)) {
        if (context.stopRequested())
            return QStringLiteral("已停止");
        // The beside work's own error, when it gave one, is reported instead of the copy's.
        return besideError.isEmpty() ? DiskFullText(job.error, targetFolder) : besideError;
    }
    // The copy opens as the viewer opens it: its header and schema read.
    Database copy;
    if (!copy.open(QDir(targetFolder).filePath(name), Database::Mode::ReadOnly))
        return QStringLiteral("复制的数据库无法打开：") + copy.lastError();
    copy.close();
    context.progress(1.0);
    return {};
}

} // namespace vnk
