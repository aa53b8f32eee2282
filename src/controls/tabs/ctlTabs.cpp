/*
 * Widget that paints a tab strip from TabsGeometry, stores its settings in a PropertyBag and
 * reports what happens through two signals. Each setter stores its value, emits PropertyChanged
 * with the same key the bag uses, and repaints at once. A mouse press goes through tabsHitTest to
 * setSelectedTab, which raises TabClick. The geometry is rebuilt from the current size for every
 * paint, press and move, so nothing positional is cached.
 */
#include "controls/tabs/ctlTabs.h"

#include "controls/common/ControlFrame.h"
#include "platform/Forms.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vnk {

ctlTabs::ctlTabs(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    m_captions = {QStringLiteral("Tab 1"), QStringLiteral("Tab 2")};
    m_tabFont = font();
    m_tabFontActive = font();
    // The selected caption's font flips the base font's boldness, so it stands out even when the
    // base font is already bold.
    m_tabFontActive.setBold(!m_tabFontActive.bold());
}

void ctlTabs::changed(const QString& key)
{
    emit PropertyChanged(key);
}

void ctlTabs::setColor(quint32& slot, quint32 value, const QString& key)
{
    slot = value;
    changed(key);
    // repaint() paints at once, before the setter returns, rather than queueing a paint as
    // update() does.
    repaint();
}

void ctlTabs::setTextColor(quint32 c) { setColor(m_textColor, c, QStringLiteral("TEXTCOLOR")); }
void ctlTabs::setTextColorActive(quint32 c) { setColor(m_textColorActive, c, QStringLiteral("TEXTCOLORACTIVE")); }
void ctlTabs::setTabColor(quint32 c) { setColor(m_tabColor, c, QStringLiteral("TABCOLOR")); }
void ctlTabs::setTabColorActive(quint32 c) { setColor(m_tabColorActive, c, QStringLiteral("TABCOLORACTIVE")); }

void ctlTabs::setTabFont(const QFont& f)
{
    m_tabFont = f;
    changed(QStringLiteral("TABFONT"));
    repaint();
}

void ctlTabs::setTabFontActive(const QFont& f)
{
    m_tabFontActive = f;
    changed(QStringLiteral("TABFONTACTIVE"));
    repaint();
}

QString ctlTabs::Caption(int index) const
{
    // Indexes are 1-based. m_captions holds one entry per tab, kept that way by setTabs and
    // ReadProperties.
    if (index < 1 || index > m_captions.size())
        return {};
    return m_captions[index - 1];
}

bool ctlTabs::setCaption(int index, const QString& caption)
{
    if (index < 1 || index > m_captions.size())
        return false;
    m_captions[index - 1] = caption;
    // The key carries the tab number, for example TABCAPTION3, which matches what ReadProperties
    // and WriteProperties use.
    changed(QStringLiteral("TABCAPTION%1").arg(index));
    repaint();
    return true;
}

void ctlTabs::setStyle(int style)
{
    // A style out of range is dropped without a signal or a repaint.
    if (style < 0 || style > 7)
        return;
    m_style = style;
    changed(QStringLiteral("TABSTYLE"));
    repaint();
}

void ctlTabs::setCaptionAlignment(int alignment)
{
    if (alignment < 0 || alignment > 8)
        return;
    m_captionAlignment = alignment;
    changed(QStringLiteral("CAPTIONSTYLE"));
    repaint();
}

void ctlTabs::setTabsWidth(int pixels)
{
    m_tabsWidth = pixels;
    changed(QStringLiteral("TABWIDE"));
    repaint();
}

void ctlTabs::setTabsHeight(int pixels)
{
    m_tabsHeight = pixels;
    changed(QStringLiteral("TABHIGH"));
    repaint();
}

void ctlTabs::setTabs(int count)
{
    // A zero or negative count is ignored, so the strip never goes below one tab this way.
    if (count <= 0)
        return;
    m_tabs = count;
    while (m_captions.size() > count)
        m_captions.removeLast();
    while (m_captions.size() < count)
        m_captions.append(QString());
    int previous = 0;
    // previous stays 0 unless the selection had to move, so TABSELECTED and TabClick are raised
    // only then. For example, with 5 tabs and tab 5 selected, setTabs(3) reports TABCOUNT,
    // repaints, and then reports TABSELECTED and TabClick(5, 3).
    if (m_selectedTab > count) {
        previous = m_selectedTab;
        m_selectedTab = count;
    }
    changed(QStringLiteral("TABCOUNT"));
    repaint();
    if (previous) {
        changed(QStringLiteral("TABSELECTED"));
        emit TabClick(previous, m_selectedTab);
    }
}

