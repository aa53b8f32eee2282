#include "controls/resizer/ResizerLayout.h"

#include <cmath>
#include <utility>

namespace vnk {

namespace {

int snapped(double v, int unit)
{
    if (unit <= 1)
        return static_cast<int>(std::nearbyint(v));
    return static_cast<int>(std::nearbyint(v / unit)) * unit;
}

// Moves a child as the window system would: a negative size is refused and
// the child keeps its place (the pass then goes on with the next step).
bool moveChild(ResizerChild& c, double left, double top, double width, double height, int unit)
{
    if (width < 0 || height < 0)
        return false;
    c.left = snapped(left, unit);
    c.top = snapped(top, unit);
    c.width = snapped(width, unit);
    c.height = snapped(height, unit);
    return true;
}

void transpose(ResizerChild& c)
{
    std::swap(c.left, c.top);
    std::swap(c.width, c.height);
}

void fillClient(ResizerChild& c, const ResizerBox& box)
{
    c.shown = true;
    if (c.listView)
        moveChild(c, -15, -15, box.innerWidth + 30.0, box.innerHeight + 30.0, box.unit);
    else
        moveChild(c, 0, 0, box.innerWidth, box.innerHeight, box.unit);
}

} // namespace

int resizerChildOfPane(bool invertControls, int pane)
{
    const int first = (pane == 1) ? 0 : 1;
    return invertControls ? 1 - first : first;
}

ResizerLayoutResult resizerLayout(const ResizerSettings& s, const ResizerBox& box, const ResizerChildren& children,
                                  ResizerBuild build)
{
    ResizerLayoutResult r;
    r.children = children;
    ResizerChildren& c = r.children;
    if (!c[0].exists || !c[1].exists)
        return r;

    // A pane switched off: move it out of view and let the other fill the control.
    for (int hidden = 0; hidden < 2; ++hidden) {
        if (s.visibleFlag[hidden])
            continue;
        c[hidden].shown = false;
        c[hidden].left = box.outerWidth;
        fillClient(c[1 - hidden], box);
        return r;
    }

    ResizerChild& p1 = c[resizerChildOfPane(s.invertControls, 1)];
    ResizerChild& p2 = c[resizerChildOfPane(s.invertControls, 2)];
    const int sep = s.separatorSize;
    const int min1 = s.minSize[resizerChildOfPane(s.invertControls, 1)];
    const int min2 = s.minSize[resizerChildOfPane(s.invertControls, 2)];

    // Both switched on but one was hidden (by us or by the host): show both and split anew.
    if (!c[0].shown || !c[1].shown) {
        c[0].shown = c[1].shown = true;
        if (s.orientation == 0) {
            if (p1.webBrowser && build == ResizerBuild::Program) {
                moveChild(p1, p1.left, p1.top, p1.width, p1.height - 1600.0, box.unit);
                moveChild(p2, p2.left, p2.top, p2.width, p2.height + 1600.0, box.unit);
            } else {
                const int half = (box.outerHeight - sep) / 2;
                moveChild(p1, p1.left, p1.top, p1.width, half, box.unit);
                moveChild(p2, p2.left, p2.top, p2.width, half, box.unit);
            }
            r.paneMoved = (build == ResizerBuild::Program);
        } else if (s.orientation == 1) {
            const int half = (box.outerWidth - sep) / 2;
            moveChild(p1, p1.left, p1.top, half, p1.height, box.unit);
            moveChild(p2, p2.left, p2.top, half, p2.height, box.unit);
        }
    }

    if (s.orientation != 0 && s.orientation != 1)
        return r; // an unknown orientation only shows the panes
    // Side by side is the stacked arithmetic on transposed coordinates.
    const bool stacked = s.orientation == 0;
    r.pointer = stacked ? ResizerPointer::SizeNS : ResizerPointer::SizeWE;
    if (!stacked) {
        transpose(p1);
        transpose(p2);
    }
    const int innerAlong = stacked ? box.innerHeight : box.innerWidth;
    const int innerAcross = stacked ? box.innerWidth : box.innerHeight;
    // Held in 32 bits: a pane taller than 32767 twips is an ordinary pane.
    int e = (stacked && build == ResizerBuild::Viewer) ? 2000 : p1.height;
    if (e < min1)
        e = min1;
    else if (innerAlong - e - sep < min2)
        e = innerAlong - sep - min2;
    int t;
    if (p1.listView) {
        moveChild(p1, -15, -15, innerAcross + 30.0, e, box.unit);
        t = p1.height - 30;
    } else {
        moveChild(p1, 0, 0, innerAcross, e, box.unit);
        t = p1.height;
    }
    if (p2.listView)
        moveChild(p2, -15, t + sep - 15.0, innerAcross + 30.0, innerAlong - t - sep, box.unit);
    else
        moveChild(p2, 0, t + sep, innerAcross, innerAlong - t - sep, box.unit);
    if (!stacked) {
        transpose(p1);
        transpose(p2);
    }
    return r;
}

ResizerDragResult resizerDrag(const ResizerSettings& s, const ResizerChildren& children, double lastPos, double pos,
                              ResizerBuild build)
{
    ResizerDragResult r;
    r.children = children;
    r.lastPos = lastPos;
    ResizerChildren& c = r.children;
    if (!c[0].exists || !c[1].exists)
        return r;
    ResizerChild& p1 = c[resizerChildOfPane(s.invertControls, 1)];
    ResizerChild& p2 = c[resizerChildOfPane(s.invertControls, 2)];
    const int min1 = s.minSize[resizerChildOfPane(s.invertControls, 1)];
    const int min2 = s.minSize[resizerChildOfPane(s.invertControls, 2)];
    const bool stacked = s.orientation == 0;
    if (!stacked && s.orientation != 1)
        return r;

    if (!stacked) {
        transpose(p1);
        transpose(p2);
    }
    double p0 = lastPos;
    if (p1.height + (pos - p0) < min1)
        p0 = p1.height + pos - min1; // pane 1 ends exactly at its minimum
    if (p2.height - (pos - p0) < min2)
        p0 = pos + min2 - p2.height; // pane 2 ends exactly at its minimum; this one wins
    const double d = pos - p0;
    moveChild(p1, p1.left, p1.top, p1.width, p1.height + d, 1);
    moveChild(p2, p2.left, p2.top + d, p2.width, p2.height - d, 1);
    if (!stacked) {
        transpose(p1);
        transpose(p2);
    }
    r.paneMoved = stacked && build == ResizerBuild::Program;
    r.lastPos = pos;
    r.moved = true;
    return r;
}

} // namespace vnk
