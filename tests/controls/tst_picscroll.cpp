/*
 * Tests ucPicScroll, which shows a picture on an inner surface widget and pans it by moving that
 * widget. The picture's size decides centring, cursor and the largest scroll; left-button drags
 * move the surface within limits; zoom steps, best fit and stretch resize it. View gives a
 * borderless 200 x 200 control on a shown window. picture() builds a red image whose blue top-left
 * quarter shows which way round it is drawn.
 */
#include "ControlTestUtil.h"
#include "controls/picscroll/ucPicScroll.h"
#include "platform/Forms.h"

#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

using namespace vnk;

namespace {

QImage picture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 30));
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h / 2, QColor(30, 30, 200)); // the top-left quarter tells the sides apart
    return img;
}

// A view of exactly 200 x 200 pixels (no border) on a shown window.
struct View {
    QWidget host;
    ucPicScroll* pic;
    // The host is 20 larger, so the view at (10,10) fits. The back colour 0x00102030u is read back
    // on screen as (0x30,0x20,0x10) in pixelsAndEvents.
    explicit View(int size = 200)
    {
        host.resize(size + 20, size + 20);
        pic = new ucPicScroll(&host);
        pic->setGeometry(10, 10, size, size);
        pic->setBackColor(0x00102030u);
        host.show();
    }
    // The surface holding the picture; its pos() is the pan offset these tests compare.
    QWidget* surface() const { return pic->picScroll(); }
    // One full left-button drag: press, a single move with the button held, then release. Only the
    // move pans.
    void drag(QPoint from, QPoint to)
    {
        ctltest::press(surface(), from);
        ctltest::move(surface(), to, Qt::LeftButton);
        ctltest::release(surface(), to);
    }
};

} // namespace

class TestPicScroll : public QObject {
    Q_OBJECT
private slots:
    // A small axis is centred, e.g. 100 wide in 200 gives x = 50; a large one starts at (200 -
    // size) / 2, e.g. 400 gives -100. A drag right by 30 adds 30 on a scrollable axis. A far right
    // drag clamps x at 0, and a far upward drag clamps y at 200 - height, e.g. -101 for 301. Axes
    // that fit do not move.
    void centringAndPanning_data()
    {
        QTest::addColumn<QSize>("picSize");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QPoint>("afterRight30");
        QTest::addColumn<QPoint>("afterFarRight");
        QTest::addColumn<QPoint>("afterFarUp");
        QTest::newRow("larger both ways") << QSize(400, 300) << QPoint(-100, -50) << int(Qt::SizeAllCursor)
                                          << QPoint(-70, -50) << QPoint(0, -50) << QPoint(0, -100);
        QTest::newRow("smaller") << QSize(100, 50) << QPoint(50, 75) << int(Qt::ArrowCursor) << QPoint(50, 75)
                                 << QPoint(50, 75) << QPoint(50, 75);
        QTest::newRow("wider, same height") << QSize(300, 200) << QPoint(-50, 0) << int(Qt::ArrowCursor)
                                            << QPoint(-20, 0) << QPoint(0, 0) << QPoint(0, 0);
        QTest::newRow("wider, lower") << QSize(300, 100) << QPoint(-50, 50) << int(Qt::SizeHorCursor)
                                      << QPoint(-20, 50) << QPoint(0, 50) << QPoint(0, 50);
        QTest::newRow("taller, narrower") << QSize(100, 301) << QPoint(50, -50) << int(Qt::SizeVerCursor)
                                          << QPoint(50, -50) << QPoint(50, -50) << QPoint(50, -101);
    }
    void centringAndPanning()
    {
        QFETCH(QSize, picSize);
        QFETCH(QPoint, start);
        QFETCH(int, cursor);
        QFETCH(QPoint, afterRight30);
        QFETCH(QPoint, afterFarRight);
        QFETCH(QPoint, afterFarUp);
        View v;
        v.pic->setPicture(picture(picSize.width(), picSize.height()));
        QCOMPARE(v.surface()->pos(), start);
        QCOMPARE(int(v.surface()->cursor().shape()), cursor);
        // Picture size minus view size on each axis, negative when the picture is smaller, e.g.
        // (-100,-150) for 100 x 50.
        QCOMPARE(v.pic->maxScroll(), QPoint(picSize.width() - 200, picSize.height() - 200));
        QSignalSpy moves(v.pic, &ucPicScroll::MouseMove);
        v.drag(QPoint(10, 10), QPoint(40, 10));
        QCOMPARE(v.surface()->pos(), afterRight30);
        // Each drag starts from the current offset, so offsets add up; 890 pixels to the right
        // overshoots and is clamped.
        v.drag(QPoint(10, 10), QPoint(900, 10));
        QCOMPARE(v.surface()->pos(), afterFarRight);
        v.drag(QPoint(10, 500), QPoint(10, 0));
        QCOMPARE(v.surface()->pos(), afterFarUp);
        // One MouseMove per drag, whether or not the surface moved; the smaller row counts 3 as
        // well.
        QCOMPARE(moves.count(), 3);
        // Only the left button alone drags.
        ctltest::press(v.surface(), QPoint(5, 5), Qt::RightButton);
        ctltest::move(v.surface(), QPoint(100, 100), Qt::RightButton);
        QCOMPARE(v.surface()->pos(), afterFarUp);
        QCOMPARE(moves.count(), 3);
    }

