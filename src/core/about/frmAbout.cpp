/*
 * Builds the About box from widgets placed in twips: a group with the picture, name, version and
 * OK, and a contact group below it that lies outside the collapsed height, so it is seen only once
 * the window grows. Clicks on the picture and on the two link labels reach the box through its
 * event filter, which toggles the height or opens a link and then closes the box. The owner is
 * kept only as a QPointer, used in showEvent to stand above it and centre on it.
 */
#include "core/about/frmAbout.h"

#include "core/about/AboutInfo.h"
#include "core/about/ProgramIcon.h"
#include "platform/Forms.h"
#include "platform/OwnedWindow.h"
#include "platform/DesktopOpen.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QWindow>

namespace vnk {

namespace {
// Outer heights of the two states less the tool window's caption (240 twips).
constexpr int kClientWidth = 4740;
// Collapsed, the client ends above the contact group, which starts at 2430 twips; expanded, it
// reaches past that group's bottom at 3975 twips (2430 + 1545).
constexpr int kCollapsedClient = 2580 - 240;
constexpr int kExpandedClient = 4500 - 240;

// An auto-sized label centred on its container at the given top.
QLabel* centredLabel(QWidget* parent, const QString& text, int topTwips, const QFont& font, quint32 colour)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colorFromNumber(colour).name()));
    label->adjustSize();
    // Centring uses the parent's width, so the parent's geometry must be set before its labels are
    // made; adjustSize first gives the label the width of its text.
    label->move((parent->width() - label->width()) / 2, twipsToPixels(topTwips));
    return label;
}

QFont arialBlack(double points)
{
    QFont f = mapFont(QStringLiteral("Arial Black"), points);
    f.setWeight(QFont::Black);
    return f;
}
} // namespace

frmAbout::frmAbout(QWidget* owner)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("frmAbout"));
    // Every way of closing frees the box, so the pointer showBox returns must not be kept past a
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About Velnomark"));
    setWindowIcon(ProgramIcon());
    setFont(mapFont(QStringLiteral("宋体"), 9));

    Frame1 = new QGroupBox(this);
    Frame1->setGeometry(twipsRect(120, 0, 4515, 2145));
    Frame1->setFont(arialBlack(9.75));

    Image1 = new QLabel(Frame1);
    Image1->setGeometry(twipsRect(360, 420, 720, 720));
    Image1->setPixmap(ProgramIcon().pixmap(Image1->size()));
    Image1->setCursor(Qt::PointingHandCursor);
    // A label has no click signal, so the box watches its mouse releases instead; see eventFilter.
    Image1->installEventFilter(this);

    // The name and version stand right of the picture, each centred on its line.
    lblCaption = new QLabel(QStringLiteral("Velnomark"), Frame1);
    lblCaption->setFont(arialBlack(20.25));
    lblCaption->setStyleSheet(QStringLiteral("color: %1;").arg(colorFromNumber(0x800000).name()));
    lblCaption->adjustSize();
    lblCaption->move(twipsToPixels(1350), twipsToPixels(390));
    lblVersion = new QLabel(QString::fromUtf8(about::kVersionText), Frame1);
    lblVersion->setFont(arialBlack(9.75));
    lblVersion->setStyleSheet(QStringLiteral("color: %1;").arg(colorFromNumber(0x808080).name()));
    lblVersion->adjustSize();
    // Centres the version under the caption, using the caption's adjusted width, so the caption
    // must be sized first.
    lblVersion->move(lblCaption->x() + (lblCaption->width() - lblVersion->width()) / 2, twipsToPixels(1020));

    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setGeometry(twipsRect(2640, 1680, 1875, 345));
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);

    framer2 = new QGroupBox(QStringLiteral("Contact Me"), this);
    framer2->setGeometry(twipsRect(90, 2430, 4545, 1545));
    const QFont plain = font();
    lblInfo[0] = centredLabel(framer2, QString::fromUtf8(about::kAuthorLine), 300, plain, 0x000000);
    lblInfo[1] = centredLabel(framer2, QString::fromUtf8(about::kMessengerLine), 570, plain, 0x000000);
    const QFont linkFont = mapFont(QStringLiteral("Verdana"), 9.75);
    lblMail = centredLabel(framer2, QString::fromUtf8(about::kMailAddress), 840, linkFont, 0xFF0000);
    lblHomepage = centredLabel(framer2, QString::fromUtf8(about::kHomepage), 1110, linkFont, 0xFF0000);
    for (QLabel* link : {lblMail, lblHomepage}) {
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
    }

    // Starts collapsed, with the contact group out of view.
    setClientHeightTwips(kCollapsedClient);
}

frmAbout* frmAbout::showBox(QWidget* owner)
{
    auto* box = new frmAbout(owner);
    ShowOverOwner(box, owner);
    return box;
}

void frmAbout::setClientHeightTwips(int twips)
{
    setFixedSize(twipsToPixels(kClientWidth), twipsToPixels(twips));
}

void frmAbout::showEvent(QShowEvent* event)
{
    if (m_owner) {
        // Stand above the owner and start centred on it.
        winId();
        if (QWindow* w = windowHandle(); w && m_owner->windowHandle())
            w->setTransientParent(m_owner->windowHandle());
        const QRect o = m_owner->frameGeometry();
        // Puts the box's centre on the owner frame's centre; rect already has the fixed size set
        // in the constructor.
        move(o.center() - rect().center());
    }
    QWidget::showEvent(event);
}

void frmAbout::Image1_Click()
{
    m_expanded = !m_expanded;
    setClientHeightTwips(m_expanded ? kExpandedClient : kCollapsedClient);
}

void frmAbout::ExecuteLink(const QString& link)
{
    OpenOnDesktop(QUrl(link), this);
}

void frmAbout::lblHomepage_Click()
{
    ExecuteLink(lblHomepage->text());
    // Following a link closes the box, which also deletes it.
    close();
}

void frmAbout::lblMail_Click()
{
    ExecuteLink(QStringLiteral("mailto:") + lblMail->text());
    close();
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release counts as a click; other events and other watched objects go on
    // to the base class.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Image1) {
            Image1_Click();
            return true;
        }
        if (watched == lblHomepage) {
            lblHomepage_Click();
            return true;
        }
        if (watched == lblMail) {
            lblMail_Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmAbout::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace vnk
