#pragma once
// An X server and a window manager of the test's own, for what only a real
// window system shows (window manager hints, its close of a window): Xvfb on
// a display it picks itself, and openbox on it. Made before the application
// object; `why` says why there is none.
#include <QByteArray>
#include <QString>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace x11session {

// Starts `argv` in a process that ends with this one, even when this one
// crashes; 0 when it could not start.
inline pid_t startChild(const char* const* argv)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::execvp(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    return pid > 0 ? pid : 0;
}

// An X server on a display it picks itself, and openbox on it.
class X11Session {
public:
    X11Session()
    {
        int fds[2];
        if (::pipe(fds) != 0) {
            why = QStringLiteral("no pipe");
            return;
        }
        const QByteArray fd = QByteArray::number(fds[1]);
        const char* serverArgs[] = {"Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr};
        m_server = startChild(serverArgs);
        ::close(fds[1]);
        // The server writes its display number once it takes connections;
        // nothing comes when it could not start.
        QByteArray number;
        char c;
        while (m_server && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.isEmpty()) {
            why = QStringLiteral("Xvfb did not start (is it installed?)");
            return;
        }
        display = ":" + number;
        qputenv("DISPLAY", display);
        const char* wmArgs[] = {"openbox", "--sm-disable", nullptr};
        m_wm = startChild(wmArgs);
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_QUICK_BACKEND", "software");
    }
    ~X11Session()
    {
        for (pid_t pid : {m_wm, m_server})
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
    }
    QString why; // "" when the server runs
    QByteArray display;

private:
    pid_t m_server = 0;
    pid_t m_wm = 0;
};

} // namespace x11session

using x11session::X11Session;

#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

namespace x11session {

// The close a window manager gives a window when its ✕ is clicked: asked of
// openbox as any pager asks it (_NET_CLOSE_WINDOW), which then sends the
// window WM_DELETE_WINDOW. False without an X connection.
inline bool closeByWindowManager(QWidget* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    const char name[] = "_NET_CLOSE_WINDOW";
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (!reply)
        return false;
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = reply->atom;
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2; // from a pager: the user's own request
    free(reply);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return true;
}

} // namespace x11session
