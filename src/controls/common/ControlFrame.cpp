/*
 * Draws the border shared by container-like controls and converts colour numbers between
 * property-bag values and 32-bit numbers.
 */
#include "controls/common/ControlFrame.h"

#include "platform/Forms.h"

#include <QPainter>

namespace vnk {

int controlFrameWidth(int borderStyle, int appearance)
{
    // Only border style 1 has a border: one pixel wide for a flat appearance, two for appearance
    // 1.
    if (borderStyle != 1)
        return 0;
    return appearance == 1 ? 2 : 1;
}

void paintControlFrame(QPainter& painter, const QRect& outer, int borderStyle, int appearance, const QColor& back)
{
    painter.fillRect(outer, back);
    const int width = controlFrameWidth(borderStyle, appearance);
    if (width == 0)
        return;
    // The rectangle is shrunk by one because a one-pixel pen's rectangle reaches one pixel past
    // the right and bottom.
    const QRect r = outer.adjusted(0, 0, -1, -1);
    if (width == 1) {
        painter.setPen(QColor(0, 0, 0));
        painter.drawRect(r);
        return;
    }
    // Sunken edge: shadow and dark shadow above and left, highlight and light below and right.
    auto edge = [&painter](const QRect& rc, quint32 topLeft, quint32 bottomRight) {
        painter.setPen(colorFromNumber(topLeft));
        painter.drawLine(rc.topLeft(), rc.topRight());
        painter.drawLine(rc.topLeft(), rc.bottomLeft());
        painter.setPen(colorFromNumber(bottomRight));
        painter.drawLine(rc.bottomLeft(), rc.bottomRight());
        painter.drawLine(rc.topRight(), rc.bottomRight());
    };
    edge(r, 0x80000010u, 0x80000014u);
    // The second edge sits one pixel inside the first, which makes the two-pixel sunken border.
    edge(r.adjusted(1, 1, -1, -1), 0x80000015u, 0x80000016u);
}

quint32 colorNumberFrom(const QVariant& value)
{
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    // Only the low 32 bits are kept, so -1 becomes 0xFFFFFFFF. A value that is not a number gives
    // 0.
    return ok ? static_cast<quint32>(n & 0xFFFFFFFFll) : 0u;
}

QVariant colorNumberValue(quint32 number)
{
    return QVariant(static_cast<qlonglong>(number));
}

} // namespace vnk
