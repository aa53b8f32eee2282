/*
 * Tests the splitter control in two ways. The functions resizerLayout and resizerDrag take
 * ResizerChild records in twips and are checked for pane rectangles, shown flags, pointer and
 * paneMoved. The Resizer widget is checked for setters, visible flags, mouse drags of its bar and
 * PropertyBag round trips. Pane 1 is the first child unless invertControls swaps them. The
 * ResizerBuild value, Program or Viewer, changes the re-show and paneMoved results.
 */
#include "ControlTestUtil.h"
#include "controls/resizer/Resizer.h"
#include "controls/resizer/ResizerLayout.h"
#include "platform/Forms.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using namespace vnk;

// Lets ResizerChild serve as a QTest data column.
Q_DECLARE_METATYPE(vnk::ResizerChild)

namespace {

// Sets only the listed fields; all others keep the defaults of ResizerChild.
ResizerChild child(int left, int top, int width, int height, bool listView = false)
{
    ResizerChild c;
    c.exists = true;
    c.left = left;
    c.top = top;
    c.width = width;
    c.height = height;
    c.listView = listView;
    return c;
}

QRect rectOf(const ResizerChild& c)
{
    return QRect(c.left, c.top, c.width, c.height);
}

ResizerBox box(int w, int h)
{
    ResizerBox b;
    // Outer and inner sizes are equal, which is a box without a border.
    b.outerWidth = b.innerWidth = w;
    b.outerHeight = b.innerHeight = h;
    return b;
}

} // namespace

