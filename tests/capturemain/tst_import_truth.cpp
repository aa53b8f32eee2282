// What the imports and the capture tell the user, through the real main
// window: the titles they propose and store, the files a search finds, the
// categories a stopped import leaves and the status bar after a failure.
#include "../capture/CaptureFixtures.h"
#include "MainWindowFixture.h"
#include "TestDialogs.h"
#include "PageKills.h"
#include "SlowConverter.h"
#include "WindowAnswers.h"
#include "TestFiles.h"
#include "TestWait.h"
#include "app/mainwindow/MainStatusBar.h"
#include "app/mainwindow/MainToolbar.h"
#include "app/mainwindow/frmMain.h"
#include "capture/CaptureCommands.h"
#include "capture/frmFloatWindow.h"
#include "capture/frmImportFiles.h"
#include "capture/frmSaveOptions.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "controls/commandbutton/CommandButton.h"
#include "platform/Gbk.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"
#include "records/html/HtmlScan.h"
#include "platform/convert/DocumentConverter.h"
#include "platform/MainHold.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QProgressDialog>
#include <csignal>
#include <QSignalSpy>
#include <QtTest>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vnk;
using namespace capturefixtures;

namespace {

struct Fixture : MainWindowFixture {
    Fixture() : MainWindowFixture(QStringLiteral("('01','甲'), ('02','乙')")) {}
    frmImportFiles* wizard() const { return w->findChild<frmImportFiles*>(); }
};

// The batch import wizard opened on the root, stepped to its file list and
// the folder typed in.
frmImportFiles* openWizardOn(Fixture& f, const QString& folder)
{
    clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(QStringLiteral("C")));
    f.w->menus.Data_ImportFiles->trigger();
    frmImportFiles* wiz = f.wizard();
    if (!wiz)
        return nullptr;
    click(wiz->cmdNext);
    click(wiz->cmdNext);
    QSignalSpy searched(wiz, &frmImportFiles::searchFinished);
    wiz->icboDirs->setFocus();
    QTest::keyClick(wiz->icboDirs, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(wiz->icboDirs, Qt::Key_Delete);
    typeInto(wiz->icboDirs, folder);
    if (!waitUntil([&] { return !searched.isEmpty() && wiz->cmdBrowse->isEnabled(); }))
        return nullptr;
    return wiz;
}

// The wizard opened on `folder` with its `listed` files all ticked, on the
// page whose button starts the import; nullptr when it lists other files.
frmImportFiles* readyToImport(Fixture& f, const QString& folder, int listed)
{
    frmImportFiles* wiz = openWizardOn(f, folder);
    if (!wiz || wiz->lvwList->topLevelItemCount() != listed)
        return nullptr;
    wiz->lvwList->findChild<QAction*>(QStringLiteral("mnuList_CheckAll"))->trigger();
    click(wiz->cmdNext);
    click(wiz->cmdNext);
    return wiz;
}

QString rtfWithoutTitle()
{
    return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n\\pard \\u31532?\\u19968?\\u34892? heading\\par\n"
                          "\\pard Body text\\par\n}");
}

} // namespace

class TestImportTruth : public QObject {
    Q_OBJECT
private slots:
    // A Word or RTF document without a title property: the single import
    // titles its record by its first line, as the batch import does; a
    // failed one leaves no "please wait" in the status bar.
    void singleDocumentImportTitleAndFailure()
    {
        if (!DocumentConverter::available())
            QSKIP("LibreOffice is not installed");
        Fixture f;
        QTemporaryDir dir;
        const QString rtf = testfiles::writeFile(dir.filePath(QStringLiteral("notes.rtf")), rtfWithoutTitle().toLatin1());
        clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(QStringLiteral("C01")));
        QTimer poll;
        testfiles::answerFileDialog(rtf, poll);
        f.w->menus.File_Import_Word->trigger();
        QVERIFY(waitUntil([&] { return f.rows(QStringLiteral("SELECT count(*) FROM tblMain")) == QStringList{"1"}; }));
        QCOMPARE(f.rows(QStringLiteral("SELECT ClassID, Title FROM tblMain")), QStringList{QStringLiteral("01|第一行 heading")});
        QCOMPARE(f.w->ListView->textAt(0), QStringLiteral("第一行 heading"));

