/*
 * A push button that keeps its whole look in an offscreen image. RedrawButton picks a face from
 * the enabled, pressed, hover and focus state, draws the caption on it, cuts the four corner
 * pixels from the widget mask and schedules a paint; paintEvent only copies the image. Mouse
 * moves, the leave event and a quarter-second timer drive the hover state, which switches both the
 * ring and the caption colour and raises MouseOver and MouseOut. A click comes from a left release
 * inside after a left press, or from releasing Space or Enter, and the caption's access key is
 * grabbed as an Alt shortcut that only moves the focus.
 */
#include "controls/commandbutton/CommandButton.h"

#include "controls/commandbutton/ButtonFaces.h"
#include "controls/common/ControlFrame.h"
#include "controls/common/VbInput.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <cmath>

namespace vnk {

namespace {
constexpr quint32 kBackColor = 0x80000005u;    // window background
constexpr quint32 kAmbientFore = 0x80000012u;  // the fore colour a window gives its controls
const QColor kDisabledText(161, 161, 146);

bool isClickKey(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

// Examples: "Save &As" gives a; "A && B &C" skips the literal pair and gives c; a caption ending
// in a lone '&' gives none. Only the first "&&" is skipped: after it, the next '&' must be
// followed by a character that is not '&', or there is no key.
QChar captionAccessKey(const QString& caption)
{
    if (caption.size() < 2)
        return {};
    const qsizetype p = caption.indexOf(QLatin1Char('&'));
    if (p < 0 || p == caption.size() - 1)
        return {};
    if (caption[p + 1] != QLatin1Char('&'))
        return caption[p + 1].toLower();
    // "&&" is a literal ampersand: the key is after the next single one.
    const qsizetype q = caption.indexOf(QLatin1Char('&'), p + 2);
    if (q < 0 || q == caption.size() - 1 || caption[q + 1] == QLatin1Char('&'))
        return {};
    return caption[q + 1].toLower();
}

CommandButton::CommandButton(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The pointer's departure comes with the leave event; the timer only
    // catches a departure no event reported (the window hidden under it), so
    // it need not wake the program more than a few times a second.
    m_hoverTimer.setInterval(250);
    connect(&m_hoverTimer, &QTimer::timeout, this, &CommandButton::hoverTick);
    // This cached size is what RedrawButton draws to; resizeEvent keeps it current.
    m_w = width();
    m_h = height();
    InitProperties();
}

void CommandButton::InitProperties()
{
    // The caption is "Command" plus the object name from its twentieth character on; a name of 19
    // characters or fewer adds nothing.
    m_caption = QStringLiteral("Command") + objectName().mid(19);
    m_foreColor = 0x80000006u;
    m_foreHover = 0;
    setEnabled(true);
    UpdateAccessKey();
}

void CommandButton::setCaption(const QString& caption)
{
    m_caption = caption;
    RedrawButton(false);
    UpdateAccessKey();
    emit PropertyChanged(QStringLiteral("Caption"));
}

void CommandButton::setForecolor(quint32 colorNumber)
{
    m_foreColor = colorNumber;
    RedrawButton(false);
    emit PropertyChanged(QStringLiteral("ForeColor"));
}

void CommandButton::setForeHover(quint32 colorNumber)
{
    // There is no redraw here: the new hover colour appears at the next redraw made while the
    // pointer is over the button.
    m_foreHover = colorNumber;
    emit PropertyChanged(QStringLiteral("ForeHover"));
}

void CommandButton::ReadProperties(const PropertyBag& bag)
{
    const QFont ambientFont = parentWidget() ? parentWidget()->font() : QApplication::font();
    // Enabled is read first but applied last, so the redraw that an EnabledChange triggers already
    // sees the font, caption and colours just read.
    const bool enabled = bag.read(QStringLiteral("Enabled"), true).toBool();
    setFont(bag.read(QStringLiteral("Font"), ambientFont).value<QFont>());
    m_caption = bag.read(QStringLiteral("Caption"), objectName()).toString();
    m_foreColor = colorNumberFrom(bag.read(QStringLiteral("ForeColor"), colorNumberValue(kAmbientFore)));
    // The hover colour defaults to the fore colour just read, so a bag without ForeHover hovers in
    // the normal text colour.
    m_foreHover = colorNumberFrom(bag.read(QStringLiteral("ForeHover"), colorNumberValue(m_foreColor)));
    setEnabled(enabled);
    UpdateAccessKey();
}

void CommandButton::WriteProperties(PropertyBag& bag) const
{
    const QFont ambientFont = parentWidget() ? parentWidget()->font() : QApplication::font();
    bag.write(QStringLiteral("Enabled"), isEnabled(), true);
    bag.write(QStringLiteral("Font"), font(), ambientFont);
    bag.write(QStringLiteral("Caption"), m_caption, objectName());
    bag.write(QStringLiteral("ForeColor"), colorNumberValue(m_foreColor), QVariant());
    bag.write(QStringLiteral("ForeHover"), colorNumberValue(m_foreHover), colorNumberValue(kAmbientFore));
}

void CommandButton::RedrawButton(bool pressed)
{
    // A zero-sized widget leaves the surface untouched. If no surface was ever made, paintEvent
    // then fills with the back colour.
    if (m_w <= 0 || m_h <= 0)
        return;
    // The image is reallocated only when the size changes. Every face starts with a full fill, so
    // no old pixels survive a redraw.
    if (m_surface.size() != QSize(m_w, m_h))
        m_surface = QImage(m_w, m_h, QImage::Format_RGB32);
    const QColor back = colorFromNumber(kBackColor);
    if (!isEnabled()) {
        faces::DrawDisabledFace(m_surface);
    } else if (pressed && m_lastButton == 1) {
        faces::DrawPressedFace(m_surface, back);
        faces::DrawFrame(m_surface);
    } else {
        faces::DrawNormalFace(m_surface, back);
        // Hover wins over focus: a focused button under the pointer shows the orange ring.
        if (m_isHover)
            faces::DrawHoverRing(m_surface);
        else if (m_hasFocus)
            faces::DrawFocusRing(m_surface);
        faces::DrawFrame(m_surface);
    }
    DrawCaptionText();
    ApplyRegion();
}

void CommandButton::DrawCaptionText()
{
    // The whole caption is drawn. Captions carry trailing blanks that once made
    // a byte count come out whole; they do not count for the centring.
    QString text = m_caption;
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    QPainter p(&m_surface);
    p.setFont(QFont(font(), this));
    p.setPen(!isEnabled() ? kDisabledText : colorFromNumber(m_isHover ? m_foreHover : m_foreColor));
    const int flags = Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop;
    // The height is measured in the full client rectangle with the same flags, so the wrap used
    // for it matches the one drawText makes.
    const int h = p.boundingRect(QRect(0, 0, m_w, m_h), flags, text).height();
    // For m_h = 24 and a text height of 13, top = nearbyint(5.5) = 6 and bottom = nearbyint(18.5)
    // = 18 under round-half-to-even. That gives a height of 12, so qMax restores 13 and no line is
    // clipped.
    const int top = static_cast<int>(std::nearbyint(m_h / 2.0 - h / 2.0));
    const int bottom = static_cast<int>(std::nearbyint(m_h / 2.0 + h / 2.0));
    p.drawText(QRect(0, top, m_w, qMax(bottom - top, h)), flags, text);
}

void CommandButton::ApplyRegion()
{
    QRegion region(0, 0, m_w, m_h);
    // These are the same four corner pixels that IsPointerOver excludes, so the masked shape and
    // the hover test agree.
    for (const QPoint& corner : {QPoint(0, 0), QPoint(0, m_h - 1), QPoint(m_w - 1, 0), QPoint(m_w - 1, m_h - 1)})
        region -= QRegion(corner.x(), corner.y(), 1, 1);
    setMask(region);
    update();
}

bool CommandButton::IsPointerOver() const
{
    // Works from the last position seen by enterEvent or mouseMoveEvent; the live cursor is not
    // queried.
    if (!m_underPointer || !isVisible())
        return false;
    const QPoint p = m_pointerPos;
    if (p.x() < 0 || p.y() < 0 || p.x() >= m_w || p.y() >= m_h)
        return false;
    const bool cornerX = p.x() == 0 || p.x() == m_w - 1, cornerY = p.y() == 0 || p.y() == m_h - 1;
    return !(cornerX && cornerY);
}

void CommandButton::UpdateAccessKey()
{
    // Releasing first keeps each button to at most one grabbed shortcut.
    if (m_shortcutId)
        releaseShortcut(m_shortcutId);
    m_shortcutId = 0;
    m_accessKey = captionAccessKey(m_caption);
    if (!m_accessKey.isNull())
        m_shortcutId = grabShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(m_accessKey.toUpper().unicode()))));
}

