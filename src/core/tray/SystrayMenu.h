#pragma once
#include <QMenu>
#include <QPointer>
#include <functional>

namespace vnk {

// The main window's tray menu mnuSystray (never shown in its menu bar).
class SystrayMenu : public QMenu {
    Q_OBJECT
public:
    struct Hooks {
        // Shows or hides the floating drop window and sets the View menu's
        // mnuFloatWindowSwitcher check to match (the tool bar button stays).
        std::function<void(bool)> setFloatWindowVisible;
        // The main window's exit routine (Form_Unload with cancel 0).
        std::function<void()> exitRoutine;
        // Shows the About box; the default opens frmAbout beside the enabled main window.
        std::function<void()> showAbout;
    };

    SystrayMenu(QWidget* mainWindow, Hooks hooks, QWidget* parent = nullptr);

    QAction* mnuSystray_Restore = nullptr;      // "显示/隐藏主窗口", checked
    QAction* mnuSystray_FloatWindow = nullptr;  // "显示/隐藏悬浮窗", checked
    QAction* mnuSystray_About = nullptr;        // "关于..."
    QAction* mnuSystray_Close = nullptr;        // "退出"

    // The handlers run with the check mark as it stood before the click.
    void mnuSystray_Restore_Click();
    void mnuSystray_FloatWindow_Click();
    void mnuSystray_About_Click();
    void mnuSystray_Close_Click();

private:
    QPointer<QWidget> m_mainWindow;
    Hooks m_hooks;
};

} // namespace vnk
