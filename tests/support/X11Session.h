#pragma once
// A real X server and window manager for the tests that need them: an Xvfb
// on a display it picks itself and openbox on it, both ended with the test
// (even when it crashes); and what the server knows of the windows on it.
// Construct the session before the application object: it points Qt at the
// new display.
#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace x11 {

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

class Session {
public:
    Session()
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
            qputenv("QT_QPA_PLATFORM", "offscreen");
            return;
        }
        display = ":" + number;
        qputenv("DISPLAY", display);
        const char* wmArgs[] = {"openbox", "--sm-disable", nullptr};
        m_wm = startChild(wmArgs);
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_QUICK_BACKEND", "software");
    }
    ~Session()
    {
        for (pid_t pid : {m_wm, m_server})
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    QString why; // "" when the server runs
    QByteArray display;

private:
    pid_t m_server = 0;
    pid_t m_wm = 0;
};

inline xcb_connection_t* connection()
{
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

inline xcb_atom_t atom(const char* name)
{
    xcb_connection_t* c = connection();
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

inline xcb_window_t root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

inline xcb_window_t id(QWidget* w)
{
    return xcb_window_t(w->winId());
}

// The 32-bit values a window property holds (windows, atoms, cardinals),
// as the server has it now.
inline QList<quint32> values(xcb_window_t w, xcb_atom_t property, xcb_atom_t type = XCB_ATOM_ANY)
{
    xcb_connection_t* c = connection();
    QList<quint32> out;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 4096), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            out << data[i];
    }
    free(reply);
    return out;
}

inline QList<xcb_window_t> windows(xcb_window_t w, xcb_atom_t property)
{
    return values(w, property, XCB_ATOM_WINDOW);
}

inline bool hasProperty(xcb_window_t w, xcb_atom_t property)
{
    xcb_connection_t* c = connection();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_ANY, 0, 1), nullptr);
    const bool has = reply && reply->type != XCB_ATOM_NONE;
    free(reply);
    return has;
}

inline xcb_window_t transientFor(xcb_window_t w)
{
    return windows(w, XCB_ATOM_WM_TRANSIENT_FOR).value(0, xcb_window_t(XCB_WINDOW_NONE));
}

// The managed windows, bottom to top, as the window manager stacks them.
inline QList<xcb_window_t> stacking()
{
    return windows(root(), atom("_NET_CLIENT_LIST_STACKING"));
}

// Whether the window manager stacks `upper` above `lower`.
inline bool stackedAbove(xcb_window_t upper, xcb_window_t lower)
{
    const QList<xcb_window_t> order = stacking();
    const qsizetype u = order.indexOf(upper), l = order.indexOf(lower);
    return u >= 0 && l >= 0 && u > l;
}

// The window that has the keyboard, as the window manager says.
inline xcb_window_t activeWindow()
{
    return windows(root(), atom("_NET_ACTIVE_WINDOW")).value(0, xcb_window_t(XCB_WINDOW_NONE));
}

// Waits until openbox runs and frames new windows. A window shown while it
// was still starting may never be framed: shown again then.
inline bool waitForWindowManager()
{
    if (!QTest::qWaitFor([] { return !windows(root(), atom("_NET_SUPPORTING_WM_CHECK")).isEmpty(); }, 60000))
        return false;
    QWidget probe;
    probe.resize(100, 100);
    for (int attempt = 0; attempt < 12; ++attempt) {
        probe.show();
        const bool framed = QTest::qWaitFor([&] { return hasProperty(id(&probe), atom("_NET_FRAME_EXTENTS")); }, 5000);
        probe.hide();
        if (framed)
            return true;
    }
    return false;
}

// Input as the user's mouse and keyboard give it, through the X server
// (xdotool): a key goes to the window that has the focus.
inline bool xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline bool clickAt(const QPoint& global)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

inline bool pressKey(const QString& key)
{
    return xdotool({QStringLiteral("key"), key});
}

// The session of the test program (X11_TEST_MAIN makes it).
inline Session*& session()
{
    static Session* current = nullptr;
    return current;
}

// The close a window manager gives a window when its ✕ is clicked: asked of
// openbox as any pager asks it (_NET_CLOSE_WINDOW), which then sends the
// window WM_DELETE_WINDOW. False without an X connection.
inline bool closeByWindowManager(QWidget* window)
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = atom("_NET_CLOSE_WINDOW");
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2; // from a pager: the user's own request
    xcb_send_event(c, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return true;
}

} // namespace x11

// In initTestCase: skipped without an X server, failed without a window manager.
#define X11_INIT_TEST_CASE()                                                  \
    do {                                                                      \
        if (!x11::session()->why.isEmpty())                                   \
            QSKIP(qPrintable(x11::session()->why));                           \
        QVERIFY(x11::connection());                                           \
        QVERIFY(x11::waitForWindowManager());                                 \
    } while (false)

// main() of a test that runs on its own X server.
#define X11_TEST_MAIN(TestClass)                                              \
    int main(int argc, char** argv)                                           \
    {                                                                         \
        x11::Session session;                                                 \
        x11::session() = &session;                                            \
        QApplication app(argc, argv);                                         \
        TestClass test;                                                       \
        return QTest::qExec(&test, argc, argv);                               \
    }
