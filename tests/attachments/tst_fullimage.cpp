#include "../controls/ControlTestUtil.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "WindowAnswers.h"
#include "controls/maxbutton/TMaxButton.h"
#include "controls/picscroll/ucPicScroll.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "records/picture/frmFullImage.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QtTest>

#include <zlib.h>

using namespace vnk;

namespace {

void picture(const QString& name, QSize size, QColor colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QPainter(&img).drawText(img.rect(), Qt::AlignCenter, name.left(4));
    QVERIFY(img.save(QDir(ProjectAttachmentFolder("P")).filePath(name), "JPG"));
}

// A grey baseline JPEG of `side` × `side` pixels, written byte by byte:
// one Huffman code for every block ("no change, end of block"), so a
// picture of hundreds of megapixels takes a megabyte or so. A `damaged`
// one's scan names a component its frame does not have.
QByteArray greyJpeg(int side, bool damaged = false)
{
    const auto be16 = [](int v) { return QByteArray(1, char(v >> 8)) + char(v & 0xFF); };
    QByteArray j("\xFF\xD8");
    j += "\xFF\xDB" + be16(67) + '\0' + QByteArray(64, 1);                      // quantisation: all ones
    j += "\xFF\xC0" + be16(11) + '\x08' + be16(side) + be16(side) + "\x01\x01\x11" + '\0'; // one component
    const QByteArray oneCode = QByteArray(1, 1) + QByteArray(15, 0) + '\0';       // one code of one bit: symbol 0
    j += "\xFF\xC4" + be16(20) + '\x00' + oneCode;                              // DC: category 0
    j += "\xFF\xC4" + be16(20) + '\x10' + oneCode;                              // AC: end of block
    j += "\xFF\xDA" + be16(8) + '\x01' + (damaged ? '\x02' : '\x01') + QByteArray("\x00\x00\x3F\x00", 4);
    const qint64 blocks = qint64((side + 7) / 8) * ((side + 7) / 8);
    const qint64 bits = blocks * 2;
    QByteArray scan(qsizetype((bits + 7) / 8), '\0');
    if (bits % 8)
        scan.back() = char(0xFF >> (bits % 8)); // padded with one bits
    return j + scan + "\xFF\xD9";
}

// A PNG claiming `side` × `side` pixels that holds hardly any.
QByteArray pngHead(int side)
{
    const auto be32 = [](quint32 v) {
        return QByteArray(1, char(v >> 24)) + char((v >> 16) & 0xFF) + char((v >> 8) & 0xFF) + char(v & 0xFF);
    };
    const auto chunk = [&be32](const QByteArray& typeAndData) {
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(typeAndData.constData()), uInt(typeAndData.size())));
        return be32(quint32(typeAndData.size() - 4)) + typeAndData + be32(crc);
    };
    return QByteArray("\x89PNG\r\n\x1A\n") + chunk("IHDR" + be32(side) + be32(side) + QByteArray("\x08\x02\x00\x00\x00", 5))
        + chunk("IDAT" + qCompress(QByteArray(1000, '\0')).mid(4)) + chunk("IEND");
}

// Three pictures of a record and a fourth file that is no picture.
struct Fixture {
    TestHome home;
    QStringList names{"20240101000000111.jpg", "20240101000000222.jpg", "20240101000000333.JPG"};
    int floatShown = 0;
    int floatHidden = 0;
    bool floatButton = true;
    QPointer<frmFullImage> viewer;
    Fixture()
    {
        home.createCurrentProject("P");
        picture(names[0], {400, 200}, Qt::red);
        picture(names[1], {120, 300}, Qt::darkGreen);
        picture(names[2], {60, 60}, Qt::blue);
    }
    ~Fixture()
    {
        if (viewer)
            delete viewer;
    }
    frmFullImage* open(const QStringList& list)
    {
        FullImageHost host;
        host.floatButtonDown = [this] { return floatButton; };
        host.setFloatWindowVisible = [this](bool on) { ++(on ? floatShown : floatHidden); };
        viewer = frmFullImage::ShowPictures(list, QStringLiteral("T"), host);
        if (viewer && !QTest::qWaitForWindowExposed(viewer))
            qWarning("viewer not exposed");
        return viewer;
    }
    QString caption() const { return viewer->cmdCaption->Caption(); }
    QSize shown() const { return viewer->Image_Full->Picture().size(); }
    void key(int k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(viewer->Image_Full, Qt::Key(k), mods); }
    void click(TMaxButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center()); }
};

} // namespace

