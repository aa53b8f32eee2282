/*
 * Runs the frameless full-screen viewer for a record's stored pictures, shown one at a time.
 * ShowPictures creates it over the main window's screen and reads the first picture. Buttons, menu
 * items, keys, wheel notches and slide-show ticks then go to Dispatch; the colour items are the
 * exception and call SetBackColor directly. Dispatch steps through ShowPicture or zooms through
 * ucPicScroll, then keeps the 100% and Best fit checks and the zoom items in step. ShowPicture
 * reads beside the window with m_reading set, and Dispatch ignores commands meanwhile. The window
 * deletes itself on close and may close during a read, so code checks a QPointer after every read.
 */
#include "records/picture/frmFullImage.h"

#include "controls/maxbutton/TMaxButton.h"
#include "controls/picscroll/ucPicScroll.h"
#include "core/RunState.h"
#include "platform/FileOps.h"
#include "platform/Forms.h"
#include "platform/WaitBeside.h"
#include "records/attachments/AttachmentStore.h"
#include "records/picture/PictureRead.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

namespace vnk {

namespace {

// A colour menu caption paired with the colour it sets.
struct BackgroundColour {
    const char* name;
    QColor color;
};
// The index into this table is the colorIndex of SetBackColor and of opColor, 0 to 3; the
// constructor starts on 0.
const BackgroundColour kColours[4] = {
    {"Black", QColor(0, 0, 0)}, {"Blue", QColor(0, 0, 255)}, {"Red", QColor(255, 0, 0)}, {"Green", QColor(0, 192, 0)}};

// The slide-show step in whole seconds: 1 to 32, anything else counts as 1.
int slideSeconds()
{
    bool ok = false;
    // Trimmed first, so " 5 " gives 5, while "0", "40" or "abc" give 1.
    const int seconds = SysSettings.SlidInterval.trimmed().toInt(&ok);
    return ok && seconds >= 1 && seconds <= 32 ? seconds : 1;
}

// The picture's full path in the current attachment folder, matched without regard to case; empty
// when there is no folder or the name fails isPlainName.
QString picturePath(const QString& name)
{
    const QString folder = AttachmentStore::currentFolder();
    if (folder.isEmpty() || !isPlainName(name))
        return {};
    return findCaseInsensitive(folder, name);
}

} // namespace

frmFullImage* frmFullImage::ShowPictures(const QStringList& names, const QString& title, const FullImageHost& host)
{
    // With no names no window is made and nullptr is returned.
    if (names.isEmpty())
        return nullptr;
    // The floating window is hidden only while its switch is down; Close shows it again under the
    // same test.
    if (host.floatButtonDown && host.floatButtonDown() && host.setFloatWindowVisible)
        host.setFloatWindowVisible(false);
    auto* viewer = new frmFullImage(names, title, host);
    // Full screen on the screen the main window is on. A tool window would
    // stay at its own size: window managers keep tool windows small.
    if (const QScreen* screen = host.mainWindow ? host.mainWindow->screen() : QGuiApplication::primaryScreen())
        viewer->setGeometry(screen->geometry());
    // Shown before the first read, so the empty viewer is already on screen while the picture
    // loads.
    viewer->showFullScreen();
    {
        Hourglass busy;
        const QString first = picturePath(names.first());
        // A missing first picture is never read, so the caption stays blank until the user steps.
        if (first.isEmpty() || !QFileInfo::exists(first))
            return viewer; // open and empty
        // ShowPicture runs the event loop while reading, so the user can close the viewer;
        // WA_DeleteOnClose then deletes it and this pointer turns null.
        const QPointer<frmFullImage> open = viewer;
        viewer->ShowPicture(0);
        if (!open)
            return nullptr; // closed while its picture was read
        viewer->Image_Full->setVisible(true);
    }
    viewer->activateWindow();
    viewer->setFocus();
    return viewer;
}

frmFullImage::frmFullImage(const QStringList& names, const QString& title, const FullImageHost& host)
    : QWidget(host.mainWindow, Qt::Window | Qt::FramelessWindowHint), m_names(names), m_title(title), m_host(host)
{
    setObjectName(QStringLiteral("frmFullImage"));
    // Close deletes the viewer, which is why ShowPictures, ShowPicture and Dispatch check a
    // QPointer after reading.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    Image_Full = new ucPicScroll(this);
    Image_Full->setObjectName(QStringLiteral("Image_Full"));
    Image_Full->move(0, 0);
    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAutoFillBackground(true);
    QPalette pal = Picture1->palette();
    pal.setColor(QPalette::Window, Qt::black);
    Picture1->setPalette(pal);
    lblProblem = new QLabel(this);
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    // Problem texts are shown as plain text, never interpreted as markup.
    lblProblem->setTextFormat(Qt::PlainText); // the name is the file's
    lblProblem->setAlignment(Qt::AlignCenter);
    lblProblem->setWordWrap(true);
    lblProblem->setFont(mapFont(QStringLiteral("宋体"), 12));
    lblProblem->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // Clicks go through to the picture area: its double click and menu stay.
    lblProblem->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblProblem->hide();
    buildButtons();
    buildMenu();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // A tick steps like the Next button; one that arrives during a long read is dropped by
    // Dispatch.
    connect(Timer1, &QTimer::timeout, this, [this] { Dispatch(Next); });

    connect(Image_Full, &ucPicScroll::DblClick, this, [this] { Dispatch(Close); });
    connect(Image_Full, &ucPicScroll::MouseDown, this, [this](int button, int, double, double) {
        // Only button number 2 from the picture area opens the menu, at the cursor.
        if (button == 2)
            Image_Full_Menu->popup(QCursor::pos());
    });
    // Every key and every wheel turn reaches the viewer before its controls.
    watchInput(this);
    // Needs opColor and the Best fit item, so it must follow buildMenu.
    SetBackColor(0);
}

// Filters every current child and lets only the picture area take focus, so no button keeps the
// keyboard. The viewer itself is not filtered: its own keys arrive through keyPressEvent.
void frmFullImage::watchInput(QWidget* widget)
{
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        child->installEventFilter(this);
        child->setFocusPolicy(child == Image_Full ? Qt::StrongFocus : Qt::NoFocus);
    }
    Image_Full->setFocusProxy(nullptr);
}

