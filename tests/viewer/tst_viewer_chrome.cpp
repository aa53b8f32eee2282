// The caption-less window: the drawn title bar and its buttons, the panes
// and the splitter laid out as the window changes size, and the graphic
// buttons.
#include "DiskFixture.h"
#include "ViewerRun.h"

#include "controls/resizer/Resizer.h"
#include "platform/browser/WebBrowser.h"
#include "viewer/GraphicButton.h"
#include "viewer/TitleBar.h"
#include "viewer/ViewerWidgets.h"

#include <QScreen>
#include <QTreeView>
#include <QWindow>

using namespace vnk;
using namespace vnk::viewer;

namespace {

int px(int twips)
{
    return twipsToPixels(twips);
}

struct ButtonEvents {
    QStringList seen;
    explicit ButtonEvents(ucGraphicButton* b)
    {
        QObject::connect(b, &ucGraphicButton::Click, [this] { seen << "Click"; });
        QObject::connect(b, &ucGraphicButton::MouseDown, [this](int button, int, float, float) { seen << QStringLiteral("Down%1").arg(button); });
        QObject::connect(b, &ucGraphicButton::MouseUp, [this](int button, int, float, float) { seen << QStringLiteral("Up%1").arg(button); });
    }
};

} // namespace

class TestViewerChrome : public QObject {
    Q_OBJECT

    std::unique_ptr<DiskFixture> m_disk;
    std::unique_ptr<ViewerRun> m_run;
    frmMain& w() { return m_run->window(); }

private slots:
    void init()
    {
        m_disk = std::make_unique<DiskFixture>();
        m_disk->writeIni({{"DatabaseName", QStringLiteral("演示光盘")}});
        m_disk->seal();
        m_run = std::make_unique<ViewerRun>(*m_disk);
        m_run->clickSplash();
        QTRY_VERIFY_WITH_TIMEOUT(w().isVisible(), 60000);
    }

    void cleanup()
    {
        m_run.reset();
        m_disk.reset();
    }

