/*
 * Builds the viewer's drawn title bar: a strip in one colour holding the icon, the title and three
 * TitleButton widgets whose pictures are painted in code. Each button keeps a normal and a hover
 * picture and picks one on every mouse move; while the pointer is over it the button grabs the
 * mouse, so the first move off it still arrives and restores the normal picture. A press drops the
 * grab, a left release inside emits clicked, and the bar reports left double clicks and resizes as
 * signals.
 */
#include "viewer/TitleBar.h"

#include "platform/Forms.h"
#include "viewer/PaneLayout.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vnk::viewer {

namespace {
const QColor kBarColor = colorFromNumber(0x3B142E);

// Sizes are in pixels; all three buttons are 15 high and the close button is the widest.
QSize buttonSize(TitleButton::Kind kind)
{
    switch (kind) {
    case TitleButton::Minimise: return {28, 15};
    case TitleButton::Maximise: return {26, 15};
    case TitleButton::Close: return {41, 15};
    }
    return {};
}

// A glass face: a lighter upper half over a darker lower half.
QPixmap face(QSize size, QColor top, QColor bottom)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The stops at 0.49 and 0.5 make an almost hard step at mid-height, so the face shows two
    // bands instead of one smooth blend.
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, top.lighter(130));
    g.setColorAt(0.49, top);
    g.setColorAt(0.5, bottom);
    g.setColorAt(1, bottom.darker(120));
    QPainterPath path;
    // Insetting by half a pixel puts the one-pixel outline on pixel centres, so antialiasing does
    // not smear it over two rows.
    path.addRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 3, 3);
    p.fillPath(path, g);
    p.setPen(QColor(20, 20, 20));
    p.drawPath(path);
    return pm;
}

// Takes the pixmap by value and paints the white symbol on that copy, centred on its middle.
QPixmap withSymbol(QPixmap pm, TitleButton::Kind kind)
{
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    const QRectF r = pm.rect();
    const QPointF c = r.center();
    switch (kind) {
    case TitleButton::Minimise: p.drawLine(QPointF(c.x() - 4, c.y() + 3), QPointF(c.x() + 4, c.y() + 3)); break;
    case TitleButton::Maximise:
        p.setPen(QPen(Qt::white, 1.5));
        p.drawRect(QRectF(c.x() - 5, c.y() - 4, 10, 8));
        break;
    case TitleButton::Close:
        p.drawLine(QPointF(c.x() - 4, c.y() - 4), QPointF(c.x() + 4, c.y() + 4));
        p.drawLine(QPointF(c.x() + 4, c.y() - 4), QPointF(c.x() - 4, c.y() + 4));
        break;
    }
    return pm;
}

} // namespace

bool TrackHover(const QSize& pixelSize, double& x, double& y)
{
    // The coordinates are converted in place, so the caller gets them back in pixels as well as
    // the answer; a position exactly on the right or bottom edge still counts as inside.
    x /= kTwipsPerPixel;
    y /= kTwipsPerPixel;
    return !(x < 0 || y < 0 || x > pixelSize.width() || y > pixelSize.height());
}

QPixmap viewerIcon()
{
    // Drawn once, on the first call, into a function-local static; later calls return the same
    // picture. The first call needs a running QApplication, as any QPixmap does.
    static const QPixmap icon = [] {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // An open book over a small disc.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 200, 60));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({{3, 5}, {8, 6}, {8, 12}, {3, 11}}));
        p.drawPolygon(QPolygonF({{8, 6}, {13, 5}, {13, 11}, {8, 12}}));
        p.setPen(QPen(QColor(46, 20, 59), 1));
        p.drawLine(QPointF(8, 6), QPointF(8, 12));
        return pm;
    }();
    return icon;
}

TitleButton::TitleButton(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind)
{
    setFixedSize(buttonSize(kind));
    // Mouse tracking delivers moves with no button held, which the hover picture depends on.
    setMouseTracking(true);
    m_picture = normalPicture(kind);
}

QPixmap TitleButton::normalPicture(Kind kind)
{
    return withSymbol(face(buttonSize(kind), QColor(150, 150, 160), QColor(95, 95, 105)), kind);
}

