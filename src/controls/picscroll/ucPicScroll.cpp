/*
 * Shows one picture inside an inner view widget inset by the frame width, and pans it by moving a
 * child surface to negative offsets within that view. The natural-size picture stays in m_loaded;
 * every zoom, fit and stretch goes through RenderPicture, which draws a scaled copy onto the
 * surface and then calls UpdateView to recompute the pan range, recentre and pick the pointer. The
 * surface hands its mouse events to the owner, which pans while only the left button is held and
 * turns presses and releases into MouseDown, MouseUp and Click. placeView must run before
 * UpdateView whenever the border or size changes, because the pan range is measured against the
 * view.
 */
#include "controls/picscroll/ucPicScroll.h"

#include "controls/common/ControlFrame.h"
#include "controls/common/VbInput.h"
#include "platform/Forms.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace vnk {

// The visible surface: holds the picture as last drawn, moves to pan, and
// reports its own mouse actions (the uncovered view reports none).
class PicSurface : public QWidget {
public:
    explicit PicSurface(ucPicScroll* owner, QWidget* parent) : QWidget(parent), m_owner(owner)
    {
        setObjectName(QStringLiteral("PicScroll"));
    }
    // The picture as last drawn, possibly scaled; RenderPicture and setPicture resize the surface
    // to match it.
    QImage image;
    // Fills whatever the image leaves uncovered, which is the whole surface when no picture is
    // loaded.
    QColor back;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), back);
        if (!image.isNull())
            p.drawImage(0, 0, image);
    }
    void mousePressEvent(QMouseEvent* e) override { m_owner->surfacePressed(e); }
    void mouseMoveEvent(QMouseEvent* e) override { m_owner->surfaceMoved(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { m_owner->surfaceReleased(e); }
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        // Tells surfaceReleased that the release ending this double-click must not also emit
        // Click.
        m_owner->m_afterDoubleClick = true;
        emit m_owner->DblClick();
    }

private:
    ucPicScroll* m_owner;
};

namespace {
int evenRound(double v)
{
    return static_cast<int>(std::nearbyint(v));
}
} // namespace

ucPicScroll::ucPicScroll(QWidget* parent) : QWidget(parent)
{
    // The view clips the surface; it must exist first because it is the surface's parent.
    m_view = new QWidget(this);
    m_surface = new PicSurface(this, m_view);
    m_surface->back = colorFromNumber(m_backColor);
    placeView();
}

QWidget* ucPicScroll::picScroll() const
{
    return m_surface;
}

QSize ucPicScroll::viewSize() const
{
    return m_view->size();
}

void ucPicScroll::placeView()
{
    // The view sits one frame width inside the control on every side, leaving room for
    // paintControlFrame.
    const int b = controlFrameWidth(m_borderStyle, m_appearance);
    m_view->setGeometry(rect().adjusted(b, b, -b, -b));
}

void ucPicScroll::setAppearance(int appearance)
{
    m_appearance = static_cast<qint16>(appearance);
    m_surface->back = colorFromNumber(m_backColor);
    placeView();
    UpdateView();
    update();
    emit PropertyChanged(QStringLiteral("Appearance"));
}

void ucPicScroll::setBackColor(quint32 colorNumber)
{
    m_backColor = colorNumber;
    m_surface->back = colorFromNumber(colorNumber);
    m_surface->update();
    update();
    emit PropertyChanged(QStringLiteral("BackColor"));
}

void ucPicScroll::setBorderStyle(int style)
{
    m_borderStyle = static_cast<qint16>(style);
    placeView();
    UpdateView();
    update();
    emit PropertyChanged(QStringLiteral("BorderStyle"));
}

void ucPicScroll::setPicture(const QImage& picture)
{
    // Hidden while the image is swapped; UpdateView shows it again.
    m_surface->hide();
    m_loaded = picture;
    m_surface->image = picture;
    if (!picture.isNull())
        m_surface->resize(picture.size());
    // Read after the resize, so for a loaded picture this is its natural size, the base of every
    // zoom step; the zoom index itself is kept.
    m_picWidth = m_surface->width();
    m_picHeight = m_surface->height();
    UpdateView();
    emit PropertyChanged(QStringLiteral("Picture"));
}

