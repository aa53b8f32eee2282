// The batch import wizard through the real main window: opened from the
// menu and the tree's popup, its pages stepped through with clicks, a folder
// typed in and searched, files ticked and imported (a stop half-way
// included), and the main window given back with the imported category.
#include "../capture/CaptureFixtures.h"
#include "MainWindowFixture.h"
#include "TestDialogs.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "TestWait.h"
#include "app/mainwindow/frmMain.h"
#include "capture/CategoryPicker.h"
#include "capture/frmImportFiles.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "controls/commandbutton/CommandButton.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "platform/browser/DocScheme.h"
#include "platform/convert/DocumentConverter.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest>
#include <sys/stat.h>

using namespace vnk;
using namespace capturefixtures;

namespace {

struct Fixture : MainWindowFixture {
    Fixture() : MainWindowFixture(QStringLiteral("('01','甲'), ('0100','子'), ('02','乙')")) {}
    frmImportFiles* wizard() const { return w->findChild<frmImportFiles*>(); }
};

// Types the folder into the wizard's folder box key by key; the search runs
// once the text rests, and lists the files.
void typeFolder(frmImportFiles* wizard, const QString& folder)
{
    QSignalSpy searched(wizard, &frmImportFiles::searchFinished);
    wizard->icboDirs->setFocus();
    QTest::keyClick(wizard->icboDirs, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(wizard->icboDirs, Qt::Key_Delete);
    typeInto(wizard->icboDirs, folder);
    QTRY_VERIFY_WITH_TIMEOUT(!searched.isEmpty() && wizard->icboDirs->text() == folder
                                 && wizard->cmdBrowse->isEnabled(), 60000);
}

// Sets PATH for the life of the object.
struct PathOverride {
    QByteArray old = qgetenv("PATH");
    explicit PathOverride(const QString& path) { qputenv("PATH", path.toUtf8()); }
    ~PathOverride() { qputenv("PATH", old); }
};

bool makePipe(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Opens the wizard on the root and steps to the files page.
frmImportFiles* openOnFilesPage(Fixture& f)
{
    clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(QStringLiteral("C")));
    f.w->menus.Data_ImportFiles->trigger();
    frmImportFiles* wiz = f.wizard();
    if (wiz) {
        click(wiz->cmdNext);
        click(wiz->cmdNext);
    }
    return wiz;
}

QStringList listed(const frmImportFiles* wizard)
{
    QStringList names;
    for (int i = 0; i < wizard->lvwList->topLevelItemCount(); ++i)
        names << wizard->lvwList->topLevelItem(i)->text(0);
    return names;
}

} // namespace

class TestImportWizard : public QObject {
    Q_OBJECT
private slots:
    void importTickedFiles()
    {
        Fixture f;
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("资料"));
        testfiles::writeFile(root + QStringLiteral("/a.htm"), "<title>T</title><h1>页面</h1><p>正文</p>");
        testfiles::writeFile(root + QStringLiteral("/b.txt"), gbkEncode(QStringLiteral("  标题\r\n正文一\r\n正文二")));
        testfiles::writeFile(root + QStringLiteral("/c.rtf"), rtfDocument());
        testfiles::writeFile(root + QStringLiteral("/sub/d.HTML"), "<h1>D</h1><p>dd</p>");
        testfiles::writeFile(root + QStringLiteral("/.cache/e.txt"), "hidden");
        testfiles::writeFile(root + QStringLiteral("/old.doc/f.txt"), "F\nff");
        testfiles::writeFile(root + QStringLiteral("/skip.pdf"), "x");

        clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(QStringLiteral("C01")));
        f.w->menus.Data_ImportFiles->trigger();
        frmImportFiles* wiz = f.wizard();
        QVERIFY(wiz && wiz->isVisible());
        QVERIFY(!f.w->isEnabled());
        QCOMPARE(NewCategoryID.toString(), QStringLiteral("0101"));
        QCOMPARE(wiz->importPrefix(), QStringLiteral("0101"));
        QCOMPARE(wiz->Label8->text(), QStringLiteral("目标位置：甲"));
        QCOMPARE(wiz->TreeView->selectedKey(), QStringLiteral("C01"));
        QCOMPARE(wiz->windowTitle(), QStringLiteral("导入文件"));
        QVERIFY(!wiz->cmdBack->isEnabled());
        shot(wiz, QStringLiteral("wizard-start"));

