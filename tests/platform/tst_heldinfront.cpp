// Windows that hold the main window, under a real X server and window
// manager: what the window manager reads (WM_TRANSIENT_FOR on the server)
// names the main window, and a click on the main window leaves the held
// window in front. The test runs its own Xvfb and openbox and stops them.
#include "platform/MainHold.h"
#include "platform/OwnedWindow.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <QtTest>

#include "X11Session.h"

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace vnk;

namespace {

X11Session* g_session = nullptr;

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(const char* name)
{
    xcb_connection_t* c = connection();
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

// The windows a window property holds, as the server has it now.
QList<xcb_window_t> windows(xcb_window_t w, xcb_atom_t property)
{
    xcb_connection_t* c = connection();
    QList<xcb_window_t> out;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            out << data[i];
    }
    free(reply);
    return out;
}

xcb_window_t root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

bool hasProperty(QWidget* w, xcb_atom_t property)
{
    xcb_connection_t* c = connection();
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, xcb_window_t(w->winId()), property, XCB_ATOM_ANY, 0, 1), nullptr);
    const bool has = reply && reply->type != XCB_ATOM_NONE;
    free(reply);
    return has;
}

xcb_window_t transientFor(QWidget* w)
{
    return windows(xcb_window_t(w->winId()), XCB_ATOM_WM_TRANSIENT_FOR).value(0, xcb_window_t(XCB_WINDOW_NONE));
}

// Whether the window manager stacks `upper` above `lower`.
bool stackedAbove(QWidget* upper, QWidget* lower)
{
    const QList<xcb_window_t> order = windows(root(), atom("_NET_CLIENT_LIST_STACKING")); // bottom to top
    const qsizetype u = order.indexOf(xcb_window_t(upper->winId())), l = order.indexOf(xcb_window_t(lower->winId()));
    return u >= 0 && l >= 0 && u > l;
}

// A click of the X server's pointer, as the user's mouse gives it.
bool clickAt(const QPoint& global)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                                             QStringLiteral("click"), QStringLiteral("1")});
    return xdotool.waitForFinished(60000) && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

// The mouse presses the X server delivers to our windows, counted before
// Qt drops those aimed at a disabled window: core events, or those of the
// input extension, which Qt asks for where the server has it.
class ButtonPresses : public QAbstractNativeEventFilter {
public:
    ButtonPresses()
    {
        xcb_connection_t* c = connection();
        const char name[] = "XInputExtension";
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr);
        m_inputOpcode = reply && reply->present ? reply->major_opcode : -1;
        free(reply);
        qApp->installNativeEventFilter(this);
    }
    ~ButtonPresses() override { qApp->removeNativeEventFilter(this); }
    int on(QWidget* w) const { return m_count.value(xcb_window_t(w->winId())); }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const int kind = event->response_type & ~0x80;
        if (kind == XCB_BUTTON_PRESS) {
            ++m_count[reinterpret_cast<xcb_button_press_event_t*>(event)->event];
        } else if (kind == XCB_GE_GENERIC) {
            // An input extension's press: its event type 4, its window after
            // the time, the button and the root window.
            const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
            if (ge->extension == m_inputOpcode && ge->event_type == 4) {
                xcb_window_t window;
                memcpy(&window, reinterpret_cast<const char*>(event) + 24, sizeof window);
                ++m_count[window];
            }
        }
        return false;
    }

private:
    int m_inputOpcode = -1;
    QHash<xcb_window_t, int> m_count;
};

} // namespace

class TestHeldInFront : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!g_session->why.isEmpty())
            QSKIP(qPrintable(g_session->why));
        QVERIFY(connection());
        // openbox runs once it names itself on the root window (it does not
        // when it is not installed).
        QTRY_VERIFY_WITH_TIMEOUT(!windows(root(), atom("_NET_SUPPORTING_WM_CHECK")).isEmpty(), 60000);
        // ... and manages windows once it frames a new one. A window shown
        // while it was still starting may never be framed: shown again then.
        QWidget probe;
        probe.resize(100, 100);
        bool framed = false;
        for (int attempt = 0; attempt < 12 && !framed; ++attempt) {
            probe.show();
            framed = QTest::qWaitFor([&] { return hasProperty(&probe, atom("_NET_FRAME_EXTENTS")); }, 5000);
            probe.hide();
        }
        QVERIFY(framed);
    }

    // Each way a window holds the main window, and each kind of window the
    // program holds it with (a plain window like the template manager, a
    // dialog, a tool window).
    void heldWindowStaysInFront_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("shownOverOwner");
        QTest::newRow("window shown over its owner") << int(Qt::Window) << true;
        QTest::newRow("dialog shown over its owner") << int(Qt::Dialog) << true;
        QTest::newRow("tool window shown over its owner") << int(Qt::Tool) << true;
        QTest::newRow("window that takes a hold once shown") << int(Qt::Window) << false;
    }
    void heldWindowStaysInFront()
    {
        QFETCH(int, flags);
        QFETCH(bool, shownOverOwner);
        QWidget main;
        main.setWindowTitle(QStringLiteral("main"));
        main.setGeometry(100, 100, 900, 700);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main, 60000));

        QWidget held(nullptr, Qt::WindowFlags(flags));
        held.setWindowTitle(QStringLiteral("held"));
        held.setGeometry(600, 500, 300, 200);
        if (shownOverOwner) {
            ShowOverOwner(&held, &main);
        } else {
            held.show();
            HoldWhileShown(&held, &main);
        }
        QVERIFY(QTest::qWaitForWindowExposed(&held, 60000));
        QVERIFY(!main.isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(transientFor(&held), xcb_window_t(main.winId()), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(stackedAbove(&held, &main), 60000);

        // A click on the grey main window, away from the held one.
        const QPoint onMain = main.mapToGlobal(QPoint(40, 40));
        ButtonPresses presses;
        QVERIFY(!held.frameGeometry().contains(onMain));
        QVERIFY(clickAt(onMain));
        // The window manager has had the click (it hands the press on to
        // the window once it has focused and raised): the held window is
        // still in front.
        QTRY_VERIFY_WITH_TIMEOUT(presses.on(&main) > 0, 60000);
        QVERIFY(stackedAbove(&held, &main));

        // Hidden and shown again (Qt writes its own hint at every show).
        held.hide();
        if (shownOverOwner)
            ShowOverOwner(&held, &main);
        else
            held.show();
        QVERIFY(QTest::qWaitForWindowExposed(&held, 60000));
        QTRY_COMPARE_WITH_TIMEOUT(transientFor(&held), xcb_window_t(main.winId()), 60000);
        held.hide();
        QTRY_VERIFY_WITH_TIMEOUT(main.isEnabled(), 60000);
    }
};

int main(int argc, char** argv)
{
    X11Session session;
    g_session = &session;
    if (!session.why.isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestHeldInFront test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_heldinfront.moc"
