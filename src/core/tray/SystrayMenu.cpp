#include "core/tray/SystrayMenu.h"

#include "core/about/frmAbout.h"
#include "core/tray/Tray.h"

#include <QWidget>

namespace vnk {

namespace {
// A checkable item whose check the handler sets itself: triggering it does
// not flip the mark on its own first.
QAction* addItem(QMenu* menu, const QString& name, const QString& caption, bool checked)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    if (checked) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    return action;
}
} // namespace

SystrayMenu::SystrayMenu(QWidget* mainWindow, Hooks hooks, QWidget* parent)
    : QMenu(parent), m_mainWindow(mainWindow), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("mnuSystray"));
    mnuSystray_Restore = addItem(this, QStringLiteral("mnuSystray_Restore"), QStringLiteral("显示/隐藏主窗口"), true);
    mnuSystray_FloatWindow = addItem(this, QStringLiteral("mnuSystray_FloatWindow"), QStringLiteral("显示/隐藏悬浮窗"), true);
    mnuSystray_About = addItem(this, QStringLiteral("mnuSystray_About"), QStringLiteral("关于..."), false);
    addSeparator();
    mnuSystray_Close = addItem(this, QStringLiteral("mnuSystray_Close"), QStringLiteral("退出"), false);

    // QAction flips a checkable item before "triggered"; the handlers want the
    // mark as it stood, so they get it back first.
    connect(mnuSystray_Restore, &QAction::triggered, this, [this](bool nowChecked) {
        mnuSystray_Restore->setChecked(!nowChecked);
        mnuSystray_Restore_Click();
    });
    connect(mnuSystray_FloatWindow, &QAction::triggered, this, [this](bool nowChecked) {
        mnuSystray_FloatWindow->setChecked(!nowChecked);
        mnuSystray_FloatWindow_Click();
    });
    connect(mnuSystray_About, &QAction::triggered, this, &SystrayMenu::mnuSystray_About_Click);
    connect(mnuSystray_Close, &QAction::triggered, this, &SystrayMenu::mnuSystray_Close_Click);
}

void SystrayMenu::mnuSystray_Restore_Click()
{
    QWidget* w = m_mainWindow;
    if (mnuSystray_Restore->isChecked()) {
        mnuSystray_Restore->setChecked(false);
        if (w) {
            // The main window hides itself when minimised (when a tray exists).
            w->show();
            w->showMinimized();
        }
    } else {
        mnuSystray_Restore->setChecked(true);
        RestoreMainWindow(w);
    }
}

void SystrayMenu::mnuSystray_FloatWindow_Click()
{
    const bool show = !mnuSystray_FloatWindow->isChecked();
    mnuSystray_FloatWindow->setChecked(show);
    if (m_hooks.setFloatWindowVisible)
        m_hooks.setFloatWindowVisible(show);
}

void SystrayMenu::mnuSystray_About_Click()
{
    if (m_hooks.showAbout)
        m_hooks.showAbout();
    else
        frmAbout::showBox(m_mainWindow);
}

void SystrayMenu::mnuSystray_Close_Click()
{
    if (QWidget* w = m_mainWindow)
        w->setWindowState(w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    if (m_hooks.exitRoutine)
        m_hooks.exitRoutine();
}

} // namespace vnk
