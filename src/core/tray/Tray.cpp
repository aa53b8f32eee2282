#include "core/tray/Tray.h"

#include "core/RunState.h"
#include "core/about/ProgramIcon.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace vnk {

namespace {
struct TrayState {
    QPointer<QWidget> window;
    QPointer<QMenu> menu;
    QSystemTrayIcon* icon = nullptr;
};

TrayState& tray()
{
    static TrayState state;
    return state;
}

// The notification area's field sizes, without their closing NUL.
constexpr int kTipChars = 127;
constexpr int kInfoTitleChars = 63;
constexpr int kInfoChars = 255;
} // namespace

void TrayAdd(QWidget* window, QMenu* menu)
{
    TrayState& t = tray();
    TrayRemove();
    t.window = window;
    t.menu = menu;
    QIcon icon = window ? window->windowIcon() : QIcon();
    if (icon.isNull())
        icon = ProgramIcon();
    t.icon = new QSystemTrayIcon(icon);
    // The menu pops on the right click; the tray shows it itself so that it
    // also works where clicks reach the program only as menu requests.
    if (menu)
        t.icon->setContextMenu(menu);
    QObject::connect(t.icon, &QSystemTrayIcon::activated, t.icon, &TrayWndProc);
    t.icon->show();
}

void TraySetTip(const QString& text)
{
    if (QSystemTrayIcon* icon = tray().icon)
        icon->setToolTip(text.left(kTipChars));
}

void TrayBalloon(const QString& text)
{
    if (QSystemTrayIcon* icon = tray().icon)
        icon->showMessage(QStringLiteral("提示").left(kInfoTitleChars), text.left(kInfoChars),
                          QSystemTrayIcon::Information, 10000);
}

void TrayRemove()
{
    TrayState& t = tray();
    if (t.icon) {
        t.icon->hide();
        if (t.menu)
            t.icon->setContextMenu(nullptr);
        delete t.icon;
        t.icon = nullptr;
    }
    t.window = nullptr;
    t.menu = nullptr;
}

bool TrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QSystemTrayIcon* TrayIcon()
{
    return tray().icon;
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
    TrayState& t = tray();
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        RestoreMainWindow(t.window);
        break;
    case QSystemTrayIcon::Context:
        // The tray pops the menu given to it by TrayAdd.
        break;
    default:
        break;
    }
}

} // namespace vnk
