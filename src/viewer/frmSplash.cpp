/*
 * Builds the start-up window from labels placed in twips over a painted or configured picture, and
 * drives it from Form_Load. Form_Load takes the single-instance lock, dresses the labels from the
 * disk's settings file if there is one, creates the main window hidden and hands it the lock, then
 * starts Timer1. Timer1 starts a zero-interval timer that moves the bar one of kSteps steps per
 * event-loop turn. The last step shows the main window and starts Timer2, whose second one-second
 * tick closes the splash. A click shows the main window and closes the splash at any point.
 */
#include "viewer/frmSplash.h"

#include "common/PrintLeftovers.h"
#include "common/SingleInstance.h"
#include "platform/MsgBoxAboveAll.h"
#include "platform/Forms.h"
#include "viewer/DiskFolder.h"
#include "viewer/VbNumbers.h"
#include "viewer/frmMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <cmath>

#include <unistd.h>

namespace vnk::viewer {

namespace {

// Window size in twips, converted to pixels for the window and its picture.
constexpr int kWidth = 7080, kHeight = 2685;

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

// The splash's own picture: a deep violet field with a lighter band.
QPixmap designPicture()
{
    QPixmap pm(twipsToPixels(kWidth), twipsToPixels(kHeight));
    QPainter p(&pm);
    QLinearGradient g(0, 0, pm.width(), pm.height());
    g.setColorAt(0, QColor(46, 20, 59));
    g.setColorAt(1, QColor(20, 40, 90));
    p.fillRect(pm.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(175, 211, 49, 60));
    // A translucent circle with a radius of 0.8 × height, centred 85 % across and 10 % down, so
    // the top and right edges cut part of it off.
    p.drawEllipse(QPointF(pm.width() * 0.85, pm.height() * 0.1), pm.height() * 0.8, pm.height() * 0.8);
    p.setBrush(QColor(255, 255, 255, 25));
    // The band spans 1000 to 1480 twips down, behind the percentage label (1020 to 1425).
    p.drawRect(0, twipsToPixels(1000), pm.width(), twipsToPixels(480));
    return pm;
}

QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& geometry, const QFont& font, const QColor& color)
{
    auto* l = new QLabel(text, parent);
    // Plain text, so a DatabaseName from the settings file is shown as written and never read as
    // rich text.
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(geometry);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

// A title longer than its box grows to the right; a short one stays centred
// in the box.
void fitToText(QLabel* label)
{
    // With the box at 4065 twips, a narrower hint keeps the designed width, a wider one widens the
    // label from its left edge, and the height never shrinks.
    label->resize(std::max(twipsToPixels(4065), label->sizeHint().width()), std::max(label->height(), label->sizeHint().height()));
}

} // namespace

int frmSplash::percentAt(int step)
{
    // Halves go to the even neighbour, and nothing shows below 1 %.
    const int pct = static_cast<int>(std::nearbyint(static_cast<double>(step) / kSteps * 100.0));
    // Step 50 gives 0.5, rounded to 0 and shown as 1; step 150 gives 2, step 250 also gives 2, and
    // step 10000 gives 100.
    return pct < 1 ? 1 : pct;
}

double frmSplash::barWidth(double labelWidth, int percent)
{
    // The 30 is taken off at every percent. For the 6135-twip label, 1 % gives 31.35 twips and 100
    // % gives 6105. A negative result is held at zero by progressStep.
    return labelWidth / 100.0 * percent - 30;
}

QString frmSplash::defaultInstanceName()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // An empty runtime location falls back to the temporary folder.
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // One viewer per disk folder and user.
    const QByteArray hash = QCryptographicHash::hash(diskFolder().toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    // The result is the folder, then zeph-viewer-, the numeric user id and the first 12 hex digits
    // of the folder's SHA-1, so one disk folder always gives one name.
    return folder + QStringLiteral("/zeph-viewer-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

frmSplash::frmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_instanceName(defaultInstanceName())
{
    setObjectName(QStringLiteral("frmSplash"));
    // close() then deletes the splash together with its labels and timers. The main window is made
    // without a parent and outlives it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPixels(kWidth), twipsToPixels(kHeight));
    m_picture = designPicture();

    const QFont titleFont = mapFont(QStringLiteral("黑体"), 26.25);
    // Index 1 is made first, so index 0 stacks above it. Index 1 sits 30 twips right of index 0
    // and 46 below it, in grey.
    lblDatabaseName[1] = makeLabel(this, QString(), twipsRect(1560, 480, 4065, 525), titleFont, QColor(64, 64, 64));
    lblDatabaseName[0] = makeLabel(this, QString(), twipsRect(1530, 434, 4065, 525), titleFont, colorFromNumber(0x8000000Eu));
    for (QLabel* l : lblDatabaseName)
        l->setAlignment(Qt::AlignCenter);
    lblPercentage = makeLabel(this, QStringLiteral("lblPercentage"), twipsRect(480, 1020, 6135, 405),
                              mapFont(QStringLiteral("Arial Black"), 9.75), QColor(224, 224, 224));
    lblPercentage->setAlignment(Qt::AlignCenter);
    lblProgress = new QLabel(this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    // It has zero width and stays hidden until Timer1 fires; progressStep sets its width from then
    // on.
    lblProgress->setGeometry(twipsRect(420, 1350, 0, 210));
    lblProgress->setStyleSheet(QStringLiteral("background: rgb(192, 0, 0)"));
    lblProgress->hide();
    const QFont notice = mapFont(QStringLiteral("宋体"), 10.5);
    Label3 = makeLabel(this, QStringLiteral("正在载入光盘数据库，请稍候……"), twipsRect(390, 1620, 6300, 300), notice, Qt::white);
    Label2 = makeLabel(this, QStringLiteral("本光盘只供浏览，查阅时不会改动其中的任何文件。"), twipsRect(390, 1965, 6300, 300),
                       mapFont(QStringLiteral("宋体"), 9.75), QColor(224, 224, 224));
    Label4 = makeLabel(this, QStringLiteral("单击此窗口可直接进入。"), twipsRect(360, 2280, 6300, 300),
                       mapFont(QStringLiteral("宋体"), 9.75), QColor(224, 224, 224));

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &frmSplash::Timer1_Timer);
    Timer2 = new QTimer(this);
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, &frmSplash::Timer2_Timer);
    // One step of the progress per turn of the event loop.
    m_stepTimer = new QTimer(this);
    // Interval 0 fires on each pass of the event loop, so the window keeps painting and taking
    // clicks between the 10,000 steps.
    m_stepTimer->setInterval(0);
    connect(m_stepTimer, &QTimer::timeout, this, &frmSplash::progressStep);
}

frmSplash::~frmSplash() = default;

frmSplash::StartResult frmSplash::Form_Load()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    auto lock = std::make_unique<SingleInstance>(m_instanceName);
    // On a refusal no main window is made, so mainWindow() stays null for the caller.
    if (!lock->acquire()) {
        // The running viewer comes to the front as it is asked (it may be
        // starting itself): the box stands above it.
        MsgBoxAboveAll(QStringLiteral(" 不要同时调用多个程序，以免造成系统资源不足。"), vbExclamation | vbOKOnly,
                       QStringLiteral("Talvex DB 1.0"));
        close();
        return SecondInstance;
    }

    // What killed viewers left in the temporary folder goes before this one makes its own.
    RemoveViewerLeftovers();
    setPrintNotesFolder(ViewerPrintNotes());

    const QString iniFile = iniFilePath();
    if (!QFileInfo(iniFile).isFile()) {
        for (QLabel* l : lblDatabaseName)
            l->setText(QStringLiteral("Zeph_DB 1.0"));
    } else {
        applySettings(iniFile);
    }
    // Fitted after the settings are applied, so a configured font and size decide the width.
    for (QLabel* l : lblDatabaseName)
        fitToText(l);

    // Started before the main window is built, but it can fire only once control returns to the
    // event loop, which is after that construction.
    Timer1->start(100);
    m_main = new frmMain();
    // The lock moves to the main window, so it outlasts the splash's closing.
    m_main->holdInstanceLock(std::move(lock));
    return Started;
}

void frmSplash::applySettings(const QString& iniFile)
{
    // Every key is read from the sysinfo section of the same file.
    const auto read = [&](const char* key) { return GetFromINI(QStringLiteral("sysinfo"), QString::fromLatin1(key), iniFile); };
    for (QLabel* l : lblDatabaseName)
        l->setText(read("DatabaseName"));

    // A value that cannot be applied leaves the designed one.
    const QString fontName = read("splashFontName");
    const QString family = mapFontFamily(fontName);
    // A blank name, or one whose mapped family the font database lacks, keeps the designed font.
    if (!fontName.trimmed().isEmpty() && QFontDatabase::hasFamily(family))
        for (QLabel* l : lblDatabaseName) {
            QFont f = l->font();
            f.setFamily(family);
            l->setFont(f);
        }
    // Applied only when the value parses and is above zero; 0 or a negative value keeps 26.25.
    if (const auto size = vbSingle(read("splashFontSize")); size && *size > 0)
        for (QLabel* l : lblDatabaseName) {
            QFont f = l->font();
            f.setPointSizeF(*size);
            l->setFont(f);
        }
    if (const auto color = vbLong(read("splashFontColor"))) {
        QPalette pal = lblDatabaseName[0]->palette();
        // Only the front label takes this colour, and the grey one under it keeps its own. A
        // negative number wraps to its unsigned 32-bit value.
        pal.setColor(QPalette::WindowText, colorFromNumber(static_cast<quint32>(*color)));
        lblDatabaseName[0]->setPalette(pal);
    }
    const QString image = read("splashBgImage");
    if (!image.trimmed().isEmpty()) {
        // A missing or unreadable file gives a null pixmap, and the designed picture stays. The
        // image is drawn at its own size, so a larger one is cut at the fixed window edges.
        const QPixmap pm(diskFile(QStringLiteral("MISC/") + image));
        if (!pm.isNull())
            m_picture = pm;
    }
}

void frmSplash::Timer1_Timer()
{
    if (m_step > 0)
        return;   // the progress runs once
    lblProgress->resize(1, lblProgress->height());
    lblProgress->show();
    m_step = 0;
    m_stepTimer->start();
}

void frmSplash::progressStep()
{
    ++m_step;
    const int pct = percentAt(m_step);
    // The label width goes to twips for barWidth, and the result comes back to pixels.
    const double width = barWidth(pixelsToTwips(lblPercentage->width()), pct);
    lblProgress->resize(std::max(0, twipsToPixels(width)), lblProgress->height());
    lblPercentage->setText(QString::number(pct) + QLatin1Char('%'));
    emit percentageShown(pct);
    // Steps 1 to 9999 return here; step 10000 stops the timer and finishes.
    if (m_step < kSteps)
        return;
    m_stepTimer->stop();
    // Started before the main window shows; its second tick, about two seconds later, closes the
    // splash.
    Timer2->start();
    showMain();
    emit progressFinished();
}

void frmSplash::Timer2_Timer()
{
    // The second tick closes the splash: the main window stands alone.
    if (++m_timer2Ticks >= 2) {
        Timer2->stop();
        close();
    }
}

void frmSplash::showMain()
{
    // m_main is a QPointer, so a main window already deleted is skipped instead of shown.
    if (m_main)
        m_main->show();
    // It stays over the main window until it closes, a window manager or not.
    raise();
}

void frmSplash::Form_Click()
{
    // This can run before the progress ends; the main window then shows early.
    showMain();
    close();
}

void frmSplash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
    // The outline, two pixels wide in the window-text colour.
    p.setPen(QPen(colorFromNumber(0x80000008u), 2));
    p.setBrush(Qt::NoBrush);
    // The two-pixel pen is centred one pixel in, so the outline lies inside the window. Its width
    // comes from 7065 twips, not from width().
    p.drawRect(QRectF(1, 1, twipsToPixels(7065) - 2, height() - 2));
}

void frmSplash::mousePressEvent(QMouseEvent*)
{
    Form_Click();
}

} // namespace vnk::viewer
