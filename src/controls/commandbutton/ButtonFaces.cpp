/*
 * Paints the push button's looks straight into a QImage, pixel by pixel. A face (normal, pressed
 * or disabled) fills the whole image, then a hover or focus ring may follow, then the frame; each
 * later call overwrites pixels of the earlier ones, so that order matters. Every drawing goes
 * through pixel, which drops coordinates outside the image, so offsets such as w - 3 on a very
 * small image are simply clipped. Gradients come from colours that step down row by row until
 * their blue part falls below a floor.
 */
#include "controls/commandbutton/ButtonFaces.h"

namespace vnk::faces {

void pixel(QImage& img, int x, int y, QColor c)
{
    if (x >= 0 && y >= 0 && x < img.width() && y < img.height())
        img.setPixelColor(x, y, c);
}

void line(QImage& img, int x0, int y0, int x1, int y1, QColor c, int pen)
{
    // A pen of 4 gives from = -2, so rows y-2 to y+1 are covered; a pen of 1 covers only the line
    // itself.
    const int from = -(pen / 2);
    // Only horizontal and vertical lines are drawn. A diagonal draws nothing, and so does a single
    // point whose two ends match, since the end coordinate is exclusive.
    if (y0 == y1) {
        for (int x = x0; x < x1; ++x)
            for (int k = 0; k < pen; ++k)
                pixel(img, x, y0 + from + k, c);
    } else if (x0 == x1) {
        for (int y = y0; y < y1; ++y)
            for (int k = 0; k < pen; ++k)
                pixel(img, x0 + from + k, y, c);
    }
}

namespace {

void frameRect(QImage& img, QColor c)
{
    const int w = img.width(), h = img.height();
    line(img, 0, 0, w, 0, c);
    line(img, 0, h - 1, w, h - 1, c);
    line(img, 0, 0, 0, h, c);
    line(img, w - 1, 0, w - 1, h, c);
}

void pixels(QImage& img, std::initializer_list<QPoint> points, QColor c)
{
    for (const QPoint& p : points)
        pixel(img, p.x(), p.y(), c);
}

// A colour that steps down by (dr, dg, db) after each row while its blue part
// stays at or above a threshold.
struct Ramp {
    int r, g, b;
    void step(int dr, int dg, int db, int minBlue)
    {
        // The floor is checked before stepping, so blue can end up to db below minBlue: stepping
        // 253 down by 1 with a floor of 230 stops at 229.
        if (b >= minBlue) {
            r -= dr;
            g -= dg;
            b -= db;
        }
    }
    QColor color() const { return QColor(r, g, b); }
};

} // namespace

void DrawNormalFace(QImage& img, QColor back)
{
    img.fill(back);
    const int w = img.width(), h = img.height();
    // Row 3 starts at (255,255,253). After 24 steps blue reaches 229 and the ramp holds
    // (231,231,229) for the rest of a tall face. Each row stops before column w-1, which keeps the
    // back fill until the frame covers it.
    Ramp c{255, 255, 253};
    for (int y = 3; y <= h - 3; ++y) {
        line(img, 0, y, w - 1, y, c.color());
        c.step(1, 1, 1, 230);
    }
    line(img, 0, h - 2, w - 1, h - 2, QColor(214, 208, 197));
    line(img, 0, h - 3, w - 1, h - 3, QColor(226, 223, 214));
    line(img, 0, h - 4, w - 1, h - 4, QColor(236, 235, 230));
}

void DrawPressedFace(QImage& img, QColor back)
{
    img.fill(back);
    const int w = img.width(), h = img.height();
    Ramp c{226, 225, 218};
    // Each pass paints a four-row band around y: y = 3 covers rows 1 to 4 and y = 7 covers rows 5
    // to 8, so the bands tile without gaps. Rows 1 and 2 are then repainted as the darker top
    // shadow.
    for (int y = 3; y <= h - 2; y += 4) {
        line(img, 0, y, w - 1, y, c.color(), 4);
        c.step(1, 1, 1, 218);
    }
    line(img, 0, 1, w - 1, 1, QColor(209, 204, 192));
    line(img, 0, 2, w - 1, 2, QColor(220, 216, 207));
    line(img, 0, h - 3, w - 1, h - 3, QColor(234, 233, 227));
    line(img, 0, h - 2, w - 1, h - 2, QColor(242, 241, 238));
}

void DrawDisabledFace(QImage& img)
{
    const int w = img.width(), h = img.height();
    img.fill(QColor(245, 244, 234));
    frameRect(img, QColor(201, 199, 186));
    // The corners are softened in two shades: the pixels beside each corner first, then a lighter
    // inner diagonal pixel.
    pixels(img, {{0, 1}, {1, 1}, {1, 0}, {w - 2, 0}, {w - 2, 1}, {w - 1, 1}, {0, h - 2}, {1, h - 2}, {1, h - 1},
                 {w - 1, h - 2}, {w - 2, h - 2}, {w - 2, h - 1}},
           QColor(216, 213, 199));
    pixels(img, {{1, 2}, {2, 1}, {w - 3, 1}, {w - 2, 2}, {1, h - 3}, {2, h - 2}, {w - 2, h - 3}, {w - 3, h - 2}},
           QColor(234, 233, 222));
}

void DrawHoverRing(QImage& img)
{
    const int w = img.width(), h = img.height();
    line(img, 2, 1, w - 2, 1, QColor(255, 240, 207));
    line(img, 1, 2, w - 1, 2, QColor(253, 216, 137));
    // The outer sides fall by (1,3,7) per row until blue drops below 49. That takes 16 steps and
    // leaves (238,175,42) for the remaining rows.
    Ramp outer{254, 223, 154};
    for (int y = 2; y <= h - 3; ++y) {
        line(img, 1, y, 1, y + 1, outer.color());
        line(img, w - 2, y, w - 2, y + 1, outer.color());
        outer.step(1, 3, 7, 49);
    }
    Ramp inner{252, 210, 121};
    for (int y = 3; y <= h - 3; ++y) {
        line(img, 2, y, 2, y + 1, inner.color());
        line(img, w - 3, y, w - 3, y + 1, inner.color());
        inner.step(1, 4, 8, 57);
    }
    // Uses the inner ramp's colour where it stopped, so the bottom inner row matches the lowest
    // side pixels.
    line(img, 3, h - 3, w - 1, h - 3, inner.color());
    line(img, 2, h - 2, w - 2, h - 2, QColor(229, 151, 0));
}

void DrawFocusRing(QImage& img)
{
    const int w = img.width(), h = img.height();
    line(img, 2, 1, w - 2, 1, QColor(206, 231, 251));
    line(img, 1, 2, w - 1, 2, QColor(188, 212, 246));
    Ramp side{186, 211, 246};
    for (int y = 3; y <= h - 4; ++y) {
        // A vertical line with pen 2 covers columns x-1 and x, so the sides sit at columns 1-2 and
        // w-3 to w-2.
        line(img, 2, y, 2, y + 1, side.color(), 2);
        line(img, w - 2, y, w - 2, y + 1, side.color(), 2);
        side.step(4, 3, 1, 228);
    }
    line(img, 1, h - 3, w - 2, h - 3, side.color());
    pixel(img, 2, h - 2, QColor(77, 125, 193));
    line(img, 3, h - 2, w - 3, h - 2, QColor(97, 125, 229));
    pixel(img, w - 3, h - 2, QColor(77, 125, 193));
}

void DrawFrame(QImage& img)
{
    const int w = img.width(), h = img.height();
    // The corner pixels (0,0) and the like are not lightened here; the button's mask cuts them
    // off.
    frameRect(img, QColor(0, 60, 116));
    pixels(img, {{0, 1}, {1, 0}, {w - 2, 0}, {w - 1, 1}, {0, h - 2}, {1, h - 1}, {w - 1, h - 2}, {w - 2, h - 1}},
           QColor(122, 149, 168));
    pixels(img, {{1, 1}, {w - 2, 1}, {1, h - 2}, {w - 2, h - 2}}, QColor(37, 87, 131));
}

} // namespace vnk::faces
