// The boxes the start raises, in the real program under a real X server and
// window manager: a box stands in front of the always-on-top start-up
// window and has the keyboard, so that Return answers it; Return in the
// login then logs in. What the user sees is read from the server: the
// window manager's stacking order, the focused window, the pixels.
#include "DamagedDb.h"
#include "TestHome.h"
#include "TestPaths.h"
#include "TestWait.h"
#include "X11Session.h"
#include "core/AppPaths.h"
#include "platform/Database.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace vnk;

namespace {


// The managed windows of one process, bottom to top.
QList<xcb_window_t> windowsOf(qint64 pid)
{
    QList<xcb_window_t> out;
    for (xcb_window_t w : x11::stacking())
        if (x11::values(w, x11::atom("_NET_WM_PID"), XCB_ATOM_CARDINAL).value(0) == quint32(pid))
            out << w;
    return out;
}

// The first window of `pid` of a kind (_NET_WM_WINDOW_TYPE_DIALOG, …).
xcb_window_t windowOfType(qint64 pid, const char* type)
{
    for (xcb_window_t w : windowsOf(pid))
        if (x11::values(w, x11::atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM).contains(x11::atom(type)))
            return w;
    return XCB_WINDOW_NONE;
}

// Whether the rectangle of `w` shows more than one colour.
bool drawnIn(xcb_window_t w, const QRect& r)
{
    xcb_connection_t* c = x11::connection();
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()), ~0u),
        nullptr);
    bool drawn = false;
    if (image && image->depth == 24) {
        const auto* px = reinterpret_cast<const quint32*>(xcb_get_image_data(image));
        const int n = xcb_get_image_data_length(image) / 4;
        for (int i = 1; i < n && !drawn; ++i)
            drawn = (px[i] & 0xFFFFFF) != (px[0] & 0xFFFFFF);
    }
    free(image);
    return drawn;
}

// A current project whose record table has a page overwritten, as a power
// cut leaves it: it opens, but cannot be read whole.
bool makeDamagedProject(TestHome& home)
{
    home.createProject(QStringLiteral("P"));
    const QString file = ProjectDatabaseFile(QStringLiteral("P"));
    {
        Database db;
        if (!db.open(file))
            return false;
        Transaction t(db);
        for (int i = 0; i < 300; ++i)
            db.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Content, TimeCreate) VALUES (?, '01', ?, ?, ?)"),
                       {QStringLiteral("2024010100%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("标题 %1").arg(i),
                        QStringLiteral("正文 content ").repeated(60), QStringLiteral("2024-01-01 10:00:00")});
        db.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category) VALUES ('01', '分类')"));
        t.commit();
    }
    // The table and its indexes each lose a page: the record count, read
    // from an index, fails too.
    QStringList trees{QStringLiteral("tblMain")};
    {
        Database db;
        db.open(file, Database::Mode::ReadOnly);
        Recordset rs = db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'tblMain'"));
        for (; !rs.eof(); rs.moveNext())
            trees << rs.field(0).toString();
    }
    for (const QString& tree : trees) {
        const QList<int> leaves = damage::leafPages(file, tree);
        if (leaves.isEmpty() || !damage::smashPage(file, leaves[leaves.size() / 2]))
            return false;
    }
    return true;
}

} // namespace

class TestStartBoxes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        X11_INIT_TEST_CASE();
    }

    void damagedProjectBoxStandsInFrontAndTakesReturn()
    {
        TestHome home;
        QVERIFY(makeDamagedProject(home));
        QTemporaryDir runtime;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(VNK_STAGE_DIR) + QStringLiteral("/Velnomark"), {});
        QVERIFY(program.waitForStarted());
        auto end = qScopeGuard([&] {
            program.kill();
            program.waitForFinished();
        });
        const qint64 pid = program.processId();

        // The box of the damaged project, over the start-up window that
        // stays on top of everything, and the window with the keyboard.
        xcb_window_t box = XCB_WINDOW_NONE, splash = XCB_WINDOW_NONE;
        QVERIFY(waitUntil([&] {
            box = windowOfType(pid, "_NET_WM_WINDOW_TYPE_DIALOG");
            return box != XCB_WINDOW_NONE;
        }));
        splash = windowOfType(pid, "_NET_WM_WINDOW_TYPE_UTILITY");
        QVERIFY(splash != XCB_WINDOW_NONE);
        QCOMPARE(x11::transientFor(box), splash);
        QVERIFY(waitUntil([&] { return x11::stackedAbove(box, splash) && x11::activeWindow() == box; }));

        QVERIFY(x11::pressKey(QStringLiteral("Return")));
        QVERIFY(waitUntil([&] { return !windowsOf(pid).contains(box); }));

        // The login waits once its button is drawn; Return in the user box
        // (the caret stands there) logs in.
        const QRect command1 = twipsRect(6030, 1710, 1095, 345);
        QVERIFY(waitUntil([&] { return drawnIn(splash, command1); }));
        QVERIFY(waitUntil([&] { return x11::activeWindow() == splash; }));
        QVERIFY(windowOfType(pid, "_NET_WM_WINDOW_TYPE_DIALOG") == XCB_WINDOW_NONE);
        QVERIFY(x11::pressKey(QStringLiteral("Return")));
        QVERIFY(waitUntil([&] { return windowOfType(pid, "_NET_WM_WINDOW_TYPE_NORMAL") != XCB_WINDOW_NONE; }));
        QVERIFY(waitUntil([&] { return !windowsOf(pid).contains(splash); }));
        QCOMPARE(program.state(), QProcess::Running);
    }
};

X11_TEST_MAIN(TestStartBoxes)

#include "tst_startboxes.moc"