void frmFullImage::buildButtons()
{
    const auto make = [this](const QString& caption, const char* name) {
        // Children of Picture1, so they sit in the bar along the bottom.
        auto* b = new TMaxButton(Picture1);
        b->setObjectName(QString::fromLatin1(name));
        b->setFont(mapFont(QStringLiteral("宋体"), 9.75));
        b->setForecolor(0);
        b->setCaption(caption);
        return b;
    };
    cmdRealSize = make(QStringLiteral("正常显示"), "cmdRealSize");
    cmdBestFit = make(QStringLiteral("合适显示"), "cmdBestFit");
    cmdZoomIn = make(QStringLiteral("放大"), "cmdZoomIn");
    cmdZoomOut = make(QStringLiteral("缩小"), "cmdZoomOut");
    // Left blank; ShowPicture writes "title [n/total]" into it.
    cmdCaption = make(QString(), "cmdCaption");
    cmdPrevious = make(QStringLiteral("上一幅"), "cmdPrevious");
    cmdNext = make(QStringLiteral("下一幅"), "cmdNext");
    cmdSlide = make(QStringLiteral("播放幻灯"), "cmdSlide");
    cmdClose = make(QStringLiteral("X"), "cmdClose");
    // The zoom buttons stop a running slide show. Previous and Next do not, so a show carries on
    // from the picture stepped to; Close stops the timer itself.
    const auto stopThen = [this](TMaxButton* button, int command) {
        connect(button, &TMaxButton::Click, this, [this, command] {
            stopSlideShow();
            Dispatch(command);
        });
    };
    stopThen(cmdRealSize, RealSize);
    stopThen(cmdBestFit, BestFit);
    stopThen(cmdZoomIn, ZoomIn);
    stopThen(cmdZoomOut, ZoomOut);
    connect(cmdPrevious, &TMaxButton::Click, this, [this] { Dispatch(Previous); });
    connect(cmdNext, &TMaxButton::Click, this, [this] { Dispatch(Next); });
    connect(cmdSlide, &TMaxButton::Click, this, &frmFullImage::SlideClick);
    connect(cmdClose, &TMaxButton::Click, this, [this] {
        Timer1->stop();
        Dispatch(Close);
    });
}

