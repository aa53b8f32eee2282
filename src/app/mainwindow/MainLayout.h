#pragma once
// The main window's pane arithmetic, in twips of the window's client area,
// apart from the widgets so that it can be checked on its own.

namespace vnk {

struct TwipRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool operator==(const TwipRect&) const = default;
};

struct MainLayout {
    // The window.
    int clientWidth = 14205;
    int clientHeight = 8580;
    int outerWidth = 14325;  // client width plus the frame
    int outerHeight = 9345;  // client height plus caption, menu bar and frame
    int statusBarHeight = 270;

    // Panes and bars at their design places.
    TwipRect fraLeft{0, 0, 3495, 8235};
    TwipRect pctVerticalSlider{3780, 330, 80, 7320};
    TwipRect pctVerticalShadow{3720, 240, 80, 7065};
    TwipRect fraToolbar{3990, -105, 10635, 510};
    TwipRect fraSearch{3990, 285, 10170, 525};
    TwipRect fraRight{4000, 760, 8595, 3990};
    TwipRect pctHorizontalSlider{4080, 5700, 8475, 80};
    TwipRect pctHorizontalShadow{4230, 5790, 8460, 60};
    TwipRect fraBottom{3990, 5910, 8355, 1725};
    TwipRect picSwitcher[2] = {{0, 3504, 105, 1230}, {3480, 3456, 105, 1230}};
    bool picSwitcherVisible[2] = {false, true};
    bool verticalShadowVisible = false;
    bool horizontalShadowVisible = false;
    bool searchBarVisible = true;
    bool leftFrameChecked = true;   // mnuLeftFrameSwitcher
    bool attachPaneChecked = true;  // mnuAttachPaneSwitcher

    // Widths of things inside the panes that the switches read.
    int tabsWidth() const { return fraLeft.width; }   // ctlTabs1 fills fraLeft
    int listViewWidth = 3495;                          // the record list (ListView)
    TwipRect lvAttachment{0, 0, 8005, 1725};
    TwipRect tbrAttachment{7955, 0, 330, 1725};

    // Slider dragging (one flag for both bars).
    bool sliderDragging = false;

    void ApplyLayout();
    void AlignSplitters();
    // The window's Resize: minimised windows are the caller's (hidden, tray).
    // `attachButtonPressed` is Toolbar button 8.
    void WindowResized(bool attachButtonPressed);
    void SwitchLeftFrame(int flag);
    void SwitchSearchBar();
    void SwitchAttachPane(int flag);
    // The menu item flips its check; returns the new value for Toolbar button 8.
    int AttachPaneMenuClicked();
    // The attachment pane closes itself (its close button also shows the
    // left pane's hide handle); the button and the menu's check stay.
    void CloseAttachPane(bool showLeftHandle);
    bool AttachPaneClosed() const { return pctHorizontalShadow.top >= clientHeight - 300; }

    // Bar handlers, positions relative to the bar in twips.
    void VerticalBarDown() { sliderDragging = true; }
    void VerticalBarMove(int x);
    void VerticalBarUp();
    void HorizontalBarDown() { sliderDragging = true; }
    void HorizontalBarMove(int y);
    void HorizontalBarUp();

    // Contents of the panes, computed after their sizes change.
    TwipRect webBrowser1() const;
    TwipRect webBrowser2() const;
    void BottomPaneResized();  // lvAttachment and tbrAttachment
};

} // namespace vnk
