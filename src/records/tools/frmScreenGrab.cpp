/*
 * Shows a frameless full-screen window holding a frozen picture of the primary screen, on which a
 * left-button drag selects a rectangle. The press starts the selection, and each move extends it
 * and repaints. The release copies the chosen pixels to the clipboard and emits finished(true)
 * when the part is more than one pixel each way. Esc emits finished(false). Either way the window
 * closes and, through WA_DeleteOnClose, deletes itself.
 */
#include "records/tools/frmScreenGrab.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace vnk {

frmScreenGrab* frmScreenGrab::start()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return nullptr;
    // grabWindow(0) takes the whole screen; without a primary screen nothing is shown and null is
    // returned.
    auto* tool = new frmScreenGrab(screen->grabWindow(0).toImage());
    tool->setGeometry(screen->geometry());
    tool->showFullScreen();
    tool->activateWindow();
    return tool;
}

frmScreenGrab::frmScreenGrab(const QImage& screen, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_screen(screen)
{
    setObjectName(QStringLiteral("frmScreenGrab"));
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Sized in points, not pixels: a 3840×2160 picture at ratio 2 gives a 1920×1080 window.
    resize(screen.deviceIndependentSize().toSize());
}

QRect frmScreenGrab::inPixels(const QRect& logical) const
{
    // On a scaled screen the picture has more pixels than the window has points.
    const qreal ratio = m_screen.devicePixelRatio();
    // At ratio 1.5 the logical rectangle at (10,20) of 100×50 becomes (15,30) of 150×75.
    return QRect(logical.topLeft() * ratio, logical.size() * ratio);
}

void frmScreenGrab::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_screen);
    // The screen dimmed, the chosen part in its own light.
    p.fillRect(rect(), QColor(0, 0, 0, 90));
    const QRect chosen = selection();
    if (m_dragging && !chosen.isEmpty()) {
        // The chosen part is drawn again from the undimmed picture, over the dark layer.
        p.drawImage(chosen, m_screen, inPixels(chosen));
        p.setPen(QPen(QColor(0, 120, 215), 1));
        p.drawRect(chosen.adjusted(0, 0, -1, -1));
    }
}

void frmScreenGrab::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_from = m_to = event->position().toPoint();
    m_dragging = true;
    update();
}

void frmScreenGrab::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    m_to = event->position().toPoint();
    update();
}

void frmScreenGrab::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    m_to = event->position().toPoint();
    // Clipped to the picture, so a drag past the screen's edge copies only real pixels.
    const QRect chosen = inPixels(selection()).intersected(m_screen.rect());
    // A click without a drag gives an empty rectangle, so nothing is taken; a part only one pixel
    // wide or high is refused too.
    const bool taken = chosen.width() > 1 && chosen.height() > 1;
    if (taken) {
        QImage part = m_screen.copy(chosen);
        // Ratio 1, so the clipboard picture counts its pixels at face value.
        part.setDevicePixelRatio(1);
        QGuiApplication::clipboard()->setImage(part);
    }
    emit finished(taken);
    close();
}

void frmScreenGrab::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        emit finished(false);
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace vnk
