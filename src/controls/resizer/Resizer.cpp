/*
 * Hosts two child widgets as panes and leaves all geometry to resizerLayout and resizerDrag, which
 * work in twips relative to the client area inside the frame. Each layout or drag takes a snapshot
 * of the children, converting pixels to twips and subtracting the frame width, runs the layout
 * function on it, and applies the result back, touching only geometry or visibility that differs.
 * A full-size ResizerBar under the panes shows the background in the gap and takes the pointer;
 * its press records the drag's start and its moves drive resizerDrag. Pane numbers 1 and 2 map to
 * child slots through resizerChildOfPane, which swaps them when InvertControls is set.
 */
#include "controls/resizer/Resizer.h"

#include "controls/common/ControlFrame.h"
#include "platform/Forms.h"

#include <QListView>
#include <QMouseEvent>
#include <QPainter>

namespace vnk {

namespace {
// Dynamic property name set by setListViewKind and read by snapshot.
const char* const kListViewKind = "vnkListViewKind";
// Each key table is indexed by pane number minus one.
const char* const kMinKeys[2] = {"MinControlSize1", "MinControlSize2"};
const char* const kVisibleKeys[2] = {"Control1Visible", "Control2Visible"};
const char* const kNameKeys[2] = {"ControlName1", "ControlName2"};
} // namespace

// The bar behind the panes: shows the control's background in the gap and
// carries the sizing pointer and the drag.
class ResizerBar : public QWidget {
public:
    explicit ResizerBar(Resizer* owner) : QWidget(owner), m_owner(owner) { setObjectName(QStringLiteral("lblResizer")); }

protected:
    // Positions are mapped to Resizer coordinates, the space clientTwips expects.
    void mousePressEvent(QMouseEvent* e) override { m_owner->barPressed(e->button(), e->buttons(), mapToParent(e->pos())); }
    void mouseMoveEvent(QMouseEvent* e) override { m_owner->barMoved(e->buttons(), mapToParent(e->pos())); }

private:
    Resizer* m_owner;
};

Resizer::Resizer(QWidget* parent, ResizerBuild build) : QWidget(parent), m_build(build)
{
    m_bar = new ResizerBar(this);
    // Kept below the panes so it only receives the pointer in the gap between them.
    m_bar->lower();
}

void Resizer::setListViewKind(QWidget* child, bool listView)
{
    child->setProperty(kListViewKind, listView);
}

std::array<QWidget*, 2> Resizer::childWidgets() const
{
    // Takes the first two widget children in children() order, skipping the bar and top-level
    // windows; a missing child leaves nullptr, and the break at two keeps n inside the array.
    std::array<QWidget*, 2> found{nullptr, nullptr};
    int n = 0;
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w == m_bar || w->isWindow())
            continue;
        found[n++] = w;
        if (n == 2)
            break;
    }
    return found;
}

QWidget* Resizer::paneChild(int pane) const
{
    // Pane 1 is the top or left one; InvertControls swaps which child slot that is.
    return childWidgets()[resizerChildOfPane(m_settings.invertControls, pane)];
}

ResizerChildren Resizer::snapshot(const std::array<QWidget*, 2>& widgets) const
{
    // The frame width is subtracted so twips are relative to the client area, as resizerLayout
    // expects.
    const int b = controlFrameWidth(m_borderStyle, m_appearance);
    ResizerChildren out;
    for (int i = 0; i < 2; ++i) {
        QWidget* w = widgets[i];
        if (!w)
            continue;
        ResizerChild& c = out[i];
        c.exists = true;
        c.left = pixelsToTwips(w->x() - b);
        c.top = pixelsToTwips(w->y() - b);
        c.width = pixelsToTwips(w->width());
        c.height = pixelsToTwips(w->height());
        c.shown = !w->isHidden();
        // Either the property from setListViewKind or a QListView subclass marks the list-view
        // kind.
        c.listView = w->property(kListViewKind).toBool() || qobject_cast<QListView*>(w) != nullptr;
        // resizerLayout gives a pane named "WebBrowser" special sizing when both panes are shown
        // again in the Program build.
        c.webBrowser = w->objectName() == QLatin1String("WebBrowser");
    }
    return out;
}

void Resizer::apply(const std::array<QWidget*, 2>& widgets, const ResizerChildren& children)
{
    const int b = controlFrameWidth(m_borderStyle, m_appearance);
    for (int i = 0; i < 2; ++i) {
        QWidget* w = widgets[i];
        if (!w)
            continue;
        const ResizerChild& c = children[i];
        const QRect g(twipsToPixels(c.left) + b, twipsToPixels(c.top) + b, twipsToPixels(c.width),
                      twipsToPixels(c.height));
        // An unchanged pane is left as it is.
        if (w->geometry() != g)
            w->setGeometry(g);
        // Equality here means the widget's visibility differs from the wanted state.
        if (w->isHidden() == c.shown)
            w->setVisible(c.shown);
    }
}