    void firstLayout()
    {
        QVERIFY(w().windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(w().size(), QSize(px(11865), px(9000)));
        QCOMPARE(w().fraLeft->geometry(), QRect(0, px(800), px(3200), px(7840)));
        QCOMPARE(w().pctVerticalSlider->geometry(), QRect(px(3200), px(800), px(75), px(7840)));
        QCOMPARE(w().fraRight->geometry().topLeft(), QPoint(px(3275), px(800)));
        QCOMPARE(w().StatusBar->geometry(), QRect(0, px(8640), w().width(), px(270)));
        QVERIFY(!w().pctVerticalShadow->isVisible());
        // The splitter fills the left pane: tree above (2000 twips), list below.
        QCOMPARE(w().Resizer1->width(), w().fraLeft->width());
        QCOMPARE(w().TreeView->height(), px(2000));
        QVERIFY(w().ListView->y() > w().TreeView->y());
        // The title bar: the buttons at its right end, the title up to them.
        QCOMPARE(w().picTitleBar->geometry(), QRect(0, 0, w().width(), px(255)));
        QCOMPARE(w().picClose->x(), w().width() - 41);
        QCOMPARE(w().picMax->x(), w().width() - 41 - 26);
        QCOMPARE(w().picMin->x(), w().width() - 41 - 26 - 28);
        QCOMPARE(w().lblTitleBar->text(), QStringLiteral("演示光盘"));
        QCOMPARE(w().lblTitleBar->x(), px(360));
        QCOMPARE(w().lblTitleBar->width(), px(pixelsToTwips(w().width()) - 1825));
        QCOMPARE(w().btnSearch->pos(), QPoint(px(11250), px(225)));
        // The sizing grips along the window's edges leave the buttons' whole faces to them.
        for (QWidget* button : {static_cast<QWidget*>(w().picMin), static_cast<QWidget*>(w().picMax), static_cast<QWidget*>(w().picClose)})
            for (const QPoint corner : {QPoint(0, 0), QPoint(button->width() - 1, 0), QPoint(button->width() - 1, button->height() - 1)})
                QCOMPARE(w().childAt(button->mapTo(&w(), corner)), button);
        saveShot(&w(), "chrome");
    }

    void narrowWindowAndSplitterDrag()
    {
        // Dragged with the right button: any button drags. The panes wait for the release.
        const int before = w().fraLeft->width();
        QTest::mousePress(w().pctVerticalSlider, Qt::RightButton, {}, QPoint(3, 100));
        QTest::mouseMove(w().pctVerticalSlider, QPoint(3 + 200, 100));
        QTRY_VERIFY_WITH_TIMEOUT(w().pctVerticalShadow->isVisible(), 60000);
        QCOMPARE(w().pctVerticalShadow->x(), px(3200) + 203);
        QCOMPARE(w().fraLeft->width(), before);
        QTest::mouseRelease(w().pctVerticalSlider, Qt::RightButton, {}, QPoint(3 + 200, 100));
        QVERIFY(!w().pctVerticalShadow->isVisible());
        QCOMPARE(w().paneGeometry().split(), 3200 + 203 * 15);
        QCOMPARE(w().fraLeft->width(), px(3200 + 203 * 15));
        QCOMPARE(w().fraRight->x(), px(3200 + 203 * 15 + 75));

        // Released too far right: 3000 twips stay for the right pane.
        QTest::mousePress(w().pctVerticalSlider, Qt::LeftButton, {}, QPoint(3, 100));
        QTest::mouseMove(w().pctVerticalSlider, QPoint(w().width(), 100));
        QTest::mouseRelease(w().pctVerticalSlider, Qt::LeftButton, {}, QPoint(w().width(), 100));
        QCOMPARE(w().paneGeometry().split(), pixelsToTwips(w().width()) - 3000);

        // A window narrower than 6000 twips: the split is 3000 and stays so.
        w().resize(px(5000), px(9000));
        QTRY_COMPARE_WITH_TIMEOUT(w().paneGeometry().split(), 3000, 60000);
        QCOMPARE(w().fraLeft->width(), px(3000));
        QCOMPARE(w().fraRight->x(), px(3075));
        QCOMPARE(w().StatusBar->width(), w().width());
        w().resize(px(11865), px(9000));
        QTRY_COMPARE_WITH_TIMEOUT(w().StatusBar->width(), w().width(), 60000);
        QCOMPARE(w().paneGeometry().split(), 3000);
        QCOMPARE(w().picClose->x(), w().width() - 41);
    }

    void titleBarButtons()
    {
        // The pointer over a button shows its hover picture. The button then
        // holds the pointer: moves off it still reach it, and the first one
        // past its edge (which counts as inside) puts the normal picture back.
        QTest::mouseMove(w().picClose, QPoint(10, 7));
        QTRY_VERIFY_WITH_TIMEOUT(w().picClose->showsHover(), 60000);
        QCOMPARE(QWidget::mouseGrabber(), w().picClose);
        QCOMPARE(w().picClose->picture().toImage(), TitleButton::hoverPicture(TitleButton::Close).toImage());
        QTest::mouseMove(w().picClose, QPoint(20, 15));
        QVERIFY(w().picClose->showsHover());
        QTest::mouseMove(w().picClose, QPoint(-1, 7));
        QTRY_VERIFY_WITH_TIMEOUT(!w().picClose->showsHover(), 60000);
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        QCOMPARE(w().picClose->picture().toImage(), TitleButton::normalPicture(TitleButton::Close).toImage());

        // The left button alone drags the window by its bar or its title: the
        // window follows the pointer and the release ends the drag. The double
        // click after it maximises the window, the next restores it. Events go
        // to the window as the window system delivers them.
        QWindow* win = w().windowHandle();
        const auto local = [&](QPoint global) { return win->mapFromGlobal(global); };
        const auto drag = [&](Qt::MouseButton button, QWidget* on, QPoint by) {
            const QPoint from = on->mapToGlobal(QPoint(5, 5));
            QTest::mousePress(win, button, {}, local(from));
            for (const QPoint step : {QPoint(3, 1), by / 2, by})
                QTest::mouseMove(win, local(from + step));
            QTest::mouseRelease(win, button, {}, local(from + by));
        };
        const QPoint start = w().pos();
        drag(Qt::RightButton, w().picTitleBar, QPoint(80, 40));
        QCOMPARE(w().pos(), start);
        drag(Qt::LeftButton, w().lblTitleBar, QPoint(80, 40));
        QTRY_COMPARE_WITH_TIMEOUT(w().pos(), start + QPoint(80, 40), 60000);
        drag(Qt::LeftButton, w().picTitleBar, QPoint(-30, 20));
        QTRY_COMPARE_WITH_TIMEOUT(w().pos(), start + QPoint(50, 60), 60000);
        for (const bool maximised : {true, false}) {
            QTest::mouseDClick(win, Qt::LeftButton, {}, local(w().lblTitleBar->mapToGlobal(QPoint(5, 5))));
            QTRY_COMPARE_WITH_TIMEOUT(bool(w().windowState() & Qt::WindowMaximized), maximised, 60000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(w().pos(), start + QPoint(50, 60), 60000);
        // A maximised window stays where it is.
        w().showMaximized();
        const QRect full = w().screen()->availableGeometry();
        QTRY_COMPARE_WITH_TIMEOUT(w().geometry(), full, 60000);
        drag(Qt::LeftButton, w().picTitleBar, QPoint(80, 40));
        QCOMPARE(w().geometry(), full);
        w().showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(!(w().windowState() & Qt::WindowMaximized), 60000);

        // Maximise and restore, then minimise.
        QTest::mouseClick(w().picMax, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY_WITH_TIMEOUT(w().windowState() & Qt::WindowMaximized, 60000);
        QTest::mouseClick(w().picMax, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY_WITH_TIMEOUT(!(w().windowState() & Qt::WindowMaximized), 60000);
        QTest::mouseClick(w().picMin, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY_WITH_TIMEOUT(w().windowState() & Qt::WindowMinimized, 60000);
    }

    void graphicButton()
    {
        QCOMPARE(w().btnExpand->size(), QSize(16, 12));
        QCOMPARE(w().btnExpand->picture(), ucGraphicButton::facePicture(ucGraphicButton::GreenUp));
        // The raised face: white top-left edges, grey bottom-right edges, the face colour inside.
        const QImage up = ucGraphicButton::facePicture(ucGraphicButton::GreenUp);
        QCOMPARE(up.pixelColor(0, 0), QColor(Qt::black));
        QCOMPARE(up.pixelColor(5, 2), QColor(Qt::white));
        QCOMPARE(up.pixelColor(13, 5), QColor(0x80, 0x80, 0x80));
        QCOMPARE(up.pixelColor(13, 2), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(up.pixelColor(7, 5), QColor(0, 0xFF, 0));
        const QImage down = ucGraphicButton::facePicture(ucGraphicButton::BlueDown);
        QCOMPARE(down.pixelColor(3, 3), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(down.pixelColor(4, 3), QColor(0, 0xFF, 0xFF));
        QCOMPARE(down.pixelColor(2, 5), QColor(0x80, 0x80, 0x80));

        ucGraphicButton button;
        button.show();
        ButtonEvents events(&button);
        // A right-button press: the pressed face and MouseDown; its release: raised and MouseUp.
        QTest::mousePress(&button, Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(button.picture(), ucGraphicButton::facePicture(ucGraphicButton::GreenDown));
        // Switched to blue while pressed: the blue pressed face at once.
        button.setColor(1);
        QCOMPARE(button.picture(), ucGraphicButton::facePicture(ucGraphicButton::BlueDown));
        QTest::mouseRelease(&button, Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(button.picture(), ucGraphicButton::facePicture(ucGraphicButton::BlueUp));
        // Released outside: MouseUp and the raised face, no Click.
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(40, 40));
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(events.seen, (QStringList{"Down2", "Up2", "Down1", "Up1", "Down1", "Up1", "Click"}));
        // Another colour number leaves the face as it was.
        button.setColor(2);
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(button.picture(), ucGraphicButton::facePicture(ucGraphicButton::BlueUp));
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
        // Disabled: no events, the face not greyed.
        button.setEnabledState(false);
        events.seen.clear();
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(events.seen.isEmpty());
        // Its container cannot change its size.
        button.resize(100, 100);
        QCOMPARE(button.size(), QSize(16, 12));

        // Stored properties: the defaults are not written; a control never shown stays blank.
        PropertyBag bag;
        ucGraphicButton fresh;
        fresh.WriteProperties(bag);
        QVERIFY(bag.values().isEmpty());
        fresh.setColor(2);
        QVERIFY(fresh.picture().isNull());
        fresh.setColor(1);
        fresh.setEnabledState(false);
        fresh.WriteProperties(bag);
        QCOMPARE(bag.values(), (QVariantMap{{"Color", 1}, {"Enabled", false}}));
        ucGraphicButton loaded;
        loaded.ReadProperties(bag);
        QCOMPARE(loaded.Color(), 1);
        QVERIFY(!loaded.Enabled());
    }
};

VIEWER_TEST_MAIN(TestViewerChrome)
#include "tst_viewer_chrome.moc"
