#include "core/tray/Tray.h"

#include "core/RunState.h"
#include "core/about/ProgramIcon.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace vnk {

namespace {
// The program's one tray icon, owned by the application object; it knows the
// window it restores and the menu it pops.
class ProgramTrayIcon : public QSystemTrayIcon {
public:
    using QSystemTrayIcon::QSystemTrayIcon;
    QPointer<QWidget> window;
    QPointer<QMenu> menu;
};

ProgramTrayIcon* trayIcon()
{
    return qApp ? qApp->findChild<ProgramTrayIcon*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The notification area's field sizes, without their closing NUL.
constexpr int kTipChars = 127;
constexpr int kInfoTitleChars = 63;
constexpr int kInfoChars = 255;
} // namespace

void TrayAdd(QWidget* window, QMenu* menu)
{
    TrayRemove();
    QIcon icon = window ? window->windowIcon() : QIcon();
    if (icon.isNull())
        icon = ProgramIcon();
    auto* t = new ProgramTrayIcon(icon, qApp);
    t->window = window;
    t->menu = menu;
    // The menu pops on the right click; the tray shows it itself so that it
    // also works where clicks reach the program only as menu requests.
    if (menu)
        t->setContextMenu(menu);
    QObject::connect(t, &QSystemTrayIcon::activated, t, &TrayWndProc);
    t->show();
}

void TraySetTip(const QString& text)
{
    if (QSystemTrayIcon* icon = trayIcon())
        icon->setToolTip(plainToolTip(text.left(kTipChars)));
}

void TrayBalloon(const QString& text)
{
    if (QSystemTrayIcon* icon = trayIcon())
        icon->showMessage(QStringLiteral("提示").left(kInfoTitleChars), text.left(kInfoChars),
                          QSystemTrayIcon::Information, 10000);
}

void TrayRemove()
{
    if (ProgramTrayIcon* t = trayIcon()) {
        t->hide();
        if (t->menu)
            t->setContextMenu(nullptr);
        delete t;
    }
}

bool TrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QSystemTrayIcon* TrayIcon()
{
    return trayIcon();
}

void RestoreMainWindow(QWidget* window)
{
    if (!window)
        return;
    if (window->isMinimized() || !window->isVisible()) {
        const Qt::WindowStates kept = window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
        window->setWindowState(kept | (LastState == 2 ? Qt::WindowMaximized : Qt::WindowNoState));
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void TrayWndProc(QSystemTrayIcon::ActivationReason reason)
{
    ProgramTrayIcon* t = trayIcon();
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        if (t)
            RestoreMainWindow(t->window);
        break;
    case QSystemTrayIcon::Context:
        // The tray pops the menu given to it by TrayAdd.
        break;
    default:
        break;
    }
}

} // namespace vnk
