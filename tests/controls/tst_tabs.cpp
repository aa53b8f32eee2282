/*
 * Checks the tab control at three levels. It traces numbers through the pure helpers tabsGeometry,
 * tabsHitTest and tabsCaptionPos. It drives ctlTabs through its selection, caption, style and
 * property-bag behaviour, recording the TabClick signal with QSignalSpy. It also drives the
 * propTabCaptions page, which loads a control's captions into a list, edits them and writes them
 * back with ApplyChanges. The pixel tests place the control in a host widget, click it with QTest
 * and read colours from screenshots taken by the ctltest helpers.
 */
#include "ControlTestUtil.h"
#include "controls/tabs/ctlTabs.h"
#include "controls/tabs/propTabCaptions.h"
#include "platform/Forms.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace vnk;

namespace {
using Clicks = QList<QPair<int, int>>;
// Turns each recorded TabClick emission into a pair of its first two int arguments, in emission
// order, so a whole sequence of clicks compares in one QCOMPARE.
Clicks clicks(const QSignalSpy& spy)
{
    Clicks out;
    for (const auto& args : spy)
        out.append({args.at(0).toInt(), args.at(1).toInt()});
    return out;
}
} // namespace

class TestTabs : public QObject {
    Q_OBJECT
private slots:
    // The third argument is the 1-based selected tab, as the last case shows. With tabs 82 by 22,
    // the selected first tab's full and hit rect extends one pixel past each, to 83 by 23.
    // Unselected tabs start one row down and stop at 22, the row where the body starts. Each
    // unselected hit rect is 82 pixels wide counting both edges, so tab 3 starts at 165, one past
    // tab 2's edge at 164.
    void geometryOfThreeTabs()
    {
        const TabsGeometry g = tabsGeometry(0, 3, 1, 82, 22, 300, 200);
        QCOMPARE(g.full[0], (TabsRect{0, 0, 83, 23}));
        QCOMPARE(g.hit[0], (TabsRect{0, 0, 83, 23}));
        QCOMPARE(g.hit[1], (TabsRect{83, 1, 164, 22}));
        QCOMPARE(g.hit[2], (TabsRect{165, 1, 246, 22}));
        QCOMPARE(g.body, (TabsRect{0, 22, 300, 200}));
        QCOMPARE(tabsHitTest(g, 164, 10), 2); // right edge inclusive
        QCOMPARE(tabsHitTest(g, 100, 0), 0);  // top row of an unselected tab
        QCOMPARE(tabsHitTest(g, 83, 22), 1);  // the selected tab reaches into the body
        // The point (150, 100) lies in the body below every tab, and 0 means no tab was hit.
        QCOMPARE(tabsHitTest(g, 150, 100), 0);

        // With the first argument 1, the last tab ends flush with the control's right edge, 300.
        const TabsGeometry right = tabsGeometry(1, 3, 1, 82, 22, 300, 200);
        QCOMPARE(right.full[2].right, 300);
        // With 2, the tabs run along the bottom: the selected tab's full rect starts at 200 - 22 -
        // 1 = 177, and the body ends at 200 - 22 = 178.
        const TabsGeometry bottom = tabsGeometry(2, 3, 2, 82, 22, 300, 200);
        QCOMPARE(bottom.full[0].top, 200 - 22 - 1);
        QCOMPARE(bottom.body, (TabsRect{0, 0, 300, 178}));
        // With 6, the tabs sit against the left edge, tab 2 at the bottom from 179 to 200, and the
        // body starts at x = 60, the tab width.
        const TabsGeometry leftUp = tabsGeometry(6, 2, 1, 60, 20, 300, 200);
        QCOMPARE(leftUp.full[1], (TabsRect{0, 179, 61, 200}));
        QCOMPARE(leftUp.body.left, 60);
        // A selection above the count selects nothing: every tab is inset.
        const TabsGeometry none = tabsGeometry(0, 2, 5, 70, 20, 300, 200);
        // Here the inset also shows on the left, with x starting at 1, while right and bottom stop
        // at the plain tab width and height, 70 and 20.
        QCOMPARE(none.hit[0], (TabsRect{1, 1, 70, 20}));
    }