void CommandButton::hoverTick()
{
    // Called both by the timer and by leaveEvent. While the remembered position is still over the
    // button, the hover stays on.
    if (IsPointerOver())
        return;
    m_hoverTimer.stop();
    m_isHover = false;
    m_pointerInside = 0;
    RedrawButton(false);
    emit MouseOut();
}

bool CommandButton::event(QEvent* e)
{
    if (e->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(e)->shortcutId() == m_shortcutId) {
        // The access key takes the focus; it does not click.
        setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return QWidget::event(e);
}

void CommandButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // With WA_OpaquePaintEvent the widget must paint every pixel, so before the first surface
    // exists the rectangle is filled with the back colour.
    if (m_surface.isNull())
        p.fillRect(rect(), colorFromNumber(kBackColor));
    else
        p.drawImage(0, 0, m_surface);
}

void CommandButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_w = width();
    m_h = height();
    RedrawButton(false);
}

void CommandButton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RedrawButton(false);
}

void CommandButton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Each signal follows the redraw, so listeners reading surface() see the new state.
    if (event->type() == QEvent::EnabledChange) {
        RedrawButton(false);
        emit PropertyChanged(QStringLiteral("Enabled"));
    } else if (event->type() == QEvent::FontChange) {
        RedrawButton(false);
        emit PropertyChanged(QStringLiteral("Font"));
    }
}

