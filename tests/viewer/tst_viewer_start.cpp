// The viewer's start: the start-up window dressed by the settings file, its
// progress, the main window's load on good and bad disk folders, the About
// box and the quit question.
#include "DiskFixture.h"
#include "ViewerInput.h"
#include "ViewerRun.h"

#include "platform/browser/WebBrowser.h"
#include "viewer/DiskListModel.h"
#include "viewer/TitleBar.h"
#include "viewer/ViewerWidgets.h"
#include "viewer/frmAbout.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

using namespace vnk;
using namespace vnk::viewer;

using IniKeys = QList<QPair<QString, QString>>;

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

namespace {

QColor textColor(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

bool startPageShown(ViewerRun& run)
{
    return QTest::qWaitFor(
        [&] {
            return run.main->webBrowser->url().fileName() == QLatin1String("HELP.HTM") && run.main->webBrowser->isDocumentComplete();
        },
        60000);
}

} // namespace

class TestViewerStart : public QObject {
    Q_OBJECT

private slots:
    void splashDressedBySettings_data()
    {
        QTest::addColumn<IniKeys>("keys");
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("points");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("ownPicture");
        // Rows whose colour cannot be used expect this value, so the "system colour" row, which
        // names the same number in the settings file, cannot be told apart from the design colour
        // by colour alone.
        const QColor highlightText = colorFromNumber(0x8000000Eu);
        using Keys = IniKeys;
        // A colour number is read with its low byte as red and its high byte as blue, so &HFF0000
        // gives QColor(0, 0, 255); the name sky.png still finds the picture saved as MISC/SKY.PNG.
        QTest::newRow("all keys") << Keys{{"DatabaseName", QStringLiteral("演示光盘")}, {"splashFontName", QStringLiteral("黑体")},
                                          {"splashFontSize", "20"}, {"splashFontColor", "&HFF0000"}, {"splashBgImage", "sky.png"}}
                                  << QStringLiteral("演示光盘") << 20.0 << QColor(0, 0, 255) << true;
        // A plain decimal 255 fills only the low byte, which is red, and a fractional size such as
        // 10.5 is kept as it stands rather than rounded.
        QTest::newRow("decimal colour, fraction size") << Keys{{"DatabaseName", "D"}, {"splashFontSize", "10.5"}, {"splashFontColor", "255"}}
                                                       << "D" << 10.5 << QColor(255, 0, 0) << false;
        QTest::newRow("system colour") << Keys{{"DatabaseName", "D"}, {"splashFontColor", "&H8000000E"}} << "D" << 26.25
                                       << highlightText << false;
        // Each unusable value leaves that part at the design: 26.25 points, the design colour, and
        // no picture of the disk's own, including a picture name of blank spaces.
        QTest::newRow("values that cannot be applied keep the design")
            << Keys{{"DatabaseName", "D"}, {"splashFontSize", "big"}, {"splashFontColor", ""}, {"splashFontName", "NoSuchFont"},
                    {"splashBgImage", "   "}}
            << "D" << 26.25 << highlightText << false;
        QTest::newRow("picture missing from MISC") << Keys{{"DatabaseName", "D"}, {"splashBgImage", "none.jpg"}} << "D" << 26.25
                                                   << highlightText << false;
        // No keys: the test writes a settings file with DatabaseName only under another section,
        // and the expected title is an empty QString.
        QTest::newRow("no sysinfo section") << Keys{} << QString() << 26.25 << highlightText << false;
    }

    void splashDressedBySettings()
    {
        QFETCH(IniKeys, keys);
        QFETCH(QString, title);
        QFETCH(double, points);
        QFETCH(QColor, color);
        QFETCH(bool, ownPicture);
        DiskFixture disk;
        // An empty key list takes this branch, so the file exists but carries no sysinfo values.
        if (keys.isEmpty())
            disk.writeFile("sysConfig.ini", "[other]\r\nDatabaseName=x\r\n");
        else
            disk.writeIni(keys);
        // The 300 by 100 size is what tells the disk's own picture from the design one in the size
        // check below.
        QImage sky(300, 100, QImage::Format_RGB32);
        sky.fill(Qt::cyan);
        QDir().mkpath(disk.folder() + "/MISC");
        sky.save(disk.folder() + "/MISC/SKY.PNG");   // found without regard to case
        disk.seal();
        ViewerRun run(disk);
        QVERIFY(run.splash);
        // Both labels share the text and the size; only the first takes the colour from the
        // settings.
        for (QLabel* l : run.splash->lblDatabaseName) {
            QCOMPARE(l->text(), title);
            QCOMPARE(l->font().pointSizeF(), points);
        }
        QCOMPARE(textColor(run.splash->lblDatabaseName[0]), color);
        // The second label keeps (64, 64, 64) whatever colour the settings name.
        QCOMPARE(textColor(run.splash->lblDatabaseName[1]), QColor(64, 64, 64));
        QCOMPARE(run.splash->picture().size() == QSize(300, 100), ownPicture);
        saveShot(run.splash, QStringLiteral("splash-") + QTest::currentDataTag());
    }

