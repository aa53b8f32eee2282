/*
 * Draws the program's picture with QPainter at five sizes and caches the set in one QIcon, built
 * on the first call; later calls return that same icon.
 */
#include "core/about/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vnk {

static QPixmap drawIcon(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // m is a sixteenth of the side, and the rounded square keeps that margin all round: at 32
    // pixels m is 2, so the square spans 2 to 30.
    const qreal m = size / 16.0;
    QRectF r(m, m, size - 2 * m, size - 2 * m);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(0x3A, 0x5F, 0xB0));
    g.setColorAt(1, QColor(0x12, 0x2A, 0x66));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, size / 6.0, size / 6.0);
    // A stylised "V" over an open book.
    QPainterPath v;
    v.moveTo(size * 0.25, size * 0.25);
    v.lineTo(size * 0.5, size * 0.72);
    v.lineTo(size * 0.75, size * 0.25);
    QPen pen(Qt::white, size / 9.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(v);
    p.setPen(QPen(QColor(0xFF, 0xD8, 0x60), size / 20.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(size * 0.22, size * 0.82), QPointF(size * 0.78, size * 0.82));
    return pm;
}

QIcon ProgramIcon()
{
    // The static is built once and shared by the window, the tray and the About box.
    static const QIcon icon = [] {
        QIcon i;
        for (int s : {16, 24, 32, 48, 64})
            i.addPixmap(drawIcon(s));
        return i;
    }();
    return icon;
}

} // namespace vnk