class TestFullImage : public QObject {
    Q_OBJECT
private slots:
    void opensAtTheFirstPictureAndStepsRound()
    {
        Fixture f;
        QVERIFY(f.open(f.names));
        QCOMPARE(f.floatHidden, 1);
        QCOMPARE(f.caption(), QStringLiteral("T [1/3]"));
        QCOMPARE(f.shown(), QSize(400, 200));
        QVERIFY(f.viewer->menuItem(frmFullImage::RealSize)->isChecked());
        QVERIFY(f.viewer->opColor[0]->isChecked());
        ctltest::keepShot(f.viewer, QStringLiteral("fullimage"));

        const struct {
            int key;
            const char* caption;
        } steps[] = {
            {Qt::Key_Right, "T [2/3]"}, {Qt::Key_Space, "T [3/3]"}, {Qt::Key_PageDown, "T [1/3]"},
            {Qt::Key_Left, "T [3/3]"},  {Qt::Key_Home, "T [1/3]"},  {Qt::Key_Down, "T [2/3]"},
            {Qt::Key_End, "T [3/3]"},   {Qt::Key_Up, "T [2/3]"},    {Qt::Key_PageUp, "T [1/3]"},
        };
        for (const auto& s : steps) {
            f.key(s.key);
            QCOMPARE(f.caption(), QString::fromUtf8(s.caption));
        }
        QCOMPARE(f.shown(), QSize(400, 200));
        f.click(f.viewer->cmdNext);
        QCOMPARE(f.caption(), QStringLiteral("T [2/3]"));
        QCOMPARE(f.shown(), QSize(120, 300));
        f.click(f.viewer->cmdPrevious);
        QCOMPARE(f.caption(), QStringLiteral("T [1/3]"));

        // One notch of the wheel steps; other steps and held keys do nothing.
        QWidget* surface = f.viewer->Image_Full->picScroll();
        const QPointF at = surface->rect().center();
        auto turn = [&](int delta, Qt::KeyboardModifiers mods) {
            QWheelEvent wheel(at, surface->mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, mods,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(surface, &wheel);
        };
        turn(-120, {});
        QCOMPARE(f.caption(), QStringLiteral("T [2/3]"));
        turn(120, {});
        QCOMPARE(f.caption(), QStringLiteral("T [1/3]"));
        turn(-120, Qt::ControlModifier);
        turn(-240, {});
        QCOMPARE(f.caption(), QStringLiteral("T [1/3]"));

        // Esc closes; the floating window comes back since its button is down.
        f.key(Qt::Key_Escape);
        QTRY_VERIFY(f.viewer.isNull());
        QCOMPARE(f.floatShown, 1);
    }

    // Every picture of the record gets its caption, and either its picture
    // or, on screen, why it has none: a camera's large picture is shown
    // whole; a damaged or foreign file, or one outside the attachment
    // folder, leaves no other picture under its caption; a picture cut short
    // shows what could be read, and says it is damaged.
    void eachPictureIsShownOrSaysWhyNot()
    {
        Fixture f;
        const QDir folder(ProjectAttachmentFolder("P"));
        {
            QImage camera(7000, 7000, QImage::Format_RGB888);
            camera.fill(Qt::darkCyan);
            QVERIFY(camera.save(folder.filePath("20240101000000555.jpg"), "JPG", 20));
        }
        QFile whole(folder.filePath(f.names[1]));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray jpeg = whole.readAll();
        // Cut in its head, and cut in its picture data (shown as far as it goes).
        testfiles::writeFile(folder.filePath("20240101000000666.jpg"), jpeg.left(100));
        testfiles::writeFile(folder.filePath("20240101000000777.jpg"), jpeg.left(jpeg.size() / 2));
        testfiles::writeFile(folder.filePath("20240101000000444.jpg"), "not a picture");
        const struct {
            const char* name;
            QSize shown;
            const char* problem;
        } cases[] = {
            {"20240101000000555.jpg", {7000, 7000}, ""},
            {"20240101000000666.jpg", {0, 0}, "图片文件 20240101000000666.jpg 已损坏，无法显示。"},
            {"20240101000000777.jpg", {120, 300}, "图片文件 20240101000000777.jpg 已损坏，只显示了能读出的部分。"},
            {"20240101000000444.jpg", {0, 0}, "20240101000000444.jpg 不是可以显示的图片文件。"},
            {"../outside.jpg", {0, 0}, "找不到图片文件 ../outside.jpg。"},
            {"20240101000000999.jpg", {0, 0}, "找不到图片文件 20240101000000999.jpg。"},
        };
        QStringList names{f.names[0]};
        for (const auto& c : cases)
            names << QString::fromUtf8(c.name);
        f.floatButton = false;
        QVERIFY(f.open(names));
        QCOMPARE(f.floatHidden, 0);
        QCOMPARE(f.shown(), QSize(400, 200));
        QVERIFY(!f.viewer->lblProblem->isVisible());
        for (int i = 0; i < int(std::size(cases)); ++i) {
            const auto& c = cases[i];
            f.key(Qt::Key_Right);
            QCOMPARE(f.caption(), QStringLiteral("T [%1/%2]").arg(i + 2).arg(names.size()));
            QCOMPARE(f.shown(), c.shown);
            const QString problem = QString::fromUtf8(c.problem);
            QCOMPARE(f.viewer->lblProblem->isVisible(), !problem.isEmpty());
            if (!problem.isEmpty())
                QCOMPARE(f.viewer->lblProblem->text(), problem);
        }
        // Round to the first: its picture, and no word of the last one.
        f.key(Qt::Key_Right);
        QCOMPARE(f.caption(), QStringLiteral("T [1/%1]").arg(names.size()));
        QCOMPARE(f.shown(), QSize(400, 200));
        QVERIFY(!f.viewer->lblProblem->isVisible());
        f.key(Qt::Key_Return);
        QTRY_VERIFY(f.viewer.isNull());
        QCOMPARE(f.floatShown, 0);
    }

    // A picture of 17,000 × 17,000 pixels is shown, read at half its size; the same picture damaged says so, and one whose reader can only
    // read it whole and too large for memory says that.
    void aHugePictureIsShownOrSaysWhyNot()
    {
        Fixture f;
        const QDir folder(ProjectAttachmentFolder("P"));
        testfiles::writeFile(folder.filePath("20240101000000888.jpg"), greyJpeg(17000));
        testfiles::writeFile(folder.filePath("20240101000000889.jpg"), greyJpeg(17000, true));
        testfiles::writeFile(folder.filePath("20240101000000890.png"), pngHead(20000));
        const struct {
            const char* name;
            QSize shown;
            const char* problem;
        } cases[] = {
            {"20240101000000888.jpg", {8500, 8500}, ""},
            {"20240101000000889.jpg", {0, 0}, "图片文件 20240101000000889.jpg 已损坏，无法显示。"},
            {"20240101000000890.png", {0, 0}, "图片文件 20240101000000890.png 有 20000 × 20000 像素，太大，无法显示。"},
        };
        QStringList names{f.names[0]};
        for (const auto& c : cases)
            names << QString::fromUtf8(c.name);
        QVERIFY(f.open(names));
        for (const auto& c : cases) {
            f.key(Qt::Key_Right);
            QCOMPARE(f.shown(), c.shown);
            QCOMPARE(f.viewer->lblProblem->isVisible(), *c.problem != 0);
            QCOMPARE(f.viewer->lblProblem->text(), QString::fromUtf8(c.problem));
        }
        // Back to the huge one: while it is read the viewer paints under the
        // busy pointer and a click on "X" starts nothing; then it closes as ever.
        f.key(Qt::Key_Left);
        bool painted = false, clicked = false;
        QTimer watch;
        watch.setInterval(5);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (clicked || !f.viewer || f.viewer->cursor().shape() != Qt::WaitCursor)
                return;
            clicked = true;
            systemClick(f.viewer->cmdClose);
            painted = paintsNow(f.viewer->Picture1);
        });
        watch.start();
        f.key(Qt::Key_Left);
        watch.stop();
        QVERIFY(clicked);
        QVERIFY(painted);
        QVERIFY(f.viewer);
        QCOMPARE(f.caption(), QStringLiteral("T [2/4]"));
        QCOMPARE(f.shown(), QSize(8500, 8500));
        QCOMPARE(f.viewer->Image_Full->Picture().pixelColor(4000, 4000), QColor(128, 128, 128));

