/*
 * Lays out nine QLabel panels side by side as a status bar, built from a fixed table of text, tool
 * tip, bevel and width in twips. The public methods number panels from 1 and map that number to a
 * 0-based list position; a number outside 1..9 gives null, an empty string or Inset. A parallel
 * list holds one QVariant tag per panel. An event filter turns a mouse release on any panel into
 * PanelClick, and resizeEvent places the panels by hand, giving spare width to panel 5.
 */
#include "app/mainwindow/MainStatusBar.h"

#include "platform/Forms.h"

#include <QDate>
#include <QEvent>
#include <QMouseEvent>

namespace vnk {

namespace {
// The look of one panel at startup. widthTwips is its designed width before conversion to pixels.
struct PanelSpec {
    const char* text;
    const char* tip;
    bool raised;
    int widthTwips;
};
const PanelSpec kPanels[9] = {
    {"", "", false, 1600},
    {"Sub", "显示|隐藏子类文件", true, 800},
    {"Flag", "列出标签文件", true, 800},
    {"New", "列出最新文件", true, 800},
    {"", "", false, 4845},
    {"", "", false, 2700},
    {"附件", "", true, 600},
    {"图片", "", true, 600},
    {"", "", false, 1050},
};
} // namespace

MainStatusBar::MainStatusBar(QWidget* parent) : QWidget(parent)
{
    for (int i = 0; i < 9; ++i) {
        auto* label = new QLabel(QString::fromUtf8(kPanels[i].text), this);
        label->setToolTip(QString::fromUtf8(kPanels[i].tip));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(kPanels[i].raised ? QFrame::Raised : QFrame::Sunken);
        label->setIndent(3);
        label->setTextFormat(Qt::PlainText);
        // The bar filters each label's events itself, which is how a release on a label becomes
        // PanelClick.
        label->installEventFilter(this);
        m_panels << label;
        // Keeps m_tags the same length as m_panels, so tag(n) and panel(n) share an index.
        m_tags << QVariant();
    }
    // The date is written only here, at construction.
    m_panels[8]->setText(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    m_panels[8]->setAlignment(Qt::AlignCenter);
    setFixedHeight(twipsToPixels(270));
}

QLabel* MainStatusBar::panel(int panel) const
{
    // Panels are 1-based: panel(1) is m_panels[0], while panel(0) and panel(10) give nullptr,
    // which the accessors below treat as a no-op.
    return (panel >= 1 && panel <= 9) ? m_panels[panel - 1] : nullptr;
}

QString MainStatusBar::text(int panel) const
{
    QLabel* p = this->panel(panel);
    return p ? p->text() : QString();
}

void MainStatusBar::setText(int panel, const QString& text)
{
    if (QLabel* p = this->panel(panel))
        p->setText(text);
}

QVariant MainStatusBar::tag(int panel) const
{
    return (panel >= 1 && panel <= 9) ? m_tags[panel - 1] : QVariant();
}

void MainStatusBar::setTag(int panel, const QVariant& tag)
{
    if (panel >= 1 && panel <= 9)
        m_tags[panel - 1] = tag;
}

MainStatusBar::Bevel MainStatusBar::bevel(int panel) const
{
    QLabel* p = this->panel(panel);
    return p && p->frameShadow() == QFrame::Raised ? Raised : Inset;
}

void MainStatusBar::setBevel(int panel, Bevel bevel)
{
    if (QLabel* p = this->panel(panel))
        p->setFrameShadow(bevel == Raised ? QFrame::Raised : QFrame::Sunken);
}

bool MainStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        // The cast only serves the pointer comparison. An object that is not a panel gives -1 and
        // no signal.
        const int index = m_panels.indexOf(static_cast<QLabel*>(watched));
        if (index >= 0)
            emit PanelClick(index + 1);
    }
    // The event is passed on, not consumed.
    return QWidget::eventFilter(watched, event);
}

int MainStatusBar::panelWidth(int index) const
{
    const int designed = twipsToPixels(kPanels[index].widthTwips);
    if (index != 0)
        return designed;
    // Panel 1 holds the listed count and the project's total: room for both
    // in six digits, however the font is set.
    const QLabel* p = m_panels[0];
    // The sample string's width, plus indent and frame on both sides and 4 spare pixels, is the
    // smallest width that shows the count text unclipped. The larger of this and the designed
    // width wins.
    const int needed = p->fontMetrics().horizontalAdvance(QStringLiteral("Sum: 000000 / 000000")) + 2 * p->indent()
                       + 2 * p->frameWidth() + 4;
    return std::max(designed, needed);
}

void MainStatusBar::resizeEvent(QResizeEvent*)
{
    // Fixed panels keep their widths; panel 5 takes what is left, at least 3000 twips.
    int fixed = 0;
    for (int i = 0; i < 9; ++i)
        if (i != 4)
            fixed += panelWidth(i);
    // For example, with a 1000 px bar and 700 px of fixed panels, panel 5 gets 300 px. If 3000
    // twips converts to more than that, panel 5 gets that amount instead and the row runs past the
    // right edge.
    const int spring = std::max(twipsToPixels(3000), width() - fixed);
    int x = 0;
    // Panels are placed left to right from x = 0, each at the bar's full height.
    for (int i = 0; i < 9; ++i) {
        const int w = (i == 4) ? spring : panelWidth(i);
        m_panels[i]->setGeometry(x, 0, w, height());
        x += w;
    }
}

} // namespace vnk
