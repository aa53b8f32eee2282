#pragma once
// Layout arithmetic of the two-pane splitter, in twips, with no widget behind
// it: the program's splitter and the disk viewer's copy both compile this file.
#include <array>

namespace vnk {

// The program's build reports pane moves and keeps the browser rule; the
// viewer's build always starts the upper pane at 2000 twips and reports nothing.
enum class ResizerBuild { Program, Viewer };

enum class ResizerPointer { Unchanged, SizeNS, SizeWE };

// One child of the splitter as the layout sees it (twips, client coordinates).
struct ResizerChild {
    bool exists = false;
    int left = 0, top = 0, width = 0, height = 0;
    bool shown = true;       // the child's own visibility
    bool listView = false;   // placed one border outside the client area
    bool webBrowser = false; // a pane 1 named "WebBrowser" keeps a larger pane 2 on re-show
};
using ResizerChildren = std::array<ResizerChild, 2>;

// The settings; minimum sizes and visible flags are kept per child, not per pane.
struct ResizerSettings {
    int separatorSize = 45;
    int orientation = 1; // 0 stacked, 1 side by side, anything else: no sizing
    bool invertControls = false;
    std::array<int, 2> minSize{90, 90};
    std::array<bool, 2> visibleFlag{true, true};
};

struct ResizerBox {
    int outerWidth = 0, outerHeight = 0;
    int innerWidth = 0, innerHeight = 0;
    // Sizes a child really takes are whole multiples of this (15 on a screen
    // of 15 twips a pixel; 1 for exact arithmetic).
    int unit = 1;
};

struct ResizerLayoutResult {
    ResizerChildren children;
    bool paneMoved = false;
    ResizerPointer pointer = ResizerPointer::Unchanged;
};

struct ResizerDragResult {
    ResizerChildren children;
    double lastPos = 0;
    bool moved = false;
    bool paneMoved = false;
};

// Index (0 or 1) of the child that is pane 1 or pane 2.
int resizerChildOfPane(bool invertControls, int pane);

// One layout pass over the children.
ResizerLayoutResult resizerLayout(const ResizerSettings& settings, const ResizerBox& box,
                                  const ResizerChildren& children, ResizerBuild build);

// One drag step: the pointer moved from lastPos to pos (y when stacked, x side
// by side) with the left button alone held.
ResizerDragResult resizerDrag(const ResizerSettings& settings, const ResizerChildren& children, double lastPos,
                              double pos, ResizerBuild build);

} // namespace vnk
