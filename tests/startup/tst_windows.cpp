/*
 * Qt Test cases for three small windows: the progress bar, the about box and the splash login
 * window. Each test builds or fetches a window, then checks its texts, geometry and window flags
 * against fixed values. The progress bar tests also grab the window as an image and sample its
 * pixels. saveShot writes PNG pictures only when VNK_SHOTS_DIR is set.
 * progressBarPlacedAndClosedByClick needs a click to delete the window frmProgressBar::instance()
 * returns, and a later instance() call to give a new, hidden one.
 */
#include "TestWait.h"
#include "TestHome.h"
#include "core/about/AboutInfo.h"
#include "core/about/frmAbout.h"
#include "core/progress/frmProgressBar.h"
#include "core/startup/frmSplash.h"
#include "common/SingleInstance.h"
#include "platform/Forms.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include "controls/commandbutton/CommandButton.h"
#include <QScreen>
#include <QtTest>

using namespace vnk;

namespace {
// Pictures for a person to look at, when VNK_SHOTS_DIR names a folder.
void saveShot(QWidget* w, const QString& name)
{
    // With the variable unset or empty nothing is written, so ordinary runs leave no files behind.
    const QString dir = qEnvironmentVariable("VNK_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    // mkpath also creates missing parent folders, and succeeds when the folder already exists.
    QDir().mkpath(dir);
    // grab renders the widget into a pixmap even when it is covered; a failed save is not
    // reported.
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A child lies wholly inside its parent and its text fits its width.
bool fitsInParent(const QWidget* w)
{
    // geometry() is in the parent's coordinates, as is the parent's rect(), so the widget must
    // have a parent.
    return w->parentWidget()->rect().contains(w->geometry());
}

bool textFits(const QLabel* l)
{
    // Measures the text on one line in the label's own font; a text exactly as wide as the label
    // still fits.
    return QFontMetrics(l->font()).horizontalAdvance(l->text()) <= l->width();
}

// Records the addresses handed to the desktop instead of opening them.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    // Filled in call order, so a test can compare the whole list at once.
    QList<QUrl> urls;
public slots:
    // A slot because QDesktopServices::setUrlHandler calls the handler by its method name.
    void open(const QUrl& url) { urls << url; }
};
} // namespace

class TestWindows : public QObject {
    Q_OBJECT
private slots:
    void progressText()
    {
        // Percents are rounded to whole numbers: 33.6 gives 34. A value that rounds to 0, such as
        // 0 or 0.4, gives the sign alone.
        QCOMPARE(frmProgressBar::progressText(50), QStringLiteral("50%"));
        QCOMPARE(frmProgressBar::progressText(33.6), QStringLiteral("34%"));
        QCOMPARE(frmProgressBar::progressText(0), QStringLiteral("%"));
        QCOMPARE(frmProgressBar::progressText(0.4), QStringLiteral("%"));
        QCOMPARE(frmProgressBar::progressText(100), QStringLiteral("100%"));
    }

    // Each row pairs a percent with the share of the width expected to be filled; 150 shows that
    // values over 100 give a full bar.
    void progressBarDrawing_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("filledShare");
        QTest::newRow("0") << 0.0 << 0.0;
        QTest::newRow("50") << 50.0 << 0.5;
        QTest::newRow("100") << 100.0 << 1.0;
        QTest::newRow("150 fills the bar") << 150.0 << 1.0;
    }

