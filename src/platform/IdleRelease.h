#pragma once
// Memory a burst of work took goes back once the user stops: a few seconds
// after the last click, key or turn of the wheel in the program, never
// between two clicks of a burst (the next click would pay for it).
#include <QObject>
#include <QTimer>
#include <functional>

namespace vnk {

class IdleRelease : public QObject
{
public:
    // Runs `release` once each time the program's input has rested `idleMs`
    // after some input. Watches the whole application while it lives.
    IdleRelease(std::function<void()> release, int idleMs, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_release;
    QTimer m_rest;
};

} // namespace vnk