        // Paging: captions, and Back on the first page disabled.
        click(wiz->cmdNext);
        QCOMPARE(wiz->windowTitle(), QStringLiteral("文件导入向导 - 选择文件类型"));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(wiz->List1->item(i)->checkState(), Qt::Checked);
        click(wiz->cmdBack);
        QCOMPARE(wiz->windowTitle(), QStringLiteral("导入文件 - 开始"));
        QVERIFY(!wiz->cmdBack->isEnabled());
        click(wiz->cmdNext);
        click(wiz->cmdNext);
        QCOMPARE(wiz->currentStep(), 2);
        QVERIFY(!wiz->cmdNext->isEnabled());

        typeFolder(wiz, root);
        // Folder by folder, the types in the order of the list on page 1.
        QCOMPARE(listed(wiz), (QStringList{QStringLiteral("a.htm"), QStringLiteral("c.rtf"), QStringLiteral("b.txt"),
                                           QStringLiteral("f.txt"), QStringLiteral("d.HTML")}));
        QCOMPARE(wiz->lblHint->text(), QStringLiteral("搜索 2 个目录，找到 5 个文件。"));
        // The caption no longer says that a search runs.
        QCOMPARE(wiz->windowTitle(), QStringLiteral("文件导入向导 - 选择文件夹"));
        QVERIFY(wiz->cmdNext->isEnabled());
        QCOMPARE(wiz->lvwList->topLevelItem(0)->text(1), root + QLatin1Char('/'));
        QCOMPARE(wiz->lvwList->topLevelItem(2)->text(3), QStringLiteral("TXT"));
        // Every row ticked from the list's popup, then f.txt unticked by its key.
        wiz->lvwList->findChild<QAction*>(QStringLiteral("mnuList_CheckAll"))->trigger();
        wiz->lvwList->setFocus();
        wiz->lvwList->setCurrentItem(wiz->lvwList->topLevelItem(3));
        QTest::keyClick(wiz->lvwList, Qt::Key_Space);
        QCOMPARE(wiz->lvwList->topLevelItem(3)->checkState(0), Qt::Unchecked);
        shot(wiz, QStringLiteral("wizard-files"));

        click(wiz->cmdNext);
        click(wiz->Option2);
        QVERIFY(wiz->Option2->isChecked());
        click(wiz->cmdNext);
        QCOMPARE(wiz->currentStep(), 4);
        QVERIFY(!wiz->cmdBack->isEnabled() && !wiz->cmdNext->isEnabled());

