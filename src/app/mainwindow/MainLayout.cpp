/*
 * Computes the main window's pane geometry in twips as plain arithmetic on MainLayout's fields.
 * ApplyLayout clamps the two splitter shadows into the client area and moves the sliders onto
 * them. From those positions it derives the left, right, bottom, tool bar and search frames, then
 * sizes the bottom pane's contents and aligns the splitters. The switch and close handlers set the
 * horizontal shadow or the frame edges and run the layout again. The bar handlers move a shadow
 * only while a drag flag is set, and commit it on release.
 */
#include "app/mainwindow/MainLayout.h"

namespace vnk {

void MainLayout::ApplyLayout()
{
    // The lower bound is applied last, so it wins on a short window: clientHeight 600 first gives
    // 300, and the second check raises it to 400.
    if (pctHorizontalShadow.top + 300 > clientHeight)
        pctHorizontalShadow.top = clientHeight - 300;
    if (pctHorizontalShadow.top < 400)
        pctHorizontalShadow.top = 400;
    // The same clamp applies horizontally. At clientWidth 7000 the first check gives 3000, and the
    // second raises it to 4000.
    if (pctVerticalShadow.left + 4000 > clientWidth)
        pctVerticalShadow.left = clientWidth - 4000;
    if (pctVerticalShadow.left < 4000)
        pctVerticalShadow.left = 4000;

    // Only here do the sliders take the shadow positions, so a dragged shadow is committed by this
    // call.
    pctVerticalSlider.left = pctVerticalShadow.left;
    pctHorizontalSlider.top = pctHorizontalShadow.top;

    fraLeft.height = clientHeight - 300;
    fraLeft.width = pctVerticalSlider.left - fraLeft.left;

    fraRight.left = pctVerticalSlider.left + pctVerticalSlider.width;
    // The width comes from outerWidth rather than from the new left edge: with the design values,
    // 14325 - 4000 - 200 = 10125.
    fraRight.width = outerWidth - pctVerticalSlider.left - 200;
    fraRight.height = pctHorizontalSlider.top - fraRight.top;

    fraBottom.left = fraRight.left;
    fraBottom.width = fraRight.width;
    fraBottom.top = pctHorizontalSlider.top + pctHorizontalSlider.height;
    // With the attachment pane closed, top is 8580 - 300 = 8280. Then h = 8580 - 8280 - 270 - 100
    // = -70, which is clamped to 0.
    const int h = clientHeight - pctHorizontalSlider.top - statusBarHeight - 100;
    fraBottom.height = h < 0 ? 0 : h;
    // This call must follow the fraBottom assignments, because it reads fraBottom's final width
    // and height.
    BottomPaneResized();

    // The tool bar and search frames follow the record pane.
    fraToolbar.left = fraRight.left;
    fraToolbar.width = fraRight.width;
    fraSearch.left = fraRight.left;
    fraSearch.width = fraRight.width;
    picSwitcher[1].left = pctVerticalShadow.left - 10;

    // This runs last because it copies fraLeft's height and fraBottom's left and width, both set
    // above.
    AlignSplitters();
}

void MainLayout::AlignSplitters()
{
    pctVerticalSlider.top = 0;
    pctVerticalShadow.top = 0;
    pctVerticalSlider.height = fraLeft.height;
    pctVerticalShadow.height = fraLeft.height;
    pctHorizontalShadow.left = fraBottom.left;
    pctHorizontalSlider.left = fraBottom.left;
    pctHorizontalShadow.width = fraBottom.width;
    pctHorizontalSlider.width = fraBottom.width;
}

void MainLayout::WindowResized(bool attachButtonPressed)
{
    // A client area this small leaves every field unchanged.
    if (clientWidth < 3350 || clientHeight < 100)
        return;
    picSwitcher[0].top = clientHeight / 2 - 1000;
    picSwitcher[1].top = clientHeight / 2 - 1000;
    picSwitcherVisible[1] = true;
    picSwitcherVisible[0] = false;
    // The switch handles are still moved when the outer size is under 1200; only the pane layout
    // is skipped.
    if (outerHeight < 1200 || outerWidth < 1200)
        return;
    // An 1800-twip strip leaves room for the attachment pane. A 300-twip strip is what
    // AttachPaneClosed reads as closed.
    pctHorizontalShadow.top = clientHeight - (attachButtonPressed ? 1800 : 300);
    ApplyLayout();
    AlignSplitters();
}

void MainLayout::SwitchLeftFrame(int flag)
{
    // With flag 1, the right and bottom panes start at 0 and span the client width. Any other
    // value places them 80 twips right of fraLeft's width.
    if (flag == 1) {
        fraRight.width = clientWidth;
        fraRight.left = 0;
        fraToolbar.left = 0;
        fraSearch.left = 0;
        fraBottom.width = clientWidth;
        fraBottom.left = 0;
        lvAttachment.width = outerWidth - 450;
        lvAttachment.left = 0;
        leftFrameChecked = false;
        picSwitcherVisible[1] = false;
        picSwitcherVisible[0] = true;
    } else {
        fraRight.left = tabsWidth() + 80;
        fraRight.width = clientWidth - tabsWidth() - 80;
        fraToolbar.left = fraRight.left;
        fraBottom.left = tabsWidth() + 80;
        lvAttachment.left = 0;
        lvAttachment.width = outerWidth - listViewWidth - 520;
        leftFrameChecked = true;
        picSwitcherVisible[1] = true;
        picSwitcherVisible[0] = false;
    }
    tbrAttachment.left = lvAttachment.width - 50;
    // The record pane's new size places the tool bar and search frames over
    // its whole width: the tab strip lying under them must not show.
    fraToolbar.left = fraRight.left;
    fraToolbar.width = fraRight.width;
    fraSearch.left = fraRight.left;
    fraSearch.width = fraRight.width;
    AlignSplitters();
}

void MainLayout::SwitchSearchBar()
{
    // fraRight's top moves by 375 twips while its height changes by 380, so two calls restore the
    // height exactly.
    searchBarVisible = !searchBarVisible;
    if (searchBarVisible) {
        fraRight.top = 765;
        fraRight.height -= 380;
    } else {
        fraRight.top = 390;
        fraRight.height += 380;
    }
}

void MainLayout::SwitchAttachPane(int flag)
{
    // Only flag 1 opens the pane; any other value closes it.
    pctHorizontalShadow.top = clientHeight - (flag == 1 ? 1800 : 300);
    ApplyLayout();
    AlignSplitters();
    attachPaneChecked = (flag == 1);
    picSwitcherVisible[1] = true;
    picSwitcherVisible[0] = false;
}

int MainLayout::AttachPaneMenuClicked()
{
    attachPaneChecked = !attachPaneChecked;
    pctHorizontalShadow.top = clientHeight - (attachPaneChecked ? 1800 : 300);
    ApplyLayout();
    AlignSplitters();
    picSwitcherVisible[1] = true;
    picSwitcherVisible[0] = false;
    return attachPaneChecked ? 1 : 0;
}

void MainLayout::CloseAttachPane(bool showLeftHandle)
{
    // attachPaneChecked is left unchanged, so only the pane's space is taken away.
    pctHorizontalShadow.top = clientHeight - 300;
    ApplyLayout();
    AlignSplitters();
    if (showLeftHandle) {
        picSwitcherVisible[1] = true;
        picSwitcherVisible[0] = false;
    }
}

void MainLayout::VerticalBarMove(int x)
{
    // Moves count only after a Down call has set the flag. Positions are relative to the slider,
    // so the shadow lands at slider.left + x.
    if (!sliderDragging)
        return;
    verticalShadowVisible = true;
    pctVerticalShadow.left = pctVerticalSlider.left + x;
}

void MainLayout::VerticalBarUp()
{
    // The release goes through ApplyLayout, which clamps a shadow dragged out of range.
    sliderDragging = false;
    verticalShadowVisible = false;
    ApplyLayout();
}

void MainLayout::HorizontalBarMove(int y)
{
    if (!sliderDragging)
        return;
    horizontalShadowVisible = true;
    pctHorizontalShadow.top = pctHorizontalSlider.top + y;
}

void MainLayout::HorizontalBarUp()
{
    sliderDragging = false;
    horizontalShadowVisible = false;
    ApplyLayout();
    picSwitcherVisible[1] = true;
    picSwitcherVisible[0] = false;
}

TwipRect MainLayout::webBrowser1() const
{
    // Both rectangles overhang fraRight by 40 twips on the left. Their top edge depends on whether
    // the search bar is visible.
    if (searchBarVisible)
        return {-40, -20, fraRight.width + 40, fraRight.height + 40};
    return {-40, -40, fraRight.width + 40, fraRight.height + 40};
}

TwipRect MainLayout::webBrowser2() const
{
    if (searchBarVisible)
        return {-40, 0, fraRight.width + 40, fraRight.height + 20};
    return {-40, -40, fraRight.width + 40, fraRight.height + 60};
}

void MainLayout::BottomPaneResized()
{
    // The attachment list sits at the bottom pane's origin and is 350 twips narrower. The tool bar
    // overlaps its last 50 twips.
    lvAttachment = {0, 0, fraBottom.width - 350, fraBottom.height};
    tbrAttachment.top = 0;
    tbrAttachment.left = lvAttachment.width - 50;
}

} // namespace vnk
