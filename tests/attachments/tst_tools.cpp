/*
 * Exercises the editor tools over a real WebBrowser showing a small editor page, whose hidden
 * field, editable area and focus counter let the tests see what each tool wrote. The conversion
 * tools and the screenshot tool read the global SysMode and refuse outside the modes they allow,
 * telling the user through a recorded message box. A screenshot minimises the main window, waits
 * with Timer2 while a frmScreenGrab picks a rectangle, then inserts the saved picture into the
 * editor and emits pictureInserted with its path. The accessory test writes Accessories.ini in the
 * resources folder before starting programs by name.
 */
#include "TestDialogs.h"
#include "TestHome.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"
#include "records/html/ResourceLocaliser.h"
#include "records/tools/AccessoryPrograms.h"
#include "records/tools/ChineseConvert.h"
#include "records/tools/EditorTools.h"
#include "records/tools/frmScreenGrab.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QSettings>
#include <QTimer>
#include <QtTest>

using namespace vnk;

namespace {

// A stand-in of the editor page with the interface the tools use.
const char* kEditorPage = R"(<html><body>
<div id="area" contenteditable="true"></div>
<input type="hidden" id="content1">
<button id="gethtml" onclick="document.getElementById('content1').value=document.getElementById('area').innerHTML">g</button>
<button id="sethtml" onclick="document.getElementById('area').innerHTML=document.getElementById('content1').value">s</button>
<script>
var focused = 0;
function VerifyFocus(){ focused++; document.getElementById('area').focus(); }
function insertHTML(h){ document.getElementById('area').insertAdjacentHTML('beforeend', h); }
</script></body></html>)";

// Owns a browser loaded with the editor page; construction blocks until the page is complete, up
// to 60 seconds.
struct Editor {
    WebBrowser browser;
    Editor()
    {
        QSignalSpy done(&browser, &WebBrowser::DocumentComplete);
        browser.writeDocument(QString::fromUtf8(kEditorPage), DocumentOptions::programPage());
        QTRY_VERIFY_WITH_TIMEOUT(done.count() > 0, 60000);
    }
    // Reads and writes the contenteditable div directly, bypassing the page's gethtml and sethtml
    // buttons.
    QString area() { return browser.innerHtml(QStringLiteral("area")); }
    void setArea(const QString& html) { QVERIFY(browser.setInnerHtml(QStringLiteral("area"), html)); }
};

// A screen picture with a red square at (40, 30), 20 by 10 pixels.
QImage fakeScreen()
{
    QImage screen(300, 200, QImage::Format_RGB32);
    screen.fill(Qt::white);
    // The temporary painter is destroyed at the end of this statement, which ends its painting
    // before the picture is returned.
    QPainter(&screen).fillRect(QRect(40, 30, 20, 10), Qt::red);
    return screen;
}

// Finds the first visible frmScreenGrab among top-level widgets, or null; used when the tool opens
// its own grab window instead of a test hook.
frmScreenGrab* visibleGrab()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* grab = qobject_cast<frmScreenGrab*>(w); grab && grab->isVisible())
            return grab;
    return nullptr;
}

} // namespace

