#pragma once
// The steps of a publication, run one after the other: the quick ones on the
// window's thread (they may ask the user), the long copies on a job thread,
// so the window keeps painting and the job can be stopped between files.
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QThread;

namespace vnk {

class Database;

// What a step on the job thread sees of the job.
class PublishJobContext {
public:
    bool stopRequested() const { return m_stop.load(); }
    // The part of the step done so far, 0 to 1.
    void progress(double fraction);
    // "copying file: " and a name, or a folder's name.
    void fileText(const QString& text);

private:
    friend class PublishJob;
    std::atomic_bool m_stop{false};
    std::function<void(double)> m_progress;
    std::function<void(const QString&)> m_fileText;
};

struct PublishStep {
    int from = 0;      // progress at the step's start, 0 to 100
    int to = 0;        // and at its end
    QString text;      // the status text shown while it runs
    // Exactly one of the two: the work, giving the empty text or why it failed.
    std::function<QString()> onWindow;
    std::function<QString(PublishJobContext&)> onThread;
};

class PublishJob : public QObject {
    Q_OBJECT
public:
    explicit PublishJob(QObject* parent = nullptr);
    ~PublishJob() override; // stops a running job and waits for its thread

    void start(const QList<PublishStep>& steps);
    void stop();
    bool isRunning() const { return m_running; }

signals:
    void stepStarted(const QString& text, int from, int to);
    void progressChanged(int value); // 0 to 100
    void fileText(const QString& text);
    // `error` is empty when every step did its work.
    void finished(bool ok, bool stopped, const QString& error);

private:
    void runNext();
    void stepDone(const QString& error);
    void end(bool ok, bool stopped, const QString& error);

    QList<PublishStep> m_steps;
    int m_index = -1;
    PublishJobContext m_context;
    QThread* m_thread = nullptr;
    QString m_threadError;
    bool m_running = false;
};

// Copies a file or a folder tree on the job thread, reporting the files and
// the part done (to `progress` when given, else to the step) a few times a
// second; stops between files when the job is stopped or `stop` says so.
// `threads`: the copying threads at most (see XcopyFile). The empty text on
// success.
QString CopyTreeForJob(PublishJobContext& context, const QString& source, const QString& target,
                       const std::function<void(double)>& progress = {}, const std::function<bool()>& stop = {},
                       int threads = 0);

// A folder tree copied by CopyTreeForJob on a thread of its own, beside the
// steps of the job: started by one step, waited for by a later one. It is
// stopped and waited for when it goes, and a job lets go of its steps when
// it ends, so nothing of it writes once the job has ended.
class TreeCopyBeside {
public:
    TreeCopyBeside() = default;
    ~TreeCopyBeside();
    TreeCopyBeside(const TreeCopyBeside&) = delete;
    TreeCopyBeside& operator=(const TreeCopyBeside&) = delete;

    void start(PublishJobContext& context, const QString& source, const QString& target, int threads = 0);
    // The part copied, 0 to 1 (1 when it never started).
    double fraction() const { return m_fraction.load(); }
    // It ended on a failure of its own (not a stop).
    bool failed() const { return m_failed.load(); }
    void stop() { m_stop = true; }
    // Waits for the copy's end, calling `waiting` a few times a second
    // meanwhile; gives its failure, or the empty text (done or stopped).
    QString wait(const std::function<void()>& waiting = {});

private:
    std::thread m_thread;
    std::atomic<double> m_fraction{1.0};
    std::atomic_bool m_failed{false};
    std::atomic_bool m_stop{false};
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_done = true;  // under m_lock
    QString m_error;     // written by the thread before m_done
};

// Work on the source database beside its copy (see FileJob::alongside),
// reporting its own part done; false fails the step with `error`.
using BesideCopy = std::function<bool(Database& source, const std::function<bool(double)>& progress, QString* error)>;

// A consistent copy of a project database (its bytes under a read lock,
// never a raw copy of a file being written), the part done reported: the
// copy's and that of the work beside it, when there is one.
QString CopyDatabaseForJob(PublishJobContext& context, const QString& databaseFile, const QString& targetFolder,
                           const BesideCopy& beside = {});

} // namespace vnk
