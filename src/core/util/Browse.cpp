/*
 * Folder choice passes straight to the platform dialog, and window dragging releases any mouse
 * grab and then asks the top-level window's native handle to start a system move.
 */
#include "core/util/Browse.h"
#include "platform/FileDialogs.h"

#include <QWidget>
#include <QWindow>

namespace vnk {

QString BrowseForFolder(QWidget* owner, const QString& prompt)
{
    return ChooseFolder(owner, prompt);
}

bool DragForm(QWidget* window)
{
    if (!window)
        return false;
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    // The move starts on the top-level window, so any child widget may pass itself; the result is
    // false when that window has no native handle yet.
    QWidget* top = window->window();
    QWindow* handle = top->windowHandle();
    return handle && handle->startSystemMove();
}

} // namespace vnk
