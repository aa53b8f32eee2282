/*
 * Moves a window by hand from mouse events on chosen handle widgets, filtered before the handles
 * see them. A left press records the pointer and the window's place, and moves past the drag
 * distance shift the window by the same offset. The release ends the drag; each handled event is
 * swallowed.
 */
#include "controls/common/WindowDrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace vnk {

WindowDrag::WindowDrag(QWidget* window, const QList<QWidget*>& handles)
    : QObject(window)
    , m_window(window)
{
    for (QWidget* handle : handles)
        handle->installEventFilter(this);
}

bool WindowDrag::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Only a press of the left button alone starts a drag; any other press passes on to the
        // handle.
        if (e->button() != Qt::LeftButton || e->buttons() != Qt::LeftButton)
            break;
        m_pressAt = e->globalPosition().toPoint();
        m_placeAtPress = m_window->pos();
        m_pressed = true;
        m_dragging = false;
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!m_pressed || !(e->buttons() & Qt::LeftButton))
            break;
        const QPoint offset = e->globalPosition().toPoint() - m_pressAt;
        // Below the system drag distance the move is swallowed without moving the window, so a
        // click stays a click.
        if (!m_dragging && offset.manhattanLength() < QApplication::startDragDistance())
            return true;
        m_dragging = true;
        if (!(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            m_window->move(m_placeAtPress + offset);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!m_pressed || e->button() != Qt::LeftButton)
            break;
        m_pressed = false;
        m_dragging = false;
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vnk