class TestResizer : public QObject {
    Q_OBJECT
private slots:
    // Layout passes: pane 1 keeps its extent within the minimums, pane 2 takes the rest.
    void layoutTable_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("separator");
        QTest::addColumn<int>("min1");
        QTest::addColumn<int>("min2");
        QTest::addColumn<ResizerChild>("first");
        QTest::addColumn<ResizerChild>("second");
        QTest::addColumn<int>("build");
        QTest::addColumn<QRect>("pane1");
        QTest::addColumn<QRect>("pane2");
        const int P = int(ResizerBuild::Program), V = int(ResizerBuild::Viewer);
        // Pane 2 starts at pane 1's end plus the separator and takes the rest, e.g. 1000 + 50 =
        // 1050 and 6000 - 1050 = 4950. A pane below its minimum is raised, and pane 1 shrinks to
        // keep pane 2's, e.g. 6000 - 600 - 50 = 5350.
        QTest::newRow("stacked keeps pane 1") << 0 << 3000 << 6000 << 50 << 300 << 600 << child(0, 0, 3000, 1000)
                                              << child(0, 1050, 3000, 4950) << P << QRect(0, 0, 3000, 1000)
                                              << QRect(0, 1050, 3000, 4950);
        QTest::newRow("pane 1 raised to its minimum") << 0 << 3000 << 6000 << 50 << 300 << 600 << child(0, 0, 3000, 100)
                                                      << child(0, 0, 3000, 100) << P << QRect(0, 0, 3000, 300)
                                                      << QRect(0, 350, 3000, 5650);
        QTest::newRow("pane 2 kept at its minimum") << 0 << 3000 << 6000 << 50 << 300 << 600 << child(0, 0, 3000, 5800)
                                                    << child(0, 0, 3000, 100) << P << QRect(0, 0, 3000, 5350)
                                                    << QRect(0, 5400, 3000, 600);
        // In 800 twips, 300 + 50 + 600 cannot fit. Pane 1 keeps 300, and pane 2 gets 800 - 350 =
        // 450, below its minimum.
        QTest::newRow("too small: pane 1's minimum wins") << 0 << 3000 << 800 << 50 << 300 << 600
                                                          << child(0, 0, 3000, 100) << child(0, 0, 3000, 100) << P
                                                          << QRect(0, 0, 3000, 300) << QRect(0, 350, 3000, 450);
        // A list-view pane is pushed 15 twips out past the box at the top and sides (-15 and width
        // 3030), and the other pane's start shifts with it.
        QTest::newRow("list view pane 1") << 0 << 3000 << 6000 << 45 << 300 << 600 << child(0, 0, 3000, 2000, true)
                                          << child(0, 0, 3000, 100) << P << QRect(-15, -15, 3030, 2000)
                                          << QRect(0, 2015, 3000, 3985);
        QTest::newRow("two list views") << 0 << 3000 << 6000 << 45 << 300 << 600 << child(0, 0, 3000, 2000, true)
                                        << child(0, 0, 3000, 100, true) << P << QRect(-15, -15, 3030, 2000)
                                        << QRect(-15, 2000, 3030, 3985);
        // Orientation 1 works on widths: 2500 + 100 = 2600, and 6000 - 2600 = 3400.
        QTest::newRow("side by side") << 1 << 6000 << 3000 << 100 << 90 << 90 << child(0, 0, 2500, 3000)
                                      << child(0, 0, 100, 3000) << P << QRect(0, 0, 2500, 3000)
                                      << QRect(2600, 0, 3400, 3000);
        // Pane 1 gives way to pane 2's minimum: 6000 - 1000 - 100 = 4900.
        QTest::newRow("side by side, pane 2 minimum") << 1 << 6000 << 3000 << 100 << 90 << 1000
                                                      << child(0, 0, 5500, 3000) << child(0, 0, 100, 3000) << P
                                                      << QRect(0, 0, 4900, 3000) << QRect(5000, 0, 1000, 3000);
        QTest::newRow("side by side list view") << 1 << 6000 << 3000 << 100 << 90 << 90
                                                << child(0, 0, 2500, 3000, true) << child(0, 0, 100, 3000) << P
                                                << QRect(-15, -15, 2500, 3030) << QRect(2570, 0, 3430, 3000);
        // The Viewer build places pane 1 at 2000 whatever its stored 500. At height 2100 it drops
        // to 2100 - 90 - 45 = 1965 to keep pane 2's minimum.
        QTest::newRow("viewer starts at 2000") << 0 << 3000 << 6000 << 45 << 90 << 90 << child(0, 0, 3000, 500)
                                               << child(0, 0, 3000, 100) << V << QRect(0, 0, 3000, 2000)
                                               << QRect(0, 2045, 3000, 3955);
        QTest::newRow("viewer, lower pane at its minimum") << 0 << 3000 << 2100 << 45 << 90 << 90
                                                           << child(0, 0, 3000, 500) << child(0, 0, 3000, 100) << V
                                                           << QRect(0, 0, 3000, 1965) << QRect(0, 2010, 3000, 90);
        // Sizes above 32767 pass through unclipped: 33000 + 45 = 33045, and 40000 - 33045 = 6955.
        QTest::newRow("pane beyond 16-bit twips") << 0 << 3000 << 40000 << 45 << 90 << 90 << child(0, 0, 3000, 33000)
                                                  << child(0, 0, 3000, 100) << P << QRect(0, 0, 3000, 33000)
                                                  << QRect(0, 33045, 3000, 6955);
        // Orientation 2 is neither 0 nor 1, so the panes stay as given and the pointer is
        // Unchanged.
        QTest::newRow("unknown orientation leaves panes") << 2 << 3000 << 6000 << 45 << 90 << 90
                                                          << child(10, 20, 30, 40) << child(50, 60, 70, 80) << P
                                                          << QRect(10, 20, 30, 40) << QRect(50, 60, 70, 80);
    }
    void layoutTable()
    {
        QFETCH(int, orientation);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, separator);
        QFETCH(int, min1);
        QFETCH(int, min2);
        QFETCH(ResizerChild, first);
        QFETCH(ResizerChild, second);
        QFETCH(int, build);
        QFETCH(QRect, pane1);
        QFETCH(QRect, pane2);
        ResizerSettings s;
        s.orientation = orientation;
        s.separatorSize = separator;
        s.minSize = {min1, min2};
        const auto r = resizerLayout(s, box(width, height), {first, second}, ResizerBuild(build));
        QCOMPARE(rectOf(r.children[0]), pane1);
        QCOMPARE(rectOf(r.children[1]), pane2);
        // None of these rows reports paneMoved.
        QVERIFY(!r.paneMoved);
        QCOMPARE(r.pointer, orientation == 0   ? ResizerPointer::SizeNS
                            : orientation == 1 ? ResizerPointer::SizeWE
                                               : ResizerPointer::Unchanged);
    }

    // Showing again after a hidden pane: halves, the browser rule, the viewer's difference.
    void reShow()
    {
        ResizerSettings s;
        s.orientation = 0;
        s.separatorSize = 50;
        ResizerChild a = child(0, 0, 3000, 4000), b = child(0, 4050, 3000, 1950);
        b.shown = false;
        // With b hidden, the layout shows it again and halves 6000 less the separator: (6000 - 50)
        // / 2 = 2975, with pane 2 at 2975 + 50 = 3025.
        auto r = resizerLayout(s, box(3000, 6000), {a, b}, ResizerBuild::Program);
        QVERIFY(r.children[0].shown && r.children[1].shown);
        QCOMPARE(rectOf(r.children[0]), QRect(0, 0, 3000, 2975));
        QCOMPARE(rectOf(r.children[1]), QRect(0, 3025, 3000, 2975));
        QVERIFY(r.paneMoved);

        // With a web browser as pane 1, pane 1 gets 2400 instead of a half, and pane 2 starts at
        // 2450.
        a.webBrowser = true;
        r = resizerLayout(s, box(3000, 6000), {a, b}, ResizerBuild::Program);
        QCOMPARE(r.children[0].height, 2400);
        QCOMPARE(r.children[1].top, 2450);

        // The Viewer build gives pane 1 2000 and does not report paneMoved.
        r = resizerLayout(s, box(3000, 6000), {a, b}, ResizerBuild::Viewer);
        QCOMPARE(r.children[0].height, 2000);
        QVERIFY(!r.paneMoved);

        s.orientation = 2; // shown again, sizes untouched
        r = resizerLayout(s, box(3000, 6000), {a, b}, ResizerBuild::Program);
        QVERIFY(r.children[1].shown);
        QCOMPARE(rectOf(r.children[1]), rectOf(b));
    }

    void paneSwitchedOff()
    {
        ResizerSettings s;
        s.orientation = 0;
        ResizerChild a = child(0, 0, 3000, 1000), b = child(0, 1045, 3000, 200, true);
        // Pane 1 switched off is hidden and moved to left 3000, the box's width. The list-view
        // pane 2 then takes the whole box plus its overhang: 6000 + 30.
        s.visibleFlag = {false, true};
        auto r = resizerLayout(s, box(3000, 6000), {a, b}, ResizerBuild::Program);
        QVERIFY(!r.children[0].shown);
        QCOMPARE(r.children[0].left, 3000);
        QCOMPARE(rectOf(r.children[1]), QRect(-15, -15, 3030, 6030));
        s.visibleFlag = {true, false};
        r = resizerLayout(s, box(3000, 6000), {a, b}, ResizerBuild::Program);
        QVERIFY(!r.children[1].shown);
        QCOMPARE(rectOf(r.children[0]), QRect(0, 0, 3000, 6000));
        // Fewer than two children: nothing is placed.
        ResizerChild none;
        r = resizerLayout(s, box(3000, 6000), {a, none}, ResizerBuild::Program);
        QCOMPARE(rectOf(r.children[0]), rectOf(a));
    }

    void invertedPanes()
    {
        ResizerSettings s;
        s.orientation = 0;
        s.invertControls = true;
        s.minSize = {90, 2000}; // the second child is pane 1
        auto r = resizerLayout(s, box(3000, 6000), {child(0, 0, 3000, 500), child(0, 0, 3000, 500)},
                               ResizerBuild::Program);
        // Pane 1, here the second child, is raised to 2000 and placed first. The first child
        // follows at 2045 with 3955 left, so the unset separator acts as 45.
        QCOMPARE(rectOf(r.children[1]), QRect(0, 0, 3000, 2000));
        QCOMPARE(rectOf(r.children[0]), QRect(0, 2045, 3000, 3955));
    }

    // delta is pointer travel in twips: pane 1 grows by it and pane 2 shrinks, within the minimums
    // 300 and 600. For example, -900 from 1000 stops at 300, and 5000 stops when pane 2 reaches
    // 600, at 1000 + 4950 - 600 = 5350.
    void dragTable_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("height1");
        QTest::addColumn<int>("height2");
        QTest::addColumn<double>("delta");
        QTest::addColumn<int>("expect1");
        QTest::addColumn<int>("expect2");
        QTest::newRow("free drag down") << 0 << 1000 << 4950 << 500.0 << 1500 << 4450;
        QTest::newRow("free drag up") << 0 << 1000 << 4950 << -300.0 << 700 << 5250;
        QTest::newRow("stops at pane 1's minimum") << 0 << 1000 << 4950 << -900.0 << 300 << 5650;
        QTest::newRow("stops at pane 2's minimum") << 0 << 1000 << 4950 << 5000.0 << 5350 << 600;
        // The total 750 is below 300 + 600. In a drag, pane 2's minimum holds at 600 and pane 1
        // gets 150, the opposite of the layout pass, where pane 1's minimum wins.
        QTest::newRow("too small: pane 2's minimum wins") << 0 << 300 << 450 << 10.0 << 150 << 600;
        QTest::newRow("side by side") << 1 << 1000 << 4950 << -900.0 << 300 << 5650;
    }
    void dragTable()
    {
        QFETCH(int, orientation);
        QFETCH(int, height1);
        QFETCH(int, height2);
        QFETCH(double, delta);
        QFETCH(int, expect1);
        QFETCH(int, expect2);
        ResizerSettings s;
        s.orientation = orientation;
        s.separatorSize = 50;
        s.minSize = {300, 600};
        // Pane 2 sits right after pane 1 and the 50-twip separator, matching s.separatorSize.
        ResizerChildren c{child(0, 0, 3000, height1), child(0, height1 + 50, 3000, height2)};
        if (orientation == 1)
            c = {child(0, 0, height1, 3000), child(height1 + 50, 0, height2, 3000)};
        const auto r = resizerDrag(s, c, 2000, 2000 + delta, ResizerBuild::Program);
        QVERIFY(r.moved);
        // lastPos is the new pointer position, even when a minimum stopped the panes short of it.
        QCOMPARE(r.lastPos, 2000 + delta);
        const bool stacked = orientation == 0;
        QCOMPARE(stacked ? r.children[0].height : r.children[0].width, expect1);
        QCOMPARE(stacked ? r.children[1].height : r.children[1].width, expect2);
        // Pane 2's start moves by exactly as much as pane 1's size changed.
        QCOMPARE(stacked ? r.children[1].top : r.children[1].left, height1 + 50 + (expect1 - height1));
        // paneMoved is reported only for the stacked Program drag; the side-by-side row and every
        // Viewer call report none.
        QCOMPARE(r.paneMoved, stacked);
        QVERIFY(!resizerDrag(s, c, 2000, 2000 + delta, ResizerBuild::Viewer).paneMoved);
    }

    // The widget: setters, the visible flags, dragging the bar with the mouse.
    void setters()
    {
        Resizer r;
        QSignalSpy changed(&r, &Resizer::PropertyChanged);
        r.setSeparatorSize(14);
        // 14 is refused and the value stays 45, while 15 is kept; likewise 89 leaves the minimum
        // at 90 and 120 is kept.
        QCOMPARE(r.SeparatorSize(), 45);
        r.setSeparatorSize(15);
        QCOMPARE(r.SeparatorSize(), 15);
        r.setMinControlSize1(89);
        QCOMPARE(r.MinControlSize1(), 90);
        r.setMinControlSize1(120);
        QCOMPARE(r.MinControlSize1(), 120);
        QCOMPARE(changed.count(), 4); // refused values are still reported
        r.setInvertControls(true);
        QCOMPARE(r.MinControlSize2(), 120); // the first child's minimum now belongs to pane 2
        // Set while inverted, the written bag holds 120 as MinControlSize1 and 300 as
        // MinControlSize2.
        r.setMinControlSize1(300);
        PropertyBag bag;
        r.WriteProperties(bag);
        QCOMPARE(bag.read("MinControlSize1", 0).toInt(), 120);
        QCOMPARE(bag.read("MinControlSize2", 0).toInt(), 300);
    }

    void bothPanesNeverOff()
    {
        QWidget host;
        auto* r = new Resizer(&host);
        r->setOrientation(0);
        auto* top = new QWidget(r);
        auto* bottom = new QWidget(r);
        r->setGeometry(0, 0, 200, 400);
        host.show();
        QSignalSpy changed(r, &Resizer::PropertyChanged);
        r->setControl2Visible(false);
        changed.clear();
        // Switching pane 1 off while pane 2 is off first turns pane 2 back on. That gives two
        // PropertyChanged signals, Control2Visible then Control1Visible, and only the top pane
        // ends up hidden.
        r->setControl1Visible(false);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toString(), QString("Control2Visible"));
        QCOMPARE(changed.at(1).at(0).toString(), QString("Control1Visible"));
        QVERIFY(r->Control2Visible());
        QVERIFY(top->isHidden());
        QVERIFY(!bottom->isHidden());
        const int b = 2; // sunken border
        // The shown pane fills the inside of a 2-pixel border. The hidden pane is moved to x = 200
        // + 2, just past the right edge.
        QCOMPARE(bottom->geometry(), QRect(b, b, 200 - 2 * b, 400 - 2 * b));
        QCOMPARE(top->x(), 200 + b);
    }

    void dragTheBar()
    {
        QWidget host;
        auto* r = new Resizer(&host);
        PropertyBag bag;
        bag.write("Orientation", 0, 1);
        bag.write("BorderStyle", 0, 1);
        bag.write("SeparatorSize", 60, 45);
        bag.write("MinControlSize1", 60, 90); // stored values are used as read
        r->ReadProperties(bag);
        QCOMPARE(r->MinControlSize1(), 60);
        auto* top = new QLabel(QStringLiteral("分类树"), r);
        auto* bottom = new QLabel(QStringLiteral("记录列表"), r);
        for (QLabel* pane : {top, bottom}) {
            pane->setAutoFillBackground(true);
            pane->setFont(mapFont(QStringLiteral("宋体"), 12));
            pane->setAlignment(Qt::AlignCenter);
        }
        bottom->setStyleSheet("background: #fffbe0");
        top->setStyleSheet("background: #e0f0ff");
        // Pane 1's geometry before show sets the first split at 100 pixels. The 4-pixel gap up to
        // 104 is the 60-twip separator.
        top->setGeometry(0, 0, 200, 100);
        r->setGeometry(0, 0, 200, 300);
        host.resize(200, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(top->geometry(), QRect(0, 0, 200, 100));
        QCOMPARE(bottom->geometry(), QRect(0, 104, 200, 196));
        QCOMPARE(r->bar()->cursor().shape(), Qt::SizeVerCursor);

        QSignalSpy moved(r, &Resizer::PaneMoved);
        // Pressing on the bar at 102 and moving 30 down makes pane 1 130 high, with pane 2
        // starting at 134.
        ctltest::press(r->bar(), QPoint(50, 102));
        ctltest::move(r->bar(), QPoint(50, 132), Qt::LeftButton);
        QCOMPARE(top->height(), 130);
        QCOMPARE(bottom->geometry(), QRect(0, 134, 200, 166));
        QCOMPARE(moved.count(), 1);
        ctltest::keepShot(&host, "resizer");
        // A far upward drag stops at pane 1's minimum.
        ctltest::move(r->bar(), QPoint(50, -500), Qt::LeftButton);
        QCOMPARE(top->height(), 4); // 60 twips
        ctltest::move(r->bar(), QPoint(50, 40), Qt::RightButton); // only the left button drags
        QCOMPARE(top->height(), 4);

        // A pane hidden by the host comes back at the next resize, both at halves.
        bottom->hide();
        // The resize shows pane 2 again and halves the height: (330 - 4) / 2 = 163, with pane 2 at
        // 163 + 4 = 167.
        r->resize(200, 330);
        QVERIFY(!bottom->isHidden());
        QCOMPARE(top->height(), 163);
        QCOMPARE(bottom->geometry(), QRect(0, 167, 200, 163));
    }

    void propertiesRoundTrip()
    {
        Resizer fresh;
        PropertyBag empty;
        fresh.WriteProperties(empty);
        QVERIFY(empty.values().isEmpty()); // every start value is its default

        PropertyBag bag;
        bag.write("Orientation", 0, 1);
        bag.write("BackColor", qlonglong(0x80000005u), qlonglong(0x8000000Fu));
        bag.write("Appearance", 0, 1);
        bag.write("ControlName1", "TreeView", QString());
        bag.write("Control2Visible", false, true);
        bag.write("Enabled", false, true);
        Resizer r;
        r.ReadProperties(bag);
        QCOMPARE(r.BackColor(), 0x80000005u);
        QVERIFY(!r.isEnabled());
        QVERIFY(!r.Control2Visible());
        PropertyBag out;
        r.WriteProperties(out);
        // Writing back gives exactly the bag that was read, so each value read survives and
        // nothing else is stored.
        QCOMPARE(out.values(), bag.values());
    }
};

QTEST_MAIN(TestResizer)
#include "tst_resizer.moc"