    void progressBarDrawing()
    {
        QFETCH(double, percent);
        QFETCH(double, filledShare);
        frmProgressBar* bar = frmProgressBar::instance();
        bar->show();
        frmProgressBar::UpdateProgress(bar->Picture1, percent);
        const QImage img = bar->grab().toImage();
        saveShot(bar, QStringLiteral("progress-%1").arg(int(percent)));
        // Exact colours, so any change to the bar's palette fails these comparisons.
        const QColor filled(63, 63, 255), back(192, 192, 255);
        const int w = img.width();
        // Columns at the edges, clear of the centred text.
        QCOMPARE(img.pixelColor(1, 1), filledShare > 0 ? filled : back);
        // The bottom-right corner is filled only when the bar is full.
        QCOMPARE(img.pixelColor(w - 2, img.height() - 2), filledShare >= 1 ? filled : back);
        if (filledShare > 0 && filledShare < 1) {
            // For 50% on a bar 200 pixels wide the edge is 100, so column 98 must be filled and
            // column 102 background; the 2-pixel margins step over the boundary.
            const int edge = int(w * filledShare);
            QCOMPARE(img.pixelColor(edge - 2, 1), filled);
            QCOMPARE(img.pixelColor(edge + 2, 1), back);
        }
        // The text: in the fore colour on the back, whitish under the filled
        // part (its smoothed edges blend, so count by closeness).
        int blue = 0, white = 0, unfilled = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < w; ++x) {
                const QColor c = img.pixelColor(x, y);
                // Dark blue pixels other than the fill itself: text drawn on the background.
                blue += c.red() < 100 && c.green() < 100 && c.blue() > 200 && c != filled;
                // Near-white pixels other than the background: text drawn over the filled part.
                white += c.red() > 200 && c.green() > 200 && c.blue() > 200 && c != back;
                // Background pixels in the three outermost columns on each side; a full bar must
                // have none.
                unfilled += c == back && (x < 3 || x >= w - 3);
            }
        // Shares between 0 and 1 are not checked for text colour, because there the text may lie
        // over both parts.
        if (filledShare >= 1) {
            QVERIFY(white > 10);
            QCOMPARE(unfilled, 0);
        } else if (filledShare == 0) {
            QVERIFY(blue > 5);
            QCOMPARE(white, 0);
        }
    }

    void progressBarPlacedAndClosedByClick()
    {
        QPointer<frmProgressBar> bar = frmProgressBar::instance();
        // availableGeometry leaves out areas the desktop reserves, such as task bars.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(bar->geometry().bottomRight(), area.bottomRight());
        QVERIFY(bar->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(bar->windowFlags() & Qt::WindowStaysOnTopHint);
        bar->show();
        QTest::mouseClick(bar->Picture1, Qt::LeftButton);
        // The QPointer clears itself when the window is deleted, so this waits until the click has
        // destroyed it.
        QVERIFY(waitUntil([&] { return !bar; }));
        // The job goes on drawing: a fresh hidden window takes its calls.
        frmProgressBar::UpdateProgress(frmProgressBar::instance()->Picture1, 60);
        // Drawing alone does not show the new window.
        QVERIFY(!frmProgressBar::instance()->isVisible());
    }

    void aboutBox()
    {
        QWidget main;
        main.setEnabled(false); // the Help menu disables it first
        QPointer<frmAbout> box = frmAbout::showBox(&main);
        QCOMPARE(box->windowTitle(), QStringLiteral("About Velnomark"));
        // The box stays enabled even though its parent is disabled.
        QVERIFY(box->isEnabled());
        QCOMPARE(box->lblCaption->text(), QStringLiteral("Velnomark"));
        QCOMPARE(box->lblVersion->text(), QStringLiteral("Version 2007.07"));
        QCOMPARE(box->framer2->title(), QStringLiteral("Contact Me"));
        QCOMPARE(box->lblHomepage->text(), QString::fromUtf8(about::kHomepage));
        const int collapsed = box->height();
        // The collapsed height is 2340 twips converted to pixels.
        QCOMPARE(collapsed, twipsToPixels(2340));
        QVERIFY(box->Frame1->geometry().bottom() < collapsed);
        QVERIFY(box->framer2->geometry().top() >= collapsed); // the contact block starts out of sight
        // On failure the message names the widget and its text.
        for (QWidget* w : std::initializer_list<QWidget*>{box->Image1, box->lblCaption, box->lblVersion, box->lblInfo[0],
                                                          box->lblInfo[1], box->lblMail, box->lblHomepage})
            QVERIFY2(fitsInParent(w), qPrintable(w->objectName() + QLatin1Char(' ') + w->property("text").toString()));
        saveShot(box, QStringLiteral("about"));

        // The picture reveals the contact block and hides it again.
        QTest::mouseClick(box->Image1, Qt::LeftButton);
        QVERIFY(box->contactShown());
        QVERIFY(box->framer2->geometry().bottom() < box->height());
        saveShot(box, QStringLiteral("about-contact"));
        QTest::mouseClick(box->Image1, Qt::LeftButton);
        // The second click collapses the box to exactly its starting height.
        QCOMPARE(box->height(), collapsed);

        // Esc closes the box and gives the main window back.
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !box; }));
        // Closing enables the parent that showBox was given again.
        QVERIFY(main.isEnabled());
    }

    void aboutLinks()
    {
        LinkCatcher catcher;
        // The catcher takes https and mailto links, so no browser or mail program opens; both
        // handlers are removed at the end.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
        QWidget main;
        main.setEnabled(false);
        QPointer<frmAbout> box = frmAbout::showBox(&main);
        // Expands the box as a click on the picture would, before the mail label is clicked.
        box->Image1_Click();
        QTest::mouseClick(box->lblMail, Qt::LeftButton);
        // Following a link closes the box, as these waits show.
        QVERIFY(waitUntil([&] { return !box; }));
        QVERIFY(main.isEnabled());
        box = frmAbout::showBox(&main);
        box->lblHomepage_Click();
        QVERIFY(waitUntil([&] { return !box; }));
        // Order counts: the mail link came first, as a mailto URL built from the address, then the
        // homepage.
        QCOMPARE(catcher.urls, (QList<QUrl>{QUrl(QStringLiteral("mailto:") + QString::fromUtf8(about::kMailAddress)),
                                            QUrl(QString::fromUtf8(about::kHomepage))}));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    }

    void splashLayout()
    {
        TestHome home;
        MainWindowHooks hooks;
        auto* splash = new frmSplash(hooks);
        // The instance name is a socket path inside home's folder.
        splash->setInstanceName(home.path() + QStringLiteral("/instance.sock"));
        // startUp must report Ready before the layout is checked.
        QCOMPARE(splash->startUp(), frmSplash::Ready);
        QCOMPARE(splash->size(), QSize(twipsToPixels(7455), twipsToPixels(3315)));
        QVERIFY(splash->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(splash->windowFlags() & Qt::WindowStaysOnTopHint);
        // This box has fixed pixel geometry, whereas the window size comes from twips.
        QCOMPARE(splash->txtUserName->geometry(), QRect(162, 87, 193, 20));
        QCOMPARE(splash->Command1->Caption(), QStringLiteral("确定  "));
        QCOMPARE(splash->lblUserName->text(), QStringLiteral("用户名："));
        QCOMPARE(splash->lblPassword->text(), QStringLiteral("密  码："));
        for (QLabel* l : {splash->lblVelnomark, splash->lblUserName, splash->lblPassword})
            QVERIFY2(fitsInParent(l) && textFits(l), qPrintable(l->text()));
        // The labels end before their boxes begin.
        QVERIFY(splash->lblUserName->geometry().right() < splash->txtUserName->x());
        QVERIFY(splash->lblPassword->geometry().right() < splash->txtPassword->x());
        saveShot(splash, QStringLiteral("splash"));
        // Enabling the password box and showing the button puts the window in a state where
        // Command1_Click can run; the user name is only spaces.
        splash->txtPassword->setEnabled(true);
        splash->txtPassword->setText(QStringLiteral("x"));
        splash->Command1->show();
        splash->txtUserName->setText(QStringLiteral("   "));
        splash->Command1_Click();
        // The message then shown in lblLoading must fit its label.
        QVERIFY(textFits(splash->lblLoading));
        saveShot(splash, QStringLiteral("splash-refused"));
        // The lock taken by startUp is deleted by the test, as is the splash window, which was
        // made without a parent.
        delete splash->instanceLock();
        delete splash;
    }
};

// With QtWidgets, QTEST_MAIN creates the QApplication these tests need and runs the slots in the
// order they are declared.
QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