        QSignalSpy finished(wiz, &frmImportFiles::importFinished);
        click(wiz->cmdStart2Import);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 120000);
        shot(wiz, QStringLiteral("wizard-done"));
        const bool converter = DocumentConverter::available();
        const int expected = converter ? 4 : 3;
        QCOMPARE(finished.first().first().toInt(), expected);
        QCOMPARE(wiz->lblPerc->text(), QStringLiteral("100%"));
        QVERIFY(wiz->lblInfo->text().startsWith(QStringLiteral("Total %1/4 Files, ").arg(expected)));
        QCOMPARE(wiz->ProgressBar2->value(), 100);
        QStringList records{QStringLiteral("0101|页面|正文")};
        if (converter)
            records << QStringLiteral("0101|Weekly 报告 one|Second&nbsp;paragraph");
        records << QStringLiteral("0101|标题|正文一<BR>正文二") << QStringLiteral("0101|D|dd");
        QCOMPARE(f.rows(QStringLiteral("SELECT ClassID, Title, Content FROM tblMain ORDER BY ID")), records);
        QCOMPARE(f.rows(QStringLiteral("SELECT Category FROM tblCategory WHERE ClassID = '0101'")), QStringList{QStringLiteral("资料")});
        QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM tblAttachment")), QStringList{QString::number(expected)});

        // Closing gives the main window back, on the imported category.
        QSignalSpy closed(wiz, &frmImportFiles::unloaded);
        click(wiz->cmdCancel);
        QCOMPARE(closed.size(), 1);
        QVERIFY(f.w->isEnabled());
        QCOMPARE(SysSettings.LastNode, QStringLiteral("0101"));
        QCOMPARE(f.w->TreeView->selectedKey(), QStringLiteral("C0101"));
        QCOMPARE(f.w->TreeView->nodeByKey(QStringLiteral("C0101"))->text(0), QStringLiteral("资料"));
        QCOMPARE(f.w->ListView->rowCount(), expected);
    }

    // 200 documents, and Cancel pressed when half of them are in: the
    // import stops there and what was imported stays.
    // 取消 half-way: the records read so far stay in the new category, and
    // the wizard says so, with the folder, before it goes.
    void stopHalfWay()
    {
        MessageBoxes boxes;
        Fixture f;
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("tree"));
        for (int i = 0; i < 200; ++i)
            testfiles::writeFile(root + QStringLiteral("/part%1/doc%2.htm").arg(i % 4).arg(i, 3, 10, QLatin1Char('0')),
                                 QStringLiteral("<title>文档 %1</title><p>正文 %1</p>").arg(i).toUtf8());
        clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(QStringLiteral("C")));
        f.w->TreeView->action(QStringLiteral("mnuTreeView_ImportFiles"))->trigger();
        frmImportFiles* wiz = f.wizard();
        QVERIFY(wiz);
        QCOMPARE(wiz->importPrefix(), QStringLiteral("00"));
        click(wiz->cmdNext);
        click(wiz->cmdNext);
        typeFolder(wiz, root);
        QCOMPARE(wiz->lvwList->topLevelItemCount(), 200);
        wiz->lvwList->findChild<QAction*>(QStringLiteral("mnuList_CheckAll"))->trigger();
        click(wiz->cmdNext);
        click(wiz->cmdNext);
        QCOMPARE(wiz->currentStep(), 4);
        QSignalSpy closed(wiz, &frmImportFiles::unloaded);
        connect(wiz, &frmImportFiles::fileImported, wiz, [wiz](int n) {
            if (n == 100)
                click(wiz->cmdCancel);
        });
        click(wiz->cmdStart2Import);
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 120000);
        QCOMPARE(f.rows(QStringLiteral("SELECT count(*), min(ClassID), max(ClassID) FROM tblMain")),
                 QStringList{QStringLiteral("100|00|00")});
        QCOMPARE(f.rows(QStringLiteral("SELECT Category FROM tblCategory WHERE ClassID = '00'")), QStringList{QStringLiteral("tree")});
        QCOMPARE(boxes.prompts().size(), 1);
        for (const QString& part : {QDir::toNativeSeparators(root), QStringLiteral("已导入的 100 个文件"), QStringLiteral("分类“tree”")})
            QVERIFY2(boxes.prompts().first().contains(part), qPrintable(boxes.prompts().first()));
        // The job's note is gone with it: the next start says nothing.
        QCOMPARE(QDir(WorkArea()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(f.w->isEnabled());
        QCOMPARE(f.w->TreeView->selectedKey(), QStringLiteral("C00"));
    }

    void refusals()
    {
        Fixture f;
        MessageBoxes boxes;
        // Not into the transfer category.
        clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(QStringLiteral("D")));
        f.w->menus.Data_ImportFiles->trigger();
        QVERIFY(!f.wizard());
        QCOMPARE(boxes.prompts(),
                 QStringList{QStringLiteral("导入目标无效！\n中转站中不能建立分类：请选中其他分类作为导入目标。")});

        // A node clicked on the first page is the target.
        clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(QStringLiteral("C02")));
        const QString lastNode = SysSettings.LastNode;
        f.w->menus.Data_ImportFiles->trigger();
        frmImportFiles* wiz = f.wizard();
        QVERIFY(wiz);
        clickNode(wiz->TreeView, wiz->TreeView->nodeByKey(QStringLiteral("C01")));
        QCOMPARE(wiz->importPrefix(), QStringLiteral("0101"));
        QCOMPARE(wiz->Label8->text(), QStringLiteral("目标位置：甲 (idprefix: 0101 )"));

        // Start with nothing listed: a search that found files, then one
        // that found none.
        click(wiz->cmdNext);
        click(wiz->cmdNext);
        QVERIFY(!wiz->cmdNext->isEnabled());
        QTemporaryDir dir;
        testfiles::writeFile(dir.filePath(QStringLiteral("x/a.txt")), "a");
        QDir().mkpath(dir.filePath(QStringLiteral("empty")));
        typeFolder(wiz, dir.filePath(QStringLiteral("x")));
        typeFolder(wiz, dir.filePath(QStringLiteral("empty")));
        QCOMPARE(wiz->lvwList->topLevelItemCount(), 0);
        click(wiz->cmdNext);
        click(wiz->cmdNext);
        QCOMPARE(wiz->currentStep(), 4);
        click(wiz->cmdStart2Import);
        QCOMPARE(boxes.prompts().last(), QStringLiteral("没有选择任何文件，请点击“浏览”重新搜索文件"));
        QCOMPARE(boxes.seen.last().style, vbCritical);
        QVERIFY(wiz->cmdStart2Import->isEnabled());

        // On the last page only Cancel leads on.
        QVERIFY(!wiz->cmdBack->isEnabled());
        click(wiz->cmdCancel);
        QTRY_VERIFY_WITH_TIMEOUT(!f.wizard(), 60000);

        // Files listed and none ticked: the wizard closes.
        f.w->menus.Data_ImportFiles->trigger();
        wiz = f.wizard();
        QVERIFY(wiz);
        click(wiz->cmdNext);
        click(wiz->cmdNext);
        typeFolder(wiz, dir.filePath(QStringLiteral("x")));
        QCOMPARE(wiz->lvwList->topLevelItemCount(), 1);
        click(wiz->cmdNext);
        click(wiz->cmdNext);
        QCOMPARE(wiz->currentStep(), 4);
        QSignalSpy closed(wiz, &frmImportFiles::unloaded);
        click(wiz->cmdStart2Import);
        QCOMPARE(boxes.prompts().last(), QStringLiteral("请选择需要添加的文件！"));
        QCOMPARE(closed.size(), 1);
        // Nothing imported: the main window stands where it stood.
        QVERIFY(f.w->isEnabled());
        QCOMPARE(SysSettings.LastNode, lastNode);
        QCOMPARE(f.w->TreeView->selectedKey(), QStringLiteral("C02"));
        QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM tblCategory")), QStringList{QStringLiteral("3")});
    }

    // A pipe among the documents is never listed, and one that takes the
    // place of a listed file is refused without a wait: the files around it
    // are imported.
    void pipesAreNotWaitedFor()
    {
        Fixture f;
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("in"));
        testfiles::writeFile(root + QStringLiteral("/a.htm"), "<title>A</title><p>a</p>");
        testfiles::writeFile(root + QStringLiteral("/b.txt"), "B\nb");
        testfiles::writeFile(root + QStringLiteral("/c.txt"), "C\nc");
        QVERIFY(makePipe(root + QStringLiteral("/pipe.htm")));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/sub")) && makePipe(root + QStringLiteral("/sub/pipe.txt")));
        frmImportFiles* wiz = openOnFilesPage(f);
        QVERIFY(wiz);
        typeFolder(wiz, root);
        QCOMPARE(listed(wiz), (QStringList{QStringLiteral("a.htm"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
        wiz->lvwList->findChild<QAction*>(QStringLiteral("mnuList_CheckAll"))->trigger();
        QVERIFY(QFile::remove(root + QStringLiteral("/b.txt")));
        QVERIFY(makePipe(root + QStringLiteral("/b.txt")));
        click(wiz->cmdNext);
        click(wiz->cmdNext);
        MessageBoxes boxes;
        QSignalSpy finished(wiz, &frmImportFiles::importFinished);
        click(wiz->cmdStart2Import);
        QVERIFY(waitUntil([&] { return finished.size() == 1; }));
        QCOMPARE(finished.first().first().toInt(), 2);
        QVERIFY(wiz->lblInfo->text().endsWith(QStringLiteral("1 个文件未能导入。")));
        // Named with its reason, not only counted.
        const QString pipe = root + QStringLiteral("/b.txt");
        QCOMPARE(boxes.prompts(), QStringList{QStringLiteral("以下文件未能导入：\r\n") + pipe + QStringLiteral("：无法读取文件：") + pipe});
        QCOMPARE(f.rows(QStringLiteral("SELECT Title FROM tblMain ORDER BY ID")),
                 (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    }

    // While a document is read beside the window (a converter that does not
    // end), the wizard answers: its Cancel stops the import at once, and
    // what was imported before stays.
    void cancelAnswersWhileADocumentIsRead()
    {
        QTemporaryDir bin;
        const QString started = bin.filePath(QStringLiteral("started"));
        testfiles::writeFile(bin.filePath(QStringLiteral("soffice")),
                             QStringLiteral("#!/bin/sh\ntouch '%1'\nexec sleep 600\n").arg(started).toUtf8());
        QFile::setPermissions(bin.filePath(QStringLiteral("soffice")), QFile::ReadOwner | QFile::ExeOwner);
        PathOverride path(bin.path() + QLatin1Char(':') + QString::fromLocal8Bit(qgetenv("PATH")));

        MessageBoxes boxes;
        Fixture f;
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("in"));
        testfiles::writeFile(root + QStringLiteral("/a.htm"), "<title>A</title><p>a</p>");
        testfiles::writeFile(root + QStringLiteral("/b.rtf"), rtfDocument());
        testfiles::writeFile(root + QStringLiteral("/c.txt"), "C\nc");
        frmImportFiles* wiz = openOnFilesPage(f);
        QVERIFY(wiz);
        typeFolder(wiz, root);
        QCOMPARE(listed(wiz), (QStringList{QStringLiteral("a.htm"), QStringLiteral("b.rtf"), QStringLiteral("c.txt")}));
        wiz->lvwList->findChild<QAction*>(QStringLiteral("mnuList_CheckAll"))->trigger();
        click(wiz->cmdNext);
        click(wiz->cmdNext);
        QSignalSpy closed(wiz, &frmImportFiles::unloaded);
        bool answered = false;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, wiz, [&] {
            // Inside the import: once the converter runs (and does not end),
            // the wizard takes the click on Cancel.
            if (!QFile::exists(started))
                return;
            watch.stop();
            answered = wiz->lblFileName->text() == QStringLiteral("b.rtf");
            click(wiz->cmdCancel);
        });
        watch.start();
        click(wiz->cmdStart2Import);
        QVERIFY(waitUntil([&] { return closed.size() == 1; }));
        QVERIFY(answered);
        QCOMPARE(f.rows(QStringLiteral("SELECT Title FROM tblMain")), QStringList{QStringLiteral("A")});
        QVERIFY(boxes.shown(QStringLiteral("已导入的 1 个文件")));
        QVERIFY(f.w->isEnabled());
    }

    // The single page import: a pipe chosen in place of a page is refused
    // at once; a page becomes a record with the picture beside it stored.
    void singlePageImport()
    {
        Fixture f;
        MessageBoxes boxes;
        QTemporaryDir dir;
        const QString pipe = dir.filePath(QStringLiteral("pipe.htm"));
        QVERIFY(makePipe(pipe));
        QTimer poll;
        testfiles::answerFileDialog(pipe, poll);
        f.w->menus.File_Import_Html->trigger();
        QCOMPARE(boxes.prompts(), QStringList{QStringLiteral("导入失败：无法读取文件：") + pipe});
        QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM tblMain")), QStringList{QStringLiteral("0")});

        const QString page = testfiles::writeFile(dir.filePath(QStringLiteral("p.htm")),
                                                  "<title>页</title><p>正文</p><img src=\"pics/a.gif\">");
        testfiles::writeFile(dir.filePath(QStringLiteral("pics/a.gif")), "GIF89a");
        QTimer poll2;
        testfiles::answerFileDialog(page, poll2);
        f.w->menus.File_Import_Html->trigger();
        const QStringList row = f.rows(QStringLiteral("SELECT Title, Content FROM tblMain"));
        QCOMPARE(row.size(), 1);
        QVERIFY(row.first().startsWith(QStringLiteral("页|")));
        const QRegularExpressionMatch stored = QRegularExpression(QStringLiteral("src=\"(\\d{17}\\.gif)\"")).match(row.first());
        QVERIFY(stored.hasMatch());
        QCOMPARE(testfiles::readFile(QDir(ProjectAttachmentFolder(SysSettings.LastProject)).filePath(stored.captured(1))),
                 QByteArray("GIF89a"));
        QVERIFY(!QApplication::overrideCursor());
    }

    // The wizard has no minimise box, but a window manager may draw one all
    // the same (openbox does, whatever the window asks): minimised, it would
    // leave the user a disabled main window and nothing to click. It comes
    // back at once, in front, and the main window stays disabled under it.
    void minimisedWizardComesBack()
    {
        Fixture f;
        clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(QStringLiteral("C01")));
        f.w->menus.Data_ImportFiles->trigger();
        frmImportFiles* wiz = f.wizard();
        QVERIFY(wiz && wiz->isVisible());
        QVERIFY(!(wiz->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // What the window manager's minimise button asks of the window.
        wiz->setWindowState(Qt::WindowMinimized);
        QVERIFY(wiz->isMinimized());
        QTRY_VERIFY_WITH_TIMEOUT(!wiz->isMinimized() && wiz->isVisible(), 60000);
        QVERIFY(!f.w->isEnabled());
        click(wiz->cmdCancel);
        QTRY_VERIFY_WITH_TIMEOUT(f.w->isEnabled(), 60000);
    }

    // A target without a free code left is refused at the start, and the
    // first page lets the user choose another.
    void fullTargetRefused()
    {
        Fixture f;
        for (int i = 0; i < 100; ++i)
            QVERIFY(CurrentDB.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category) VALUES (?, ?)"),
                                      {QStringLiteral("02%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("c%1").arg(i)}));
        f.w->TreeView->Fill_TreeCategories();
        QTemporaryDir dir;
        testfiles::writeFile(dir.filePath(QStringLiteral("in/a.txt")), "A\nbody");
        clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(QStringLiteral("C02")));
        f.w->menus.Data_ImportFiles->trigger();
        frmImportFiles* wiz = f.wizard();
        QVERIFY(wiz);
        QCOMPARE(NewCategoryID.toString(), QString());
        QCOMPARE(wiz->importPrefix(), QString());
        click(wiz->cmdNext);
        click(wiz->cmdNext);
        typeFolder(wiz, dir.filePath(QStringLiteral("in")));
        wiz->lvwList->findChild<QAction*>(QStringLiteral("mnuList_CheckAll"))->trigger();
        click(wiz->cmdNext);
        click(wiz->cmdNext);
        QCOMPARE(wiz->currentStep(), 4);
        MessageBoxes boxes;
        click(wiz->cmdStart2Import);
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY(boxes.prompts().first().startsWith(QStringLiteral("无法在所选位置建立导入分类")));
        QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM tblMain")), QStringList{QStringLiteral("0")});
        QVERIFY(wiz->cmdBack->isEnabled() && wiz->cmdStart2Import->isEnabled());
        for (int i = 0; i < 4; ++i)
            click(wiz->cmdBack);
        clickNode(wiz->TreeView, wiz->TreeView->nodeByKey(QStringLiteral("C01")));
        for (int i = 0; i < 4; ++i)
            click(wiz->cmdNext);
        QCOMPARE(wiz->currentStep(), 4);
        QSignalSpy finished(wiz, &frmImportFiles::importFinished);
        click(wiz->cmdStart2Import);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QCOMPARE(f.rows(QStringLiteral("SELECT ClassID, Title FROM tblMain")), QStringList{QStringLiteral("0101|A")});
    }

    // Another program holding the project's database (a database browser):
    // a start under its exclusive lock, a writer's lock held through the
    // import, a reader's that keeps the commit out. The user is told the
    // file is held, never that it is damaged; every document not written is
    // named with that reason, and nothing of the import stays.
    void aDatabaseHeldByAnotherProgramIsSaidAndEveryDocumentNamed_data()
    {
        QTest::addColumn<QString>("hold");
        QTest::addColumn<bool>("starts");
        QTest::newRow("exclusive before the start") << QStringLiteral("BEGIN EXCLUSIVE") << false;
        QTest::newRow("a writer through the import") << QStringLiteral("BEGIN IMMEDIATE") << true;
        QTest::newRow("a reader through the import") << QStringLiteral("BEGIN") << true;
    }
    void aDatabaseHeldByAnotherProgramIsSaidAndEveryDocumentNamed()
    {
        QFETCH(QString, hold);
        QFETCH(bool, starts);
        Fixture f;
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("in"));
        const QStringList names{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")};
        for (const QString& name : names)
            testfiles::writeFile(folder + QLatin1Char('/') + name, name.toUtf8() + "\nbody");
        clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(QStringLiteral("C01")));
        f.w->menus.Data_ImportFiles->trigger();
        frmImportFiles* wiz = f.wizard();
        QVERIFY(wiz);
        click(wiz->cmdNext);
        click(wiz->cmdNext);
        typeFolder(wiz, folder);
        wiz->lvwList->findChild<QAction*>(QStringLiteral("mnuList_CheckAll"))->trigger();
        click(wiz->cmdNext);
        click(wiz->cmdNext);
        QCOMPARE(wiz->currentStep(), 4);

        Database other;
        QVERIFY(other.open(CurrentDB.path()));
        QVERIFY(other.execute(hold));
        // A reader's lock is taken by its first read.
        QVERIFY(other.scalar(QStringLiteral("SELECT count(*) FROM tblMain")).isValid());
        MessageBoxes boxes;
        QSignalSpy finished(wiz, &frmImportFiles::importFinished);
        click(wiz->cmdStart2Import);
        if (starts)
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 180000);
        QVERIFY(other.execute(QStringLiteral("ROLLBACK")));
        other.close();

        const QString held = QStringLiteral("项目数据库正被另一个程序占用");
        QCOMPARE(boxes.seen.size(), 1);
        const QString told = boxes.prompts().first();
        QVERIFY2(told.contains(held) && !told.contains(QStringLiteral("损坏")), qPrintable(told));
        if (!starts) {
            QVERIFY2(told.startsWith(QStringLiteral("无法在所选位置建立导入分类")), qPrintable(told));
            QVERIFY(wiz->cmdStart2Import->isEnabled());
        } else {
            QCOMPARE(finished.first().first().toInt(), 0);
            QVERIFY2(!told.contains(QStringLiteral("另有")), qPrintable(told));
            for (const QString& name : names)
                QVERIFY2(told.contains(QDir::toNativeSeparators(folder + QLatin1Char('/') + name) + QStringLiteral("：") + held),
                         qPrintable(told));
            QVERIFY2(wiz->lblInfo->text().contains(QStringLiteral("3 个文件未能导入")), qPrintable(wiz->lblInfo->text()));
        }
        QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM tblMain")), QStringList{QStringLiteral("0")});
        QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM tblAttachment")), QStringList{QStringLiteral("0")});
        QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM tblCategory")), QStringList{QStringLiteral("3")});
    }
};

int main(int argc, char** argv)
{
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    TestImportWizard t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_import_wizard.moc"