void ctlTabs::setSelectedTab(int tab)
{
    // Raised also when the tab stays the same: the host brings that tab's page back.
    const int previous = m_selectedTab;
    // The tab is clamped to 1..m_tabs, with qMax keeping the upper bound at least 1. For example,
    // 0 becomes 1, and 9 on a strip of 4 tabs becomes 4.
    m_selectedTab = qBound(1, tab, qMax(1, m_tabs));
    changed(QStringLiteral("TABSELECTED"));
    repaint();
    emit TabClick(previous, m_selectedTab);
}

void ctlTabs::setUseFocusRect(bool use)
{
    m_useFocusRect = use;
    changed(QStringLiteral("FOCUSRECT"));
    repaint();
}

void ctlTabs::ReadProperties(const PropertyBag& bag)
{
    // The defaults here match the member initialisers, so a bag without a key leaves that setting
    // as it would be on a new strip.
    m_tabsWidth = bag.read(QStringLiteral("TABWIDE"), 70).toInt();
    m_tabsHeight = bag.read(QStringLiteral("TABHIGH"), 20).toInt();
    // The qint16 casts keep only the low 16 bits. No value is range-checked here, and a stored
    // style outside 0..7 is remapped by tabsGeometry when drawn.
    m_tabs = static_cast<qint16>(bag.read(QStringLiteral("TABCOUNT"), 2).toInt());
    m_selectedTab = static_cast<qint16>(bag.read(QStringLiteral("TABSELECTED"), 1).toInt());
    m_style = static_cast<qint16>(bag.read(QStringLiteral("TABSTYLE"), 0).toInt());
    m_captionAlignment = static_cast<qint16>(bag.read(QStringLiteral("CAPTIONSTYLE"), 4).toInt());
    m_useFocusRect = bag.read(QStringLiteral("FOCUSRECT"), false).toBool();
    // The captions are rebuilt to exactly m_tabs entries, and any missing caption reads as empty.
    m_captions.clear();
    for (int i = 1; i <= m_tabs; ++i)
        m_captions.append(bag.read(QStringLiteral("TABCAPTION%1").arg(i), QString()).toString());
    m_tabFont = bag.read(QStringLiteral("TABFONT"), font()).value<QFont>();
    // A missing TABFONTACTIVE falls back to the plain widget font, not to the bold-flipped font
    // the constructor sets up.
    m_tabFontActive = bag.read(QStringLiteral("TABFONTACTIVE"), font()).value<QFont>();
    m_tabColor = colorNumberFrom(bag.read(QStringLiteral("TABCOLOR"), colorNumberValue(0x80000010u)));
    m_tabColorActive = colorNumberFrom(bag.read(QStringLiteral("TABCOLORACTIVE"), colorNumberValue(0x8000000Fu)));
    m_textColor = colorNumberFrom(bag.read(QStringLiteral("TEXTCOLOR"), colorNumberValue(0x80000014u)));
    m_textColorActive = colorNumberFrom(bag.read(QStringLiteral("TEXTCOLORACTIVE"), colorNumberValue(0x80000012u)));
    repaint();
}

void ctlTabs::WriteProperties(PropertyBag& bag) const
{
    // Everything is stored, defaults included; only empty captions are left out.
    const QVariant always;
    bag.write(QStringLiteral("TABWIDE"), m_tabsWidth, always);
    bag.write(QStringLiteral("TABHIGH"), m_tabsHeight, always);
    bag.write(QStringLiteral("TABCOUNT"), m_tabs, always);
    bag.write(QStringLiteral("TABSELECTED"), m_selectedTab, always);
    bag.write(QStringLiteral("TABSTYLE"), m_style, always);
    bag.write(QStringLiteral("CAPTIONSTYLE"), m_captionAlignment, always);
    bag.write(QStringLiteral("FOCUSRECT"), m_useFocusRect, always);
    // An omitted empty caption comes back empty through ReadProperties' QString() default, so
    // nothing is lost by skipping it.
    for (int i = 1; i <= m_captions.size(); ++i)
        bag.write(QStringLiteral("TABCAPTION%1").arg(i), m_captions[i - 1], QString());
    bag.write(QStringLiteral("TABFONT"), m_tabFont, always);
    bag.write(QStringLiteral("TABFONTACTIVE"), m_tabFontActive, always);
    bag.write(QStringLiteral("TABCOLOR"), colorNumberValue(m_tabColor), always);
    bag.write(QStringLiteral("TABCOLORACTIVE"), colorNumberValue(m_tabColorActive), always);
    bag.write(QStringLiteral("TEXTCOLOR"), colorNumberValue(m_textColor), always);
    bag.write(QStringLiteral("TEXTCOLORACTIVE"), colorNumberValue(m_textColorActive), always);
}