void CommandButton::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_underPointer = true;
    // Entering only records the position; hover starts with the first mouse move.
    m_pointerPos = event->position().toPoint();
}

void CommandButton::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_underPointer = false;
    // With m_underPointer cleared, IsPointerOver fails, so hoverTick ends the hover, redraws and
    // emits MouseOut at once.
    if (m_isHover)
        hoverTick();
}

void CommandButton::mouseMoveEvent(QMouseEvent* e)
{
    m_underPointer = true;
    m_pointerPos = e->position().toPoint();
    const int button = vbButton(e->buttons());
    // vbButton gives 0 with no button and 1 for the left button alone. Moves with the right or
    // middle button skip the hover logic but still emit MouseMove.
    if (button < 2) {
        if (IsPointerOver()) {
            // While m_pointerInside is 1, further moves inside return here, before MouseMove.
            if (m_pointerInside == 1)
                return;
            m_pointerInside = 1;
            // Entering with no button starts the timer watching for an unreported departure. It
            // also resets m_pointerInside to 0, so later moves inside reach MouseMove.
            if (button == 0 && !m_isHover) {
                m_hoverTimer.start();
                m_isHover = true;
                m_pointerInside = 0;
                RedrawButton(false);
                emit MouseOver();
            } else if (button == 1) {
                // m_isHover is raised only for this redraw, so the pressed face gets the hover
                // caption colour; it is then dropped again.
                m_isHover = true;
                RedrawButton(true);
                m_isHover = false;
            }
        } else {
            if (m_pointerInside == 0)
                return;
            // Moving outside with m_pointerInside at 1 (left held after entering) redraws the face
            // unpressed.
            RedrawButton(false);
        }
    }
    emit MouseMove(button, vbShift(e->modifiers()), e->position().x(), e->position().y());
}

void CommandButton::pressWith(int button, int shift, QPointF pos)
{
    if (!isEnabled())
        return;
    // Remembered for RedrawButton's pressed test and for the Click check on release.
    m_lastButton = button;
    update();
    // The right button (2) raises MouseDown without showing a pressed face.
    if (button != 2)
        RedrawButton(true);
    emit MouseDown(button, shift, pos.x(), pos.y());
}

void CommandButton::mousePressEvent(QMouseEvent* e)
{
    m_afterDoubleClick = false;
    pressWith(vbButton(e->button()), vbShift(e->modifiers()), e->position());
}

void CommandButton::mouseReleaseEvent(QMouseEvent* e)
{
    RedrawButton(false);
    emit MouseUp(vbButton(e->button()), vbShift(e->modifiers()), e->position().x(), e->position().y());
    // The release that ends a double-click gives no second click.
    const bool click = !m_afterDoubleClick && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    m_afterDoubleClick = false;
    // m_lastButton must still be 1, so a left release after a right press gives no Click.
    if (click && m_lastButton == 1) {
        RedrawButton(false);
        emit Click();
    }
}

void CommandButton::mouseDoubleClickEvent(QMouseEvent*)
{
    // Qt delivers the second press of a double click here instead of to mousePressEvent. It
    // becomes a left press at (0, 0), and the flag keeps its release from clicking.
    if (m_lastButton != 1)
        return;
    m_afterDoubleClick = true;
    pressWith(1, 0, QPointF(0, 0));
}

void CommandButton::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_hasFocus = true;
    // Because pressed is passed, the pressed face shows when the last mouse button was the left
    // one; otherwise the focus or hover ring is drawn.
    RedrawButton(true);
}

void CommandButton::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    m_hasFocus = false;
    RedrawButton(false);
}

void CommandButton::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    // Remembered so that only releasing the same click key that was pressed gives a Click.
    m_lastKeyCode = key;
    if (isClickKey(key))
        RedrawButton(true);
    else if (key == Qt::Key_Left || key == Qt::Key_Right)
        focusNextChild();
    else if (key == Qt::Key_Up || key == Qt::Key_Down)
        focusPreviousChild();
    emit KeyDown(key, vbShift(e->modifiers()));
    if (!e->text().isEmpty())
        emit KeyPress(e->text().at(0).unicode());
}

void CommandButton::keyReleaseEvent(QKeyEvent* e)
{
    const int key = e->key();
    // A held key repeats its key-down only; it clicks once, when released.
    if (!e->isAutoRepeat() && isClickKey(key) && key == m_lastKeyCode) {
        RedrawButton(false);
        // Marks the left button as the last one, so later pressed redraws, on focus or the next
        // Space, show the pressed face.
        m_lastButton = 1;
        update();
        emit Click();
    }
    emit KeyUp(key, vbShift(e->modifiers()));
}

} // namespace vnk
