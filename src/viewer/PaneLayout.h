#pragma once
// The geometry of the viewer's main window, in twips, with no widget behind
// it: the two panes and the splitter between them, and the buttons of the
// drawn title bar. The window applies what these functions give.
#include <optional>

namespace vnk::viewer {

struct TwipsRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const TwipsRect&) const = default;
};

// Everything below the tool strip. The split position is the shadow's left edge.
struct PaneGeometry {
    TwipsRect slider{3200, 800, 75, 0};
    TwipsRect shadow{3200, 800, 100, 0};
    TwipsRect fraLeft{0, 800, 3200, 0};
    TwipsRect fraRight{3275, 800, 0, 0};
    int split() const { return shadow.left; }
};

constexpr int kInitialSplit = 3200;
constexpr int kPaneTop = 800;
constexpr int kMinPane = 3000;   // neither pane narrower while the window allows

// Sizes and tops of the slider, the shadow and both panes for a client height.
void InitSplitter(PaneGeometry& g, int clientHeight);
// Clamps the split, places both panes beside it and sizes the splitter
// (client and outer sizes as the window reports them).
void LayoutPanes(PaneGeometry& g, int clientWidth, int clientHeight, int outerWidth, int outerHeight);

// The title bar's buttons from the right end of the bar and the title's width.
struct TitleBarPlaces {
    int closeLeft = 0, maxLeft = 0, minLeft = 0;
    int labelWidth = 0;
};
constexpr int kCloseWidth = 615, kMaxWidth = 390, kMinWidth = 420, kTitleButtonHeight = 225;
constexpr int kTitleBarHeight = 255, kTitleLabelLeft = 360;
// Nothing moves while the window is narrower than 1000 twips.
std::optional<TitleBarPlaces> layoutTitleBar(int outerWidth, int barWidth);

} // namespace vnk::viewer
