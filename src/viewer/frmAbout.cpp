/*
 * Builds the fixed-size About box: each control is placed in twips converted to pixels, then
 * Form_Load centres the box and replaces the built-in texts with values from the sysinfo section
 * of the settings file where those are set. The e-mail and home-page labels work as links through
 * an event filter that also lets Esc close the box from the watched controls, and the box deletes
 * itself when closed.
 */
#include "viewer/frmAbout.h"

#include "platform/DesktopOpen.h"
#include "platform/Forms.h"
#include "viewer/DiskFolder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

namespace vnk::viewer {

namespace {

QRect twipsRect(int left, int top, int width, int height)
{
    // Each field is converted on its own, so the right edge can differ by a rounding step from
    // converting left plus width.
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

QLabel* textLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int height,
                  const QFont& font)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->move(twipsToPixels(left), twipsToPixels(top));
    l->setFixedHeight(twipsToPixels(height));
    l->adjustSize();   // keeps its left edge, grows to the right
    return l;
}

// The tall strip at the left edge.
QPixmap stripPicture(QSize size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(46, 20, 59));
    g.setColorAt(0.6, QColor(80, 60, 120));
    g.setColorAt(1, QColor(175, 211, 49));
    p.fillRect(pm.rect(), g);
    p.setPen(QColor(255, 255, 255, 90));
    // Faint white lines every 14 pixels from y = 8, inset 4 pixels from the left and 5 from the
    // right.
    for (int y = 8; y < size.height(); y += 14)
        p.drawLine(4, y, size.width() - 5, y);
    return pm;
}

} // namespace

QString frmAbout::builtInWarning()
{
    // The memo's text when the settings file gives none under aboutMemo.
    return QStringLiteral("警告：本光盘数据库受著作权法和国际公约的保护。未经授权，擅自复制、传播本光盘数据库的全部或部分内容，"
                          "将受到严厉的民事及刑事制裁，并将在法律许可的最大范围内受到起诉。");
}

QString frmAbout::homepageAddress(const QString& text)
{
    // A web address (in any letter case, secure or not) is opened as it
    // stands; anything else is taken for a host name.
    if (text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return text;
    return QStringLiteral("http://") + text;
}

frmAbout::frmAbout(QWidget* parent)
    // A caption with its close box only: without CustomizeWindowHint the window
    // manager adds a minimise and a maximise box.
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    // Closing frees the box, whether by the OK button, Esc or the close box, so no pointer to it
    // may be kept afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About ..."));
    setFixedSize(twipsToPixels(5775), twipsToPixels(4635));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorFromNumber(0x80000000u)); // the scroll-bar colour
    setPalette(pal);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(twipsRect(30, 0, 690, 6150));
    // The strip is drawn at the label's own pixel size, so this has to come after setGeometry.
    Image1->setPixmap(stripPicture(Image1->size()));

    const QFont titleFont = mapFont(QStringLiteral("Arial"), 20.25, true);
    // Label1[1] is created first and sits 120 twips to the right of and 30 below Label1[0]; as the
    // later sibling Label1[0] is drawn over it, so Label1[1] shows as a shadow.
    Label1[1] = new QLabel(QStringLiteral("Zeph_DB 1.0"), this);
    Label1[1]->setGeometry(twipsRect(1590, 180, 3045, 525));
    Label1[1]->setStyleSheet(QStringLiteral("color: %1").arg(colorFromNumber(0x80000010u).name()));
    Label1[0] = new QLabel(QStringLiteral("Zeph_DB 1.0"), this);
    Label1[0]->setGeometry(twipsRect(1470, 150, 3195, 555));
    Label1[0]->setStyleSheet(QStringLiteral("color: white"));
    for (QLabel* l : Label1) {
        l->setFont(titleFont);
        l->setAlignment(Qt::AlignCenter);
    }

    txtMemo = new QPlainTextEdit(builtInWarning(), this);
    txtMemo->setObjectName(QStringLiteral("txtMemo"));
    txtMemo->setGeometry(twipsRect(1050, 840, 4515, 1515));
    txtMemo->setReadOnly(true);
    txtMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtMemo->setFont(mapFont(QStringLiteral("MS Sans Serif"), 9.75));
    QPalette memo = txtMemo->palette();
    memo.setColor(QPalette::Base, QColor(224, 224, 224));
    memo.setColor(QPalette::Text, colorFromNumber(0x80000002u));
    txtMemo->setPalette(memo);
    txtMemo->installEventFilter(this);

    const QFont times = mapFont(QStringLiteral("Times New Roman"), 9.75);
    const QFont arial = mapFont(QStringLiteral("Arial"), 9.75);
    lblCreator = textLabel(this, "lblCreator", QStringLiteral("制作人:"), 2730, 2610, 225, times);
    lblUnit = textLabel(this, "lblUnit", QStringLiteral("制作单位:"), 2010, 2820, 225, times);
    lblTel = textLabel(this, "lblTel", QStringLiteral("Tel:"), 2175, 3060, 240, arial);
    lblEmail = textLabel(this, "lblEmail", QString(), 2280, 3300, 240, arial);
    lblHomepage = textLabel(this, "lblHomepage", QString(), 2130, 3510, 240, arial);
    lblCopyright = textLabel(this, "lblCopyright", QStringLiteral("lblCopyright"), 2550, 3780, 240, arial);
    // Clicks on these two labels are handled in the box's eventFilter, not by the labels.
    for (QLabel* link : {lblEmail, lblHomepage}) {
        link->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255)"));
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
    }

    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(twipsRect(4320, 4140, 1005, 345));
    cmdOK->setFont(mapFont(QStringLiteral("宋体"), 9.75));
    connect(cmdOK, &QPushButton::clicked, this, &QWidget::close);

    Form_Load();
}