class TestTools : public QObject {
    Q_OBJECT
private slots:
    // Each row converts one text in one direction; every row, the empty one included, must also
    // report success.
    void chineseCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("toSimplified");
        QTest::addColumn<QString>("expected");
        QTest::newRow("F2J") << "國" << true << "国";
        QTest::newRow("J2F") << "国" << false << "國";
        QTest::newRow("markup and Latin text stay")
            << "<p class=\"note\" id=x1>國家 Lesson 12 發</p>" << true << "<p class=\"note\" id=x1>国家 Lesson 12 发</p>";
        // The conversion maps each character alone, so a phrase is not read as a whole.
        QTest::newRow("character for character, no phrases") << "头发" << false << "頭發";
        QTest::newRow("empty") << "" << true << "";
        // Characters outside GBK must come back as they were, while the one with a mapping is
        // converted.
        QTest::newRow("outside GBK survives") << "𠀀 € 們" << true << "𠀀 € 们";
    }
    void chineseCharacters()
    {
        QFETCH(QString, text);
        QFETCH(bool, toSimplified);
        QFETCH(QString, expected);
        bool ok = false;
        QCOMPARE(ConvertChinese(text, toSimplified ? ChineseDirection::ToSimplified : ChineseDirection::ToTraditional, &ok),
                 expected);
        QVERIFY(ok);
    }

    // TestHome, the recorded message boxes answering yes, and the parent widget must exist before
    // the tools are built on the editor's browser.
    void conversionOnlyInTheEditMode()
    {
        TestHome home;
        Editor editor;
        MessageBoxes boxes(vnk::vbYes);
        QWidget main;
        EditorTools tools(&main, &editor.browser);
        editor.setArea(QStringLiteral("<p>国家</p>"));

        // Both View and AddNew must refuse, showing the prompt and leaving the area's HTML
        // untouched.
        for (EditMode mode : {EditMode::View, EditMode::AddNew}) {
            SysMode = mode;
            tools.Tool_J2F_Click();
            QCOMPARE(boxes.seen.last().prompt, QStringLiteral("请在编辑状态下执行此操作！"));
            QCOMPARE(boxes.seen.last().title, QStringLiteral("VNK2"));
            QCOMPARE(editor.area(), QStringLiteral("<p>国家</p>"));
        }
        SysMode = EditMode::Edit;
        // The box count is taken here so the check below proves that conversions in Edit mode ask
        // nothing.
        const int asked = boxes.seen.size();
        tools.Tool_J2F_Click();
        QCOMPARE(editor.area(), QStringLiteral("<p>國家</p>"));
        // The converted HTML is expected in the hidden content1 field as well as in the area.
        QCOMPARE(editor.browser.elementValue(QStringLiteral("content1")), QStringLiteral("<p>國家</p>"));
        tools.Tool_F2J_Click();
        QCOMPARE(editor.area(), QStringLiteral("<p>国家</p>"));
        // The page's VerifyFocus counter reads 2, one call per conversion.
        QCOMPARE(editor.browser.evaluate(QStringLiteral("focused")).toInt(), 2);
        QCOMPARE(boxes.seen.size(), asked);
        QCOMPARE(SysMode, EditMode::Edit);
    }

    void screenshotRefusedInTheViewMode()
    {
        TestHome home;
        Editor editor;
        MessageBoxes boxes(vnk::vbYes);
        QWidget main;
        EditorTools tools(&main, &editor.browser);
        int started = 0;
        // The hook replaces the real screenshot tool, so the test can count whether the tool
        // started it.
        tools.startScreenshotTool = [&] { ++started; };
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
        SysMode = EditMode::View;
        tools.Tool_Camera_Click();
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].prompt, QStringLiteral(" 请切换到编辑状态执行此操作。"));
        QCOMPARE(boxes.seen[0].title, QStringLiteral("V.N.K. 2"));
        const QMimeData* left = QGuiApplication::clipboard()->mimeData();
        // Even though the tool refuses, the test expects the clipboard's "old" text to be gone.
        QVERIFY(!left || !left->hasText());
        QVERIFY(!tools.Timer2->isActive());
        QCOMPARE(started, 0);
    }

    void screenshotLandsInTheEditorAndIsStoredAtTheSave()
    {
        TestHome home;
        home.createCurrentProject("P");
        Editor editor;
        MessageBoxes boxes(vnk::vbYes);
        QWidget main;
        main.show();
        EditorTools tools(&main, &editor.browser);
        QSignalSpy inserted(&tools, &EditorTools::pictureInserted);
        // A picture already on the clipboard is never taken.
        QGuiApplication::clipboard()->setImage(QImage(5, 5, QImage::Format_RGB32));
        frmScreenGrab* grab = nullptr;
        // The hook opens a grab window over the fake screen, so the selection below is on known
        // pixels.
        tools.startScreenshotTool = [&] {
            grab = new frmScreenGrab(fakeScreen());
            grab->show();
        };
        SysMode = EditMode::AddNew;
        tools.Tool_Camera_Click();
        // Timer2 runs while the tool waits for a picture.
        QVERIFY(tools.Timer2->isActive());
        QVERIFY(grab);
        QVERIFY(main.isMinimized());
        QVERIFY(QTest::qWaitForWindowExposed(grab));
        QPointer<frmScreenGrab> alive(grab);
        // The drag goes from (40, 30) to (60, 40), exactly the 20 by 10 red square.
        QTest::mousePress(grab, Qt::LeftButton, {}, QPoint(40, 30));
        QTest::mouseMove(grab, QPoint(50, 35));
        QTest::mouseRelease(grab, Qt::LeftButton, {}, QPoint(60, 40));
        // A QPointer goes null only once the widget is deleted, so this waits for the grab window
        // to destroy itself after the selection.
        QTRY_VERIFY(alive.isNull());

        QTRY_COMPARE_WITH_TIMEOUT(inserted.count(), 1, 60000);
        QVERIFY(!tools.Timer2->isActive());
        // The signal's first argument is the path of the saved picture file.
        const QString path = inserted.first().first().toString();
        const QImage saved(path);
        QCOMPARE(saved.size(), QSize(20, 10));
        QCOMPARE(QColor(saved.pixel(10, 5)), QColor(Qt::red));
        const QString html = editor.area();
        // The expected src is the file's URL fully encoded, wrapped in a div.
        const QString src = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        QCOMPARE(html, QStringLiteral("<div><img src=\"%1\"></div>").arg(src));
        QVERIFY(boxes.seen.isEmpty());

        // The record save hands the editor's HTML to the localiser, which
        // stores the picture in the project.
        const QString stored = SaveHtmlImages(html);
        // SaveHtmlImages is expected to replace the local file URL with a name of 17 digits and
        // ".png".
        QVERIFY(stored.contains(QRegularExpression("<img src=\"\\d{17}\\.png\">")));
    }

    // No hook is set here, so the real tool opens its own grab window, found through visibleGrab.
    void givingUpTheScreenshotStopsWaiting()
    {
        TestHome home;
        Editor editor;
        QWidget main;
        main.show();
        EditorTools tools(&main, &editor.browser);
        SysMode = EditMode::Edit;
        tools.Tool_Camera_Click();
        QVERIFY(tools.Timer2->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(visibleGrab(), 60000);
        frmScreenGrab* grab = visibleGrab();
        // Escape gives up the selection: the wait timer stops at once and the main window comes
        // back unminimised.
        QTest::keyClick(grab, Qt::Key_Escape);
        QVERIFY(!tools.Timer2->isActive());
        QTRY_VERIFY(!main.isMinimized() && main.isVisible());
    }

    void accessoryPrograms()
    {
        TestHome home;
        QTemporaryDir dir;
        const QString marker = dir.path() + "/painted file";
        {
            QSettings ini(QDir(ResourcesFolder()).filePath("Accessories.ini"), QSettings::IniFormat);
            // The marker path holds a space, so it is quoted in the command line.
            ini.setValue("Programs/Paint", "touch \"" + marker + "\"");
            ini.setValue("Programs/Notepad", "no-such-program-here");
        }
        QVERIFY(StartAccessory("Paint"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 60000);
        QString error;
        // A command that cannot start returns false and fills the error text, which must name the
        // accessory.
        QVERIFY(!StartAccessory("Notepad", &error));
        QVERIFY(error.contains("记事本"));
    }
};

int main(int argc, char** argv)
{
    // Custom URL schemes have to be registered before the application object exists, which is why
    // main is written out instead of using a test macro.
    registerWebSchemes();
    QApplication app(argc, argv);
    TestTools test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_tools.moc"
