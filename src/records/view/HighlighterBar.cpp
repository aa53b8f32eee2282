/*
 * Builds the marker tool bar as six auto-raised tool buttons in a row. The first is disabled and
 * only names the bar, and the other five are checkable, each tied to a colour key. Icons are drawn
 * at run time: a pen in the button's colour, or an eraser for white. A click on a colour button
 * emits ButtonClick with the button's 1-based number, its key and its checked state. Lookups by
 * number or key, setDown and releaseAll read and set the checked state without emitting
 * ButtonClick.
 */
#include "records/view/HighlighterBar.h"

#include "platform/Forms.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace vnk {

namespace {

// A highlighter pen in the button's colour; white draws an eraser.
QIcon markerIcon(const QColor& colour, bool eraser)
{
    // Drawn on a transparent 16 by 16 pixmap; the half-pixel coordinates put the one-pixel outline
    // on pixel centres.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(80, 80, 80), 1));
    if (eraser) {
        p.setBrush(QColor(250, 250, 250));
        p.drawRoundedRect(QRectF(2.5, 5.5, 11, 6), 1.5, 1.5);
        p.setBrush(QColor(230, 150, 150));
        p.drawRect(QRectF(2.5, 5.5, 4, 6));
    } else {
        QPainterPath tip;
        tip.moveTo(2, 14);
        tip.lineTo(4, 10);
        tip.lineTo(6, 12);
        tip.closeSubpath();
        p.setBrush(colour);
        p.drawPath(tip);
        p.save();
        // The barrel is drawn around the origin, then turned 45 degrees anticlockwise about (8.5,
        // 7.5) so that it leans toward the tip in the lower left.
        p.translate(8.5, 7.5);
        p.rotate(-45);
        p.drawRoundedRect(QRectF(-6, -2.5, 11, 5), 1, 1);
        p.restore();
    }
    return QIcon(pm);
}

} // namespace

QStringList HighlighterBar::colourKeys()
{
    return {QStringLiteral("white"), QStringLiteral("yellow"), QStringLiteral("green"), QStringLiteral("blue"),
            QStringLiteral("red")};
}

QString HighlighterBar::colourOf(const QString& key)
{
    // An unknown key returns an empty string, the same as white.
    static const QHash<QString, QString> colours = {
        {QStringLiteral("white"), QString()},          {QStringLiteral("yellow"), QStringLiteral("#FFFF80")},
        {QStringLiteral("green"), QStringLiteral("#00FF00")}, {QStringLiteral("blue"), QStringLiteral("#0080FF")},
        {QStringLiteral("red"), QStringLiteral("#FF0000")},
    };
    return colours.value(key);
}

HighlighterBar::HighlighterBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tbrMarker"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    const QStringList tips = {QStringLiteral("荧光笔"), QStringLiteral("白荧光笔"), QStringLiteral("黄荧光笔"),
                              QStringLiteral("绿荧光笔"), QStringLiteral("蓝荧光笔"), QStringLiteral("红荧光笔")};
    // Index 0 holds an invalid colour that is never used, since button 1 draws its own fixed
    // colour; indexes 1 to 5 follow the order of the colour keys.
    const QList<QColor> colours = {QColor(), Qt::white, QColor(0xFF, 0xFF, 0x80), QColor(0x00, 0xFF, 0x00),
                                   QColor(0x00, 0x80, 0xFF), QColor(0xFF, 0x00, 0x00)};
    for (int i = 0; i < 6; ++i) {
        auto* b = new QToolButton(this);
        b->setToolTip(tips[i]);
        b->setAutoRaise(true);
        b->setFixedSize(twipsToPixels(360), twipsToPixels(330));
        if (i == 0) {
            // Button 1 only names the bar.
            b->setIcon(markerIcon(QColor(0xFF, 0xCE, 0x9D), false));
            b->setEnabled(false);
        } else {
            // Loop index i takes key i - 1: i = 1, the second button, is white.
            const QString key = colourKeys()[i - 1];
            b->setObjectName(key);
            b->setCheckable(true);
            b->setIcon(markerIcon(colours[i], key == QLatin1String("white")));
            // i is 0-based, so i + 1 is the button's number: the yellow button, at i = 2, reports
            // 3.
            connect(b, &QToolButton::clicked, this, [this, i, key](bool down) { emit ButtonClick(i + 1, key, down); });
        }
        layout->addWidget(b);
        m_buttons.append(b);
    }
}

QToolButton* HighlighterBar::button(int index) const
{
    // Numbered from 1: button(1) is the disabled first button, and 0 or 7 gives null.
    return index >= 1 && index <= m_buttons.size() ? m_buttons[index - 1] : nullptr;
}

QToolButton* HighlighterBar::button(const QString& key) const
{
    const int i = colourKeys().indexOf(key);
    // The key's place is moved one past the first button: yellow, at 1 among the keys, is
    // m_buttons[2], button 3.
    return i < 0 ? nullptr : m_buttons[i + 1];
}

bool HighlighterBar::isDown(const QString& key) const
{
    QToolButton* b = button(key);
    return b && b->isChecked();
}

void HighlighterBar::setDown(const QString& key, bool down)
{
    // setChecked changes the state without a clicked signal, so no ButtonClick follows.
    if (QToolButton* b = button(key))
        b->setChecked(down);
}

void HighlighterBar::releaseAll()
{
    for (const QString& key : colourKeys())
        setDown(key, false);
}

} // namespace vnk