QPixmap TitleButton::hoverPicture(Kind kind)
{
    // Close gets a red hover face and the other two a blue one; each call draws the picture anew.
    if (kind == Close)
        return withSymbol(face(buttonSize(kind), QColor(230, 90, 70), QColor(190, 30, 20)), kind);
    return withSymbol(face(buttonSize(kind), QColor(90, 150, 230), QColor(30, 90, 190)), kind);
}

void TitleButton::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

void TitleButton::showNormalPicture()
{
    m_hover = false;
    setPicture(normalPicture(m_kind));
}

void TitleButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

void TitleButton::mouseMoveEvent(QMouseEvent* event)
{
    // Each move decides the picture again. While the pointer is over the
    // button the button holds the pointer, so that the first move off it
    // still arrives here and puts the normal picture back.
    double x = pixelsToTwips(qRound(event->position().x()));
    double y = pixelsToTwips(qRound(event->position().y()));
    // The pixel position is turned into twips and TrackHover turns it back, so the test is made
    // against the button's pixel size.
    const bool inside = TrackHover(size(), x, y);
    if (inside) {
        // The picture is replaced only when the state changes, not on every move, because each
        // picture is freshly drawn.
        if (!m_hover)
            setPicture(hoverPicture(m_kind));
        m_hover = true;
        grabMouse();
    } else {
        releaseMouse();
        if (m_hover)
            showNormalPicture();
    }
}

void TitleButton::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // While this button holds the grab its leave events change nothing; mouseMoveEvent restores
    // the picture once it sees the pointer outside.
    if (QWidget::mouseGrabber() != this && m_hover)
        showNormalPicture();
}

void TitleButton::mousePressEvent(QMouseEvent* event)
{
    // A question the click may ask must get the pointer.
    releaseMouse();
    QWidget::mousePressEvent(event);
}

void TitleButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged off the button before release is not a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void TitleButton::hideEvent(QHideEvent* event)
{
    // A button hidden while it holds the grab gives it up here, since no later move over it can
    // release it.
    releaseMouse();
    QWidget::hideEvent(event);
}

TitleBar::TitleBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picTitleBar"));
    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setFixedSize(twipsToPixels(255), twipsToPixels(255));
    picIcon->setAlignment(Qt::AlignCenter);
    picIcon->setPixmap(viewerIcon());
    lblTitleBar = new QLabel(this);
    lblTitleBar->setObjectName(QStringLiteral("lblTitleBar"));
    lblTitleBar->setTextFormat(Qt::PlainText);
    lblTitleBar->setFont(mapFont(QStringLiteral("MS Reference Sans Serif"), 8.25));
    // The width of 100 is in pixels, unlike the twips values around it. The buttons get no
    // position here; layoutTitleBar computes their left edges from the bar's width.
    lblTitleBar->setGeometry(twipsToPixels(kTitleLabelLeft), twipsToPixels(20), 100, twipsToPixels(255));
    picMin = new TitleButton(TitleButton::Minimise, this);
    picMin->setObjectName(QStringLiteral("picMin"));
    picMax = new TitleButton(TitleButton::Maximise, this);
    picMax->setObjectName(QStringLiteral("picMax"));
    picClose = new TitleButton(TitleButton::Close, this);
    picClose->setObjectName(QStringLiteral("picClose"));
    picMin->setToolTip(QStringLiteral("最小化"));
    picMax->setToolTip(QStringLiteral("最大化"));
    picClose->setToolTip(QStringLiteral("关闭"));
}

void TitleBar::SetControls()
{
    QPalette pal = lblTitleBar->palette();
    pal.setColor(QPalette::WindowText, colorFromNumber(0xFFFFFF));
    pal.setColor(QPalette::Window, kBarColor);
    lblTitleBar->setPalette(pal);
    picIcon->move(0, 0);
    update();
}

void TitleBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kBarColor);
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The title leaves the mouse to the bar: its double clicks come here too.
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

void TitleBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Lets the owner react to every size change of the bar.
    emit resized();
}

} // namespace vnk::viewer
