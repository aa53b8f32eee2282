#pragma once
// Whether a window answers while a job runs: a click as the window system
// delivers it (through the program's input filters, as a user's click
// goes), and a paint asked for and waited for.
#include "TestWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QTimer>
#include <QWindow>
#include <functional>

// A left click on `widget` at `at` (its middle by default), through its window.
inline void systemClick(QWidget* widget, QPoint at = QPoint(-1, -1))
{
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    QWindow* window = widget->window()->windowHandle();
    QTest::mouseClick(window, Qt::LeftButton, {}, widget->mapTo(widget->window(), at));
}

// Asks `widget` to paint and waits until it has painted.
inline bool paintsNow(QWidget* widget)
{
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    widget->installEventFilter(&counter);
    widget->update();
    const bool painted = waitUntil([&] { return counter.paints > 0; });
    widget->removeEventFilter(&counter);
    return painted;
}

// A window of its own with a button that counts its clicks: a command that
// must not start while a job runs.
class CountingButton : public QPushButton {
public:
    int clicks = 0;
    CountingButton() : QPushButton(QStringLiteral("other"))
    {
        resize(120, 40);
        connect(this, &QPushButton::clicked, this, [this] { ++clicks; });
        show();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(this); }
};

// Once the box named `name` of a job run over `owner`'s window shows:
// `then`, with it.
inline void whenJobBoxShows(QWidget* owner, const QString& name, const std::function<void(QProgressDialog*)>& then)
{
    auto* watch = new QTimer(owner);
    watch->setInterval(20);
    QObject::connect(watch, &QTimer::timeout, owner, [owner, name, watch, then] {
        auto* box = owner->window()->findChild<QProgressDialog*>(name);
        if (!box || !box->isVisible())
            return;
        watch->deleteLater();
        watch->stop();
        then(box);
    });
    watch->start();
}

// Sees a widget named `name` at the moment it is shown (an application-wide
// event filter): a box that is up only between two turns of the event loop
// is seen too. `onShow` runs then, with it.
class ShownWatch : public QObject {
public:
    ShownWatch(QString name, std::function<void(QWidget*)> onShow = {})
        : m_name(std::move(name)), m_onShow(std::move(onShow))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ShownWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    int shown = 0;

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show && object->isWidgetType() && object->objectName() == m_name) {
            ++shown;
            if (m_onShow)
                m_onShow(static_cast<QWidget*>(object));
        }
        return false;
    }

private:
    QString m_name;
    std::function<void(QWidget*)> m_onShow;
};
