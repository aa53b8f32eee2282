#pragma once
// The border and background shared by our container-like controls: none,
// a flat single line, or the sunken three-dimensional edge.
#include <QColor>
#include <QRect>
#include <QVariant>

class QPainter;

namespace vnk {

// Width in pixels of the border on each side.
int controlFrameWidth(int borderStyle, int appearance);
// Fills the whole rectangle with the back colour and draws the border.
void paintControlFrame(QPainter& painter, const QRect& outer, int borderStyle, int appearance, const QColor& back);
// A colour number as kept in a property bag (system colours have the high bit set).
quint32 colorNumberFrom(const QVariant& value);
QVariant colorNumberValue(quint32 number);

} // namespace vnk