void ucPicScroll::UpdateView()
{
    const int sw = m_view->width(), sh = m_view->height();
    if (loaded()) {
        // Negative when the picture is smaller than the view. View 200, surface 300: max 100,
        // scroll 50, surface at -50. Surface 150: max -50, scroll -25, surface at +25, centred.
        m_maxScrollX = m_surface->width() - sw;
        m_maxScrollY = m_surface->height() - sh;
        // Centred: a larger picture on its pan range, a smaller one in the view.
        m_scrollX = evenRound(m_maxScrollX / 2.0);
        m_scrollY = evenRound(m_maxScrollY / 2.0);
        m_surface->move(-m_scrollX, -m_scrollY);
    } else {
        // With no picture the surface covers the view exactly and cannot pan.
        m_maxScrollX = m_maxScrollY = m_scrollX = m_scrollY = 0;
        m_surface->setGeometry(0, 0, sw, sh);
    }
    const int pw = m_surface->width(), ph = m_surface->height();
    // The pointer shows the directions a drag can pan; a side exactly equal to the view's matches
    // none of the first three tests, so the pointer is unset.
    if (pw > sw && ph < sh)
        m_surface->setCursor(Qt::SizeHorCursor);
    else if (ph > sh && pw < sw)
        m_surface->setCursor(Qt::SizeVerCursor);
    else if (pw > sw && ph > sh)
        m_surface->setCursor(Qt::SizeAllCursor);
    else
        m_surface->unsetCursor();
    m_surface->show();
    m_surface->update();
}

bool ucPicScroll::RenderPicture(qint64 width, qint64 height)
{
    // Zero or negative sizes become 1 pixel.
    width = qMax<qint64>(1, width);
    height = qMax<qint64>(1, height);
    // A zoomed-in large picture could ask for gigabytes: refuse it and keep the view.
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        return false;
    Hourglass hourglass;
    m_surface->hide();
    // IgnoreAspectRatio lets Stretch distort the picture; FastTransformation skips smoothing.
    QImage scaled = m_loaded.scaled(static_cast<int>(width), static_cast<int>(height), Qt::IgnoreAspectRatio,
                                    Qt::FastTransformation);
    if (scaled.isNull()) {
        // Could not draw at that size: show the real size instead.
        m_zoomIndex = 10;
        scaled = m_loaded;
    }
    m_surface->image = scaled;
    m_surface->resize(scaled.size());
    // UpdateView recentres, so any pan offset is lost on each rendering.
    UpdateView();
    return true;
}

bool ucPicScroll::zoomTo(int index)
{
    if (!loaded())
        return false;
    // Picture 640 wide at index 11 (125): 125 * 640 / 100 = 800.
    const qint64 w = evenRound(ZoomTable[index] * m_picWidth / 100.0);
    const qint64 h = evenRound(ZoomTable[index] * m_picHeight / 100.0);
    const int previous = m_zoomIndex;
    m_zoomIndex = index;
    if (!RenderPicture(w, h)) {
        // Restored on refusal so ZoomPercent still matches the drawing shown.
        m_zoomIndex = previous;
        return false;
    }
    return true;
}

bool ucPicScroll::ZoomIn()
{
    // Index 14 is the last ZoomTable entry (200).
    if (!loaded() || m_zoomIndex >= 14)
        return false;
    return zoomTo(m_zoomIndex + 1);
}

bool ucPicScroll::ZoomOut()
{
    if (!loaded() || m_zoomIndex <= 0)
        return false;
    return zoomTo(m_zoomIndex - 1);
}

bool ucPicScroll::ZoomPrevious()
{
    // Redraws the current step; zoomTo does the loaded check.
    return zoomTo(m_zoomIndex);
}

bool ucPicScroll::ZoomReal()
{
    if (!loaded())
        return false;
    m_zoomIndex = 10;
    return RenderPicture(evenRound(m_picWidth), evenRound(m_picHeight));
}

void ucPicScroll::Stretch()
{
    if (loaded())
        RenderPicture(m_view->width(), m_view->height());
}

void ucPicScroll::BestFit()
{
    if (!loaded())
        return;
    const float sw = static_cast<float>(m_view->width()), sh = static_cast<float>(m_view->height());
    const float rw = sw / static_cast<float>(m_picWidth);
    const float rh = sh / static_cast<float>(m_picHeight);
    // The smaller ratio decides, so the whole picture fits. View 400x300, picture 800x400: rw 0.5,
    // rh 0.75, drawn 400x200. Sizes are truncated, not rounded.
    if (rw < rh)
        RenderPicture(static_cast<qint64>(sw), static_cast<qint64>(rw * static_cast<float>(m_picHeight)));
    else
        RenderPicture(static_cast<qint64>(rh * static_cast<float>(m_picWidth)), static_cast<qint64>(sh));
}

