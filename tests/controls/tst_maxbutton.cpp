/*
 * Tests TMaxButton, a flat button whose face colour follows its state. Bar hosts a 60 x 24 button
 * and samples the face at (5,5). statesAndFaces walks the mouse through rest, hover, press,
 * release and the disabled state, checking colours, signals and the caption rectangle.
 * regionRingAndGap pins the static shape region, chineseCaption checks that a long caption draws
 * whole, and properties round-trips captions, colours and Enabled through a PropertyBag.
 */
#include "ControlTestUtil.h"
#include "controls/maxbutton/TMaxButton.h"
#include "platform/Forms.h"

#include <QSignalSpy>
#include <QtTest>

using namespace vnk;

namespace {
struct Bar {
    QWidget host;
    TMaxButton* button;
    Bar()
    {
        host.resize(200, 60);
        button = new TMaxButton(&host);
        button->setGeometry(10, 10, 60, 24);
        host.show();
    }
    // (5,5) lies inside the face, past the ring and the see-through gap that regionRingAndGap maps
    // out.
    QColor face() const { return ctltest::rgb(ctltest::shot(button), 5, 5); }
};
} // namespace

class TestMaxButton : public QObject {
    Q_OBJECT
private slots:
    void statesAndFaces()
    {
        Bar b;
        const int sw = 60, sh = 24;
        QStringList events;
        connect(b.button, &TMaxButton::MouseMove, [&] { events << "move"; });
        connect(b.button, &TMaxButton::MouseLeave, [&] { events << "leave"; });
        connect(b.button, &TMaxButton::Click, [&] { events << "click"; });
        QCOMPARE(b.face(), QColor(224, 224, 224));
        ctltest::move(b.button, QPoint(sw, 5)); // the right edge counts as inside
        QCOMPARE(b.face(), QColor(245, 245, 245));
        // Moving one pixel past the right edge with the button held counts as leaving. The face
        // resets, MouseLeave fires, and the button does not keep the mouse grabbed.
        ctltest::move(b.button, QPoint(sw + 1, 5), Qt::LeftButton);
        QCOMPARE(b.face(), QColor(224, 224, 224));
        QCOMPARE(events, QStringList({"move", "leave"}));
        QVERIFY(QWidget::mouseGrabber() != b.button);

        ctltest::move(b.button, QPoint(20, 10));
        // A Leave event on its own also emits MouseLeave.
        ctltest::leave(b.button);
        QCOMPARE(events.last(), QString("leave"));
        QCOMPARE(b.face(), QColor(224, 224, 224));

        // While pressed, the caption rectangle is inset 7 at top-left and 6 at bottom-right,
        // giving (7,7)-(53,17) on 60 x 24.
        ctltest::press(b.button, QPoint(20, 10));
        QCOMPARE(b.face(), QColor(232, 232, 232));
        QCOMPARE(b.button->textRect(), QRect(QPoint(7, 7), QPoint(sw - 6 - 1, sh - 6 - 1)));
        // A move with the button still held switches to the hover colour and a 4-pixel inset on
        // every side, giving (4,4)-(55,19).
        ctltest::move(b.button, QPoint(21, 10), Qt::LeftButton);
        QCOMPARE(b.face(), QColor(245, 245, 245));
        QCOMPARE(b.button->textRect(), QRect(QPoint(4, 4), QPoint(sw - 4 - 1, sh - 4 - 1)));
        ctltest::release(b.button, QPoint(21, 10));
        QCOMPARE(b.face(), QColor(224, 224, 224));
        QCOMPARE(events.last(), QString("click"));

        // DrawButton(1) paints the pressed colour 232; the unknown state 7 after it keeps that
        // colour.
        b.button->DrawButton(1);
        b.button->DrawButton(7); // an unknown state keeps the colour, caption unpressed
        QCOMPARE(b.face(), QColor(232, 232, 232));
        QCOMPARE(b.button->textRect().topLeft(), QPoint(4, 4));

        events.clear();
        b.button->setEnabled(false);
        QCOMPARE(b.face(), QColor(201, 199, 186));
        // Tries both a QTest move and a direct event; the face stays on the disabled colour and no
        // signal is recorded.
        QTest::mouseMove(b.button, QPoint(20, 10));
        ctltest::move(b.button, QPoint(20, 10));
        QCOMPARE(b.face(), QColor(201, 199, 186));
        QVERIFY(events.isEmpty());
        // Setting a caption while disabled repaints with the disabled colour.
        b.button->setCaption(QStringLiteral("×"));
        QCOMPARE(b.face(), QColor(201, 199, 186));
    }