    // With no settings file at all, the splash, the window title and the title bar all fall back
    // to the same built-in name.
    void withoutSettingsFile()
    {
        DiskFixture disk;
        disk.seal();
        ViewerRun run(disk);
        QCOMPARE(run.splash->lblDatabaseName[0]->text(), QStringLiteral("Zeph_DB 1.0"));
        QCOMPARE(run.splash->lblDatabaseName[1]->text(), QStringLiteral("Zeph_DB 1.0"));
        QCOMPARE(run.main->windowTitle(), QStringLiteral("Zeph_DB 1.0"));
        QCOMPARE(run.main->lblTitleBar->text(), QStringLiteral("Zeph_DB 1.0"));
        QCOMPARE(run.main->TreeView->topLevelItem(0)->text(0), QStringLiteral("新建项目"));
        QVERIFY(run.main->DiskTitle.isEmpty());
    }

    // An empty DatabaseName leaves the title bar empty, yet the window title takes a built-in name
    // that differs from the one used when the file is missing.
    void settingsWithoutTitle()
    {
        DiskFixture disk;
        disk.writeIni({{"DatabaseName", ""}, {"aboutCreator", "VNK"}});
        disk.seal();
        ViewerRun run(disk);
        QCOMPARE(run.main->lblTitleBar->text(), QString());
        QCOMPARE(run.main->windowTitle(), QStringLiteral("Zeph_DisK1.0"));
        QCOMPARE(run.main->TreeView->topLevelItem(0)->text(0), QStringLiteral("新建项目"));
    }

