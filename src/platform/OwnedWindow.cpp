#include "platform/OwnedWindow.h"

#include "platform/MainHold.h"

#include <QEvent>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

namespace vnk {

namespace {

class StayUnminimised : public QObject {
public:
    explicit StayUnminimised(QWidget* window) : QObject(window)
    {
        setObjectName(QStringLiteral("stayUnminimised"));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && event->type() == QEvent::WindowStateChange && w->isMinimized()
            && !(w->windowFlags() & Qt::WindowMinimizeButtonHint)) {
            // After the window manager's change has run its course.
            QTimer::singleShot(0, w, [window = QPointer<QWidget>(w)] {
                if (!window || !window->isMinimized())
                    return;
                window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                window->show();
                window->raise();
                window->activateWindow();
            });
        }
        return false;
    }
};

// The hint a window manager reads to keep a window above the one it belongs
// to. Qt's X11 backend writes it only for dialog-like windows (a dialog, a
// tool window) and deletes it at every show of any other kind, whatever
// transient parent is set: for those it is written here, after each show.
class TransientHint : public QObject {
public:
    TransientHint(QWidget* window, QWidget* owner) : QObject(window), m_window(window), m_owner(owner)
    {
        setObjectName(QStringLiteral("transientHint"));
        window->installEventFilter(this);
    }
    void setOwner(QWidget* owner) { m_owner = owner; }

    // Written once the window system has the window (a show reaches the
    // X server after the widget's own show event).
    void writeSoon()
    {
        QTimer::singleShot(0, this, [this] { write(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Show)
            writeSoon();
        return false;
    }

private:
    void write()
    {
        if (!m_window || !m_owner || !m_window->isVisible() || !m_window->windowHandle() || !m_owner->windowHandle())
            return;
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* c = x11 ? x11->connection() : nullptr;
        if (!c)
            return; // another window system: Qt's transient parent is what it reads
        const xcb_window_t window = static_cast<xcb_window_t>(m_window->winId());
        const xcb_window_t owner = static_cast<xcb_window_t>(m_owner->winId());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
        xcb_flush(c);
    }

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_owner;
};

} // namespace

void KeepInFrontOf(QWidget* window, QWidget* owner)
{
    QWidget* top = owner ? owner->window() : nullptr;
    if (!window || !window->isWindow() || !top || top == window)
        return;
    // The native windows exist before the window manager sees the new one.
    top->winId();
    window->winId();
    if (QWindow* handle = window->windowHandle())
        handle->setTransientParent(top->windowHandle());
    auto* hint = static_cast<TransientHint*>(
        window->findChild<QObject*>(QStringLiteral("transientHint"), Qt::FindDirectChildrenOnly));
    if (hint)
        hint->setOwner(top);
    else
        hint = new TransientHint(window, top);
    if (window->isVisible())
        hint->writeSoon();
}

void ShowOverOwner(QWidget* window, QWidget* owner)
{
    QWidget* top = owner ? owner->window() : nullptr;
    KeepInFrontOf(window, top);
    if (!window->findChild<QObject*>(QStringLiteral("stayUnminimised"), Qt::FindDirectChildrenOnly))
        new StayUnminimised(window);
    window->show();
    if (top && top != window)
        HoldWhileShown(window, top);
    window->raise();
    window->activateWindow();
}

} // namespace vnk
