#pragma once
// Waiting for work that runs beside the window. The caller waits in a nested
// event loop, so the window keeps painting and timers run; what the user may
// touch meanwhile is the caller's choice (an InputGate, a disabled window or
// a modal box).
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QProgressDialog;

namespace vnk {

// One rule for what is said during any wait (a page wait, a conversion, a
// fetch, a job beside the window, an open message box): a message raised
// meanwhile is shown once no wait stands, so it is never drawn under a wait's
// box nor inside a gate that drops its keys and clicks. A wait counts while
// a WaitUnderWay lives.
class WaitUnderWay {
public:
    WaitUnderWay();
    ~WaitUnderWay();
    WaitUnderWay(const WaitUnderWay&) = delete;
    WaitUnderWay& operator=(const WaitUnderWay&) = delete;
};
bool waitsUnderWay();
// Runs `work` now when no wait stands and nothing waits before it; else once
// the last wait has ended, in the order asked. Dropped when `context` goes.
void afterWaits(QObject* context, std::function<void()> work);
// Runs now, in order, what was held back for the waits to end, when no wait
// stands: a question asked again after a change says it after the message
// that told the change.
void runHeldBackNow();

// The owner of a wait's box: `preferred`'s window, else the active window,
// else the program's main window. Just after a file dialog closes no window
// is active, and a box without an owner can stand behind the window.
QWidget* waitBoxOwner(QWidget* preferred = nullptr);

// While it lives, the user's clicks, keys, wheel turns and shortcuts aimed at
// any window but the `open` ones (and what lies inside them) are dropped:
// no other command starts meanwhile, and nothing is replayed afterwards.
// A drag from elsewhere is refused as it enters (its source keeps what it
// has), and a close from the window system is refused for now (asked once
// the gate is gone, see CloseLater); both are told at the pointer with
// `busyText`, which says what runs.
class InputGate : public QObject {
public:
    explicit InputGate(const QList<QWidget*>& open = {}, const QString& busyText = {});
    ~InputGate() override;
    InputGate(const InputGate&) = delete;
    InputGate& operator=(const InputGate&) = delete;

    static bool isUserInput(const QEvent* event);
    // A box opened while gates stand (a question that cannot wait) takes its
    // own keys and clicks: no gate drops them.
    static void admit(QWidget* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isOpen(QObject* target) const;
    QList<QPointer<QWidget>> m_open;
    QString m_busyText;
    bool m_told = false; // the busy word stands at the pointer
    WaitUnderWay m_wait;
};

// The busy pointer over one window; the box keeps its arrow.
class BusyWindow {
public:
    explicit BusyWindow(QWidget* w) : m_window(w)
    {
        if (m_window)
            m_window->setCursor(Qt::WaitCursor);
    }
    ~BusyWindow()
    {
        if (m_window)
            m_window->unsetCursor();
    }
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

private:
    QPointer<QWidget> m_window;
};

// How often a wait asks whether it is to stop.
inline constexpr int kStopPollMs = 100;
// A job over sooner than this shows no box.
inline constexpr int kJobBoxAfterMs = 400;

// Runs `work` on a thread of its own while the event loop runs. True when the
// work ended; false when `stopped` answered true first (it is asked a few
// times a second). Stopped work ends unseen on its thread: it must own what
// it touches (captures by value or shared), never the caller's locals.
bool runBeside(std::function<void()> work, const std::function<bool()>& stopped = {});

// Readies the box of a job that runs beside the window: titled as the
// program, modal to every window, shown only once the job has run
// `showAfterMs`, and never closing or resetting by itself.
void prepareJobBox(QProgressDialog& box, const QString& objectName, int showAfterMs);
// Takes the stop button off the box of a wait that cannot be stopped and
// gives the box the size of its text and bar, fixed: a box the user may
// resize gets the window manager's grip bar right under its progress bar,
// where it reads as the box's bottom edge cut off.
// Neither its ✕ nor Esc closes such a box: closed, it would hide work that
// goes on.
void withoutStopButton(QProgressDialog& box);
// Sets the text of a job box; a box of fixed size grows to hold it.
void setJobBoxText(QProgressDialog& box, const QString& text);
// Ends the box of a job that has ended: hidden, and never shown later. Qt's
// box arms its own show timer when it is made and at its first value, and
// hide() leaves that timer running: the box would come up over whatever is
// shown next, with nothing running.
void endJobBox(QProgressDialog& box);

// Runs `work` beside the window under a job box owned by `owner` (shown after
// kJobBoxAfterMs, its 取消 calling `stop`), every other input dropped. The
// wait lasts until the work has ended, so nothing it touches is left behind.
// True when the user stopped it.
bool runBesideInBox(QWidget* owner, const QString& text, const QString& objectName, const QString& busyText,
                    std::function<void()> work, const std::function<void()>& stop);

} // namespace vnk
