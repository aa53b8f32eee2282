#include "viewer/PaneLayout.h"

#include <algorithm>

namespace vnk::viewer {

void InitSplitter(PaneGeometry& g, int clientHeight)
{
    g.shadow.width = 100;
    g.slider.width = 75;
    g.shadow.height = clientHeight - 400;
    g.slider.height = clientHeight - 400;
    g.slider.top = g.shadow.top = g.fraLeft.top = g.fraRight.top = kPaneTop;
}

static void SizeSplitter(PaneGeometry& g)
{
    g.slider.height = g.fraLeft.height;
    g.shadow.height = g.slider.height;
}

void LayoutPanes(PaneGeometry& g, int clientWidth, int clientHeight, int outerWidth, int outerHeight)
{
    // The second test wins: in a window narrower than 6000 twips the split is 3000.
    if (g.shadow.left + kMinPane > clientWidth)
        g.shadow.left = clientWidth - kMinPane;
    if (g.shadow.left - kMinPane < 0)
        g.shadow.left = kMinPane;
    g.slider.left = g.shadow.left;
    // Sizes that would become zero or negative keep their previous values.
    if (clientHeight > 1500)
        g.fraLeft.height = clientHeight - g.fraLeft.top - 360;
    g.fraLeft.width = g.slider.left - g.fraLeft.left;
    g.fraRight.left = g.slider.left + g.slider.width;
    if (outerWidth > 4000)
        g.fraRight.width = outerWidth - g.slider.left - 100;
    if (outerHeight > 2000)
        g.fraRight.height = outerHeight - g.fraRight.top - 380;
    SizeSplitter(g);
}

std::optional<TitleBarPlaces> layoutTitleBar(int outerWidth, int barWidth)
{
    if (outerWidth < 1000)
        return std::nullopt;
    TitleBarPlaces p;
    p.closeLeft = barWidth - kCloseWidth;
    p.maxLeft = p.closeLeft - kMaxWidth;
    p.minLeft = p.maxLeft - kMinWidth;
    // A title bar too narrow for its buttons leaves the title no room at all.
    p.labelWidth = std::max(0, barWidth - kCloseWidth - kMaxWidth - kMinWidth - 400);
    return p;
}

} // namespace vnk::viewer
