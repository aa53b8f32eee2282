#include "platform/OwnedWindow.h"

#include "platform/MainHold.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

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

} // namespace

void ShowOverOwner(QWidget* window, QWidget* owner)
{
    QWidget* top = owner ? owner->window() : nullptr;
    if (top && top != window) {
        // The native windows exist before the window manager sees the new one.
        top->winId();
        window->winId();
        if (QWindow* handle = window->windowHandle())
            handle->setTransientParent(top->windowHandle());
    }
    if (!window->findChild<QObject*>(QStringLiteral("stayUnminimised"), Qt::FindDirectChildrenOnly))
        new StayUnminimised(window);
    window->show();
    if (top && top != window)
        HoldWhileShown(window, top);
    window->raise();
    window->activateWindow();
}

} // namespace vnk
