#pragma once
// When a browser view shows a new page on screen: the paint events of the
// widget the engine draws into, timed from a start. A page is "fully
// painted" at the last paint of its load; a page that paints twice (a first
// picture, then another) shows as two paints.
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

class PaintProbe : public QObject {
public:
    // Watches `view` and the widget it draws through (its focus proxy, made
    // by the engine with the first page).
    void watch(QWidget* view)
    {
        for (QWidget* w : {view, view->focusProxy()})
            if (w && !m_watched.contains(w)) {
                w->installEventFilter(this);
                m_watched.append(w);
            }
    }
    void start()
    {
        m_paints.clear();
        m_clock.start();
    }
    double now() const { return m_clock.nsecsElapsed() / 1e6; }
    const std::vector<double>& paints() const { return m_paints; }
    // The last paint at or before `limitMs`; 0 without one.
    double lastPaint() const { return m_paints.empty() ? 0 : m_paints.back(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_clock.isValid()) {
            // Both widgets paint for one picture: count it once.
            const double t = now();
            if (m_paints.empty() || t - m_paints.back() > 2)
                m_paints.push_back(t);
            else
                m_paints.back() = t;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QList<QPointer<QWidget>> m_watched;
    std::vector<double> m_paints;
    QElapsedTimer m_clock;
};