    void captionPlacement()
    {
        const TabsRect tab{0, 0, 83, 23};
        // Alignment 0 puts the 40 by 12 text top left at (3, 2). Alignment 4 centres it: the tab
        // centre (41.5, 11.5), less half the text, less one, gives (20.5, 4.5). Alignment 8 puts
        // it bottom right, 4 and 2 pixels in from 83 and 23, at (39, 9).
        QCOMPARE(tabsCaptionPos(tab, 0, 40, 12), QPointF(3, 2));
        QCOMPARE(tabsCaptionPos(tab, 4, 40, 12), QPointF(41.5 - 20 - 1, 11.5 - 6 - 1));
        QCOMPARE(tabsCaptionPos(tab, 8, 40, 12), QPointF(83 - 40 - 4, 23 - 12 - 2));
    }

    void selectionSequence()
    {
        // Six calls follow on a three-tab control: out-of-range, in-range, shrinking below the
        // selection, growing and zero. They yield four TabClick pairs, and setTabs(0) leaves the
        // count alone, since Tabs() still reads 4 afterwards.
        ctlTabs t;
        t.setTabs(3);
        QSignalSpy spy(&t, &ctlTabs::TabClick);
        t.setSelectedTab(0);
        t.setSelectedTab(99);
        t.setSelectedTab(3);
        t.setTabs(2);
        t.setTabs(4);
        t.setTabs(0);
        QCOMPARE(clicks(spy), (Clicks{{1, 1}, {1, 3}, {3, 3}, {3, 2}}));
        QCOMPARE(t.Tabs(), 4);
        // A tab added by growing the count starts with an empty caption, while tab 1 keeps its
        // default caption.
        QCOMPARE(t.Caption(4), QString());
        QCOMPARE(t.Caption(3), QString()); // dropped with the third tab, then added back empty
        QCOMPARE(t.Caption(1), QString("Tab 1"));
        // Captions are 1-based: index 5 lies beyond the four tabs and is refused with false, and
        // index 0 reads as empty.
        QVERIFY(!t.setCaption(5, "x"));
        QCOMPARE(t.Caption(0), QString());
        // Style 8 and alignment 9 are out of range and are ignored, leaving the defaults 0 and 4.
        t.setStyle(8);
        t.setCaptionAlignment(9);
        QCOMPARE(t.Style(), 0);
        QCOMPARE(t.CaptionAlignment(), 4);
    }

