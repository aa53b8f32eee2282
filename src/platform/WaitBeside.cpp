#include "platform/WaitBeside.h"

#include "platform/CloseLater.h"
#include "platform/DropRules.h"
#include "platform/ProgramTitle.h"

#include <QApplication>
#include <QDropEvent>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QWindow>

namespace vnk {

InputGate::InputGate(const QList<QWidget*>& open, const QString& busyText)
    : m_busyText(busyText.isEmpty() ? QStringLiteral("程序正在处理，请稍候。") : busyText)
{
    for (QWidget* w : open)
        m_open.append(w);
    if (qApp)
        qApp->installEventFilter(this);
    CloseLater::gateUp(true);
}

InputGate::~InputGate()
{
    if (qApp)
        qApp->removeEventFilter(this);
    CloseLater::gateUp(false);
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
    // The window system's windows pass their events on to the widgets, where
    // they are judged.
    if (qobject_cast<QWindow*>(watched) || !isUserInput(event))
        return false;
    if (isOpen(watched))
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
        SayAtPointer(m_busyText);
        [[fallthrough]];
    case QEvent::DragMove:
    case QEvent::Drop:
        // Refused, not swallowed: a swallowed drop keeps the answer of the
        // last move, and the source would hear "copied".
        refuseDrop(static_cast<QDropEvent*>(event));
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
    box.setObjectName(objectName);
    box.setWindowTitle(programTitle());
    box.setWindowModality(Qt::ApplicationModal);
    box.setAutoClose(false);
    box.setAutoReset(false);
    box.setMinimumDuration(showAfterMs);
    box.setValue(0); // from here the box counts its time
}

void withoutStopButton(QProgressDialog& box)
{
    box.setCancelButton(nullptr);
    box.setFixedSize(box.sizeHint());
}

} // namespace vnk
