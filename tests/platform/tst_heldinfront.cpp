// Windows that hold the main window, under a real X server and window
// manager: what the window manager reads (WM_TRANSIENT_FOR on the server)
// names the main window, and a click on the main window leaves the held
// window in front. The test runs its own Xvfb and openbox and stops them.
#include "platform/MainHold.h"
#include "platform/OwnedWindow.h"
#include "platform/Forms.h"
#include "platform/WaitBeside.h"
#include "X11Session.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <xcb/xcb.h>

using namespace vnk;

namespace {

using x11::atom;
using x11::clickAt;
using x11::connection;

xcb_window_t transientFor(QWidget* w)
{
    return x11::transientFor(x11::id(w));
}

bool stackedAbove(QWidget* upper, QWidget* lower)
{
    return x11::stackedAbove(x11::id(upper), x11::id(lower));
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

// Calls `seen` with each event of the object it filters, and lets it pass.
class EventCount : public QObject {
public:
    explicit EventCount(std::function<void(QEvent*)> seen) : m_seen(std::move(seen)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        m_seen(event);
        return false;
    }

private:
    std::function<void(QEvent*)> m_seen;
};

} // namespace

class TestHeldInFront : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        X11_INIT_TEST_CASE();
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

    // A box raised while the only window shown stays on top of all (the
    // start-up window while the main window loads hidden): the box stands
    // in front of it and has the keyboard, so Return answers it.
    void boxOverWindowThatStaysOnTop_data()
    {
        QTest::addColumn<bool>("hiddenOwner");
        QTest::newRow("box over a hidden window") << true;
        QTest::newRow("box without an owner") << false;
    }
    void boxOverWindowThatStaysOnTop()
    {
        QFETCH(bool, hiddenOwner);
        QWidget start(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        start.setGeometry(400, 400, 500, 220);
        start.show();
        QVERIFY(QTest::qWaitForWindowExposed(&start, 60000));
        QWidget hidden;
        hidden.setGeometry(100, 100, 900, 700);

        bool inFront = false, answered = false;
        QElapsedTimer waited;
        waited.start();
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || answered)
                return;
            if (waited.elapsed() > 120000) // never in front: closed, and said below
                box->done(0);
            const xcb_window_t b = x11::id(box);
            if (x11::transientFor(b) == x11::id(&start) && x11::stackedAbove(b, x11::id(&start)) && x11::activeWindow() == b) {
                inFront = true;
                answered = x11::pressKey(QStringLiteral("Return"));
            }
        });
        look.start(50);
        const int answer = MsgBox(QStringLiteral("项目数据库已损坏"), vbOKCancel | vbCritical, {}, hiddenOwner ? &hidden : nullptr);
        look.stop();
        QVERIFY(inFront);
        QCOMPARE(answer, int(vbOK));
    }

    // The box of work that cannot stop: neither its ✕ (asked of the window
    // manager as a pager asks) nor Esc hides it while the work goes on; a
    // longer count is shown whole.
    void boxOfWorkThatCannotStop()
    {
        QWidget main;
        main.setGeometry(100, 100, 900, 700);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main, 60000));
        QProgressDialog box(QStringLiteral("正在处理上次未正常结束的作业，请稍候……"), QString(), 0, 0, &main);
        prepareJobBox(box, QStringLiteral("frmTestProgress"), 0);
        withoutStopButton(box);
        int closes = 0, escapes = 0;
        EventCount counter([&](QEvent* e) {
            closes += e->type() == QEvent::Close;
            escapes += e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape;
        });
        box.installEventFilter(&counter); // sees each event before the box's own filter
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box, 60000));
        const xcb_window_t id = x11::id(&box);
        QTRY_VERIFY_WITH_TIMEOUT(x11::stacking().contains(id), 60000);
        QVERIFY(x11::closeByWindowManager(&box));
        QTRY_VERIFY_WITH_TIMEOUT(closes > 0, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(x11::activeWindow() == id, 60000);
        QVERIFY(x11::pressKey(QStringLiteral("Escape")));
        QTRY_VERIFY_WITH_TIMEOUT(escapes > 0, 60000);
        QVERIFY(box.isVisible());
        QVERIFY(x11::stacking().contains(id));

        setJobBoxText(box, QStringLiteral("正在处理上次未正常结束的作业（12/150），请稍候……"));
        auto* label = box.findChild<QLabel*>();
        QTRY_VERIFY_WITH_TIMEOUT(label->width() >= label->sizeHint().width(), 60000);
        QCOMPARE(label->text(), QStringLiteral("正在处理上次未正常结束的作业（12/150），请稍候……"));
    }

    // A box that comes up while a question answered alone stands (a page's
    // death told during the quit question) waits for it; the question still
    // takes Return, its answer is the one given, and the box shows after it.
    void aBoxWaitingForTheAloneQuestion()
    {
        QWidget main;
        main.setGeometry(100, 100, 900, 700);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main, 60000));
        QPointer<QMessageBox> question;
        bool toldAfter = false, pressed = false;
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            if (!question) {
                question = box;
                // Comes up inside the question's own loop, as a queued call does.
                QTimer::singleShot(0, &main, [&] {
                    MsgBox(QStringLiteral("编辑页面的进程意外结束，已重新载入。"), vbExclamation);
                    toldAfter = !question || !question->isVisible();
                });
                return;
            }
            if (x11::activeWindow() == x11::id(box) && !pressed) {
                pressed = x11::pressKey(QStringLiteral("Return"));
            } else if (box != question.data() && pressed && x11::activeWindow() == x11::id(box)) {
                look.stop();
                x11::pressKey(QStringLiteral("Return"));
            }
        });
        look.start(50);
        QElapsedTimer clock;
        clock.start();
        QTimer bound;
        connect(&bound, &QTimer::timeout, this, [&] {
            if (clock.elapsed() > 120000)
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                        box->done(0); // deaf: said below
        });
        bound.start(500);
        // Asked from a queued call of the program's own loop, as a kept close is.
        int answer = -1;
        QEventLoop programLoop;
        QTimer::singleShot(0, &main, [&] {
            answer = MsgBoxAlone(QStringLiteral("真要退出吗？"), vbYesNo | vbQuestion, {}, &main);
            programLoop.quit();
        });
        programLoop.exec();
        QCOMPARE(answer, int(vbYes));
        QTRY_VERIFY_WITH_TIMEOUT(toldAfter, 120000);
    }
};

X11_TEST_MAIN(TestHeldInFront)

#include "tst_heldinfront.moc"
