/*
 * Tests CommandButton on a small host form. Each slot builds a Form, drives the button with
 * synthetic mouse and key events from ctltest or QTest, and checks the signals it emits and exact
 * pixels of the grabbed face. Every pixel coordinate asserted here assumes the fixed 80 x 22
 * geometry Form gives the button, so changing that size shifts all of them. inkSpan finds caption
 * columns by colour for the caption tests, and properties round-trips buttons through a
 * PropertyBag.
 */
#include "TestWait.h"
#include "ControlTestUtil.h"
#include "controls/commandbutton/CommandButton.h"
#include "platform/Forms.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace vnk;

namespace {

// Host form with a line edit beside the button, so focus can be moved away from it. The line edit
// lies outside the button's 80 x 22 rectangle at (10,10), so its centre serves as a point away
// from the button.
struct Form {
    QWidget host;
    CommandButton* button;
    QLineEdit* other;
    explicit Form(const QString& caption = QString())
    {
        host.resize(200, 80);
        other = new QLineEdit(&host);
        other->setGeometry(100, 40, 90, 22);
        // Both children are parented to host, so Qt deletes them with the Form and no test cleans
        // up by hand.
        button = new CommandButton(&host);
        button->setGeometry(10, 10, 80, 22);
        button->setCaption(caption);
        // Shown on construction so grab() paints real faces; tests that need an active or exposed
        // window still wait for it themselves.
        host.show();
    }
    // Grabs anew on each call, in RGB32, so comparisons see the face after the latest event.
    QImage face() const { return ctltest::shot(button); }
};

// Leftmost and rightmost columns holding caption pixels (dark, or bluish when `blue`).
QPair<int, int> inkSpan(const QImage& img, bool blue = false)
{
    // -1 means no ink was found, which is why callers test first > 0.
    int first = -1, last = -1;
    // The 3-pixel margin skips the frame and ring: the frame colour (0,60,116) would pass the
    // bluish test, since 116 > 0 + 60.
    for (int x = 3; x < img.width() - 3; ++x)
        for (int y = 3; y < img.height() - 3; ++y) {
            const QColor c(img.pixel(x, y));
            // Dark means all three channels are below 100. Bluish means blue is more than 60 above
            // red.
            const bool ink = blue ? c.blue() > c.red() + 60 : c.red() < 100 && c.green() < 100 && c.blue() < 100;
            if (ink) {
                if (first < 0)
                    first = x;
                last = x;
                // One ink pixel is enough for a column, so the scan moves to the next x; last ends
                // on the rightmost column that had ink.
                break;
            }
        }
    return {first, last};
}

} // namespace

// Each private slot is one Qt Test case; a slot ending in _data feeds rows to the slot of the same
// name.
class TestCommandButton : public QObject {
    Q_OBJECT
private slots:
    // Pins the resting face: a one-pixel frame on all four edges, blended pixels near the corners,
    // the back colour on rows 1 and 2, then a gradient from row 3 (255,255,253) down to row 20
    // (214,208,197).
    void normalFacePixels()
    {
        Form f;
        const QImage img = f.face();
        const QColor frame(0, 60, 116);
        QCOMPARE(ctltest::rgb(img, 40, 0), frame);
        QCOMPARE(ctltest::rgb(img, 40, 21), frame);
        QCOMPARE(ctltest::rgb(img, 0, 10), frame);
        QCOMPARE(ctltest::rgb(img, 79, 10), frame);
        QCOMPARE(ctltest::rgb(img, 1, 1), QColor(37, 87, 131));
        QCOMPARE(ctltest::rgb(img, 1, 0), QColor(122, 149, 168));
        const QColor back = colorFromNumber(0x80000005u);
        QCOMPARE(ctltest::rgb(img, 40, 1), back);
        QCOMPARE(ctltest::rgb(img, 40, 2), back);
        QCOMPARE(ctltest::rgb(img, 40, 3), QColor(255, 255, 253));
        QCOMPARE(ctltest::rgb(img, 40, 17), QColor(241, 241, 239));
        QCOMPARE(ctltest::rgb(img, 40, 18), QColor(236, 235, 230));
        QCOMPARE(ctltest::rgb(img, 40, 19), QColor(226, 223, 214));
        QCOMPARE(ctltest::rgb(img, 40, 20), QColor(214, 208, 197));
        // The mask drops the four corner pixels, rounding the corners, but keeps (1,0) right
        // beside a corner.
        const QRegion mask = f.button->mask();
        for (const QPoint& corner : {QPoint(0, 0), QPoint(79, 0), QPoint(0, 21), QPoint(79, 21)})
            QVERIFY(!mask.contains(corner));
        QVERIFY(mask.contains(QPoint(1, 0)));
    }

