#include "platform/OwnedWindow.h"

#include <QWidget>
#include <QWindow>

namespace vnk {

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
    window->show();
    if (top && top != window) {
        top->setEnabled(false);
        window->setEnabled(true);
    }
    window->raise();
    window->activateWindow();
}

} // namespace vnk
