/*
 * Counts holds on a top-level window and enables that window only while the count is zero. A Hold
 * registers itself with the MainHold found or made by MainHold::of, and take and giveBack change
 * the enabled state only when the list of holds turns from empty to non-empty or back. The list
 * keeps Hold pointers, so each Hold must leave the list on release, destruction or move. The event
 * filter keeps owned windows enabled under a disabled main window, and HoldWhileVisible ties a
 * hold to a window being shown.
 */
#include "platform/MainHold.h"
#include "platform/OwnedWindow.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QEventLoop>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace vnk {

namespace {

// Windows owned by the main window keep working while it is held, as owned
// windows do under Windows: disabling a widget would otherwise disable every
// child window too (a question, a wizard, a progress box).
class OwnedWindowsStayEnabled : public QObject {
public:
    explicit OwnedWindowsStayEnabled(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    // A window disabled by its own setEnabled(false) carries WA_ForceDisabled and stays disabled;
    // only windows disabled through the main window are enabled again. Returning false lets the
    // event go on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildPolished || event->type() == QEvent::ChildAdded) {
            auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
            auto* owner = qobject_cast<QWidget*>(watched);
            if (child && owner && child->isWindow() && !owner->isEnabled()
                && !child->testAttribute(Qt::WA_ForceDisabled))
                child->setEnabled(true);
        }
        return false;
    }
};

} // namespace

MainHold::MainHold(QWidget* window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("mainHold"));
    new OwnedWindowsStayEnabled(window);
}

MainHold* MainHold::of(QWidget* widget)
{
    if (!widget)
        return nullptr;
    QWidget* top = widget->window();
    // Only direct children are searched, so each top-level window has at most one MainHold,
    // parented to it and deleted with it.
    if (auto* existing = top->findChild<MainHold*>(QStringLiteral("mainHold"), Qt::FindDirectChildrenOnly))
        return existing;
    return new MainHold(top);
}

QWidget* MainHold::window() const
{
    return m_window;
}

QStringList MainHold::holders() const
{
    QStringList names;
    for (const Hold* h : m_holds)
        names << h->m_holder;
    return names;
}

// Copies, in the order holds were taken; moveFrom keeps a moved hold's place. Ended jobs are
// included, so hasJobs stays true until each job's hold is given back.
QList<MainHold::Job> MainHold::jobs() const
{
    QList<Job> list;
    for (const Hold* h : m_holds)
        if (!h->m_job.name.isEmpty())
            list << h->m_job;
    return list;
}

QList<MainHold::Job> MainHold::runningJobs() const
{
    QList<Job> list;
    for (const Job& job : jobs())
        if (!job.ended)
            list << job;
    return list;
}

QStringList MainHold::jobNames() const
{
    QStringList names;
    for (const Job& job : runningJobs())
        if (!names.contains(job.name))
            names << job.name;
    return names;
}

namespace {
const char kLostOnQuit[] = "vnkLostOnQuit";
} // namespace

void MainHold::setLostOnQuit(QWidget* holdingWindow, const QString& what)
{
    // An invalid QVariant removes the dynamic property, so an empty text clears the note.
    if (holdingWindow)
        holdingWindow->setProperty(kLostOnQuit, what.isEmpty() ? QVariant() : QVariant(what));
}

QStringList MainHold::lostOnQuit() const
{
    QStringList lost;
    for (const Hold* h : m_holds) {
        const QWidget* w = h->m_holdingWindow;
        const QString what = w ? w->property(kLostOnQuit).toString() : QString();
        if (!what.isEmpty() && !lost.contains(what))
            lost << what;
    }
    return lost;
}

void MainHold::stopJobsAndWait()
{
    // The Job copies are called; a stop that ends its job at once gives the hold back
    // synchronously, hence the second check.
    if (!hasJobs())
        return;
    for (const Job& job : jobs())
        if (job.stop)
            job.stop();
    if (!hasJobs())
        return;
    QEventLoop loop;
    connect(this, &MainHold::jobsChanged, &loop, [this, &loop] {
        if (!hasJobs())
            loop.quit();
    });
    // The main window (and this with it) may go while the jobs end.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Quits when jobsChanged leaves no job, or when this object is destroyed with its window;
    // without the second connection the loop would never end.
    loop.exec();
}

void MainHold::stopJobsThen(QObject* context, std::function<void()> then)
{
    if (!hasJobs()) {
        if (then)
            then();
        return;
    }
    // The connection is made before the jobs are asked to stop, so an end that comes synchronously
    // from stop is still seen. If `context` is destroyed first, `then` never runs.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(this, &MainHold::jobsChanged, context ? context : this, [this, once, then] {
        // Once *once is emptied the slot does nothing, so `then` runs at most once.
        if (hasJobs() || !*once)
            return;
        disconnect(*once);
        *once = {};
        if (then)
            then();
    });
    for (const Job& job : jobs())
        if (job.stop)
            job.stop();
}

void MainHold::take(Hold* hold)
{
    const bool wasHeld = isHeld();
    m_holds.append(hold);
    // apply runs only on the change from empty to held; later holds only join the list. The window
    // is disabled before any signal, so slots see the new state.
    if (!wasHeld)
        apply();
    // The holding window works on, over the window it holds; a hold naming
    // the held window itself (or a widget inside it) enables nothing.
    if (QWidget* w = hold->m_holdingWindow; w && w->isWindow() && w != m_window) {
        // The holding window may have been disabled with the main window as its owned child.
        w->setEnabled(true);
        if (m_window)
            KeepInFrontOf(w, m_window);
    }
    if (!hold->m_job.name.isEmpty())
        emit jobsChanged();
    if (!wasHeld)
        emit heldChanged(true);
}