    void hoverSequence()
    {
        Form f(QStringLiteral("检索  "));
        f.button->setForeHover(0x00C00000u);
        QStringList events;
        connect(f.button, &CommandButton::MouseOver, [&] { events << "over"; });
        connect(f.button, &CommandButton::MouseMove, [&] { events << "move"; });
        connect(f.button, &CommandButton::MouseOut, [&] { events << "out"; });
        // Enter plus four moves must give exactly over, move, move. Not every move event becomes a
        // MouseMove signal, so any change to that filtering changes this list.
        ctltest::enter(f.button, QPoint(20, 10));
        ctltest::move(f.button, QPoint(20, 10));
        ctltest::move(f.button, QPoint(21, 10));
        ctltest::move(f.button, QPoint(22, 10));
        ctltest::move(f.button, QPoint(23, 10));
        QCOMPARE(events, QStringList({"over", "move", "move"}));
        QImage img = f.face();
        QCOMPARE(ctltest::rgb(img, 1, 2), QColor(254, 223, 154)); // orange ring
        QCOMPARE(ctltest::rgb(img, 40, 20), QColor(229, 151, 0));
        QVERIFY(inkSpan(img, true).first > 0); // caption in the hover colour
        ctltest::keepShot(f.button, "commandbutton-hover");
        ctltest::leave(f.button);
        // Waits for the fourth event instead of asserting at once, which allows MouseOut to arrive
        // after the leave event has returned.
        waitUntil([&] { return events.size() == 4; });
        QCOMPARE(events.size(), 4);
        QCOMPARE(events.last(), QString("out"));
        QVERIFY(!f.button->isHover());
        // Once the pointer has left, the ring pixel (1,2) is back to the back colour of the
        // resting face.
        QCOMPARE(ctltest::rgb(f.face(), 1, 2), colorFromNumber(0x80000005u));
    }

    // A left press inverts the gradient: row 3 darkens from 255 to 226 and row 20 lightens from
    // 214 to 242. The release gives one Click and restores the resting row 3.
    void pressAndClick()
    {
        Form f;
        // The spies exist before the left press, so its MouseDown counts; the right press later
        // brings the count to 2.
        QSignalSpy down(f.button, &CommandButton::MouseDown), click(f.button, &CommandButton::Click);
        ctltest::press(f.button, QPoint(30, 10));
        QImage img = f.face();
        QCOMPARE(ctltest::rgb(img, 40, 1), QColor(209, 204, 192));
        QCOMPARE(ctltest::rgb(img, 40, 3), QColor(226, 225, 218));
        QCOMPARE(ctltest::rgb(img, 40, 6), QColor(225, 224, 217));
        QCOMPARE(ctltest::rgb(img, 40, 20), QColor(242, 241, 238));
        ctltest::release(f.button, QPoint(30, 10));
        QCOMPARE(click.count(), 1);
        QCOMPARE(ctltest::rgb(f.face(), 40, 3), QColor(255, 255, 253));

        // The right button reports its press without changing the face.
        const QImage before = f.face();
        ctltest::press(f.button, QPoint(30, 10), Qt::RightButton);
        QCOMPARE(down.count(), 2);
        // MouseDown's first argument is 2 for the right button; the picture view test sees 1 for
        // the left.
        QCOMPARE(down.last().at(0).toInt(), 2);
        QCOMPARE(f.face(), before);
        ctltest::release(f.button, QPoint(30, 10), Qt::RightButton);
        // Still 1: a right-button release does not click.
        QCOMPARE(click.count(), 1);
    }

