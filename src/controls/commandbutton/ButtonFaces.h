#pragma once
// The push button's faces, rings and frame, drawn pixel by pixel onto the
// button's surface. A line covers its start point and not its end point; a
// pen n pixels wide covers n rows (or columns) from n/2 before the line on.
#include <QColor>
#include <QImage>

namespace vnk::faces {

void line(QImage& img, int x0, int y0, int x1, int y1, QColor c, int pen = 1);
void pixel(QImage& img, int x, int y, QColor c);

void DrawNormalFace(QImage& img, QColor back);
void DrawPressedFace(QImage& img, QColor back);
void DrawDisabledFace(QImage& img);
void DrawHoverRing(QImage& img);
void DrawFocusRing(QImage& img);
void DrawFrame(QImage& img);

} // namespace vnk::faces