void MainHold::giveBack(Hold* hold)
{
    // A hold not in the list (already given back) changes nothing and emits nothing.
    if (!m_holds.removeOne(hold))
        return;
    if (!isHeld())
        apply();
    if (!hold->m_job.name.isEmpty())
        emit jobsChanged();
    if (!isHeld())
        emit heldChanged(false);
}

void MainHold::apply()
{
    if (!m_window)
        return;
    const bool held = isHeld();
    // The enabled state already matches the count.
    if (held == !m_window->isEnabled())
        return;
    if (!held) {
        m_window->setEnabled(true);
        return;
    }
    // Owned windows that work now go on working.
    QList<QPointer<QWidget>> owned;
    for (QWidget* child : m_window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow() && child->isEnabled())
            owned << child;
    m_window->setEnabled(false);
    for (const QPointer<QWidget>& w : owned)
        if (w)
            w->setEnabled(true);
}

Hold::Hold(QWidget* mainWindow, const QString& holder, QWidget* holdingWindow) : m_holder(holder)
{
    attach(mainWindow, holdingWindow);
}

Hold::Hold(QWidget* mainWindow, const MainHold::Job& job, QWidget* holdingWindow) : m_holder(job.name), m_job(job)
{
    attach(mainWindow, holdingWindow);
}

void Hold::attach(QWidget* mainWindow, QWidget* holdingWindow)
{
    // A null main window leaves the hold inactive and outside every list.
    MainHold* hold = MainHold::of(mainWindow);
    if (!hold)
        return;
    m_on = hold;
    m_holdingWindow = holdingWindow;
    if (holdingWindow)
        m_windowGone = QObject::connect(holdingWindow, &QObject::destroyed, hold, [this] { release(); });
    hold->take(this);
}

Hold::~Hold()
{
    release();
}

void Hold::release()
{
    // m_on is cleared before giveBack, so a release reached again during giveBack's signals does
    // nothing.
    QObject::disconnect(m_windowGone);
    m_windowGone = {};
    if (MainHold* on = m_on) {
        m_on = nullptr;
        on->giveBack(this);
    }
    m_on = nullptr;
}

void Hold::setJobEnded(bool ended)
{
    // Holds without a job, or with the state unchanged, emit nothing.
    if (m_job.name.isEmpty() || m_job.ended == ended)
        return;
    m_job.ended = ended;
    if (MainHold* on = m_on)
        emit on->jobsChanged();
}

void Hold::moveFrom(Hold& other)
{
    // This hold's own earlier hold is given back first.
    release();
    m_holder = std::move(other.m_holder);
    m_job = std::move(other.m_job);
    m_holdingWindow = other.m_holdingWindow;
    // The other's connection captures the other object and must not call release on it later.
    QObject::disconnect(other.m_windowGone);
    other.m_windowGone = {};
    MainHold* on = other.m_on;
    other.m_on = nullptr;
    other.m_holdingWindow = nullptr;
    if (!on)
        return;
    // The list keeps pointers: this object takes the other's place in it.
    const qsizetype at = on->m_holds.indexOf(&other);
    if (at >= 0)
        on->m_holds[at] = this;
    m_on = on;
    if (QWidget* w = m_holdingWindow)
        m_windowGone = QObject::connect(w, &QObject::destroyed, on, [this] { release(); });
}

Hold::Hold(Hold&& other) noexcept
{
    moveFrom(other);
}

Hold& Hold::operator=(Hold&& other) noexcept
{
    if (this != &other)
        moveFrom(other);
    return *this;
}

namespace {

// Gives the window's hold back when the window is hidden or destroyed.
class HoldWhileVisible : public QObject {
public:
    // m_owner is the owner's top-level window, the window this hold is taken on; isHolding
    // compares it with the top-level window of another owner.
    HoldWhileVisible(QWidget* window, QWidget* owner, const QString& name)
        : QObject(window), m_owner(owner->window()), m_hold(owner, name.isEmpty() ? window->objectName() : name, window)
    {
        setObjectName(QStringLiteral("holdWhileShown"));
        window->installEventFilter(this);
    }
    bool isHolding(QWidget* owner) const { return m_hold.isActive() && m_owner == owner->window(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A spontaneous hide is the window manager minimising the window.
        if (event->type() == QEvent::Hide && !event->spontaneous()) {
            // The Hold member would also be given back in the destructor when the window is
            // destroyed; here a plain hide gives it back at once.
            m_hold.release();
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_owner;
    Hold m_hold;
};

} // namespace

void HoldWhileShown(QWidget* window, QWidget* owner, const QString& name)
{
    // A window never holds its own top-level window.
    if (!window || !owner || owner->window() == window)
        return;
    // Shown again while it holds: the one hold it has stays (giving it back
    // and taking it again would enable the held window for a moment).
    if (auto* old = window->findChild<HoldWhileVisible*>(QStringLiteral("holdWhileShown"), Qt::FindDirectChildrenOnly)) {
        if (old->isHolding(owner))
            return;
        // Deleting the old filter destroys its Hold, giving its hold back before the new one is
        // taken.
        delete old;
    }
    new HoldWhileVisible(window, owner, name);
}

} // namespace vnk
