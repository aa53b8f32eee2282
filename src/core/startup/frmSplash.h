#pragma once
#include "core/startup/Login.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;

namespace vnk {
class CommandButton;
class TMaxButton;

class SingleInstance;

// What the start-up window needs of the main window. Every member may be
// left empty (the step is then skipped).
// Where the main window's load reports its progress: the start-up window's
// bar (only while the window is visible) and its status line.
struct LoadProgress {
    std::function<void(int)> setProgress;
    std::function<void(const QString&)> setStatusText;
};

struct MainWindowHooks {
    // Builds the main window hidden; reports 30..90 back through `progress`.
    std::function<void(const LoadProgress& progress)> loadMainWindow;
    std::function<void()> showMainWindow;      // after a good login
    std::function<void(bool)> setFloatButton;  // tool bar button 9 ("FloatWindow") pressed or raised
    std::function<void()> showFloatWindow;     // the floating drop window
    std::function<QWidget*()> mainWindow;      // for the tray icon
    std::function<QMenu*()> trayMenu;          // the main window's mnuSystray
    // Ends the program from the close button once the event loop runs;
    // defaults to QCoreApplication::exit(0).
    std::function<void()> endProgram;
};

// The start-up window: single instance, settings, the main window's load with
// progress, then the login. Create it with new: after a good login it closes
// and deletes itself.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    enum StartupResult { Ready, AnotherInstance, Ended };
    enum State { Loading, WaitingForLogin, LoggedIn, Closed };

    explicit frmSplash(MainWindowHooks hooks, QWidget* parent = nullptr);
    ~frmSplash() override;

    // The single-instance name; the default is per user and program folder.
    void setInstanceName(const QString& name) { m_instanceName = name; }
    // The lock outlives this window (it belongs to the application object).
    SingleInstance* instanceLock() const { return m_instance; }

    // The start-up sequence. Ready: the window waits for the login.
    // AnotherInstance or Ended: the caller ends the program.
    StartupResult startUp();

    // Progress and status line, also set by the main window's load.
    void setProgress(int value);
    void setStatusText(const QString& text);
    State state() const { return m_state; }
    const LoginGate& loginGate() const { return m_gate; }

    // The login (Command1, or Enter in either box).
    void Command1_Click();
    // Ends the program at once, writing nothing.
    void Command2_Click();

    QLabel* lblVelnomark = nullptr;
    QLabel* lblUserName = nullptr;
    QLineEdit* txtUserName = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* txtPassword = nullptr;
    CommandButton* Command1 = nullptr;
    TMaxButton* Command2 = nullptr;
    QLabel* lblLoading = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

signals:
    void progressSet(int value);
    void statusTextSet(const QString& text);
    void loggedIn();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void placeOnScreen();
    void showRefusal(const QString& message);
    void removeLeftovers();

    MainWindowHooks m_hooks;
    QString m_instanceName;
    SingleInstance* m_instance = nullptr;
    LoginGate m_gate;
    State m_state = Loading;
    bool m_endRequested = false;
};

} // namespace vnk