void frmFullImage::buildMenu()
{
    Image_Full_Menu = new QMenu(this);
    Image_Full_Menu->setObjectName(QStringLiteral("Image_Full_Menu"));
    const auto item = [this](int number, const QString& caption) {
        QAction* a = Image_Full_Menu->addAction(caption);
        // Registered under its command number so Dispatch, refreshMenu and menuItem find it.
        m_items.insert(number, a);
        // The dispatcher keeps the checks: the item's own flip is undone first.
        connect(a, &QAction::triggered, this, [this, a, number] {
            if (a->isCheckable())
                a->setChecked(!a->isChecked());
            Dispatch(number);
        });
        return a;
    };
    item(ZoomIn, QStringLiteral("Zoom &in"));
    item(ZoomOut, QStringLiteral("Zoom &out"));
    QAction* real = item(RealSize, QStringLiteral("100%"));
    real->setCheckable(true);
    real->setChecked(true);
    item(BestFit, QStringLiteral("&Best fit"))->setCheckable(true);
    Image_Full_Menu->addSeparator();
    item(Reload, QStringLiteral("Relo&ad"));
    Image_Full_Menu->addSeparator();
    QAction* comments = item(ShowComments, QStringLiteral("Show &comments"));
    // The C key still sends ShowComments, which Dispatch leaves without effect.
    comments->setVisible(false);
    comments->setEnabled(false);
    QMenu* colours = Image_Full_Menu->addMenu(QStringLiteral("Bac&kground color"));
    // Registered only for menuItem lookups; the submenu itself is given no handler here.
    m_items.insert(Background, colours->menuAction());
    for (int i = 0; i < 4; ++i) {
        opColor[i] = colours->addAction(QString::fromLatin1(kColours[i].name));
        opColor[i]->setCheckable(true);
        // Colour items bypass Dispatch, so they are not blocked by m_reading.
        connect(opColor[i], &QAction::triggered, this, [this, i] { SetBackColor(i); });
    }
    Image_Full_Menu->addSeparator();
    item(Close, QStringLiteral("E&xit"));
}

bool frmFullImage::slideShowRunning() const
{
    return Timer1->isActive();
}

void frmFullImage::stopSlideShow()
{
    Timer1->stop();
    cmdSlide->setCaption(QStringLiteral("播放幻灯"));
}

void frmFullImage::SlideClick()
{
    // A second click stops the show; the first starts it and steps at once, e.g. an interval of
    // "3" ticks every 3000 ms.
    if (Timer1->isActive()) {
        stopSlideShow();
        return;
    }
    Timer1->start(slideSeconds() * 1000);
    cmdSlide->setCaption(QStringLiteral("停止播放"));
    Dispatch(Next);
}

