#pragma once
// What the package export and import windows share: a fixed dialog owned by
// the main window, which is held while it is open; the picture down
// the left side; the progress bar and the four status panels; and a job
// on a thread of its own that keeps the window painting and can be stopped.
#include "exchange/JobFeed.h"
#include "platform/Forms.h"
#include "platform/MainHold.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QStatusBar;
class QTimer;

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
    // The window has closed and given its owner back.
    void unloaded();

protected:
    // The client area in twips, above the status bar.
    ExchangeWindow(QWidget* owner, int widthTwips, int heightTwips);

    // Shows the window centred across the screen and 500 twips above its
    // middle; the owner is disabled until the window closes.
    void showOwned();
    CommandButton* addButton(QWidget* parent, const QString& caption, int left, int top, int width, int height);

    // A job begins: the progress bar shows, and `unit` follows the seconds
    // in panel 4. The job holds the main window under `name` (the quit
    // question names it, and the program's exit stops it as 取消 does) until
    // jobTold() or the window closes. The keyboard goes to its `log`: with
    // 确定 greyed, Return would otherwise fall to 取消 and stop the job.
    void beginJob(const QString& name, const QString& unit, QWidget* log);
    // The job's end has been told and the window stays: the hold goes, and
    // a close asked between the job's end and its telling is done now.
    void jobTold();
    // What the job begun tells the window.
    JobFeed& feed() { return *m_feed; }
    // Runs `job` on a thread of its own, to its end, while the window paints
    // and shows the feed a few times a second. A close or Cancel asks the job
    // to stop; it ends at its next step, having cleaned up after itself.
    // The job's end is known as it comes, whatever loop the window's thread
    // turns in then (a question's): its clock stops, it is no longer named
    // as running, and its end is told once this returns.
    void runBesideJob(const std::function<void()>& job);
    // A job that made nothing: before its box is shown, the panels say so
    // (`step` in panel 1, none of `count` done) and the bar goes, rather
    // than the last step it reached.
    void showNothingDone(const QString& step, qint64 count);
    // The new lines of the job's log, a batch at a time.
    virtual void showLines(const QStringList& lines) = 0;

    // Closes the window: the owner is given back.
    void Form_Unload();
    void closeEvent(QCloseEvent* event) override;
    // Esc closes the window as 取消 does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QWidget> m_owner;
    QList<QLabel*> m_panels;
    void showFeed();
    // One step of `count` done: the progress bar, "number/count" in panel 2,
    // the whole percentage and "%" in panel 3, the seconds since beginJob
    // with two decimals and the unit in panel 4.
    void showStep(qint64 number, qint64 count);
    // The seconds since beginJob, with two decimals, and the unit.
    QString elapsedText() const;
    // The job's thread has ended: what it last told is shown and the clock
    // stops; the hold stays until its end has been told.
    void jobEnded();

    bool m_running = false;
    bool m_inJob = false; // runBesideJob has not returned yet
    bool m_closeAsked = false; // after the job's end, before its telling
    int m_jobNumber = 0;  // which job's end a late signal tells of
    QTimer* m_tell = nullptr;
    bool m_stepped = false; // a record of the job has been shown
    qint64 m_started = 0;
    QString m_unit;
    std::unique_ptr<JobFeed> m_feed;
    Hold m_jobHold;
};

} // namespace vnk