void frmAbout::Form_Load()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Centres the box horizontally and lifts it 1200 twips above the vertical middle.
        const int top = (area.height() - height()) / 2 - twipsToPixels(1200);
        // A box taller than the room above the middle stays on the screen.
        move(area.left() + (area.width() - width()) / 2, area.top() + std::max(0, top));
    }
    const QString ini = iniFilePath();
    const struct {
        const char* key;
        QLabel* label;
        QString prefix;
    } rows[] = {
        {"aboutCreator", lblCreator, QStringLiteral("制作人:")},
        {"aboutUnit", lblUnit, QStringLiteral("制作单位:")},
        {"aboutTel", lblTel, QStringLiteral("Tel:")},
        {"aboutEmail", lblEmail, QString()},
        {"aboutHomepage", lblHomepage, QString()},
        {"aboutCopyright", lblCopyright, QString()},
    };
    for (const auto& row : rows) {
        // An empty or missing setting leaves the label's built-in text and size as they are.
        const QString value = GetFromINI(QStringLiteral("sysinfo"), QString::fromLatin1(row.key), ini);
        if (!value.isEmpty()) {
            // Only the creator, unit and telephone rows keep their caption before the value; the
            // e-mail and home-page labels hold the bare value because the click handlers use the
            // label text as the link.
            row.label->setText(row.prefix + value);
            row.label->adjustSize();
        }
    }
    const QString memo = GetFromINI(QStringLiteral("sysinfo"), QStringLiteral("aboutMemo"), ini);
    if (!memo.isEmpty())
        txtMemo->setPlainText(memo);
}

void frmAbout::lblHomepage_Click()
{
    OpenOnDesktop(QUrl(homepageAddress(lblHomepage->text())), this);
}

void frmAbout::lblEmail_Click()
{
    // Hourglass lives until OpenOnDesktop returns.
    Hourglass wait;
    OpenOnDesktop(QUrl(QStringLiteral("mailto:") + lblEmail->text()), this);
}

void frmAbout::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setPen(Qt::black);
    p.drawRect(0, 0, width() - 1, 308);
}

void frmAbout::keyPressEvent(QKeyEvent* event)
{
    // Esc that reaches the box itself closes it here; keys typed into the memo or the links go
    // through eventFilter.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    // The box sees every key before its controls: Esc closes it from anywhere.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        // Returning true consumes the Esc so the watched control never sees it.
        return true;
    }
    // Link clicks act on the left button's release, and the event is still passed on to the label.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == lblHomepage)
            lblHomepage_Click();
        else if (watched == lblEmail)
            lblEmail_Click();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vnk::viewer