        // Without the converter: its message, and the panel names the category again.
        QTemporaryDir empty;
        NoConverter hidden(empty.path());
        MessageBoxes boxes;
        clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(QStringLiteral("C02")));
        QTimer poll2;
        testfiles::answerFileDialog(rtf, poll2);
        f.w->menus.File_Import_Word->trigger();
        QCOMPARE(boxes.prompts(), QStringList{DocumentConverter::missingMessage()});
        QCOMPARE(f.w->StatusBar->text(5), QStringLiteral("ClassName: 乙"));
    }

    // 导入单个 WORD 文档 of a document that converts slowly shows the
    // conversion's box over the main window. The page's process killed
    // twice meanwhile: its loss is said in one real box once the import has
    // ended, and the window answers.
    void pageKilledTwiceWhileImportingWord()
    {
        Fixture f;
        clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(QStringLiteral("C01")));
        QTemporaryDir dir;
        const QString doc = testfiles::writeFile(dir.filePath(QStringLiteral("slow.doc")), "doc");
        SlowConverter converter;
        RealMessageBoxes boxes({QStringLiteral("frmConvertProgress")});
        QTimer poll;
        testfiles::answerFileDialog(doc, poll);
        PageKilledTwiceDuring kills(f.w->WebBrowser1, QStringLiteral("frmConvertProgress"), [&] { converter.release(); });
        f.w->menus.File_Import_Word->trigger();
        QVERIFY(kills.killedTwice());
        QCOMPARE(kills.boxOwner, static_cast<QWidget*>(f.w.get()));
        QCOMPARE(f.rows(QStringLiteral("SELECT ClassID, Title FROM tblMain")), QStringList{QStringLiteral("01|慢转换")});
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList{QStringLiteral("无法显示页面：显示页面的进程再次意外结束。")}, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 60000);
        QVERIFY(boxes.shownDuringWait.isEmpty());
        QVERIFY(f.w->isEnabled());
        // The window answers: the record is shown on a click.
        clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(QStringLiteral("C01")));
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 1, 60000);
        QTest::mouseClick(f.w->ListView->viewport(), Qt::LeftButton, {}, f.w->ListView->visualRect(f.w->ListView->indexOfRow(0)).center());
        QTRY_VERIFY_WITH_TIMEOUT(f.w->WebBrowser1->evaluate(QStringLiteral("document.body.innerText")).toString().contains(
                                     QStringLiteral("转换的正文")), 60000);
        QCOMPARE(boxes.texts.size(), 1);
    }

    // The import's box has 取消: clicked, the converter is ended, the user
    // hears that the import stopped, and no record is written.
    void wordImportStoppedFromItsBox()
    {
        Fixture f;
        MessageBoxes boxes;
        clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(QStringLiteral("C01")));
        QTemporaryDir dir;
        const QString doc = testfiles::writeFile(dir.filePath(QStringLiteral("big.rtf")), "{\\rtf1 x}");
        SlowConverter converter;   // never released
        QTimer poll;
        testfiles::answerFileDialog(doc, poll);
        qint64 converterPid = 0;
        whenJobBoxShows(f.w.get(), QStringLiteral("frmConvertProgress"), [&](QProgressDialog* box) {
            QVERIFY(waitUntil([&] { return converter.lastPid() > 0; }));
            converterPid = converter.lastPid();
            for (QPushButton* b : box->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("取消"))
                    systemClick(b);
        });
        f.w->menus.File_Import_Word->trigger();
        QVERIFY(converterPid > 0);
        QVERIFY(waitUntil([&] { return ::kill(pid_t(converterPid), 0) != 0; }));
        QCOMPARE(boxes.prompts(), QStringList{QStringLiteral("导入已停止：文档转换已取消，没有导入任何内容。")});
        QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM tblMain")), QStringList{QStringLiteral("0")});
        QVERIFY(f.w->isEnabled());
        QVERIFY(!MainHold::of(f.w.get())->isHeld());
    }

    // A file or a folder whose name is GBK bytes, and a folder whose path is
    // longer than the system allows, cannot be read by name: none is listed,
    // each is named in the hint's count and the box, never left out without
    // a word; the readable file beside them is listed.
    void unreadableNamesReported()
    {
        Fixture f;
        MessageBoxes boxes;
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("docs"));
        testfiles::writeFile(root + QStringLiteral("/ok.txt"), "T\nbody");
        const QByteArray rawRoot = QFile::encodeName(root);
        const int fd = ::open(rawRoot + '/' + gbkEncode(QStringLiteral("报告.txt")), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        const QByteArray gbkFolder = rawRoot + '/' + gbkEncode(QStringLiteral("资料"));
        QCOMPARE(::mkdir(gbkFolder.constData(), 0755), 0);
        const int inside = ::open(gbkFolder + "/in.txt", O_CREAT | O_WRONLY, 0644);
        QVERIFY(inside >= 0);
        ::close(inside);
        // A chain of folders made one below the other, as only a relative
        // path can make it, past the length a path may have.
        int at = ::open(rawRoot.constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(at >= 0);
        QString deep = root;
        QString firstTooLong;
        for (int level = 0; level < 18; ++level) {
            const QString name = QStringLiteral("d%1").arg(level, 2, 10, QLatin1Char('0')) + QString(240, QLatin1Char('x'));
            QCOMPARE(::mkdirat(at, name.toLatin1().constData(), 0755), 0);
            const int next = ::openat(at, name.toLatin1().constData(), O_RDONLY | O_DIRECTORY);
            ::close(at);
            at = next;
            QVERIFY(at >= 0);
            deep += QLatin1Char('/') + name;
            if (firstTooLong.isEmpty() && QFile::encodeName(deep + QLatin1Char('/')).size() >= PATH_MAX)
                firstTooLong = deep + QLatin1Char('/');
        }
        const int last = ::openat(at, "deep.txt", O_CREAT | O_WRONLY, 0644);
        QVERIFY(last >= 0);
        ::close(last);
        ::close(at);
        QVERIFY(!firstTooLong.isEmpty());
        // Removed by a tool that walks relative to each folder.
        const auto removeDeep = qScopeGuard([&] { QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), root}); });

        frmImportFiles* wiz = openWizardOn(f, root);
        QVERIFY(wiz);
        QCOMPARE(wiz->lvwList->topLevelItemCount(), 1);
        QCOMPARE(wiz->lvwList->topLevelItem(0)->text(0), QStringLiteral("ok.txt"));
        QVERIFY2(wiz->lblHint->text().contains(QStringLiteral("找到 1 个文件。另有 1 个文件无法读取，未列出。2 个文件夹无法进入。")),
                 qPrintable(wiz->lblHint->text()));
        // The whole sentence is in sight: the bar has the lines it needs, below the list.
        const QRect room = wiz->lblHint->contentsRect();
        const QRect needed = wiz->lblHint->fontMetrics().boundingRect(room, wiz->lblHint->wordWrap() ? Qt::TextWordWrap : 0,
                                                                     wiz->lblHint->text());
        QVERIFY(needed.width() <= room.width() && needed.height() <= room.height());
        QVERIFY(wiz->lvwList->geometry().bottom() < wiz->lblHint->geometry().top());
        shot(wiz, QStringLiteral("wizard-long-hint"));
        QCOMPARE(boxes.prompts().size(), 1);
        for (const QString& named : {root + QStringLiteral("/报告.txt"), root + QStringLiteral("/资料/"), firstTooLong})
            QVERIFY2(boxes.shown(named), qPrintable(named.left(200)));
        click(wiz->cmdCancel);
    }

    // Random bytes named .doc: 导入单个 WORD 文档 refuses the file by name
    // and files nothing; the batch import counts it as not imported, with
    // its reason, and imports the files beside it.
    void bytesThatAreNoWordDocumentAreRefused()
    {
        Fixture f;
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("docs"));
        const QByteArray random = testfiles::noiseBytes(20000, 88172645u);
        const QString junk = testfiles::writeFile(root + QStringLiteral("/junk.doc"), random);
        testfiles::writeFile(root + QStringLiteral("/ok.txt"), "T\nbody");
        const QString refusal = QStringLiteral("文件“junk.doc”不是 WORD 文档（它的内容与扩展名不符），没有导入。");
        {
            MessageBoxes boxes;
            clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(QStringLiteral("C01")));
            QTimer poll;
            testfiles::answerFileDialog(junk, poll);
            f.w->menus.File_Import_Word->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(boxes.prompts(), QStringList{refusal}, 60000);
            QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM tblMain")), QStringList{QStringLiteral("0")});
        }
        MessageBoxes boxes;
        frmImportFiles* wiz = readyToImport(f, root, 2);
        QVERIFY(wiz);
        QSignalSpy finished(wiz, &frmImportFiles::importFinished);
        click(wiz->cmdStart2Import);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 120000);
        QCOMPARE(finished.first().first().toInt(), 1);
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY2(boxes.prompts().first().contains(QDir::toNativeSeparators(junk) + QStringLiteral("：") + refusal),
                 qPrintable(boxes.prompts().first()));
        QVERIFY2(wiz->lblInfo->text().contains(QStringLiteral("1 个文件未能导入")), qPrintable(wiz->lblInfo->text()));
        QCOMPARE(f.rows(QStringLiteral("SELECT Title FROM tblMain")), QStringList{QStringLiteral("T")});
        click(wiz->cmdCancel);
    }

    // A stop before the first document is in leaves no empty category.
    void stoppedImportLeavesNoCategory()
    {
        if (!DocumentConverter::available())
            QSKIP("LibreOffice is not installed");
        Fixture f;
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("stopped"));
        // The first document goes through the converter: Cancel is pressed meanwhile.
        testfiles::writeFile(root + QStringLiteral("/a.rtf"), rtfWithoutTitle().toLatin1());
        testfiles::writeFile(root + QStringLiteral("/b.txt"), "T\nbody");
        frmImportFiles* wiz = readyToImport(f, root, 2);
        QVERIFY(wiz);
        QSignalSpy closed(wiz, &frmImportFiles::unloaded);
        bool pressed = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, wiz, [&] {
            if (!pressed && wiz->lblFileName->text() == QStringLiteral("a.rtf")) {
                pressed = true;
                click(wiz->cmdCancel);
            }
        });
        poll.start(0);
        click(wiz->cmdStart2Import);
        QVERIFY(waitUntil([&] { return closed.size() == 1; }));
        poll.stop();
        QVERIFY(pressed);
        QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM tblMain")), QStringList{QStringLiteral("0")});
        QCOMPARE(f.rows(QStringLiteral("SELECT ClassID, Category FROM tblCategory ORDER BY ClassID")),
                 (QStringList{QStringLiteral("01|甲"), QStringLiteral("02|乙")}));
        QVERIFY(f.w->isEnabled());
    }

    // Files dropped from a file manager (their addresses as text too): the
    // title proposed is the file's name.
    // A page's own styles stay in its record whatever comment form stands
    // before them: the tag scan sees a style element exactly where the
    // browser does, and after 导入单个 HTML 网页 the record page keeps its
    // own background while the record's own block gets the page's.
    void ownStylesAfterEveryCommentForm_data()
    {
        QTest::addColumn<QString>("body");
        const QString lime = QStringLiteral("<style>body{background-color:lime !important}</style>");
        QTest::newRow("<!--> is a whole comment") << QStringLiteral("<!-->") + lime + QStringLiteral("<!-- -->");
        QTest::newRow("<!---> is a whole comment") << QStringLiteral("<!--->") + lime + QStringLiteral("<!-- -->");
        QTest::newRow("--!> ends a comment") << QStringLiteral("<!-- a --!>") + lime + QStringLiteral("<!-- -->");
        QTest::newRow("<!----> is a whole comment") << QStringLiteral("<!---->") + lime;
        QTest::newRow("</ and a blank open a comment to >") << QStringLiteral("</ <!-- x>") + lime + QStringLiteral("<!-- -->");
        QTest::newRow("a style inside a comment") << QStringLiteral("<!-- ") + lime + QStringLiteral(" -->");
        QTest::newRow("a comment never closed") << QStringLiteral("<!-- ") + lime;
    }
    void ownStylesAfterEveryCommentForm()
    {
        QFETCH(QString, body);
        const QString page = QStringLiteral("<html><head><title>own styles</title></head><body><p id=\"t\">text</p>")
            + body + QStringLiteral("</body></html>");
        int scanned = 0;
        for (const HtmlTag& tag : scanTags(page))
            scanned += tag.name == QLatin1String("style") && !tag.closing;
        WebBrowser probe;
        probe.resize(400, 300);
        probe.show();
        probe.writeDocument(page);
        QTRY_VERIFY_WITH_TIMEOUT(probe.isDocumentComplete(), 60000);
        bool ok = false;
        const int live = probe.evaluate(QStringLiteral("document.querySelectorAll('style').length"), &ok).toInt();
        QVERIFY(ok);
        QCOMPARE(scanned, live);

        Fixture f;
        QTemporaryDir dir;
        const QString file = testfiles::writeFile(dir.filePath(QStringLiteral("own.htm")), page.toUtf8());
        clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(QStringLiteral("C01")));
        QTimer poll;
        testfiles::answerFileDialog(file, poll);
        f.w->menus.File_Import_Html->trigger();
        QVERIFY(waitUntil([&] { return f.rows(QStringLiteral("SELECT count(*) FROM tblMain")) == QStringList{"1"}; }));
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 1, 60000);
        RecordList* list = f.w->ListView;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->indexOfRow(0)).center());
        WebBrowser* view = f.w->WebBrowser1;
        const auto backgroundOf = [view](const char* element) {
            return view
                ->evaluate(QStringLiteral("(function(){var e=%1;return e?getComputedStyle(e).backgroundColor:'none';})()")
                               .arg(QLatin1String(element)))
                .toString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(view->evaluate(QStringLiteral("document.getElementById('t') ? 1 : 0")).toInt(), 1, 60000);
        const QString limeColour = QStringLiteral("rgb(0, 255, 0)");
        QVERIFY(backgroundOf("document.body") != limeColour);
        QVERIFY(backgroundOf("document.getElementById('iPageFooter')") != limeColour);
        if (live > 0)
            QCOMPARE(backgroundOf("document.querySelector('#iContent .vnk-own-style')"), limeColour);
    }

    void droppedFileProposesItsName()
    {
        Fixture f;
        f.w->Toolbar->click(9);
        frmFloatWindow* fw = floatWindowOf(f.w.get());
        QVERIFY(fw);
        fw->browserCaption = [] { return QString(); };
        QTemporaryDir dir;
        const QString pic = testfiles::writeFile(dir.filePath(QStringLiteral("red.png")), pngBytes());
        const QString doc = testfiles::writeFile(dir.filePath(QStringLiteral("说明.txt")), "x");
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(pic), QUrl::fromLocalFile(doc)});
        files.setText(QUrl::fromLocalFile(pic).toString() + QStringLiteral("\r\n") + QUrl::fromLocalFile(doc).toString());
        const QPoint at = fw->Image1->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(fw->Image1, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(fw->Image1, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(fw->Image1, &drop);
        frmSaveOptions* d = fw->saveDialog();
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->txtTitle->text(), QStringLiteral("red.png"));
        d->close();
    }
};

int main(int argc, char** argv)
{
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    TestImportTruth t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_import_truth.moc"