    void focusAndKeys()
    {
        Form f;
        // The window must be active for setFocus to take effect and for the focus ring to be
        // painted.
        QApplication::setActiveWindow(&f.host);
        QVERIFY(QTest::qWaitForWindowActive(&f.host));
        f.other->setFocus();
        QSignalSpy click(f.button, &CommandButton::Click);
        // Moving focus from the line edit to the button gives the button a focus-in, which paints
        // the ring checked next.
        f.button->setFocus();
        QImage img = f.face();
        QCOMPARE(ctltest::rgb(img, 2, 3), QColor(186, 211, 246)); // blue focus ring
        QCOMPARE(ctltest::rgb(img, 77, 3), QColor(186, 211, 246));
        QCOMPARE(ctltest::rgb(img, 2, 20), QColor(77, 125, 193));

        // Before any click, Space shows no pressed face; its release clicks.
        QTest::keyPress(f.button, Qt::Key_Space);
        QCOMPARE(ctltest::rgb(f.face(), 40, 3), QColor(255, 255, 253));
        QTest::keyRelease(f.button, Qt::Key_Space);
        QCOMPARE(click.count(), 1);
        // From the second Space press on, row 3 shows the same pressed colour (226,225,218) as a
        // mouse press.
        QTest::keyPress(f.button, Qt::Key_Space);
        QCOMPARE(ctltest::rgb(f.face(), 40, 3), QColor(226, 225, 218));
        QTest::keyRelease(f.button, Qt::Key_Space);
        QCOMPARE(click.count(), 2);
        // A release without its own key-down does not click.
        QTest::keyPress(f.button, Qt::Key_A);
        QTest::keyRelease(f.button, Qt::Key_Return);
        QCOMPARE(click.count(), 2);

        // The access key takes the focus without clicking.
        f.button->setCaption(QStringLiteral("浏览(&B)"));
        f.other->setFocus();
        // Alt+B goes to the host, not to the button, so the access key must be found through the
        // form.
        QTest::keyClick(&f.host, Qt::Key_B, Qt::AltModifier);
        QVERIFY(f.button->hasFocus());
        QCOMPARE(click.count(), 2);
        f.other->setFocus();
        QCOMPARE(ctltest::rgb(f.face(), 2, 3), QColor(255, 255, 253)); // ring gone with the focus
    }

