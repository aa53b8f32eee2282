/*
 * A flat button whose look is just a face colour and a caption rectangle. DrawButton maps a state
 * to a colour, and DrawCaption sets the text rectangle and schedules a paint that fills the face
 * and centres the caption. Its shape is a widget mask, rebuilt on each resize, made of a thin
 * outer ring and an inset face. Moves inside show the hover colour; leaving, or moving outside,
 * restores the normal colour and raises MouseLeave. A left release inside raises Click, and keys
 * are only reported.
 */
#include "controls/maxbutton/TMaxButton.h"

#include "controls/common/ControlFrame.h"
#include "controls/common/VbInput.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <cmath>

namespace vnk {

namespace {
constexpr quint32 kAmbientFore = 0x80000012u;

// A rectangle whose corners are cut by a small ellipse (one pixel each).
QRegion roundRect(int left, int top, int right, int bottom)
{
    // A zero or negative size gives an empty region: for w = 6 the inset face (3 to 3) is empty
    // and only the ring remains.
    if (right <= left || bottom <= top)
        return {};
    QRegion r(left, top, right - left, bottom - top);
    for (const QPoint& c : {QPoint(left, top), QPoint(right - 1, top), QPoint(left, bottom - 1),
                            QPoint(right - 1, bottom - 1)})
        r -= QRegion(c.x(), c.y(), 1, 1);
    return r;
}
} // namespace

QRegion TMaxButton::buttonRegion(int w, int h)
{
    // Subtracting the 1-inset shape from the outer one leaves a one-pixel ring. The face starts 3
    // pixels in, so pixels 1 and 2 from each edge fall outside the mask. For 20 by 10 the face
    // spans x 3 to 16 and y 3 to 6.
    const QRegion ring = roundRect(0, 0, w, h).xored(roundRect(1, 1, w - 1, h - 1));
    return ring.united(roundRect(3, 3, w - 3, h - 3));
}

TMaxButton::TMaxButton(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // A new button: enabled, black caption, the window's font, no caption.
    setEnabled(true);
    m_foreColor = 0;
}

void TMaxButton::setCaption(const QString& caption)
{
    m_caption = caption;
    emit PropertyChanged(QStringLiteral("Caption"));
    repaintState();
}

void TMaxButton::setForecolor(quint32 colorNumber)
{
    m_foreColor = colorNumber;
    emit PropertyChanged(QStringLiteral("ForeColor"));
    repaintState();
}

void TMaxButton::DrawButton(int state)
{
    switch (state) {
    case Normal: m_face = QColor(224, 224, 224); break;
    case Pressed: m_face = QColor(232, 232, 232); break;
    case Disabled: m_face = QColor(201, 199, 186); break;
    case Hover: m_face = QColor(245, 245, 245); break;
    default: break; // any other state keeps the face colour
    }
    DrawCaption(state == Pressed);
}

void TMaxButton::DrawCaption(bool pressed)
{
    m_pressedLook = pressed;
    const int sw = width(), sh = height();
    // Pressed insets the text by 7 at the top left and by 6 at the bottom right, instead of 4 all
    // round. For width 80 the text spans 4 to 75 normally and 7 to 73 pressed, which moves its
    // centre half a pixel right.
    m_textRect = pressed ? QRect(QPoint(7, 7), QPoint(sw - 6 - 1, sh - 6 - 1))
                         : QRect(QPoint(4, 4), QPoint(sw - 4 - 1, sh - 4 - 1));
    update();
}

void TMaxButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_face);
    p.setFont(font());
    p.setPen(colorFromNumber(m_foreColor));
    // The whole caption on one line, centred both ways.
    p.drawText(m_textRect, Qt::AlignCenter | Qt::TextSingleLine, m_caption);
}

void TMaxButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The mask is rebuilt for the new size and the text rectangle reset to the unpressed layout;
    // the face colour is kept.
    setMask(buttonRegion(width(), height()));
    DrawCaption(false);
}

void TMaxButton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        emit PropertyChanged(QStringLiteral("Enabled"));
        repaintState();
    } else if (event->type() == QEvent::FontChange) {
        emit PropertyChanged(QStringLiteral("Font"));
        repaintState();
    }
}

void TMaxButton::mouseMoveEvent(QMouseEvent* e)
{
    if (!isEnabled())
        return;
    const QPointF pos = e->position();
    // The bounds include width and height. Each move inside sets the hover colour, which replaces
    // a pressed face while the button is held.
    if (pos.x() >= 0 && pos.x() <= width() && pos.y() >= 0 && pos.y() <= height()) {
        m_hovering = true;
        DrawButton(Hover);
        emit MouseMove(vbButton(e->buttons()), vbShift(e->modifiers()), pos.x(), pos.y());
    } else {
        // Moves outside arrive while a held button keeps the mouse grabbed. Each one restores the
        // normal face and emits MouseLeave.
        pointerOutside();
    }
}

void TMaxButton::pointerOutside()
{
    m_hovering = false;
    DrawButton(Normal);
    emit MouseLeave();
}

void TMaxButton::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // The first move outside: the pointer has left the button.
    if (isEnabled() && m_hovering)
        pointerOutside();
}

void TMaxButton::mousePressEvent(QMouseEvent* e)
{
    DrawButton(Pressed);
    emit MouseDown(vbButton(e->button()), vbShift(e->modifiers()), e->position().x(), e->position().y());
}

void TMaxButton::mouseReleaseEvent(QMouseEvent* e)
{
    // The face returns to Normal even when the pointer is still over the button.
    DrawButton(Normal);
    emit MouseUp(vbButton(e->button()), vbShift(e->modifiers()), e->position().x(), e->position().y());
    // Click needs the left button and a release point inside the rectangle, corner pixels
    // included.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit Click();
}

void TMaxButton::keyPressEvent(QKeyEvent* e)
{
    emit KeyDown(e->key(), vbShift(e->modifiers()));
    if (!e->text().isEmpty())
        emit KeyPress(e->text().at(0).unicode());
}

void TMaxButton::keyReleaseEvent(QKeyEvent* e)
{
    emit KeyUp(e->key(), vbShift(e->modifiers()));
}

void TMaxButton::ReadProperties(const PropertyBag& bag)
{
    const QFont ambientFont = parentWidget() ? parentWidget()->font() : QApplication::font();
    // Changing the enabled flag or the font triggers changeEvent, which repaints the state. The
    // caption is assigned without a repaint of its own.
    setEnabled(bag.read(QStringLiteral("Enabled"), true).toBool());
    m_caption = bag.read(QStringLiteral("Caption"), QStringLiteral("Tmax")).toString();
    setFont(bag.read(QStringLiteral("Font"), ambientFont).value<QFont>());
    // The fore colour takes effect at the next paint, because paintEvent reads it each time.
    m_foreColor = colorNumberFrom(bag.read(QStringLiteral("ForeColor"), colorNumberValue(kAmbientFore)));
}

void TMaxButton::WriteProperties(PropertyBag& bag) const
{
    const QFont ambientFont = parentWidget() ? parentWidget()->font() : QApplication::font();
    bag.write(QStringLiteral("Enabled"), isEnabled(), true);
    // Left out only when it equals what reading would give back, so an empty
    // caption is stored and reads back empty.
    bag.write(QStringLiteral("Caption"), m_caption, QStringLiteral("Tmax"));
    bag.write(QStringLiteral("Font"), font(), ambientFont);
    bag.write(QStringLiteral("ForeColor"), colorNumberValue(m_foreColor), colorNumberValue(kAmbientFore));
}

} // namespace vnk
