#include "core/util/Browse.h"

#include <QFileDialog>
#include <QWidget>
#include <QWindow>

namespace vnk {

QString BrowseForFolder(QWidget* owner, const QString& prompt)
{
    return QFileDialog::getExistingDirectory(owner, prompt, QString(), QFileDialog::ShowDirsOnly);
}

bool DragForm(QWidget* window)
{
    if (!window)
        return false;
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    QWidget* top = window->window();
    QWindow* handle = top->windowHandle();
    return handle && handle->startSystemMove();
}

} // namespace vnk