    void regionRingAndGap()
    {
        // buttonRegion is static and depends only on width and height. It has an outer ring with
        // cut corners, a see-through gap in columns 1 and 2, and an inner face whose own corners
        // are also cut.
        const QRegion r = TMaxButton::buttonRegion(60, 24);
        QVERIFY(!r.contains(QPoint(0, 0)));  // cut corner
        QVERIFY(r.contains(QPoint(0, 5)));   // outer ring
        QVERIFY(r.contains(QPoint(30, 23)));
        QVERIFY(!r.contains(QPoint(1, 5)));  // see-through gap
        QVERIFY(!r.contains(QPoint(2, 5)));
        QVERIFY(r.contains(QPoint(3, 5)));   // face
        QVERIFY(r.contains(QPoint(56, 19)));
        QVERIFY(!r.contains(QPoint(57, 19)));
        QVERIFY(!r.contains(QPoint(56, 20))); // the face's bottom-right corner
        QVERIFY(!r.contains(QPoint(3, 3)));  // the face's own corner
    }

    // Counts red below 100 in rows 4 to 19 as caption ink. Its width must be within 4 pixels of
    // the font's advance for the whole caption, so no character is cut off.
    void chineseCaption()
    {
        Bar b;
        // Widened to 160 so the whole caption can fit.
        b.button->resize(160, 24);
        b.button->setFont(mapFont(QStringLiteral("宋体"), 9));
        b.button->setCaption(QStringLiteral("图片标题：风景.jpg"));
        const QImage img = ctltest::shot(b.button);
        int first = -1, last = -1;
        for (int x = 0; x < img.width(); ++x)
            for (int y = 4; y < 20; ++y)
                if (QColor(img.pixel(x, y)).red() < 100) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        const int expected = QFontMetrics(b.button->font()).horizontalAdvance(b.button->Caption());
        QVERIFY(last - first >= expected - 4);
        ctltest::keepShot(b.button, "maxbutton");
    }

    void properties()
    {
        QWidget host;
        auto* b = new TMaxButton(&host);
        QCOMPARE(b->Caption(), QString());
        PropertyBag bag;
        b->WriteProperties(bag);
        auto* back = new TMaxButton(&host);
        back->ReadProperties(bag);
        QCOMPARE(back->Caption(), QString()); // an empty caption stays empty
        // Fore colour 0 after the read shows that a fresh button's colour was stored, since the
        // default, seen below, is 0x80000012u.
        QCOMPARE(back->Forecolor(), 0u);
        QVERIFY(back->isEnabled());

        PropertyBag none;
        back->ReadProperties(none);
        // An empty bag gives caption "Tmax" and fore colour 0x80000012u. Writing those back stores
        // nothing, so they are the defaults.
        QCOMPARE(back->Caption(), QString("Tmax"));
        QCOMPARE(back->Forecolor(), 0x80000012u);
        PropertyBag same;
        back->WriteProperties(same);
        QVERIFY(same.values().isEmpty());

        b->setCaption(QStringLiteral("实际大小"));
        b->setEnabled(false);
        // Writes into the same bag, replacing the earlier entries that the next read takes.
        b->WriteProperties(bag);
        back->ReadProperties(bag);
        QCOMPARE(back->Caption(), QStringLiteral("实际大小"));
        QVERIFY(!back->isEnabled());
        // The read restores Enabled false, so faceColor is the disabled colour also seen in
        // statesAndFaces.
        QCOMPARE(back->faceColor(), QColor(201, 199, 186));
    }
};

QTEST_MAIN(TestMaxButton)
#include "tst_maxbutton.moc"
