#include "platform/WaitBeside.h"

#include "platform/CloseLater.h"
#include "platform/DropRules.h"
#include "platform/PlainProgressBar.h"
#include "platform/ProgramTitle.h"

#include <QApplication>
#include <QDropEvent>
#include <QMainWindow>
#include <QToolTip>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QWindow>

namespace vnk {

namespace {

int g_waits = 0;
QList<QPair<QPointer<QObject>, std::function<void()>>> g_afterWaits;
QList<InputGate*> g_gates;
// The boxes open now: a gate raised while one stands (a page call made inside
// its loop) lets it keep its keys and clicks too.
QList<QPointer<QWidget>> g_admitted;

void runHeldBack()
{
    while (g_waits == 0 && !g_afterWaits.isEmpty()) {
        const auto next = g_afterWaits.takeFirst();
        if (next.first)
            next.second();
    }
}

void runAfterWaits()
{
    QTimer::singleShot(0, qApp, [] { runHeldBack(); });
}

} // namespace

WaitUnderWay::WaitUnderWay()
{
    ++g_waits;
}

WaitUnderWay::~WaitUnderWay()
{
    if (--g_waits == 0 && !g_afterWaits.isEmpty() && qApp)
        runAfterWaits();
}

bool waitsUnderWay()
{
    return g_waits > 0;
}

void afterWaits(QObject* context, std::function<void()> work)
{
    if (!context)
        return;
    if (g_waits == 0 && g_afterWaits.isEmpty()) {
        work();
        return;
    }
    g_afterWaits.append({QPointer<QObject>(context), std::move(work)});
}

void runHeldBackNow()
{
    runHeldBack();
}

QWidget* waitBoxOwner(QWidget* preferred)
{
    if (preferred && preferred->window()->isVisible())
        return preferred->window();
    if (QWidget* active = QApplication::activeWindow())
        return active;
    QWidget* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->isMinimized() || w->windowType() != Qt::Window)
            continue;
        if (qobject_cast<QMainWindow*>(w))
            return w;
        if (!shown)
            shown = w;
    }
    return shown ? shown : (preferred ? preferred->window() : nullptr);
}

InputGate::InputGate(const QList<QWidget*>& open, const QString& busyText)
    : m_busyText(busyText.isEmpty() ? QStringLiteral("程序正在处理，请稍候。") : busyText)
{
    for (QWidget* w : open)
        m_open.append(w);
    g_admitted.removeAll(nullptr);
    m_open.append(g_admitted);
    g_gates.append(this);
    if (qApp)
        qApp->installEventFilter(this);
    CloseLater::gateUp(true);
}

InputGate::~InputGate()
{
    g_gates.removeOne(this);
    if (qApp)
        qApp->removeEventFilter(this);
    if (m_told)
        QToolTip::hideText();
    CloseLater::gateUp(false);
}

void InputGate::admit(QWidget* box)
{
    g_admitted.removeAll(nullptr);
    g_admitted.append(box);
    for (InputGate* gate : std::as_const(g_gates))
        gate->m_open.append(box);
}

bool InputGate::isUserInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    case QEvent::Close:
        // The window system's close button: the window stays meanwhile.
        return event->spontaneous();
    default:
        return false;
    }
}

bool InputGate::isOpen(QObject* target) const
{
    QWidget* widget = qobject_cast<QWidget*>(target);
    if (!widget && target && !target->isWidgetType() && !qobject_cast<QWindow*>(target))
        widget = QApplication::activeWindow(); // a shortcut's action: the window that has the keys
    if (!widget)
        return false;
    const QWidget* top = widget->window();
    for (const QPointer<QWidget>& open : m_open)
        if (open && (open->window() == top || open->isAncestorOf(widget)))
            return true;
    return false;
}

