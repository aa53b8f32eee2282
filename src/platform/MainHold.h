#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace vnk {

class Hold;

// The one counted hold on a program's main window. A window that waits over
// the main window, or a job that must not be disturbed, takes a Hold and
// gives back its own; the main window is enabled only while nobody holds it.
// No other code enables or disables the main window.
//
// A hold may name a running job and how to stop it: the quit question names
// those jobs, and a project switch is refused while one runs.
class MainHold : public QObject {
    Q_OBJECT
public:
    struct Job {
        QString name;               // said to the user: "批量导入", "导出数据", …
        std::function<void()> stop; // asks the job to stop; its end gives the hold back
        // The job cannot be stopped halfway: the quit waits for it to end
        // (`stop` only asks it to go once it has).
        bool waited = false;
        // Its work is over; it holds on only while its end is told.
        bool ended = false;
    };

    // The hold of the top-level window of `widget`, made on first use and
    // living as long as that window.
    static MainHold* of(QWidget* widget);

    QWidget* window() const;
    bool isHeld() const { return !m_holds.isEmpty(); }
    int count() const { return int(m_holds.size()); }
    // The names of every holder, for tests and diagnostics.
    QStringList holders() const;
    // The jobs among the holders, oldest first: those at work and those
    // whose end is still being told (a quit waits for both).
    QList<Job> jobs() const;
    // The jobs still at work, and their names.
    QList<Job> runningJobs() const;
    QStringList jobNames() const;
    bool hasJobs() const { return !jobs().isEmpty(); }

    // What a window holding the main window would lose if the program ended
    // now ("保存选项" and the content it has not saved): the quit question
    // names it. An empty text takes the note back.
    static void setLostOnQuit(QWidget* holdingWindow, const QString& what);
    QStringList lostOnQuit() const;

    // The reader confirmed the quit: a job ending now tells its end and
    // asks nothing more (no folder to open).
    void setQuitting() { m_quitting = true; }
    bool quitting() const { return m_quitting; }

    // Asks every running job to stop and turns the event loop until each has
    // given its hold back (its end, with its own word to the user, included).
    // Only the jobs' own events and windows answer meanwhile: the main window
    // is held throughout. A job that waits in a nested event loop of its own
    // cannot end before a wait started inside that loop returns: called from
    // there (a close that came while such a job waits), this would never
    // return; stopJobsThen does not wait and serves every case.
    void stopJobsAndWait();
    // Asks every running job to stop and calls `then` (with `context` alive)
    // once none is left: at once when none runs.
    void stopJobsThen(QObject* context, std::function<void()> then);

signals:
    void heldChanged(bool held);
    void jobsChanged();

private:
    friend class Hold;
    explicit MainHold(QWidget* window);
    void take(Hold* hold);
    void giveBack(Hold* hold);
    void apply();

    QPointer<QWidget> m_window;
    QList<Hold*> m_holds;
    bool m_quitting = false;
};

// One hold taken on a main window: given back when released, moved from or
// destroyed. A hold taken for a window (`holdingWindow`) keeps that window
// enabled and transient for the main window, so a window manager keeps it in
// front, and is given back when that window is destroyed.
class Hold {
public:
    Hold() = default;
    Hold(QWidget* mainWindow, const QString& holder, QWidget* holdingWindow = nullptr);
    // A running job: named, stoppable.
    Hold(QWidget* mainWindow, const MainHold::Job& job, QWidget* holdingWindow = nullptr);
    ~Hold();
    Hold(Hold&& other) noexcept;
    Hold& operator=(Hold&& other) noexcept;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    void release();
    // The job's work is over (or, false, at work again): kept while its end
    // is told, it is no longer named as running.
    void setJobEnded(bool ended = true);
    bool isActive() const { return m_on != nullptr; }
    const QString& holder() const { return m_holder; }

private:
    friend class MainHold;
    void attach(QWidget* mainWindow, QWidget* holdingWindow);
    void moveFrom(Hold& other);

    QPointer<MainHold> m_on;
    QString m_holder;
    MainHold::Job m_job;
    QPointer<QWidget> m_holdingWindow;
    QMetaObject::Connection m_windowGone;
};

// Takes a hold on `owner`'s main window for `window` until `window` is
// hidden or destroyed; `name` says who holds (for the quit question only
// jobs count, see Hold).
void HoldWhileShown(QWidget* window, QWidget* owner, const QString& name = {});

} // namespace vnk
