/*
 * Checks MainLayout, the main window's geometry kept as plain numbers with no widgets behind it.
 * windowOf gives the layout its client and outer sizes and runs WindowResized. Each case then
 * presses, drags and releases a splitter bar, or switches a pane, and compares the rectangles that
 * result. A drag is a Down, relative Moves and an Up, and the values compared are the ones the
 * layout settles on after the Up. Most cases use a client area of 12000 by 9000.
 */
#include "app/mainwindow/MainLayout.h"

#include <QtTest>

using vnk::MainLayout;

static MainLayout windowOf(int clientWidth, int clientHeight)
{
    MainLayout l;
    l.clientWidth = clientWidth;
    l.clientHeight = clientHeight;
    // The outer size is the client size plus fixed margins, and fraRight's width in the cases
    // below is derived from outerWidth.
    l.outerWidth = clientWidth + 120;
    l.outerHeight = clientHeight + 765;
    l.WindowResized(true);
    return l;
}

class TestMainLayout : public QObject {
    Q_OBJECT
private slots:
    void verticalBarLimits_data()
    {
        QTest::addColumn<int>("clientWidth");
        QTest::addColumn<int>("dragTo");
        QTest::addColumn<int>("expected");
        // In these rows the bar is kept at least 4000 from the left, and 4000 from the right where
        // there is room: 12000 − 4000 gives 8000. At a width of 7000 the left limit of 4000 wins.
        QTest::newRow("far left") << 12000 << 100 << 4000;
        QTest::newRow("far right") << 12000 << 11000 << 8000;
        QTest::newRow("middle") << 12000 << 6000 << 6000;
        QTest::newRow("narrow window") << 7000 << 5000 << 4000;
    }
    void verticalBarLimits()
    {
        QFETCH(int, clientWidth);
        QFETCH(int, dragTo);
        QFETCH(int, expected);
        MainLayout l = windowOf(clientWidth, 9000);
        l.VerticalBarDown();
        // The move is relative, so the case passes the target minus the bar's current left.
        l.VerticalBarMove(dragTo - l.pctVerticalSlider.left);
        // The shadow shows only while the bar is held.
        QVERIFY(l.verticalShadowVisible);
        l.VerticalBarUp();
        QVERIFY(!l.verticalShadowVisible);
        QCOMPARE(l.pctVerticalSlider.left, expected);
        QCOMPARE(l.fraLeft.width, expected);
        // fraRight starts 80 past the bar. Its width is outerWidth minus the bar's position minus
        // 200, so at 6000 in a 12120-wide window it is 12120 − 6000 − 200 = 5920.
        QCOMPARE(l.fraRight.left, expected + 80);
        QCOMPARE(l.fraRight.width, l.outerWidth - expected - 200);
    }

    void moveWithoutPressDoesNothing()
    {
        MainLayout l = windowOf(12000, 9000);
        const int before = l.pctVerticalShadow.left;
        // A move with no Down before it changes nothing, not even the shadow.
        l.VerticalBarMove(3000);
        QCOMPARE(l.pctVerticalShadow.left, before);
        QVERIFY(!l.verticalShadowVisible);
    }

    void horizontalBarLimits()
    {
        MainLayout l = windowOf(12000, 9000);
        l.HorizontalBarDown();
        l.HorizontalBarMove(100 - l.pctHorizontalSlider.top);
        l.HorizontalBarUp();
        // Dragged up to 100, the bar stops at its upper limit of 400.
        QCOMPARE(l.pctHorizontalSlider.top, 400);
        l.HorizontalBarDown();
        l.HorizontalBarMove(8950 - l.pctHorizontalSlider.top);
        l.HorizontalBarUp();
        // Dragged to 8950, the bar stops 300 above the client bottom, at 8700. The bottom pane
        // closes at height 0 and its switcher shows.
        QCOMPARE(l.pctHorizontalSlider.top, 9000 - 300);
        QCOMPARE(l.fraBottom.height, 0); // closed pane, never negative
        QVERIFY(l.picSwitcherVisible[1]);
    }