    // Rows pin captionAccessKey. A doubled && is a literal ampersand and never a key, a trailing
    // or lone & gives none, and the key comes back lower case: &&x&Y gives y.
    void accessKeys_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("key");
        QTest::newRow("letter") << QStringLiteral("浏览(&B)") << "b";
        QTest::newRow("doubled only") << QStringLiteral("A&&B") << "";
        QTest::newRow("ampersand last") << QStringLiteral("AB&") << "";
        QTest::newRow("doubled then single") << QStringLiteral("&&x&Y") << "y";
        QTest::newRow("doubled then doubled") << QStringLiteral("&&x&&y") << "";
        QTest::newRow("single character") << QStringLiteral("&") << "";
        QTest::newRow("none") << QStringLiteral("确定  ") << "";
    }
    void accessKeys()
    {
        QFETCH(QString, caption);
        QFETCH(QString, key);
        const QChar k = captionAccessKey(caption);
        // A null QChar becomes an empty string, so the rows without a key compare with "".
        QCOMPARE(k.isNull() ? QString() : QString(k), key);
    }

    // Disabling repaints a flat face with a paler frame and draws the caption in (161,161,146).
    // The loops search the caption area for at least one pixel of exactly that colour.
    void disabledFace()
    {
        Form f(QStringLiteral("取消  "));
        QSignalSpy down(f.button, &CommandButton::MouseDown), over(f.button, &CommandButton::MouseOver);
        f.button->setEnabled(false);
        const QImage img = f.face();
        QCOMPARE(ctltest::rgb(img, 40, 3), QColor(245, 244, 234));
        QCOMPARE(ctltest::rgb(img, 40, 0), QColor(201, 199, 186));
        QCOMPARE(ctltest::rgb(img, 1, 1), QColor(216, 213, 199));
        bool greyInk = false;
        for (int x = 10; x < 70 && !greyInk; ++x)
            for (int y = 4; y < 18 && !greyInk; ++y)
                greyInk = QColor(img.pixel(x, y)) == QColor(161, 161, 146);
        QVERIFY(greyInk);
        // QTest delivers these events through QApplication, which passes no mouse input to a
        // disabled widget, so neither MouseDown nor MouseOver fires.
        QTest::mouseClick(f.button, Qt::LeftButton, {}, QPoint(30, 10));
        QTest::mouseMove(f.button, QPoint(31, 10));
        QCOMPARE(down.count(), 0);
        QCOMPARE(over.count(), 0);
        ctltest::keepShot(f.button, "commandbutton-disabled");
    }

    // A wizard's 下一步 is disabled by its own click and enabled again later,
    // the pointer having left meanwhile (or still over it): once enabled and
    // left, it shows the enabled face with its caption in the windows' fore
    // colour (system colour 6, dark), never a grey like the disabled one's
    // nor the hover ring.
    void enabledAgainAfterHover_data()
    {
        QTest::addColumn<bool>("leaveBeforeEnable");
        QTest::newRow("left, then enabled") << true;
        QTest::newRow("enabled, then left") << false;
    }
    void enabledAgainAfterHover()
    {
        QFETCH(bool, leaveBeforeEnable);
        Form f(QStringLiteral("下一步 >"));
        // The lambda runs inside the Click emission, so the button is disabled while it is still
        // marked as hovered.
        connect(f.button, &CommandButton::Click, f.button, [&] { f.button->setEnabled(false); });
        // Waits until the window is on screen before driving it with QTest mouse moves.
        QVERIFY(QTest::qWaitForWindowExposed(&f.host));
        const QPoint over = f.button->rect().center();
        QTest::mouseMove(f.button, over);
        // A second move, one pixel on, is made before checking hover, since not every move is
        // reported, as hoverSequence shows.
        QTest::mouseMove(f.button, over + QPoint(1, 0));
        QTRY_VERIFY(f.button->isHover());
        QTest::mouseClick(f.button, Qt::LeftButton, {}, over + QPoint(1, 0));
        QVERIFY(!f.button->isEnabled());
        const QPoint away = f.other->geometry().center();
        if (leaveBeforeEnable)
            QTest::mouseMove(&f.host, away);
        f.button->setEnabled(true);
        if (!leaveBeforeEnable)
            QTest::mouseMove(&f.host, away);
        // Hover may clear only after later event processing, so this allows up to 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!f.button->isHover(), 10000);
        const QImage img = f.face();
        QCOMPARE(ctltest::rgb(img, 40, 3), QColor(255, 255, 253)); // the enabled face
        QCOMPARE(ctltest::rgb(img, 1, 2), colorFromNumber(0x80000005u)); // no hover ring
        // Caption pixels: the darkest ones of the face.
        int darkest = 255, grey = 0;
        // Uses the same 3-pixel margin as inkSpan, so the frame never counts as caption.
        for (int x = 3; x < img.width() - 3; ++x)
            for (int y = 3; y < img.height() - 3; ++y) {
                const QColor c(img.pixel(x, y));
                // Keeps the lowest per-pixel maximum channel: a pixel (40,45,50) has maximum 50
                // and lowers darkest to 50, which passes the check below 60.
                darkest = std::min(darkest, std::max({c.red(), c.green(), c.blue()}));
                grey += c == QColor(161, 161, 146) ? 1 : 0;
            }
        // No pixel of the disabled caption grey may be left on the enabled face.
        QCOMPARE(grey, 0);
        QVERIFY2(darkest < 60, qPrintable(QString::number(darkest)));
    }

    // Chinese captions draw whole, with or without the old trailing blanks.
    void chineseCaptionWhole()
    {
        // mapFont gives the font for the named face at size 9; the width check below measures with
        // the button's own font.
        QFont font = mapFont(QStringLiteral("宋体"), 9);
        Form f(QStringLiteral("确定"));
        f.button->setFont(font);
        // Fore colour 0 must draw ink that inkSpan's dark test, all channels below 100, picks up.
        f.button->setForecolor(0);
        const QImage bare = f.face();
        const auto span = inkSpan(bare);
        const int charWidth = QFontMetrics(f.button->font()).horizontalAdvance(QStringLiteral("确"));
        // More than 1.5 character widths of ink shows the second character was drawn; for example,
        // a 12-pixel advance needs a span above 18.
        QVERIFY2(span.second - span.first > charWidth * 3 / 2, "both characters drawn");
        // The midpoint of the span must be within 2 pixels of column 40, the middle of the
        // 80-pixel button.
        QVERIFY(qAbs((span.first + span.second) / 2 - 40) <= 2); // centred
        f.button->setCaption(QStringLiteral("确定  "));
        // Trailing blanks must not shift the centring: the face with them must equal the bare one
        // pixel for pixel.
        QCOMPARE(f.face(), bare);
        ctltest::keepShot(f.button, "commandbutton");
        f.button->setCaption(QStringLiteral("OK"));
        const auto ascii = inkSpan(f.face());
        // ascii.first > 0 also proves that ink was found, since inkSpan returns -1 otherwise.
        QVERIFY(ascii.first > 0 && ascii.second - ascii.first >= QFontMetrics(font).horizontalAdvance("O"));
    }

    // A write stores Caption and ForeColor even at their starting values, and ForeHover as 0, but
    // leaves out Enabled and Font. A read takes ForeHover from the fore colour when the bag has
    // none. With an empty bag, the caption falls back to the object name.
    void properties()
    {
        QWidget host;
        auto* b = new CommandButton(&host);
        b->setObjectName("cmdSave");
        QCOMPARE(b->Caption(), QString("Command"));
        PropertyBag bag;
        b->WriteProperties(bag);
        QCOMPARE(bag.read("Caption", "").toString(), QString("Command"));
        QCOMPARE(bag.read("ForeColor", 0).toLongLong(), qlonglong(0x80000006u)); // always stored
        // Read with default -1, so getting 0 proves ForeHover was written rather than missing.
        QCOMPARE(bag.read("ForeHover", -1).toLongLong(), 0ll);
        QVERIFY(!bag.contains("Enabled"));
        QVERIFY(!bag.contains("Font"));

        PropertyBag stored;
        stored.write("Caption", QStringLiteral("确定  "), QString());
        stored.write("ForeColor", qlonglong(0x00C00000), QVariant());
        stored.write("Enabled", false, true);
        auto* c = new CommandButton(&host);
        c->setObjectName("cmdOk");
        c->ReadProperties(stored);
        QCOMPARE(c->Caption(), QStringLiteral("确定  "));
        QCOMPARE(c->ForeHover(), 0x00C00000u); // defaults to the fore colour just read
        QVERIFY(!c->isEnabled());
        PropertyBag none;
        auto* d = new CommandButton(&host);
        d->setObjectName("cmdTitle");
        // With no Caption stored, the caption becomes the object name, so setObjectName must come
        // before ReadProperties.
        d->ReadProperties(none);
        QCOMPARE(d->Caption(), QString("cmdTitle"));
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs the private slots.
QTEST_MAIN(TestCommandButton)
#include "tst_commandbutton.moc"
