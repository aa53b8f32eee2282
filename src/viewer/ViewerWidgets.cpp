/*
 * Small custom widgets of the main window. ViewerTree stores each node's key in the item data and
 * turns clicks and keyboard moves into NodeClick. RecordListView reports key moves in the record
 * list, StatusPanels holds four labels numbered 1 to 4, SliderBar reports pointer positions in
 * twips, and EdgeGrip covers a 4-pixel band or corner of a frameless window and hands presses to
 * the window system to resize it.
 */
#include "viewer/ViewerWidgets.h"

#include "platform/Forms.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWindow>

namespace vnk::viewer {

namespace {
// Node keys live in column 0 under Qt::UserRole.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kGrip = 4;   // pixels
} // namespace

ViewerTree::ViewerTree(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("TreeView"));
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { emit NodeClick(item); });
}

QString ViewerTree::keyOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kKeyRole).toString() : QString();
}

QTreeWidgetItem* ViewerTree::itemByKey(const QString& key) const
{
    // Walks every item depth first and returns the first match; an item with no key has an empty
    // one, so an empty key finds the first such item.
    for (QTreeWidgetItemIterator it(const_cast<ViewerTree*>(this)); *it; ++it)
        if (keyOf(*it) == key)
            return *it;
    return nullptr;
}

void ViewerTree::keyPressEvent(QKeyEvent* event)
{
    QTreeWidgetItem* before = currentItem();
    QTreeWidget::keyPressEvent(event);
    // Reported only when the keys really moved to another item, whereas a click is reported even
    // on the current item.
    if (currentItem() && currentItem() != before)
        emit NodeClick(currentItem());
}

RecordListView::RecordListView(QWidget* parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("ListView"));
}

void RecordListView::keyPressEvent(QKeyEvent* event)
{
    // Up and Down show the row they land on; so does any other key that
    // moves to another row (End, Home, the page keys, a typed letter): the
    // page never stays on a record the list no longer marks.
    const QModelIndex before = currentIndex();
    QTreeView::keyPressEvent(event);
    if (!currentIndex().isValid())
        return;
    // Up and Down are reported even when the row stays the same, as on the first or last row.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down || currentIndex().row() != before.row())
        emit selectionKeyMoved();
}

StatusPanels::StatusPanels(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StatusBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(2);
    // Spare width is shared 2:2:3:4, so the fourth panel gets 4/11 of it.
    const int stretch[4] = {2, 2, 3, 4};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        m_panels[i]->setTextFormat(Qt::PlainText);
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        m_panels[i]->setMinimumWidth(10);
        layout->addWidget(m_panels[i], stretch[i]);
    }
    setAutoFillBackground(true);
}

void StatusPanels::setPanelText(int panel, const QString& text)
{
    // Numbers outside 1 to 4 are ignored here and give an empty text in panelText.
    if (panel >= 1 && panel <= 4)
        m_panels[panel - 1]->setText(text);
}

QString StatusPanels::panelText(int panel) const
{
    return (panel >= 1 && panel <= 4) ? m_panels[panel - 1]->text() : QString();
}

SliderBar::SliderBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pctVerticalSlider"));
    setCursor(Qt::SizeHorCursor);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorFromNumber(0x8000000Fu));
    setPalette(pal);
}

void SliderBar::mousePressEvent(QMouseEvent* event)
{
    emit MouseDown(pixelsToTwips(qRound(event->position().x())));
}

// Without mouse tracking Qt delivers moves only while a button is held, so only drags are
// reported.
void SliderBar::mouseMoveEvent(QMouseEvent* event)
{
    emit MouseMove(pixelsToTwips(qRound(event->position().x())));
}

void SliderBar::mouseReleaseEvent(QMouseEvent* event)
{
    emit MouseUp(pixelsToTwips(qRound(event->position().x())));
}

EdgeGrip::EdgeGrip(Qt::Edges edges, QWidget* window) : QWidget(window), m_edges(edges)
{
    const bool horizontal = edges == Qt::LeftEdge || edges == Qt::RightEdge;
    const bool vertical = edges == Qt::TopEdge || edges == Qt::BottomEdge;
    // The top-left and bottom-right corners take the falling diagonal cursor; the other two
    // corners take the rising one.
    const bool mainDiagonal = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
    setCursor(horizontal ? Qt::SizeHorCursor : vertical ? Qt::SizeVerCursor : mainDiagonal ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
}

void EdgeGrip::place()
{
    const QWidget* w = parentWidget();
    const int W = w->width(), H = w->height();
    QRect r;
    // Side bands stop kGrip short of each end to leave the corners to the corner grips: in an 800
    // by 600 window the right band is (796, 4, 4, 592) and the top-right corner (796, 0, 4, 4).
    if (m_edges == Qt::LeftEdge) r = {0, kGrip, kGrip, H - 2 * kGrip};
    else if (m_edges == Qt::RightEdge) r = {W - kGrip, kGrip, kGrip, H - 2 * kGrip};
    else if (m_edges == Qt::TopEdge) r = {kGrip, 0, W - 2 * kGrip, kGrip};
    else if (m_edges == Qt::BottomEdge) r = {kGrip, H - kGrip, W - 2 * kGrip, kGrip};
    else {
        const int x = (m_edges & Qt::LeftEdge) ? 0 : W - kGrip;
        const int y = (m_edges & Qt::TopEdge) ? 0 : H - kGrip;
        r = {x, y, kGrip, kGrip};
    }
    setGeometry(r);
    // Raised so other children of the window do not cover it; place must run again after every
    // resize of the window.
    raise();
}

void EdgeGrip::mousePressEvent(QMouseEvent* event)
{
    // Needs a native window handle; the window system then carries out the resize from the given
    // edges.
    if (event->button() == Qt::LeftButton && window()->windowHandle())
        window()->windowHandle()->startSystemResize(m_edges);
}

} // namespace vnk::viewer