    void clicksAndPixels()
    {
        QWidget host;
        host.resize(320, 120);
        auto* t = new ctlTabs(&host);
        t->setGeometry(10, 10, 300, 100);
        t->setTabFont(mapFont(QStringLiteral("宋体"), 9));
        t->setTabFontActive(mapFont(QStringLiteral("宋体"), 9, true));
        t->setTabsWidth(82);
        t->setTabsHeight(22);
        t->setTabs(3);
        t->setCaption(1, QStringLiteral("当前项目"));
        t->setCaption(2, QStringLiteral("所有项目"));
        t->setCaption(3, QStringLiteral("标签(TAGs)"));
        // The inactive colour reads back from the shot as (128, 128, 128) and the active one as
        // (224, 224, 224).
        t->setTabColor(0x00808080u);
        t->setTabColorActive(0x00E0E0E0u);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QSignalSpy spy(t, &ctlTabs::TabClick);
        // The point (164, 10) hits tab 2 on its inclusive right edge, so tab 1 gives way to tab 2
        // and the pair (1, 2) is recorded.
        QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(164, 10));
        QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(100, 0)); // new selection: tab 2 is now full height
        // The right button selects too, since (200, 5) lies in tab 3's range 165..246 and gives
        // (2, 3). The body click at (280, 60) hits no tab, so four clicks give only three pairs.
        QTest::mouseClick(t, Qt::RightButton, {}, QPoint(200, 5));
        QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(280, 60));
        QCOMPARE(clicks(spy), (Clicks{{1, 2}, {2, 2}, {2, 3}}));

        QImage img = ctltest::shot(t);
        QCOMPARE(ctltest::rgb(img, 200, 3), QColor(224, 224, 224)); // selected tab 3
        QCOMPARE(ctltest::rgb(img, 40, 3), QColor(128, 128, 128));  // unselected tab 1
        QCOMPARE(ctltest::rgb(img, 150, 60), QColor(224, 224, 224)); // body
        // (40, 0) is the inset top row of unselected tab 1, and (290, 5) lies right of the last
        // tab, which ends at 246, so both show what is behind the control.
        QCOMPARE(ctltest::rgb(img, 40, 0), ctltest::rgb(img, 290, 5)); // outside: the host's colour
        ctltest::keepShot(t, "tabs");

        // The changed host colour must show in those same pixels, which proves the control does
        // not fill them with a colour of its own.
        QPalette pal = host.palette();
        pal.setColor(QPalette::Window, QColor(10, 120, 30));
        host.setPalette(pal);
        img = ctltest::shot(t);
        QCOMPARE(ctltest::rgb(img, 290, 5), QColor(10, 120, 30));
        QCOMPARE(ctltest::rgb(img, 40, 0), QColor(10, 120, 30));
    }

    void focusRectangle()
    {
        QWidget host;
        host.resize(200, 80);
        auto* t = new ctlTabs(&host);
        t->setGeometry(0, 0, 200, 80);
        auto* other = new QLineEdit(&host);
        other->setGeometry(0, 60, 50, 20);
        host.show();
        // The window must be active for setFocus to give real keyboard focus, and the focus
        // rectangle only appears with real focus.
        QApplication::setActiveWindow(&host);
        QVERIFY(QTest::qWaitForWindowActive(&host));
        other->setFocus();
        const QImage plain = ctltest::shot(t);
        t->setFocus();
        QVERIFY(t->hasFocus());
        QCOMPARE(ctltest::shot(t), plain); // off unless asked for
        // With the option on, the focused control paints differently; once focus moves to the line
        // edit, the picture returns to the plain one.
        t->setUseFocusRect(true);
        QVERIFY(ctltest::shot(t) != plain);
        other->setFocus();
        QCOMPARE(ctltest::shot(t), plain);
    }

    void properties()
    {
        ctlTabs fresh;
        PropertyBag bag;
        // A fresh control writes its defaults. Each read default passed in differs from the
        // expected value, 0 against 70 or true against false, so every checked key must really be
        // present in the bag.
        fresh.WriteProperties(bag);
        QCOMPARE(bag.read("TABWIDE", 0).toInt(), 70);
        QCOMPARE(bag.read("TABHIGH", 0).toInt(), 20);
        QCOMPARE(bag.read("TABCOUNT", 0).toInt(), 2);
        QCOMPARE(bag.read("TABSELECTED", 0).toInt(), 1);
        QCOMPARE(bag.read("CAPTIONSTYLE", 0).toInt(), 4);
        QCOMPARE(bag.read("FOCUSRECT", true).toBool(), false);
        QCOMPARE(bag.read("TABCAPTION2", "").toString(), QString("Tab 2"));
        QCOMPARE(bag.read("TABCOLOR", 0).toLongLong(), qlonglong(0x80000010u));
        QCOMPARE(bag.read("TEXTCOLORACTIVE", 0).toLongLong(), qlonglong(0x80000012u));
        // The active tab font is expected to differ from the control's own font in boldness.
        QVERIFY(bag.read("TABFONTACTIVE", QFont()).value<QFont>().bold() != fresh.font().bold());

        // Missing keys read as their defaults; captions are empty unless stored.
        ctlTabs t;
        PropertyBag stored;
        stored.write("TABCOUNT", 3, QVariant());
        stored.write("TABCAPTION1", QStringLiteral("保存内容"), QString());
        stored.write("TABSELECTED", 5, QVariant());
        // Only three keys are stored. TABSELECTED 5 is kept as stored although there are only
        // three tabs, and it is written back unchanged.
        t.ReadProperties(stored);
        QCOMPARE(t.Tabs(), 3);
        QCOMPARE(t.Caption(1), QStringLiteral("保存内容"));
        QCOMPARE(t.Caption(2), QString());
        QCOMPARE(t.SelectedTab(), 5);
        // Keys that were not stored take their defaults, such as the width of 70 and the active
        // tab colour.
        QCOMPARE(t.TabsWidth(), 70);
        QCOMPARE(t.TabColorActive(), 0x8000000Fu);
        PropertyBag out;
        t.WriteProperties(out);
        QVERIFY(out.contains("TABCAPTION1"));
        QVERIFY(!out.contains("TABCAPTION2")); // an empty caption is not stored
        QCOMPARE(out.read("TABSELECTED", 0).toInt(), 5);
    }

    void captionPage()
    {
        ctlTabs t;
        t.setCaption(1, QStringLiteral("保存内容"));
        t.setCaption(2, QStringLiteral("过滤内容"));
        propTabCaptions page;
        // SelectionChanged loads the control's captions into the list and selects the first row,
        // whose text appears in the edit box; nothing counts as changed yet.
        page.SelectionChanged(&t);
        QCOMPARE(page.cmbCaptions->count(), 2);
        QCOMPARE(page.txtCaption->text(), QStringLiteral("保存内容"));
        QVERIFY(!page.Changed());

        // The buttons work by index as exercised here: 0 adds, 1 deletes, 2 moves up, 3 moves
        // down. Moving row 0 down puts the first caption in row 1 and keeps it current.
        page.cmd[3]->click(); // Down
        QCOMPARE(page.cmbCaptions->item(1)->text(), QStringLiteral("保存内容"));
        QCOMPARE(page.cmbCaptions->currentRow(), 1);
        page.cmd[0]->click(); // Add after the selected entry
        QCOMPARE(page.cmbCaptions->count(), 3);
        QCOMPARE(page.cmbCaptions->currentRow(), 2);
        // Editing the text box renames the current row at once.
        page.txtCaption->setText(QStringLiteral("新页"));
        QCOMPARE(page.cmbCaptions->item(2)->text(), QStringLiteral("新页"));
        page.cmd[2]->click(); // Up
        QCOMPARE(page.cmbCaptions->item(1)->text(), QStringLiteral("新页"));
        QVERIFY(page.Changed());
        // After the moves, the list reads second caption, new caption, first caption, and
        // ApplyChanges writes the count and captions in that order.
        page.ApplyChanges();
        QCOMPARE(t.Tabs(), 3);
        QCOMPARE(t.Caption(1), QStringLiteral("过滤内容"));
        QCOMPARE(t.Caption(2), QStringLiteral("新页"));
        QCOMPARE(t.Caption(3), QStringLiteral("保存内容"));

        // The last entry cannot be deleted.
        ctlTabs one;
        one.setTabs(1);
        // The same page is reloaded from another control, which has one tab.
        page.SelectionChanged(&one);
        // Deleting is refused while only one entry remains.
        page.cmd[1]->click();
        QCOMPARE(page.cmbCaptions->count(), 1);
        page.cmd[0]->click();
        // The added entry applies as an empty caption 2 and raises the count to 2.
        page.ApplyChanges();
        QCOMPARE(one.Tabs(), 2);
        QCOMPARE(one.Caption(2), QString());
        page.cmbCaptions->setCurrentRow(1);
        page.cmd[1]->click(); // deleting the last entry selects the new last one
        QCOMPARE(page.cmbCaptions->count(), 1);
        // The remaining row holds the control's default caption, "Tab 1".
        QCOMPARE(page.txtCaption->text(), QString("Tab 1"));
    }
};

QTEST_MAIN(TestTabs)
#include "tst_tabs.moc"