    void progressShowsMainWindowThenCloses()
    {
        DiskFixture disk;
        disk.writeIni({{"DatabaseName", "D"}});
        disk.addRecord({"01", "r"});
        disk.seal();
        ViewerRun run(disk);
        // Before any progress the percentage label still shows its design text and the main window
        // is hidden.
        QVERIFY(run.splash->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(run.splash->lblPercentage->text(), QStringLiteral("lblPercentage"));
        QVERIFY(!run.main->isVisible());
        // What the splash shows when its progress ends.
        QString percentage;
        int bar = 0, fullBar = 0;
        bool mainShown = false;
        // The values are caught inside the signal handler because the splash deletes itself soon
        // after; bar is -1 when the bar is hidden, so a hidden bar cannot match the expected
        // width.
        connect(run.splash.data(), &frmSplash::progressFinished, this, [&] {
            percentage = run.splash->lblPercentage->text();
            bar = run.splash->lblProgress->isVisible() ? run.splash->lblProgress->width() : -1;
            // The full width is worked out the way the splash does it: label width in pixels to
            // twips, barWidth at 100 percent, then back to pixels, so rounding matches.
            fullBar = twipsToPixels(frmSplash::barWidth(pixelsToTwips(run.splash->lblPercentage->width()), 100));
            mainShown = run.main->isVisible();
            saveShot(run.splash, "splash-done");
        });
        QTRY_COMPARE_WITH_TIMEOUT(percentage, QStringLiteral("100%"), 120000);
        QCOMPARE(bar, fullBar);
        QVERIFY(mainShown);
        // The start-up window then goes by itself; the main window stays.
        QTRY_VERIFY_WITH_TIMEOUT(!run.splash, 60000);
        QVERIFY(run.main->isVisible());
        // One record was added, so the status panel counts 1, while the list stays empty until a
        // category is clicked.
        QCOMPARE(run.main->panelText(1), QStringLiteral("DB Items: 1"));
        QCOMPARE(run.main->listModel()->rowCount(), 0);   // nothing listed before a click
        QVERIFY(startPageShown(run));
    }

    void clickOnSplashGoesStraightToTheWindow()
    {
        DiskFixture disk;
        disk.seal();
        ViewerRun run(disk);
        // Clicked half way through the progress.
        int highest = 0;
        // highest records the largest percentage shown; it staying at 50 proves no further step
        // came after the click, and the isVisible check keeps the click to a splash still on
        // screen.
        connect(run.splash.data(), &frmSplash::percentageShown, this, [&](int pct) {
            highest = std::max(highest, pct);
            if (pct == 50 && run.splash->isVisible())
                run.clickSplash();
        });
        QTRY_VERIFY_WITH_TIMEOUT(!run.splash, 60000);
        QVERIFY(run.main->isVisible());
        QCOMPARE(highest, 50);
    }

    void secondInstanceRefused()
    {
        DiskFixture disk;
        disk.seal();
        ViewerRun first(disk);
        QCOMPARE(first.result, frmSplash::Started);
        {
            // While boxes is in scope, message boxes are captured and answered with vbOK instead
            // of shown; the second run is refused and gets no main window.
            MessageBoxes boxes;
            boxes.answer = vbOK;
            ViewerRun second(disk);
            QCOMPARE(second.result, frmSplash::SecondInstance);
            QVERIFY(!second.main);
            QCOMPARE(boxes.seen.size(), 1);
            QCOMPARE(boxes.seen[0].prompt, QStringLiteral(" 不要同时调用多个程序，以免造成系统资源不足。"));
            // The refusal box carries a title of its own, unlike the quit question's.
            QCOMPARE(boxes.seen[0].title, QStringLiteral("Talvex DB 1.0"));
            QCOMPARE(boxes.seen[0].style, vbExclamation);
        }
        // Once the refused run has gone out of scope, the first run's windows are still alive.
        QVERIFY(first.main);
        QVERIFY(first.splash);

        // The real box stands above every window (the first viewer's, asked
        // to the front meanwhile, too) and takes Return.
        bool onTop = false;
        QString said;
        QTimer poll;
        // No MessageBoxes object exists now, so a real QMessageBox appears inside the construction
        // of third and blocks there; the 20 ms timer keeps firing in the box's own event loop.
        connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // It waits until the box is visible and something holds the focus, then stops itself
            // so Return is pressed only once.
            if (!box || !box->isVisible() || !QApplication::focusWidget())
                return;
            poll.stop();
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            said = box->text();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        poll.start(20);
        ViewerRun third(disk);
        poll.stop();
        QCOMPARE(third.result, frmSplash::SecondInstance);
        QCOMPARE(said, QStringLiteral(" 不要同时调用多个程序，以免造成系统资源不足。"));
        QVERIFY(onTop);
        QVERIFY(first.main);
    }

    void unopenableDatabase_data()
    {
        // An empty array means the database file is only removed; otherwise these bytes replace
        // it.
        QTest::addColumn<QByteArray>("bytes");   // empty: no database file at all
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not a database") << QByteArray("this is no database\n").repeated(100);
    }

    void unopenableDatabase()
    {
        QFETCH(QByteArray, bytes);
        DiskFixture disk;
        disk.writeIni({{"DatabaseName", QStringLiteral("坏盘")}});
        disk.seal();
        QFile::remove(disk.folder() + "/Database/database.mdb");
        if (!bytes.isEmpty())
            disk.writeFile("Database/database.mdb", bytes);
        MessageBoxes boxes;
        boxes.answer = vbOK;
        ViewerRun run(disk);
        // The click skips the progress; the error box comes only after the main window stands,
        // hence the wait below.
        run.clickSplash();
        // The reader is told once the window stands.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 1, 60000);
        QVERIFY(boxes.seen[0].prompt.startsWith(QStringLiteral("无法打开光盘数据库：")));
        QVERIFY(boxes.seen[0].prompt.contains("database.mdb"));
        QCOMPARE(run.main->lblTitleBar->text(), QStringLiteral("坏盘"));
        QCOMPARE(run.main->TreeView->topLevelItemCount(), 0);
        // An unopened database leaves the item count empty, unlike an empty database, which shows
        // "DB Items: 0".
        QCOMPARE(run.main->panelText(1), QString());
        QVERIFY(startPageShown(run));
        // The search has nothing to search.
        search(*run.main, "abc");
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(run.main->listModel()->rowCount(), 0);
    }

    void emptyDatabase()
    {
        DiskFixture disk;
        disk.seal();
        ViewerRun run(disk);
        run.clickSplash();
        QCOMPARE(run.main->panelText(1), QStringLiteral("DB Items: 0"));
        QCOMPARE(run.main->TreeView->topLevelItemCount(), 1);
        // The field chooser starts on this entry even with no records.
        QCOMPARE(run.main->txtFields->currentText(), QStringLiteral("标题"));
        QVERIFY(startPageShown(run));
    }

    void aboutBox()
    {
        DiskFixture disk;
        disk.writeIni({{"DatabaseName", "D"}, {"aboutCreator", "VNK"}, {"aboutTel", "12345"}, {"aboutEmail", "a@example.com"},
                       {"aboutHomepage", "HTTP://Example.com"}, {"aboutMemo", QStringLiteral("备注一行")}});
        disk.seal();
        ViewerRun run(disk);
        run.clickSplash();
        UrlCatcher catcher;
        // Handlers for the three schemes send clicked links to catcher instead of a real browser
        // or mail program; they are removed near the end of the test.
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(scheme, &catcher, "open");

        clickAction(run.main->Toolbar, "About");
        QTRY_VERIFY_WITH_TIMEOUT(run.main->aboutBox() && run.main->aboutBox()->isVisible(), 60000);
        QPointer<frmAbout> about = run.main->aboutBox();
        // The main window is disabled while the About box is open and enabled again once it
        // closes.
        QVERIFY(!run.main->isEnabled());
        QCOMPARE(about->windowTitle(), QStringLiteral("About ..."));
        QCOMPARE(about->lblCreator->text(), QStringLiteral("制作人:VNK"));
        // Keys with no value leave the label's design text; lblCopyright below has no key at all
        // and keeps its design text too.
        QCOMPARE(about->lblUnit->text(), QStringLiteral("制作单位:"));   // no value: the design text
        QCOMPARE(about->lblTel->text(), QStringLiteral("Tel:12345"));
        QCOMPARE(about->lblCopyright->text(), QStringLiteral("lblCopyright"));
        QCOMPARE(about->txtMemo->toPlainText(), QStringLiteral("备注一行"));
        saveShot(about, "about");
        QTest::mouseClick(about->lblHomepage, Qt::LeftButton);
        QTest::mouseClick(about->lblEmail, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(catcher.urls.size(), 2, 60000);
        // An address that already carries a scheme is passed on unchanged, capitals included; a
        // bare e-mail address gets mailto: in front.
        QCOMPARE(catcher.urls[0], QUrl("HTTP://Example.com"));   // already a web address: as it stands
        QCOMPARE(catcher.urls[1], QUrl("mailto:a@example.com"));
        // Esc with the focus in the memo closes the box; the window is usable again.
        about->txtMemo->setFocus();
        QTest::keyClick(about->txtMemo, Qt::Key_Escape);
        // The QPointer turns null only when the box is deleted, so closing means destroying it.
        QTRY_VERIFY_WITH_TIMEOUT(!about, 60000);
        QVERIFY(run.main->isEnabled());

        // Opened again, the box reads the settings file afresh.
        disk.writeIni({{"DatabaseName", "D"}, {"aboutHomepage", "www.example.org"}});
        clickAction(run.main->Toolbar, "About");
        QTRY_VERIFY_WITH_TIMEOUT(run.main->aboutBox(), 60000);
        about = run.main->aboutBox();
        QCOMPARE(about->lblCreator->text(), QStringLiteral("制作人:"));
        QCOMPARE(about->txtMemo->toPlainText(), frmAbout::builtInWarning());
        QTest::mouseClick(about->lblHomepage, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(catcher.urls.size(), 3, 60000);
        QCOMPARE(catcher.urls[2], QUrl("http://www.example.org"));
        QTest::mouseClick(about->cmdOK, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!about, 60000);
        QVERIFY(run.main->isEnabled());
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(scheme);
        // An https address is likewise kept as written.
        QCOMPARE(frmAbout::homepageAddress("https://secure.example"), QStringLiteral("https://secure.example"));
    }

    void quitQuestion()
    {
        DiskFixture disk;
        disk.addCategory("01", "A");
        disk.addRecord({"01", "r"});
        disk.seal();
        MessageBoxes boxes;
        boxes.answer = vbNo;
        ViewerRun run(disk);
        // Stopping Timer1 keeps the splash on screen, so the test can check that quitting takes it
        // away too.
        run.splash->Timer1->stop();   // the start-up window stays open, never clicked away
        run.main->show();
        // Clicking the first category lists its one record, which must survive a No answer.
        QTest::mouseClick(run.main->TreeView->viewport(), Qt::LeftButton, {},
                          run.main->TreeView->visualItemRect(run.main->TreeView->topLevelItem(0)).center());
        QTRY_COMPARE_WITH_TIMEOUT(run.main->listModel()->rowCount(), 1, 60000);

        QTest::mouseClick(run.main->picClose, Qt::LeftButton);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].prompt, QStringLiteral("真要退出吗？"));
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Zeph_DisK 1.0"));
        QCOMPARE(boxes.seen[0].style, vbQuestion | vbYesNo);
        QVERIFY(run.main->isVisible());
        QCOMPARE(run.main->listModel()->rowCount(), 1);
        // Answering No keeps the window, the list and the run going; ended counts finished runs.
        QCOMPARE(run.ended, 0);

        boxes.answer = vbYes;
        QVERIFY(run.splash && run.splash->isVisible());
        QTest::mouseClick(run.main->picClose, Qt::LeftButton);
        // Yes ends the run once: the window hides, the database closes and the still open splash
        // is deleted with it.
        QCOMPARE(run.ended, 1);
        QVERIFY(!run.main->isVisible());
        QVERIFY(!run.main->dbDisk().isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!run.splash, 60000);   // the start-up window went with it
        QCOMPARE(boxes.seen.size(), 2);
    }
};

VIEWER_TEST_MAIN(TestViewerStart)
#include "tst_viewer_start.moc"