bool frmFullImage::ShowPicture(int index)
{
    // Re-entry during a read, for example from the event loop that runs beside it, returns false
    // and changes nothing.
    if (m_names.isEmpty() || m_reading)
        return false;
    // Wraps into range: with 5 names, -1 gives ((-1 % 5) + 5) % 5 = 4 and 5 gives 0, so stepping
    // runs round from either end.
    m_index = ((index % m_names.size()) + m_names.size()) % m_names.size();
    // For m_index 1 of 5 the caption reads "title [2/5]".
    cmdCaption->setCaption(QStringLiteral("%1 [%2/%3]").arg(m_title).arg(m_index + 1).arg(m_names.size()));
    // A large picture takes seconds to read: beside the window, which paints
    // meanwhile and starts no other command (the slide show's tick included).
    const QPointer<frmFullImage> self = this;
    m_reading = true;
    PictureRead read;
    {
        BusyWindow busy(this);
        read = ReadPictureBeside(picturePath(m_names[m_index]), m_names[m_index]);
    }
    // The viewer was closed and deleted during the read; no member may be touched.
    if (!self)
        return false;
    // Cleared only after the read, so that commands arriving during the wait are refused.
    m_reading = false;
    // A picture that cannot be shown leaves no other picture under its caption.
    Image_Full->setPicture(read.image);
    lblProblem->setText(read.problem);
    lblProblem->setVisible(!read.problem.isEmpty());
    return read.problem.isEmpty();
}

void frmFullImage::Dispatch(int command)
{
    // Commands given during a read are dropped, not queued.
    if (m_reading)
        return;
    QAction* real = m_items.value(RealSize);
    QAction* fit = m_items.value(BestFit);
    // ShowPicture can let the window close and be deleted; the pointer says whether this still
    // exists.
    const QPointer<frmFullImage> self = this;
    switch (command) {
    case Previous:
        ShowPicture(m_index - 1);
        break;
    case Next:
        // Only Next reapplies the zoom mode afterwards: Best fit if it is checked, else 100%.
        // Previous, First and Last only load the picture.
        ShowPicture(m_index + 1);
        if (!self)
            return;
        if (fit->isChecked()) {
            Image_Full->BestFit();
            real->setChecked(false);
        } else {
            Image_Full->ZoomReal();
            real->setChecked(true);
        }
        break;
    case First:
        ShowPicture(0);
        break;
    case Last:
        ShowPicture(int(m_names.size()) - 1);
        break;
    case ZoomIn:
    case ZoomOut:
        if (command == ZoomIn)
            Image_Full->ZoomIn();
        else
            Image_Full->ZoomOut();
        // After a zoom step, 100% is checked only when the zoom lands exactly on 100, and Best fit
        // is always cleared.
        real->setChecked(Image_Full->ZoomPercent() == 100);
        fit->setChecked(false);
        break;
    case RealSize:
        Image_Full->ZoomReal();
        real->setChecked(true);
        fit->setChecked(false);
        break;
    case BestFit:
        // Toggles: a second B switches from fit back to 100%, leaving the two checks opposite.
        fit->setChecked(!fit->isChecked());
        if (fit->isChecked())
            Image_Full->BestFit();
        else
            Image_Full->ZoomReal();
        real->setChecked(!fit->isChecked());
        break;
    case Close:
        // With WA_DeleteOnClose, deletion is deferred, so m_host is still readable; the return
        // skips refreshMenu.
        close();
        if (m_host.floatButtonDown && m_host.floatButtonDown() && m_host.setFloatWindowVisible)
            m_host.setFloatWindowVisible(true);
        if (m_host.mainWindow) {
            m_host.mainWindow->activateWindow();
            m_host.mainWindow->setFocus();
        }
        return;
    default:
        break; // reload, comments and the colour menu have nothing of their own
    }
    // Skipped when ShowPicture let the viewer close.
    if (self)
        refreshMenu();
}

void frmFullImage::refreshMenu()
{
    // Zoom in is disabled at the last entry of ZoomTable and zoom out at its first.
    m_items.value(ZoomIn)->setEnabled(Image_Full->ZoomPercent() != ucPicScroll::ZoomTable.back());
    m_items.value(ZoomOut)->setEnabled(Image_Full->ZoomPercent() != ucPicScroll::ZoomTable.front());
}

