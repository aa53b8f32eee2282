#pragma once
// A close of a program's main window that cannot act now is asked later.
// While a message box or a wait box blocks the window, Qt never hands the
// window system's close to it; while an input gate drops the window's input,
// the gate refuses it. Either way the close is kept, and once no box blocks
// the window and no gate is up, the window is closed as the user asked: its
// own close runs, with its question, and a close during that question is
// kept in turn, never let through to destroy the window. A close is never
// dropped, and never taken as the stop of a wait.
#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace vnk {

class CloseLater : public QObject, public QAbstractNativeEventFilter {
public:
    // Watches `window` (a program's main window) for closes that come while
    // a box blocks it.
    static void watch(QWidget* window);
    // A close of `window` was refused for now: it is asked again later.
    static void note(QWidget* window);
    // A gate that drops input is up (true) or has ended (false): while one
    // is up, a kept close waits.
    static void gateUp(bool up);
    // Whether a close of `window` is kept for later.
    static bool pending(const QWidget* window);

    // While it lives, `window` is being closed (its close asks, or saves):
    // Qt would take a second close from the window system then as done and
    // destroy the window, so such a close is kept for after this one.
    class Closing {
    public:
        explicit Closing(QWidget* window);
        ~Closing();
        Closing(const Closing&) = delete;
        Closing& operator=(const Closing&) = delete;

    private:
        QPointer<QWidget> m_window;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CloseLater();
    static CloseLater* instance();
    void tryLater();
    void deliver();
    static void closeAsTheUserDoes(QWidget* window);
    bool blocked(const QWidget* window) const;

    QList<QPointer<QWidget>> m_watched;
    QList<QPointer<QWidget>> m_blocked;
    QList<QPointer<QWidget>> m_pending;
    QList<QPointer<QWidget>> m_closing;
    int m_gates = 0;
    quint32 m_protocolsAtom = 0;
    quint32 m_deleteAtom = 0;
};

} // namespace vnk
