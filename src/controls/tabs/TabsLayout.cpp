/*
 * Computes, in pixels, where the body and each tab of a strip stand for one of eight styles, which
 * tab a point falls in, and where a caption goes inside a tab. tabsGeometry builds the
 * TabsGeometry that tabsHitTest and the painter then read, and tabsCaptionPos works on one of its
 * tab rectangles. Styles 0 and 1 put the tabs above the body, 2 and 3 below, 4 and 6 to the left
 * and 5 and 7 to the right; the even style of each pair starts the tabs at the near end and the
 * odd one at the far end, except that 6 starts at the bottom.
 */
#include "controls/tabs/TabsLayout.h"

namespace vnk {

TabsGeometry tabsGeometry(int style, int tabs, int selected, int w, int h, int W, int H)
{
    // A stored style outside the known ones draws as the default.
    if (style < 0 || style > 7)
        style = 0;
    TabsGeometry g;
    // The body gives up h rows or w columns to the strip, and the selected tab gets no edge on the
    // side that meets the body, so the two look joined.
    switch (style) {
    case 0: case 1: g.body = {0, h, W, H}; g.selectedEdges = EdgeLeft | EdgeTop | EdgeRight; break;
    case 2: case 3: g.body = {0, 0, W, H - h}; g.selectedEdges = EdgeLeft | EdgeRight | EdgeBottom; break;
    case 4: case 6: g.body = {w, 0, W, H}; g.selectedEdges = EdgeLeft | EdgeTop | EdgeBottom; break;
    default: g.body = {0, 0, W - w, H}; g.selectedEdges = EdgeTop | EdgeRight | EdgeBottom; break;
    }
    const int n = tabs;
    for (int i = 1; i <= n; ++i) {
        int left = 0, top = 0;
        switch (style) {
        case 0: left = (i - 1) * w; top = 0; break;
        // Right-aligned tabs end at the far edge. For example, with W=300, w=70 and n=2, tab 1
        // starts at 159 and tab 2 at 229, and tab 2's full right of 229+71 is exactly 300.
        case 1: left = W - (n - i + 1) * w - 1; top = 0; break;
        case 2: left = (i - 1) * w; top = H - h - 1; break;
        case 3: left = W - (n - i + 1) * w - 1; top = H - h - 1; break;
        case 4: left = 0; top = (i - 1) * h; break;
        case 5: left = W - w - 1; top = (i - 1) * h; break;
        case 6: left = 0; top = H - (n - i + 1) * h - 1; break;
        default: left = W - w - 1; top = H - (n - i + 1) * h - 1; break;
        }
        // Neighbours share one pixel, and a tab reaches one pixel into the body.
        const TabsRect full{left, top, left + w + 1, top + h + 1};
        g.full.push_back(full);
        // Only the selected tab fills and hits its whole rectangle. The others shrink by one pixel
        // on the left and top, and drop their exclusive right and bottom.
        g.hit.push_back(i == selected ? full : TabsRect{left + 1, top + 1, left + w, top + h});
    }
    return g;
}

int tabsHitTest(const TabsGeometry& g, int x, int y)
{
    // The tabs are tried in order and the first hit wins, so where two rectangles share a pixel
    // the lower-numbered tab takes the click.
    for (size_t i = 0; i < g.hit.size(); ++i)
        if (g.hit[i].hits(x, y))
            return static_cast<int>(i) + 1;
    return 0;
}

QPointF tabsCaptionPos(const TabsRect& r, int alignment, double tw, double th)
{
    // An alignment outside 0..8 is treated as 4, which centres the caption both ways.
    if (alignment < 0 || alignment > 8)
        alignment = 4;
    double x = 0, y = 0;
    switch (alignment % 3) {
    case 0: x = r.left + 3; break;
    // As an example, a tab from 0 to 71 with tw=30 gives x = 35.5 + 0 - 15 - 1 = 19.5.
    case 1: x = (r.right - r.left) / 2.0 + r.left - tw / 2 - 1; break;
    default: x = r.right - tw - 4; break;
    }
    // alignment / 3 picks the row (0 top, 1 middle, 2 bottom), just as alignment % 3 picks the
    // column.
    switch (alignment / 3) {
    case 0: y = r.top + 2; break;
    case 1: y = (r.bottom - r.top) / 2.0 + r.top - th / 2 - 1; break;
    default: y = r.bottom - th - 2; break;
    }
    return {x, y};
}

} // namespace vnk
