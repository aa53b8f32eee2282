#pragma once
// Kills a view's page process twice while a wait's box stands: the first
// death the view recovers from, the second leaves the page lost. Once the
// view holds the page lost, `then` runs. The box's owner is kept for checks.
#include "platform/browser/WebBrowser.h"

#include <QApplication>
#include <QTimer>
#include <QWebEnginePage>
#include <csignal>
#include <functional>

class PageKilledTwiceDuring {
public:
    PageKilledTwiceDuring(vnk::WebBrowser* view, const QString& boxName, std::function<void()> then)
    {
        QObject::connect(&m_watch, &QTimer::timeout, [this, view, boxName, then] {
            QWidget* box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == boxName && w->isVisible())
                    box = w;
            if (!box)
                return;
            if (!boxOwner)
                boxOwner = box->parentWidget();
            const qint64 now = view->page()->renderProcessPid();
            if (!first && now > 0) {
                first = now;
                ::kill(pid_t(first), SIGKILL);
            } else if (first && !second && now > 0 && now != first) {
                second = now;
                ::kill(pid_t(second), SIGKILL);
            } else if (second && view->isPageLost()) {
                m_watch.stop();
                then();
            }
        });
        m_watch.start(20);
    }
    bool killedTwice() const { return second > 0; }
    QWidget* boxOwner = nullptr;

private:
    qint64 first = 0, second = 0;
    QTimer m_watch;
};