        // Closed from outside while it reads (the program's end closes it):
        // it goes, and nothing touches it afterwards.
        f.key(Qt::Key_Home);
        bool closed = false;
        QTimer closer;
        closer.setInterval(5);
        connect(&closer, &QTimer::timeout, this, [&] {
            if (!closed && f.viewer && f.viewer->cursor().shape() == Qt::WaitCursor) {
                closed = true;
                f.viewer->close();
            }
        });
        closer.start();
        f.key(Qt::Key_Right);
        closer.stop();
        QVERIFY(closed);
        QTRY_VERIFY(f.viewer.isNull());
    }

    void missingFirstPictureLeavesTheViewerEmpty()
    {
        Fixture f;
        QVERIFY(!f.open({}));
        QVERIFY(f.open({"20240101000000999.jpg", f.names[0]}));
        QVERIFY(f.viewer->Image_Full->Picture().isNull());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void zoomAndFit()
    {
        Fixture f;
        QVERIFY(f.open(f.names));
        QAction* zoomIn = f.viewer->menuItem(frmFullImage::ZoomIn);
        QAction* zoomOut = f.viewer->menuItem(frmFullImage::ZoomOut);
        QAction* real = f.viewer->menuItem(frmFullImage::RealSize);
        QAction* fit = f.viewer->menuItem(frmFullImage::BestFit);
        for (int i = 0; i < 5; ++i)
            f.key(Qt::Key_Plus, Qt::KeypadModifier);
        QCOMPARE(f.viewer->Image_Full->ZoomPercent(), 200);
        QVERIFY(!zoomIn->isEnabled());
        QVERIFY(!real->isChecked());
        f.key(Qt::Key_Minus, Qt::KeypadModifier);
        QVERIFY(zoomIn->isEnabled());
        f.key(Qt::Key_Plus); // not the keypad's
        QCOMPARE(f.viewer->Image_Full->ZoomPercent(), 175);
        for (int i = 0; i < 14; ++i)
            f.click(f.viewer->cmdZoomOut);
        QCOMPARE(f.viewer->Image_Full->ZoomPercent(), 5);
        QVERIFY(!zoomOut->isEnabled());

        // "合适显示" twice comes back to 100%.
        f.click(f.viewer->cmdBestFit);
        QVERIFY(fit->isChecked());
        QVERIFY(!real->isChecked());
        f.click(f.viewer->cmdBestFit);
        QVERIFY(!fit->isChecked());
        QVERIFY(real->isChecked());
        QCOMPARE(f.viewer->Image_Full->ZoomPercent(), 100);

        // With best fit on every Next fits; the menu item does as the key.
        fit->trigger();
        QVERIFY(fit->isChecked());
        f.key(Qt::Key_Right);
        QVERIFY(fit->isChecked());
        QVERIFY(!real->isChecked());
        f.key(Qt::Key_B);
        QVERIFY(!fit->isChecked());
        f.key(Qt::Key_Right);
        QVERIFY(real->isChecked());

        // The background: the chosen colour alone is checked.
        f.viewer->opColor[1]->trigger();
        QCOMPARE(f.viewer->Image_Full->BackColor(), 0x00FF0000u);
        QVERIFY(f.viewer->opColor[1]->isChecked() && !f.viewer->opColor[0]->isChecked());

        // The right button on the picture opens the menu.
        QTest::mousePress(f.viewer->Image_Full->picScroll(), Qt::RightButton, {}, QPoint(10, 10));
        QTRY_VERIFY(f.viewer->Image_Full_Menu->isVisible());
        f.viewer->Image_Full_Menu->close();
    }

    void slideShowRunsUntilAStoppingButton()
    {
        Fixture f;
        SysSettings.SlidInterval = QStringLiteral("1");
        QVERIFY(f.open(f.names));
        f.click(f.viewer->cmdSlide);
        QCOMPARE(f.viewer->cmdSlide->Caption(), QStringLiteral("停止播放"));
        QCOMPARE(f.caption(), QStringLiteral("T [2/3]"));
        QCOMPARE(f.viewer->Timer1->interval(), 1000);
        // Keys move on without stopping it; the timer keeps stepping.
        f.key(Qt::Key_Left);
        QVERIFY(f.viewer->slideShowRunning());
        QTRY_COMPARE_WITH_TIMEOUT(f.caption(), QStringLiteral("T [2/3]"), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(f.caption(), QStringLiteral("T [3/3]"), 60000);
        f.click(f.viewer->cmdRealSize);
        QVERIFY(!f.viewer->slideShowRunning());
        QCOMPARE(f.viewer->cmdSlide->Caption(), QStringLiteral("播放幻灯"));
        // A step that is no whole number from 1 to 32 counts as one second.
        SysSettings.SlidInterval = QStringLiteral("x");
        f.click(f.viewer->cmdSlide);
        QCOMPARE(f.viewer->Timer1->interval(), 1000);
        f.click(f.viewer->cmdSlide);
        QVERIFY(!f.viewer->slideShowRunning());
        // A double click on the picture closes the viewer.
        QTest::mouseDClick(f.viewer->Image_Full->picScroll(), Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_VERIFY(f.viewer.isNull());
    }
};

QTEST_MAIN(TestFullImage)
#include "tst_fullimage.moc"