TabsGeometry ctlTabs::geometryNow() const
{
    return tabsGeometry(m_style, m_tabs, m_selectedTab, m_tabsWidth, m_tabsHeight, width(), height());
}

QColor ctlTabs::hostBackground() const
{
    // Without a parent, the strip's own palette gives the background.
    const QWidget* host = parentWidget() ? parentWidget() : this;
    return host->palette().color(QPalette::Window);
}

namespace {

// The raised outer edge: light above and left, dark shadow below and right.
void raisedEdge(QPainter& p, const TabsRect& r, int sides)
{
    const QColor light = colorFromNumber(0x80000016u), dark = colorFromNumber(0x80000015u);
    if (sides & EdgeLeft)
        p.fillRect(QRect(r.left, r.top, 1, r.bottom - r.top), light);
    if (sides & EdgeTop)
        p.fillRect(QRect(r.left, r.top, r.right - r.left, 1), light);
    // Right and bottom are exclusive, so the dark lines go on the last column and row, at right -
    // 1 and bottom - 1.
    if (sides & EdgeRight)
        p.fillRect(QRect(r.right - 1, r.top, 1, r.bottom - r.top), dark);
    if (sides & EdgeBottom)
        p.fillRect(QRect(r.left, r.bottom - 1, r.right - r.left, 1), dark);
}

} // namespace

void ctlTabs::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor inactive = colorFromNumber(m_tabColor), active = colorFromNumber(m_tabColorActive);
    // The whole widget is first painted in the host's background, so the area outside the body and
    // tabs blends with the parent.
    p.fillRect(rect(), hostBackground());
    const TabsGeometry g = geometryNow();
    // The body takes the active tab colour, so the selected tab, filled in the same colour, merges
    // with it.
    p.fillRect(g.body.fillRect(), active);
    raisedEdge(p, g.body, EdgeLeft | EdgeTop | EdgeRight | EdgeBottom);
    for (int i = 1; i <= static_cast<int>(g.full.size()); ++i) {
        const bool selected = (i == m_selectedTab);
        const TabsRect& full = g.full[i - 1];
        if (selected) {
            // The selected tab reaches one pixel into the body, and this fill covers the body's
            // edge there, opening the join.
            p.fillRect(full.fillRect(), active);
            raisedEdge(p, full, g.selectedEdges);
            if (m_useFocusRect && hasFocus()) {
                // A dotted rectangle of every other pixel, as focus rectangles are drawn.
                QPen dots(colorFromNumber(m_textColorActive), 1);
                dots.setDashPattern({1, 1});
                p.setPen(dots);
                p.drawRect(full.fillRect().adjusted(2, 2, -3, -3));
            }
        } else {
            // Unselected tabs fill only their hit rectangle, which starts one pixel in. This
            // leaves a one-pixel strip of host background between neighbours, and the body's edge
            // stays visible under them.
            p.fillRect(g.hit[i - 1].fillRect(), inactive);
        }
        const QFont& f = selected ? m_tabFontActive : m_tabFont;
        p.setFont(f);
        p.setPen(colorFromNumber(selected ? m_textColorActive : m_textColor));
        // Measuring against this widget gives metrics for the device the text is drawn on.
        const QFontMetricsF fm(f, this);
        const QString text = m_captions.value(i - 1);
        const QPointF at = tabsCaptionPos(full, m_captionAlignment, fm.horizontalAdvance(text), fm.height());
        // tabsCaptionPos returns the top-left of the text box, while drawText needs the baseline,
        // hence the added ascent.
        p.drawText(QPointF(at.x(), at.y() + fm.ascent()), text);
    }
}

void ctlTabs::mousePressEvent(QMouseEvent* event)
{
    if (m_tabs < 1)
        return;
    const QPoint pos = event->position().toPoint();
    // The pressed button is not checked, so any button selects, and pressing the current tab still
    // runs setSelectedTab.
    if (const int tab = tabsHitTest(geometryNow(), pos.x(), pos.y()))
        setSelectedTab(tab);
}

void ctlTabs::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // Mouse tracking, turned on in the constructor, makes this run with no button held, so the
    // cursor follows the pointer over any tab, the selected one included.
    if (tabsHitTest(geometryNow(), pos.x(), pos.y()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void ctlTabs::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Only the focus rectangle depends on focus, so without it a focus change needs no repaint.
    if (m_useFocusRect)
        repaint();
}

void ctlTabs::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (m_useFocusRect)
        repaint();
}

void ctlTabs::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A palette change alters hostBackground's colour, and a new parent changes which widget it
    // reads from.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        update();
}

} // namespace vnk
