#include "platform/IdleRelease.h"

#include <QCoreApplication>
#include <QEvent>

namespace vnk {

IdleRelease::IdleRelease(std::function<void()> release, int idleMs, QObject* parent)
    : QObject(parent), m_release(std::move(release))
{
    m_rest.setSingleShot(true);
    m_rest.setInterval(idleMs);
    connect(&m_rest, &QTimer::timeout, this, [this] { m_release(); });
    QCoreApplication::instance()->installEventFilter(this);
}

bool IdleRelease::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        // Each window between the application and the widget sees the
        // event too: restarting an armed timer is all it costs.
        m_rest.start();
        break;
    default:
        break;
    }
    return false;
}

} // namespace vnk
