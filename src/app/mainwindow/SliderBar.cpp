/*
 * Turns mouse presses, moves and releases on the bar into its MouseDown, MouseMove and MouseUp
 * signals.
 */
#include "app/mainwindow/SliderBar.h"

#include "platform/Forms.h"

#include <QMouseEvent>

namespace vnk {

SliderBar::SliderBar(Qt::Orientation orientation, QWidget* parent) : QWidget(parent)
{
    // A vertical bar is dragged sideways, so it shows the horizontal resize cursor.
    setCursor(orientation == Qt::Vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
}

void SliderBar::mousePressEvent(QMouseEvent*)
{
    emit MouseDown();
}

void SliderBar::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // The position is relative to the bar and is sent in twips.
    emit MouseMove(pixelsToTwips(p.x()), pixelsToTwips(p.y()));
}

void SliderBar::mouseReleaseEvent(QMouseEvent*)
{
    emit MouseUp();
}

} // namespace vnk
