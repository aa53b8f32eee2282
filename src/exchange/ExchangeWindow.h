#pragma once
// What the package export and import windows share: a fixed dialog owned by
// the main window, which stays disabled while it is open; the picture down
// the left side; the progress bar and the four status panels; and a job
// that keeps the window painting and can be stopped.
#include "platform/Forms.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QStatusBar;

namespace vnk {

class CommandButton;

class ExchangeWindow : public QWidget {
    Q_OBJECT
public:
    QLabel* Image1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QStatusBar* StatusBar = nullptr;

    // Panels 1 to 4 of the status bar.
    void setPanel(int panel, const QString& text);
    QString panel(int panel) const;

    // While a job runs, a close or Cancel asks it to stop.
    bool isRunning() const { return m_running; }

signals:
    // The window has closed and enabled its owner again.
    void unloaded();

protected:
    // The client area in twips, above the status bar.
    ExchangeWindow(QWidget* owner, int widthTwips, int heightTwips);

    // Shows the window centred across the screen and 500 twips above its
    // middle; the owner is disabled until the window closes.
    void showOwned();
    CommandButton* addButton(QWidget* parent, const QString& caption, int left, int top, int width, int height);

    void beginJob();
    void endJob();
    // One step of `count` done: the progress bar, "number/count" in panel 2,
    // the whole percentage and "%" in panel 3, the seconds since beginJob
    // with two decimals and `unit` in panel 4.
    void showStep(qint64 number, qint64 count, const QString& unit);
    // Lets the window paint and take a click on Cancel between the job's
    // steps; false once the job is asked to stop.
    bool breathe();
    // Runs the job begun with beginJob under the hourglass, and ends it.
    template <typename Job>
    auto runJob(Job&& job)
    {
        auto result = [&] {
            Hourglass hourglass;
            return job();
        }();
        endJob();
        return result;
    }

    // Closes the window: the owner is enabled again.
    void Form_Unload();
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QWidget> m_owner;
    QList<QLabel*> m_panels;
    bool m_running = false;
    bool m_stop = false;
    qint64 m_started = 0;
};

} // namespace vnk