void Resizer::layoutPanes()
{
    // The bar covers the whole control, frame included.
    m_bar->setGeometry(0, 0, width(), height());
    const auto widgets = childWidgets();
    const int b = controlFrameWidth(m_borderStyle, m_appearance);
    ResizerBox box;
    box.outerWidth = pixelsToTwips(width());
    box.outerHeight = pixelsToTwips(height());
    // qMax keeps the inner size at zero when the control is smaller than two borders.
    box.innerWidth = pixelsToTwips(qMax(0, width() - 2 * b));
    box.innerHeight = pixelsToTwips(qMax(0, height() - 2 * b));
    // The unit makes the layout snap positions and sizes to whole pixels.
    box.unit = kTwipsPerPixel;
    const ResizerLayoutResult r = resizerLayout(m_settings, box, snapshot(widgets), m_build);
    apply(widgets, r.children);
    // Any other pointer result, such as for an unknown orientation, leaves the bar's cursor as it
    // was.
    if (r.pointer == ResizerPointer::SizeNS)
        m_bar->setCursor(Qt::SizeVerCursor);
    else if (r.pointer == ResizerPointer::SizeWE)
        m_bar->setCursor(Qt::SizeHorCursor);
    if (r.paneMoved)
        emit PaneMoved();
}

QPoint Resizer::clientTwips(QPoint widgetPos) const
{
    const int b = controlFrameWidth(m_borderStyle, m_appearance);
    return QPoint(pixelsToTwips(widgetPos.x() - b), pixelsToTwips(widgetPos.y() - b));
}

void Resizer::barPressed(Qt::MouseButton button, Qt::MouseButtons buttons, QPoint pos)
{
    // Only a press of the left button alone starts a drag; otherwise the last start position
    // stays.
    if (button != Qt::LeftButton || buttons != Qt::LeftButton)
        return;
    const QPoint t = clientTwips(pos);
    m_lastX = t.x();
    m_lastY = t.y();
}

void Resizer::barMoved(Qt::MouseButtons buttons, QPoint pos)
{
    // Guards against re-entry while a move is being computed and applied.
    if (m_moveBusy)
        return;
    m_moveBusy = true;
    const auto widgets = childWidgets();
    // A drag needs both panes present.
    if (buttons == Qt::LeftButton && widgets[0] && widgets[1]) {
        const QPoint t = clientTwips(pos);
        // Orientation 0 stacks the panes and drags along y; any other value drags along x, and
        // resizerDrag leaves unknown orientations unmoved.
        const bool stacked = m_settings.orientation == 0;
        const ResizerDragResult r = resizerDrag(m_settings, snapshot(widgets), stacked ? m_lastY : m_lastX,
                                                stacked ? t.y() : t.x(), m_build);
        if (r.moved) {
            apply(widgets, r.children);
            (stacked ? m_lastY : m_lastX) = r.lastPos;
        }
        if (r.paneMoved)
            emit PaneMoved();
    }
    m_moveBusy = false;
}

void Resizer::setSeparatorSize(int twips)
{
    // Values of 14 or less are ignored, yet PropertyChanged is still emitted.
    if (twips > 14) {
        m_settings.separatorSize = twips;
        layoutPanes();
    }
    emit PropertyChanged(QStringLiteral("SeparatorSize"));
}

void Resizer::setOrientation(int orientation)
{
    m_settings.orientation = orientation;
    layoutPanes();
    emit PropertyChanged(QStringLiteral("Orientation"));
}

void Resizer::setBorderStyle(int style)
{
    m_borderStyle = static_cast<qint16>(style);
    // Only repaints; pane positions are recomputed at the next layoutPanes, resize or show.
    update();
    emit PropertyChanged(QStringLiteral("BorderStyle"));
}

void Resizer::setInvertControls(bool invert)
{
    m_settings.invertControls = invert;
    layoutPanes();
    emit PropertyChanged(QStringLiteral("InvertControls"));
}

void Resizer::setBackColor(quint32 colorNumber)
{
    m_backColor = colorNumber;
    update();
    emit PropertyChanged(QStringLiteral("BackColor"));
}

void Resizer::setAppearance(int appearance)
{
    m_appearance = static_cast<qint16>(appearance);
    update();
    emit PropertyChanged(QStringLiteral("Appearance"));
}

void Resizer::setEnabledWithPanes(bool enabled)
{
    setEnabled(enabled);
    // Covers every widget child except the bar, not only the first two panes.
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w != m_bar)
            w->setEnabled(enabled);
}

QString Resizer::controlName(int pane) const
{
    QWidget* w = paneChild(pane);
    return w ? w->objectName() : QString();
}