bool InputGate::eventFilter(QObject* watched, QEvent* event)
{
    // The busy word goes with the drag it answered.
    if (m_told && event->type() == QEvent::DragLeave && !qobject_cast<QWindow*>(watched)) {
        m_told = false;
        QToolTip::hideText();
    }
    // The window system's windows pass their events on to the widgets, where
    // they are judged.
    if (qobject_cast<QWindow*>(watched) || !isUserInput(event))
        return false;
    if (isOpen(watched))
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
        SayAtPointer(m_busyText);
        m_told = true;
        [[fallthrough]];
    case QEvent::DragMove:
        // Refused, not swallowed: a swallowed drop keeps the answer of the
        // last move, and the source would hear "copied".
        refuseDrop(static_cast<QDropEvent*>(event));
        break;
    case QEvent::Drop:
        refuseDrop(static_cast<QDropEvent*>(event));
        if (m_told)
            QToolTip::hideText();
        m_told = false;
        break;
    case QEvent::Close:
        // A close event comes accepted: dropped as it stands, the window
        // would close without ever being asked (its own closeEvent never runs).
        event->ignore();
        SayAtPointer(m_busyText);
        // Asked once the wait is over.
        if (auto* window = qobject_cast<QWidget*>(watched); window && window->isWindow())
            CloseLater::note(window);
        break;
    default:
        break;
    }
    return true;
}

bool runBeside(std::function<void()> work, const std::function<bool()>& stopped)
{
    if (stopped && stopped())
        return false;
    QThread* thread = QThread::create(std::move(work));
    // Work left behind by a stop ends on its own, and its thread goes then.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QEventLoop loop;
    bool ended = false;
    QObject::connect(thread, &QThread::finished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QTimer poll;
    poll.setInterval(kStopPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (stopped && stopped())
            loop.quit();
    });
    if (stopped)
        poll.start();
    thread->start();
    loop.exec();
    return ended;
}

void prepareJobBox(QProgressDialog& box, const QString& objectName, int showAfterMs)
{
    // A bar the window draws on its own thread (see PlainProgressBar).
    auto* bar = new PlainProgressBar(&box);
    bar->setRange(box.minimum(), box.maximum());
    box.setBar(bar);
    box.setObjectName(objectName);
    box.setWindowTitle(programTitle());
    box.setWindowModality(Qt::ApplicationModal);
    box.setAutoClose(false);
    box.setAutoReset(false);
    box.setMinimumDuration(showAfterMs);
    box.setValue(0); // from here the box counts its time
}

bool runBesideInBox(QWidget* owner, const QString& text, const QString& objectName, const QString& busyText,
                    std::function<void()> work, const std::function<void()>& stop)
{
    owner = waitBoxOwner(owner);
    BusyWindow busy(owner);
    QProgressDialog box(text, QStringLiteral("取消"), 0, 0, owner);
    prepareJobBox(box, objectName, kJobBoxAfterMs);
    bool stopped = false;
    QObject::connect(&box, &QProgressDialog::canceled, &box, [&] {
        if (stopped)
            return;
        stopped = true;
        if (stop)
            stop();
    });
    InputGate gate({&box}, busyText);
    runBeside(std::move(work));
    // Closing the box emits canceled(): the end must not read as a stop.
    QObject::disconnect(&box, &QProgressDialog::canceled, nullptr, nullptr);
    endJobBox(box);
    return stopped;
}

namespace {

// Keeps the window system's close and Esc from the box of work that cannot
// stop.
class NoStopFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close && event->spontaneous()) {
            event->ignore();
            return true;
        }
        return event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    }
};

} // namespace

void withoutStopButton(QProgressDialog& box)
{
    box.setCancelButton(nullptr);
    box.installEventFilter(new NoStopFilter(&box));
    box.setFixedSize(box.sizeHint());
}

void setJobBoxText(QProgressDialog& box, const QString& text)
{
    if (box.labelText() == text)
        return;
    box.setLabelText(text);
    if (box.minimumSize() == box.maximumSize())
        box.setFixedSize(box.sizeHint().expandedTo(box.size()));
}

void endJobBox(QProgressDialog& box)
{
    box.reset(); // stops the show timer
    box.hide();
}

} // namespace vnk
