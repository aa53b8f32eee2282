// The caption-less window: its drawn title bar, its sizing grips, and the
// geometry of the panes, the splitter and the status bar.
#include "viewer/frmMain.h"

#include "controls/resizer/Resizer.h"
#include "platform/Forms.h"
#include "platform/browser/WebBrowser.h"
#include "viewer/TitleBar.h"
#include "viewer/ViewerWidgets.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QResizeEvent>

namespace vnk::viewer {

namespace {

// Each of the four fields is converted on its own, so a widget's right edge is the rounded left
// plus the rounded width, not the rounded sum.
void placeTwips(QWidget* w, const TwipsRect& r)
{
    w->setGeometry(twipsToPixels(r.left), twipsToPixels(r.top), twipsToPixels(r.width), twipsToPixels(r.height));
}

} // namespace

void frmMain::SetControls()
{
    picTitleBar->SetControls();
}

void frmMain::InitSplitter()
{
    // Seeded from the window's current height in twips and placed at once, so the panes have a
    // geometry before the first resize event.
    viewer::InitSplitter(m_panes, pixelsToTwips(height()));
    applyPaneGeometry();
}

void frmMain::LayoutPanes()
{
    // The window has no frame of its own outside the client area: its outer
    // size is its client size.
    const int cw = pixelsToTwips(width()), ch = pixelsToTwips(height());
    viewer::LayoutPanes(m_panes, cw, ch, cw, ch);
    applyPaneGeometry();
}

void frmMain::applyPaneGeometry()
{
    placeTwips(pctVerticalSlider, m_panes.slider);
    placeTwips(pctVerticalShadow, m_panes.shadow);
    placeTwips(fraLeft, m_panes.fraLeft);
    placeTwips(fraRight, m_panes.fraRight);
}

void frmMain::layoutFrames()
{
    const int cw = pixelsToTwips(width()), ch = pixelsToTwips(height());
    // The title bar spans the full width; the divider, the tool strip and the status bar are then
    // placed relative to it and to the client size.
    picTitleBar->setGeometry(0, 0, width(), twipsToPixels(kTitleBarHeight));
    layoutTitleBar();
    picMenuDivider->setGeometry(0, picTitleBar->height(), width(), twipsToPixels(60));
    Frame1->setGeometry(0, twipsToPixels(225), twipsToPixels(cw - 60), twipsToPixels(555));
    StatusBar->setGeometry(0, twipsToPixels(ch - 360), width(), StatusBar->height());
    // Runs after the frames are placed, so the panes fit the new client size.
    LayoutPanes();
    for (QWidget* grip : m_edgeGrips) {
        auto* edge = static_cast<EdgeGrip*>(grip);
        edge->place();
        // The top grip stops where the minimise button begins. The right grip starts below the
        // title bar and ends its own width short of the bottom, leaving that corner to the corner
        // grip.
        if (edge->edges() == Qt::TopEdge)
            edge->resize(std::max(0, picMin->x() - edge->x()), edge->height());
        else if (edge->edges() == Qt::RightEdge)
            edge->setGeometry(edge->x(), picTitleBar->height(), edge->width(), height() - picTitleBar->height() - edge->width());
    }
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Every resize lays out the whole window again, title bar and grips included.
    layoutFrames();
}

void frmMain::layoutTitleBar()
{
    const auto places = viewer::layoutTitleBar(pixelsToTwips(width()), pixelsToTwips(picTitleBar->width()));
    // When no placement comes back, the title buttons and label keep their last positions.
    if (!places)
        return;
    picClose->move(twipsToPixels(places->closeLeft), 0);
    picMax->move(twipsToPixels(places->maxLeft), 0);
    picMin->move(twipsToPixels(places->minLeft), 0);
    lblTitleBar->resize(twipsToPixels(places->labelWidth), lblTitleBar->height());
}

void frmMain::picMax_Click()
{
    picMax->showNormalPicture();
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void frmMain::picMin_Click()
{
    picMin->showNormalPicture();
    showMinimized();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Resizes of the two panes refit their contents; the event is still passed on, not consumed.
    if (event->type() == QEvent::Resize) {
        if (watched == fraLeft) {
            // The splitter fills the left pane, a little past its lower border.
            Resizer1->resize(fraLeft->width(), fraLeft->height() + twipsToPixels(20));
        } else if (watched == fraRight) {
            // Shifted 40 twips up and left at the pane's own size, so the browser's top and left
            // edges sit hidden outside the pane and it ends 40 twips short of the right and
            // bottom.
            webBrowser->setGeometry(-twipsToPixels(40), -twipsToPixels(40), fraRight->width(), fraRight->height());
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vnk::viewer