void Resizer::setControlName(int pane, const QString& name)
{
    if (QWidget* w = paneChild(pane))
        w->setObjectName(name);
    // The pane must be 1 or 2, since it indexes the key table.
    emit PropertyChanged(QLatin1String(kNameKeys[pane - 1]));
}

int Resizer::minControlSize(int pane) const
{
    return m_settings.minSize[resizerChildOfPane(m_settings.invertControls, pane)];
}

void Resizer::setMinControlSize(int pane, int twips)
{
    // Values below 90, the default minimum, are ignored.
    if (twips >= 90)
        m_settings.minSize[resizerChildOfPane(m_settings.invertControls, pane)] = twips;
    emit PropertyChanged(QLatin1String(kMinKeys[pane - 1]));
}

bool Resizer::controlVisible(int pane) const
{
    return m_settings.visibleFlag[resizerChildOfPane(m_settings.invertControls, pane)];
}

void Resizer::setControlVisible(int pane, bool visible)
{
    // The child slot of this pane; 1 - self is the other pane's slot.
    const int self = resizerChildOfPane(m_settings.invertControls, pane);
    m_settings.visibleFlag[self] = visible;
    // Never both panes off: the other one comes back.
    if (!visible && !m_settings.visibleFlag[1 - self]) {
        m_settings.visibleFlag[1 - self] = true;
        // 2 - pane indexes the other pane's key: pane 1 gives index 1, pane 2 gives index 0.
        emit PropertyChanged(QLatin1String(kVisibleKeys[2 - pane]));
    }
    layoutPanes();
    emit PropertyChanged(QLatin1String(kVisibleKeys[pane - 1]));
}

void Resizer::ReadProperties(const PropertyBag& bag)
{
    m_settings.separatorSize = bag.read(QStringLiteral("SeparatorSize"), 45).toInt();
    m_settings.orientation = bag.read(QStringLiteral("Orientation"), 1).toInt();
    m_borderStyle = static_cast<qint16>(bag.read(QStringLiteral("BorderStyle"), 1).toInt());
    m_settings.invertControls = bag.read(QStringLiteral("InvertControls"), false).toBool();
    m_backColor = colorNumberFrom(bag.read(QStringLiteral("BackColor"), colorNumberValue(0x8000000Fu)));
    m_appearance = static_cast<qint16>(bag.read(QStringLiteral("Appearance"), 1).toInt());
    setEnabled(bag.read(QStringLiteral("Enabled"), true).toBool());
    for (int i = 0; i < 2; ++i) {
        // Stored names are kept as read and written back as they are; the ControlName getters
        // report the live child names instead.
        m_storedNames[i] = bag.read(QLatin1String(kNameKeys[i]), QString()).toString();
        m_settings.minSize[i] = bag.read(QLatin1String(kMinKeys[i]), 90).toInt();
        m_settings.visibleFlag[i] = bag.read(QLatin1String(kVisibleKeys[i]), true).toBool();
    }
    // No layout here; the next show or resize calls layoutPanes with the new settings.
    update();
}

void Resizer::WriteProperties(PropertyBag& bag) const
{
    bag.write(QStringLiteral("SeparatorSize"), m_settings.separatorSize, 45);
    bag.write(QStringLiteral("Orientation"), m_settings.orientation, 1);
    bag.write(QStringLiteral("BorderStyle"), m_borderStyle, 1);
    bag.write(QStringLiteral("InvertControls"), m_settings.invertControls, false);
    bag.write(QStringLiteral("BackColor"), colorNumberValue(m_backColor), colorNumberValue(0x8000000Fu));
    bag.write(QStringLiteral("Appearance"), m_appearance, 1);
    bag.write(QStringLiteral("Enabled"), isEnabled(), true);
    for (int i = 0; i < 2; ++i) {
        bag.write(QLatin1String(kNameKeys[i]), m_storedNames[i], QString());
        // Minimum sizes are saved by child slot, matching how ReadProperties restores them.
        bag.write(QLatin1String(kMinKeys[i]), m_settings.minSize[i], 90);
        bag.write(QLatin1String(kVisibleKeys[i]), m_settings.visibleFlag[i], true);
    }
}

void Resizer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The frame drawn here is the border whose width offsets every pane position.
    paintControlFrame(p, rect(), m_borderStyle, m_appearance, colorFromNumber(m_backColor));
}

void Resizer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Panes follow every resize of the control.
    layoutPanes();
}

void Resizer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Lays out again on show, since children may have been added or moved while hidden.
    layoutPanes();
}

void Resizer::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Fires for any enable change, including the one from ReadProperties and setEnabledWithPanes.
    if (event->type() == QEvent::EnabledChange)
        emit PropertyChanged(QStringLiteral("Enabled"));
}

} // namespace vnk