void frmFullImage::SetBackColor(int colorIndex)
{
    // The colour items are kept exclusive by hand: only the chosen one stays checked.
    for (int i = 0; i < 4; ++i)
        opColor[i]->setChecked(i == colorIndex);
    // colorIndex is not checked; callers pass 0 to 3.
    const QColor colour = kColours[colorIndex].color;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour);
    setPalette(pal);
    Image_Full->setBackColor(numberFromColor(colour));
    // Reapplies the zoom so the picture redraws on the new background: a fit if Best fit is
    // checked, else the zoom already in use.
    if (m_items.value(BestFit)->isChecked())
        Image_Full->BestFit();
    else
        Image_Full->ZoomPrevious();
}

// True for a key it consumes; eventFilter returns that, so unconsumed keys still reach the child.
bool frmFullImage::handleKey(QKeyEvent* event)
{
    // Plus and minus act only on the keypad; on the main keyboard they go unhandled.
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        Dispatch(Close);
        return true;
    case Qt::Key_Alt:
        Image_Full_Menu->popup(QCursor::pos());
        return true;
    case Qt::Key_Space:
    case Qt::Key_PageDown:
    case Qt::Key_Right:
    case Qt::Key_Down:
        Dispatch(Next);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
    case Qt::Key_Up:
        Dispatch(Previous);
        return true;
    case Qt::Key_Home:
        Dispatch(First);
        return true;
    case Qt::Key_End:
        Dispatch(Last);
        return true;
    case Qt::Key_B:
        Dispatch(BestFit);
        return true;
    case Qt::Key_R:
        Dispatch(RealSize);
        return true;
    case Qt::Key_C:
        Dispatch(ShowComments);
        return true;
    case Qt::Key_Plus:
        if (keypad)
            Dispatch(ZoomIn);
        return keypad;
    case Qt::Key_Minus:
        if (keypad)
            Dispatch(ZoomOut);
        return keypad;
    default:
        return false;
    }
}

void frmFullImage::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(event))
        QWidget::keyPressEvent(event);
}

bool frmFullImage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::Wheel) {
        // One notch with no key or button held steps; anything else is ignored.
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Example: one notch down (-120) steps to the next picture and one up (+120) to the
        // previous; a 240 from a fast turn or a small touchpad delta does nothing.
        if (wheel->modifiers() == Qt::NoModifier && wheel->buttons() == Qt::NoButton && wheel->angleDelta().x() == 0) {
            if (wheel->angleDelta().y() == -120)
                Dispatch(Next);
            else if (wheel->angleDelta().y() == 120)
                Dispatch(Previous);
        }
        // Every wheel event is consumed, so the picture area never scrolls or zooms by wheel.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmFullImage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Image_Full->setGeometry(0, 0, width(), height());
    // Leaves the bottom 30 pixels, the button bar, uncovered by the problem text.
    lblProblem->setGeometry(0, 0, width(), std::max(0, height() - 30));
    lblProblem->raise();
    Picture1->setGeometry(0, height() - 30, width(), 30);
    Picture1->raise();
    // Places in twips, counted from the screen's width in twips.
    const int w = pixelsToTwips(width());
    const auto place = [](TMaxButton* b, int left, int width) {
        b->setGeometry(twipsToPixels(left), 0, twipsToPixels(width), twipsToPixels(420));
    };
    place(cmdRealSize, 0, 960);
    place(cmdBestFit, 990, 960);
    place(cmdZoomIn, 1980, 600);
    place(cmdZoomOut, 2610, 600);
    place(cmdCaption, 3500, std::max(0, w - 7000));
    place(cmdPrevious, w - 3180, 800);
    place(cmdNext, w - 2360, 795);
    place(cmdSlide, w - 1540, 1005);
    place(cmdClose, w - 520, 500);
}

} // namespace vnk