void ucPicScroll::Clear()
{
    setPicture(QImage());
}

void ucPicScroll::surfacePressed(QMouseEvent* e)
{
    m_dragging = true;
    // Global positions keep the delta true while the surface moves under the pointer.
    m_prevPos = e->globalPosition().toPoint();
    emit MouseDown(vbButton(e->button()), vbShift(e->modifiers()), e->position().x(), e->position().y());
}

void ucPicScroll::surfaceMoved(QMouseEvent* e)
{
    // Only the left button alone pans.
    if (!loaded() || e->buttons() != Qt::LeftButton || !m_dragging)
        return;
    const QPoint cur = e->globalPosition().toPoint();
    if (m_surface->width() > m_view->width()) {
        const int dx = cur.x() - m_prevPos.x();
        const int next = m_scrollX - dx;
        // Dragging right (dx > 0) lowers the offset, floored at 0; dragging left raises it, capped
        // at the maximum. Scroll 50, max 100, dx -70: next 120, kept at 100.
        m_scrollX = dx <= 0 ? qMin(next, m_maxScrollX) : qMax(next, 0);
    }
    if (m_surface->height() > m_view->height()) {
        const int dy = cur.y() - m_prevPos.y();
        const int next = m_scrollY - dy;
        m_scrollY = dy <= 0 ? qMin(next, m_maxScrollY) : qMax(next, 0);
    }
    m_prevPos = cur;
    m_surface->move(-m_scrollX, -m_scrollY);
    // Coordinates are taken after the move, relative to the surface's new place.
    const QPointF local = m_surface->mapFromGlobal(e->globalPosition());
    emit MouseMove(vbButton(e->buttons()), vbShift(e->modifiers()), local.x(), local.y());
}

void ucPicScroll::surfaceReleased(QMouseEvent* e)
{
    m_dragging = false;
    emit MouseUp(vbButton(e->button()), vbShift(e->modifiers()), e->position().x(), e->position().y());
    // The release that ends a double-click gives no second click.
    const bool click = !m_afterDoubleClick && m_surface->rect().contains(e->position().toPoint());
    m_afterDoubleClick = false;
    if (click)
        emit Click();
}

void ucPicScroll::ReadProperties(const PropertyBag& bag)
{
    m_appearance = static_cast<qint16>(bag.read(QStringLiteral("Appearance"), 1).toInt());
    m_backColor = colorNumberFrom(bag.read(QStringLiteral("BackColor"), colorNumberValue(0x8000000Fu)));
    m_surface->back = colorFromNumber(m_backColor);
    m_borderStyle = static_cast<qint16>(bag.read(QStringLiteral("BorderStyle"), 0).toInt());
    setEnabled(bag.read(QStringLiteral("Enabled"), true).toBool());
    // The view must be placed before setPicture, whose UpdateView measures it.
    placeView();
    setPicture(bag.read(QStringLiteral("Picture"), QImage()).value<QImage>());
    update();
}

void ucPicScroll::WriteProperties(PropertyBag& bag) const
{
    bag.write(QStringLiteral("Appearance"), m_appearance, 1);
    // The surface's colour and the control's are one colour here, kept under one key.
    bag.write(QStringLiteral("BackColor"), colorNumberValue(m_backColor), colorNumberValue(0x8000000Fu));
    bag.write(QStringLiteral("BorderStyle"), m_borderStyle, 0);
    bag.write(QStringLiteral("Enabled"), isEnabled(), true);
    // No picture is written as an empty QVariant, the same value as the default.
    if (m_loaded.isNull())
        bag.write(QStringLiteral("Picture"), QVariant(), QVariant());
    else
        bag.write(QStringLiteral("Picture"), m_loaded, QVariant());
}

void ucPicScroll::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintControlFrame(p, rect(), m_borderStyle, m_appearance, colorFromNumber(m_backColor));
}

void ucPicScroll::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // View first, then pan range, which depends on the view's new size.
    placeView();
    UpdateView();
}

void ucPicScroll::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Recentres when shown, as sizes may have changed while hidden.
    UpdateView();
}

void ucPicScroll::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Fires for any enable change, including the one in ReadProperties.
    if (event->type() == QEvent::EnabledChange)
        emit PropertyChanged(QStringLiteral("Enabled"));
}

} // namespace vnk