    // Zoom moves along fixed steps from 5 to 200 percent, and the surface is the picture size
    // times the percent. For 640 x 480 that is 800 x 600 at 125, 576 x 432 at 90 and 32 x 24 at 5.
    void zoomSteps()
    {
        View v;
        QVERIFY(!v.pic->ZoomIn()); // nothing without a picture
        QCOMPARE(v.pic->ZoomPercent(), 100);
        v.pic->setPicture(picture(640, 480));
        QVERIFY(v.pic->ZoomIn());
        QCOMPARE(v.pic->ZoomPercent(), 125);
        QCOMPARE(v.surface()->size(), QSize(800, 600));
        // (200 - 800) / 2 = -300 and (200 - 600) / 2 = -200.
        QCOMPARE(v.surface()->pos(), QPoint(-300, -200)); // recentred
        // Back at 100 percent, so one step out lands on 90.
        QVERIFY(v.pic->ZoomReal());
        QVERIFY(v.pic->ZoomOut());
        QCOMPARE(v.pic->ZoomPercent(), 90);
        QCOMPARE(v.surface()->size(), QSize(576, 432));
        QVERIFY(v.pic->ZoomReal());
        QCOMPARE(v.pic->ZoomPercent(), 100);
        QCOMPARE(v.surface()->size(), QSize(640, 480));
        while (v.pic->ZoomIn()) {}
        QCOMPARE(v.pic->ZoomPercent(), 200);
        QCOMPARE(v.surface()->size(), QSize(1280, 960));
        while (v.pic->ZoomOut()) {}
        QCOMPARE(v.pic->ZoomPercent(), 5);
        QCOMPARE(v.surface()->size(), QSize(32, 24));
        // Centred: (200 - 32) / 2 = 84 and (200 - 24) / 2 = 88.
        QCOMPARE(v.surface()->pos(), QPoint(84, 88));

        // Fitting keeps the step; zooming goes on from it.
        v.pic->BestFit();
        QCOMPARE(v.surface()->size(), QSize(200, 150));
        // 200 x 150 fills the width, and (200 - 150) / 2 = 25 centres it vertically.
        QCOMPARE(v.surface()->pos(), QPoint(0, 25));
        QCOMPARE(v.pic->ZoomPercent(), 5);
        v.pic->Stretch();
        // Stretch fills the whole view, whatever the picture's aspect.
        QCOMPARE(v.surface()->size(), QSize(200, 200));
        QVERIFY(v.pic->ZoomIn());
        // ZoomIn goes on from the kept 5 percent to 10, so 640 x 480 becomes 64 x 48.
        QCOMPARE(v.pic->ZoomPercent(), 10);
        QCOMPARE(v.surface()->size(), QSize(64, 48));
        // ZoomPrevious succeeds, and the size stays 64 x 48.
        QVERIFY(v.pic->ZoomPrevious());
        QCOMPARE(v.surface()->size(), QSize(64, 48));

        // A new picture keeps the step and shows at real size.
        v.pic->setPicture(picture(120, 80));
        QCOMPARE(v.pic->ZoomPercent(), 10);
        // Real size even though ZoomPercent still reads 10.
        QCOMPARE(v.surface()->size(), QSize(120, 80));
    }

    // The fit scales by the smaller of view/width and view/height, enlarging small pictures too.
    // For example, 300 x 600 in 300 scales by 0.5 to 150 x 300, and 50 x 100 in 200 scales by 2 to
    // 100 x 200.
    void bestFit_data()
    {
        QTest::addColumn<QSize>("picSize");
        QTest::addColumn<int>("view");
        QTest::addColumn<QSize>("fitted");
        QTest::newRow("wide") << QSize(400, 300) << 200 << QSize(200, 150);
        QTest::newRow("tall") << QSize(300, 600) << 300 << QSize(150, 300);
        QTest::newRow("small is enlarged") << QSize(50, 100) << 200 << QSize(100, 200);
        QTest::newRow("exact") << QSize(200, 200) << 200 << QSize(200, 200);
    }
    void bestFit()
    {
        QFETCH(QSize, picSize);
        QFETCH(int, view);
        QFETCH(QSize, fitted);
        View v(view);
        v.pic->setPicture(picture(picSize.width(), picSize.height()));
        v.pic->BestFit();
        QCOMPARE(v.surface()->size(), fitted);
    }

