/*
 * Draws and runs a small picture button of fixed size: facePicture paints one of four 16 × 12
 * faces pixel by pixel, UpdatePicture picks a face from the colour value and the pressed flag, and
 * paintEvent draws that image. A press or a release of the mouse sets the pressed flag, redraws,
 * and emits MouseDown or MouseUp; a left release inside the control also emits Click. The colour
 * and the enabled state are saved and loaded through a property bag, and a loaded colour shows
 * only at the next show, press or release, since ReadProperties does not redraw.
 */
#include "viewer/GraphicButton.h"

#include "controls/common/VbInput.h"
#include "platform/Forms.h"

#include <QBitmap>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vnk::viewer {

namespace {

// The one size of the button: the face image, the fixed size and the size restored on resize all
// use it.
constexpr int kWidth = 16, kHeight = 12;

// A hand with a pointing finger, 32 × 32, its hot spot at the finger's tip.
QCursor handCursor()
{
    // Built once, on the first call, and shared by every button after that.
    static const QCursor cursor = [] {
        QImage img(32, 32, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        QPainterPath path;
        path.moveTo(11, 5);
        path.lineTo(11, 3);
        path.quadTo(12.5, 1, 14, 3);
        path.lineTo(14, 12);
        path.lineTo(17, 12);
        path.lineTo(20, 13);
        path.lineTo(23, 14);
        path.lineTo(24, 16);
        path.lineTo(24, 23);
        path.lineTo(21, 28);
        path.lineTo(12, 28);
        path.lineTo(6, 19);
        path.lineTo(6, 16);
        path.lineTo(8, 16);
        path.lineTo(11, 19);
        path.closeSubpath();
        p.drawPath(path);
        p.end();
        return QCursor(QPixmap::fromImage(img), 12, 5);
    }();
    return cursor;
}

} // namespace

QImage ucGraphicButton::facePicture(Face face)
{
    const bool green = face == GreenUp || face == GreenDown;
    const QColor faceColor = green ? QColor(0x00, 0xFF, 0x00) : QColor(0x00, 0xFF, 0xFF);
    const QColor dark(0x80, 0x80, 0x80), light(0xC0, 0xC0, 0xC0);
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    img.fill(Qt::black);
    // The face covers rows 2 to 9 and columns 2 to 13 inside a black margin.
    for (int y = 2; y <= 9; ++y)
        for (int x = 2; x <= 13; ++x)
            img.setPixelColor(x, y, faceColor);
    // A raised face: white top and left edges, grey bottom and right edges, and light grey at the
    // top right and bottom left corners, so it looks lit from the top left.
    if (face == GreenUp || face == BlueUp) {
        for (int x = 2; x <= 12; ++x)
            img.setPixelColor(x, 2, Qt::white);
        for (int y = 2; y <= 8; ++y)
            img.setPixelColor(2, y, Qt::white);
        for (int y = 3; y <= 9; ++y)
            img.setPixelColor(13, y, dark);
        for (int x = 3; x <= 13; ++x)
            img.setPixelColor(x, 9, dark);
        img.setPixelColor(13, 2, light);
        img.setPixelColor(2, 9, light);
    } else {
        // A pressed face: a dark grey ring on the outer pixels and, inside it, a checker of light
        // grey and the face colour; (3, 3) is light since (0 + 0) % 2 == 0, and (4, 3) shows the
        // face colour.
        for (int y = 2; y <= 9; ++y)
            for (int x = 2; x <= 13; ++x) {
                const bool ring = y == 2 || y == 9 || x == 2 || x == 13;
                const bool lightCell = ((x - 3) + (y - 3)) % 2 == 0;
                img.setPixelColor(x, y, ring ? dark : (lightCell ? light : faceColor));
            }
    }
    return img;
}

ucGraphicButton::ucGraphicButton(QWidget* parent) : QWidget(parent)
{
    setFixedSize(kWidth, kHeight);
    setCursor(handCursor());
}

void ucGraphicButton::setColor(qint32 value)
{
    m_colorValue = value;
    emit PropertyChanged(QStringLiteral("Color"));
    UpdatePicture();
}

void ucGraphicButton::setEnabledState(bool enabled)
{
    setEnabled(enabled);
    emit PropertyChanged(QStringLiteral("Enabled"));
}

// Enabled defaults to true and Color to 0; the picture is left as it was until UpdatePicture next
// runs.
void ucGraphicButton::ReadProperties(const PropertyBag& bag)
{
    setEnabled(bag.read(QStringLiteral("Enabled"), true).toBool());
    m_colorValue = bag.read(QStringLiteral("Color"), 0);
}

void ucGraphicButton::WriteProperties(PropertyBag& bag) const
{
    bag.write(QStringLiteral("Enabled"), isEnabled(), true);
    // An unset colour is written as 0, the same as the default.
    bag.write(QStringLiteral("Color"), m_colorValue.isValid() ? m_colorValue : QVariant(0), 0);
}

void ucGraphicButton::UpdatePicture()
{
    // An unset colour compares equal to 0; a number other than 0 or 1 leaves
    // the face alone.
    const qint64 color = m_colorValue.isValid() ? m_colorValue.toLongLong() : 0;
    // For example, colour 1 while the button is held down gives the BlueDown face.
    if (color == 0)
        m_picture = facePicture(m_pressed ? GreenDown : GreenUp);
    else if (color == 1)
        m_picture = facePicture(m_pressed ? BlueDown : BlueUp);
    else
        return;
    update();
}

void ucGraphicButton::paintEvent(QPaintEvent*)
{
    // Until a face has been chosen nothing is painted over the widget's background.
    if (m_picture.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, m_picture);
}

void ucGraphicButton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    UpdatePicture();
}

void ucGraphicButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Holds the size at 16 × 12 whatever a layout asks; the comparison keeps the resize from
    // asking for yet another resize once the size is right.
    if (size() != QSize(kWidth, kHeight))
        resize(kWidth, kHeight);
}

void ucGraphicButton::mousePressEvent(QMouseEvent* event)
{
    // The flag is set before the redraw so the pressed face shows while the button is held.
    m_pressed = true;
    UpdatePicture();
    const QPointF pos = event->position();
    emit MouseDown(vbButton(event->button()), vbShift(event->modifiers()), float(pos.x()), float(pos.y()));
}

void ucGraphicButton::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    UpdatePicture();
    const QPointF pos = event->position();
    emit MouseUp(vbButton(event->button()), vbShift(event->modifiers()), float(pos.x()), float(pos.y()));
    // A click is a press and a release of the left button on the control.
    if (event->button() == Qt::LeftButton && rect().contains(pos.toPoint()))
        emit Click();
}

} // namespace vnk::viewer
