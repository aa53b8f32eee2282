#include "platform/CloseLater.h"

#include "platform/WaitBeside.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

namespace vnk {

namespace {

xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

quint32 atomNamed(xcb_connection_t* c, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const quint32 atom = reply ? reply->atom : 0;
    free(reply);
    return atom;
}

void dropGone(QList<QPointer<QWidget>>& list)
{
    list.removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
}

} // namespace

CloseLater::CloseLater()
{
    if (xcb_connection_t* c = x11Connection()) {
        m_protocolsAtom = atomNamed(c, "WM_PROTOCOLS");
        m_deleteAtom = atomNamed(c, "WM_DELETE_WINDOW");
        qApp->installNativeEventFilter(this);
    }
}

CloseLater* CloseLater::instance()
{
    static QPointer<CloseLater> one;
    // Windows live on the application's thread only.
    if (!qApp || QThread::currentThread() != qApp->thread())
        return nullptr;
    if (!one) {
        one = new CloseLater();
        one->setParent(qApp);
    }
    return one;
}

void CloseLater::watch(QWidget* window)
{
    CloseLater* self = instance();
    if (!self || !window || self->m_watched.contains(window))
        return;
    dropGone(self->m_watched);
    self->m_watched << window;
    window->installEventFilter(self);
}

void CloseLater::note(QWidget* window)
{
    CloseLater* self = instance();
    if (!self || !window)
        return;
    window = window->window();
    if (!self->m_pending.contains(window))
        self->m_pending << window;
    self->tryLater();
}

void CloseLater::gateUp(bool up)
{
    CloseLater* self = instance();
    if (!self)
        return;
    self->m_gates += up ? 1 : -1;
    if (!up)
        self->tryLater();
}

bool CloseLater::pending(const QWidget* window)
{
    CloseLater* self = instance();
    return self && window && self->m_pending.contains(window);
}

bool CloseLater::blocked(const QWidget* window) const
{
    const QWidget* modal = QApplication::activeModalWidget();
    return m_blocked.contains(window) || (modal && modal->window() != window);
}

CloseLater::Closing::Closing(QWidget* window) : m_window(window)
{
    CloseLater* self = instance();
    if (!self || !window || !window->windowHandle())
        return;
    dropGone(self->m_closing);
    self->m_closing << window;
    window->windowHandle()->installEventFilter(self);
}

CloseLater::Closing::~Closing()
{
    CloseLater* self = instance();
    if (!self || !m_window)
        return;
    self->m_closing.removeOne(m_window);
    if (QWindow* handle = m_window->windowHandle(); handle && !self->m_closing.contains(m_window))
        handle->removeEventFilter(self);
    self->tryLater();
}

bool CloseLater::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* handle = qobject_cast<QWindow*>(watched); handle && event->type() == QEvent::Close) {
        for (const QPointer<QWidget>& w : std::as_const(m_closing))
            if (w && w->windowHandle() == handle) {
                event->ignore();
                note(w);
                return true;
            }
        return false;
    }
    auto* window = qobject_cast<QWidget*>(watched);
    if (window && event->type() == QEvent::WindowBlocked && !m_blocked.contains(window))
        m_blocked << window;
    if (window && event->type() == QEvent::WindowUnblocked) {
        m_blocked.removeAll(window);
        tryLater();
    }
    return false;
}

// Qt drops the window system's close of a window that a modal box blocks
// before any widget sees it: it is read here, and kept.
bool CloseLater::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !m_deleteAtom)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (client->type != m_protocolsAtom || client->data.data32[0] != m_deleteAtom)
        return false;
    for (const QPointer<QWidget>& w : std::as_const(m_watched))
        if (w && w->windowHandle() && xcb_window_t(w->winId()) == client->window && blocked(w))
            note(w);
    return false;
}

// From the event loop, once the box or gate has gone for good: a box that
// closes only to give way to the next keeps the close for after that one.
void CloseLater::tryLater()
{
    if (m_pending.isEmpty())
        return;
    QTimer::singleShot(0, this, &CloseLater::deliver);
}

void CloseLater::deliver()
{
    dropGone(m_pending);
    // A box or a gate going away says so again; a wait of another kind (a
    // nested loop of a job or a page call) is looked at again shortly: the
    // close is asked once the program is back at rest, never inside a wait.
    if (m_gates > 0 || m_pending.isEmpty())
        return;
    if (QThread::currentThread()->loopLevel() > 1) {
        QTimer::singleShot(kStopPollMs, this, &CloseLater::deliver);
        return;
    }
    const QList<QPointer<QWidget>> due = m_pending;
    for (const QPointer<QWidget>& w : due) {
        if (!w || blocked(w) || m_closing.contains(w))
            continue;
        m_pending.removeAll(w);
        closeAsTheUserDoes(w);
    }
}

// The kept close is handed to the window as the window system hands a
// user's: not through QWidget::close(), which marks the window as closing
// for as long as its question stands, so that Qt would let the next close
// of the window manager through the question and destroy the window. A
// close that comes during this one's question is kept in turn.
void CloseLater::closeAsTheUserDoes(QWidget* window)
{
    QWindow* handle = window->windowHandle();
    if (!handle || !window->isVisible()) {
        window->close();
        return;
    }
    QCloseEvent event;
    QCoreApplication::sendEvent(handle, &event);
}

} // namespace vnk