    // A long picture zoomed past 32767 pixels is refused instead of failing.
    void hugeZoomRefused()
    {
        View v;
        v.pic->setPicture(picture(17000, 40));
        QVERIFY(v.pic->ZoomIn());
        QVERIFY(v.pic->ZoomIn());
        QVERIFY(v.pic->ZoomIn());
        // Three steps from 100 reach 175, and 17000 x 1.75 = 29750. The next step would give 17000
        // x 2 = 34000, past 32767, so ZoomIn refuses and leaves both size and percent.
        QCOMPARE(v.pic->ZoomPercent(), 175);
        QCOMPARE(v.surface()->width(), 29750);
        QVERIFY(!v.pic->ZoomIn());
        QCOMPARE(v.pic->ZoomPercent(), 175);
        QCOMPARE(v.surface()->width(), 29750);
        // 29750 - 200 = 29550.
        QCOMPARE(v.pic->maxScroll().x(), 29550);
        QVERIFY(v.pic->ZoomOut());
        QCOMPARE(v.pic->ZoomPercent(), 150);
    }

    void pixelsAndEvents()
    {
        View v;
        QImage img = ctltest::shot(v.pic);
        QCOMPARE(ctltest::rgb(img, 100, 100), QColor(0x30, 0x20, 0x10)); // empty view in the back colour
        // With no picture, the surface covers the whole view.
        QCOMPARE(v.surface()->geometry(), QRect(0, 0, 200, 200));
        v.pic->setPicture(picture(100, 50));
        img = ctltest::shot(v.pic);
        QCOMPARE(ctltest::rgb(img, 10, 10), QColor(0x30, 0x20, 0x10));
        QCOMPARE(ctltest::rgb(img, 60, 80), QColor(30, 30, 200));  // top-left quarter at (50, 75)
        // View point (140,110) is (90,35) on the 100 x 50 picture placed at (50,75), which is in
        // its red part.
        QCOMPARE(ctltest::rgb(img, 140, 110), QColor(200, 30, 30));
        ctltest::keepShot(v.pic, "picscroll");

        QSignalSpy down(v.pic, &ucPicScroll::MouseDown), click(v.pic, &ucPicScroll::Click),
            dbl(v.pic, &ucPicScroll::DblClick);
        // The uncovered part of the view reports nothing; the picture does.
        QTest::mouseClick(v.pic, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(down.count(), 0);
        QTest::mouseClick(v.surface(), Qt::LeftButton, {}, QPoint(5, 5));
        // After one click and one double click on the surface, MouseDown, Click and DblClick each
        // count exactly 1.
        QTest::mouseDClick(v.surface(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(down.count(), 1);
        // The first argument of MouseDown is 1 for the left button.
        QCOMPARE(down.at(0).at(0).toInt(), 1);
        QCOMPARE(click.count(), 1);
        QCOMPARE(dbl.count(), 1);
    }

    void properties()
    {
        ucPicScroll fresh;
        PropertyBag bag;
        fresh.WriteProperties(bag);
        // A fresh control writes nothing, so each of its starting values is a default.
        QVERIFY(bag.values().isEmpty());
        QCOMPARE(fresh.ZoomPercent(), 100);

        ucPicScroll p;
        p.setBackColor(0x80000007u);
        p.setBorderStyle(1);
        p.setPicture(picture(30, 20));
        p.WriteProperties(bag);
        QCOMPARE(bag.read("BackColor", 0).toLongLong(), qlonglong(0x80000007u));
        QCOMPARE(bag.read("BorderStyle", 0).toInt(), 1);
        ucPicScroll q;
        // Resized to 100, so the border's share shows: 100 - 2 x 2 = 96.
        q.resize(100, 100);
        q.ReadProperties(bag);
        QCOMPARE(q.BackColor(), 0x80000007u);
        QCOMPARE(q.Picture().size(), QSize(30, 20));
        QCOMPARE(q.viewSize(), QSize(96, 96)); // inside the sunken border
        q.Clear();
        QVERIFY(q.Picture().isNull());
        // After Clear there is no picture, and ZoomReal reports false, as ZoomIn did on the empty
        // view.
        QVERIFY(!q.ZoomReal());
    }
};

QTEST_MAIN(TestPicScroll)
#include "tst_picscroll.moc"