    void attachPaneSizes()
    {
        MainLayout l = windowOf(12000, 9000);
        l.SwitchAttachPane(1);
        QCOMPARE(l.fraBottom.height, 1430);
        // Opening the pane sets its height to 1430 and puts the bar 1800 above the bottom, at 9000
        // − 1800 = 7200.
        QCOMPARE(l.pctHorizontalSlider.top, 9000 - 1800);
        QVERIFY(l.attachPaneChecked);
        l.SwitchAttachPane(0);
        QCOMPARE(l.fraBottom.height, 0);
        QVERIFY(!l.attachPaneChecked);
        // A resize with the pane open puts a dragged bar back at 1800 above the bottom.
        l.SwitchAttachPane(1);
        l.HorizontalBarDown();
        l.HorizontalBarMove(4000 - l.pctHorizontalSlider.top);
        l.HorizontalBarUp();
        QCOMPARE(l.pctHorizontalSlider.top, 4000);
        l.WindowResized(true);
        QCOMPARE(l.pctHorizontalSlider.top, 9000 - 1800);
        QCOMPARE(l.lvAttachment.width, l.fraBottom.width - 350);
        QCOMPARE(l.tbrAttachment.left, l.lvAttachment.width - 50);
    }

    void searchBarSwitch()
    {
        MainLayout l = windowOf(12000, 9000);
        QCOMPARE(l.fraRight.top, 760); // design place until the setting is applied
        l.fraRight.top = 765;
        const int height = l.fraRight.height;
        l.SwitchSearchBar();
        // Hiding the bar lifts fraRight from 765 to 390 and lets it grow by 380. Both browsers
        // move up into the frame.
        QCOMPARE(l.fraRight.top, 390);
        QCOMPARE(l.fraRight.height, height + 380);
        QCOMPARE(l.webBrowser1().top, -40);
        QCOMPARE(l.webBrowser2().top, -40);
        QCOMPARE(l.webBrowser2().height, l.fraRight.height + 60);
        l.SwitchSearchBar();
        QCOMPARE(l.fraRight.top, 765);
        QCOMPARE(l.fraRight.height, height);
        QCOMPARE(l.webBrowser1().top, -20);
        QCOMPARE(l.webBrowser2().top, 0);
        QCOMPARE(l.webBrowser1().width, l.fraRight.width + 40);
    }

    void leftFrameSwitch()
    {
        MainLayout l = windowOf(12000, 9000);
        l.SwitchLeftFrame(1);
        // With the left frame switched off, fraRight and fraBottom start at 0 and fraRight takes
        // the full client width. Only switcher 0 shows.
        QCOMPARE(l.fraRight.left, 0);
        QCOMPARE(l.fraRight.width, 12000);
        QCOMPARE(l.fraBottom.left, 0);
        QVERIFY(!l.leftFrameChecked);
        QVERIFY(l.picSwitcherVisible[0]);
        QVERIFY(!l.picSwitcherVisible[1]);
        l.SwitchLeftFrame(0);
        // Switched back on, fraRight starts 80 past the width of the tabs.
        QCOMPARE(l.fraRight.left, l.tabsWidth() + 80);
        QCOMPARE(l.fraRight.width, 12000 - l.tabsWidth() - 80);
        QVERIFY(l.leftFrameChecked);
        // A full relayout shows the pane again while the check stays clear.
        l.SwitchLeftFrame(1);
        l.WindowResized(false);
        QVERIFY(l.picSwitcherVisible[1]);
        QVERIFY(!l.leftFrameChecked);
        QCOMPARE(l.fraRight.left, l.pctVerticalSlider.right());
    }

    void tinyWindowsAreLeftAlone()
    {
        MainLayout l;
        l.clientWidth = 3000;
        l.clientHeight = 5000;
        // The copy keeps the geometry from before. A client of 3000 by 5000 is too small, and
        // WindowResized leaves the rectangles as they were.
        const MainLayout before = l;
        l.WindowResized(true);
        QCOMPARE(l.fraRight, before.fraRight);
        QCOMPARE(l.picSwitcher[0].top, before.picSwitcher[0].top);
    }
};

// MainLayout needs no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestMainLayout)
#include "tst_mainlayout.moc"
