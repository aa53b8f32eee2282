#pragma once
// Geometry of the tab strip in pixels, apart from any widget: where the body
// and each tab stand, which rectangle a click hits, where a caption goes.
#include <QPointF>
#include <QRect>
#include <vector>

namespace vnk {

// Left, top, right, bottom with right and bottom exclusive for fills and edges.
struct TabsRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool hits(int x, int y) const { return left <= x && x <= right && top <= y && y <= bottom; }
    QRect fillRect() const { return QRect(left, top, right - left, bottom - top); }
    bool operator==(const TabsRect&) const = default;
};

enum TabsEdge { EdgeLeft = 1, EdgeTop = 2, EdgeRight = 4, EdgeBottom = 8 };

struct TabsGeometry {
    TabsRect body;
    int selectedEdges = 0;       // sides of the selected tab that carry an edge
    std::vector<TabsRect> full;  // each tab's whole rectangle (captions are placed in it)
    std::vector<TabsRect> hit;   // what each tab fills, and what a click on it hits
};

// Tabs are numbered from 1; `selected` outside 1..tabs selects none.
TabsGeometry tabsGeometry(int style, int tabs, int selected, int tabWidth, int tabHeight, int width, int height);
// The tab under (x, y), edges included; 0 for none.
int tabsHitTest(const TabsGeometry& geometry, int x, int y);
// Top-left of a caption of size tw x th in a tab, by alignment 0..8 (3 x vertical + horizontal).
QPointF tabsCaptionPos(const TabsRect& tab, int alignment, double tw, double th);

} // namespace vnk
