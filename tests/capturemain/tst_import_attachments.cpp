// The batch import wizard keeping each document as its record's attachment,
// through the real main window: a copy that cannot be stored is named, a
// file of hundreds of megabytes is imported by its start and copied beside
// the window, a stop in the middle leaves only files that rows name, and
// the main list keeps its rows while the import runs.
#include "MainWindowFixture.h"
#include "ProcessMemory.h"
#include "SmallFileSystem.h"
#include "TestDialogs.h"
#include "TestFiles.h"
#include "TestWait.h"
#include "../capture/CaptureFixtures.h"
#include "app/mainwindow/MainStatusBar.h"
#include "app/mainwindow/frmMain.h"
#include "capture/DocumentText.h"
#include "capture/CaptureCommands.h"
#include "capture/frmFloatWindow.h"
#include "capture/frmImportFiles.h"
#include "capture/frmSaveOptions.h"
#include "core/projects/ProjectCommands.h"
#include "core/projects/ProjectStore.h"
#include "platform/MainHold.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "controls/commandbutton/CommandButton.h"
#include "core/AttachmentParts.h"
#include "platform/browser/DocScheme.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>
#include <sys/mount.h>

using namespace vnk;
using namespace capturefixtures;

namespace {

struct Fixture : MainWindowFixture {
    Fixture() : MainWindowFixture(QStringLiteral("('01','甲'), ('02','乙')")) {}
    frmImportFiles* wizard() const { return w->findChild<frmImportFiles*>(); }
    QString attachments() const { return ProjectAttachmentFolder(QStringLiteral("P")); }
    // The attachment folder holds exactly the files the rows name.
    void filesMatchRows() const
    {
        QStringList named = rows(QStringLiteral("SELECT FileName FROM tblAttachment"));
        named.sort();
        QCOMPARE(QDir(attachments()).entryList(QDir::Files | QDir::Hidden, QDir::Name), named);
    }
};

// Opens the wizard on category `key` of the main tree, searches `folder`,
// ticks every file found and steps to the last page.
frmImportFiles* wizardReadyFor(Fixture& f, const QString& key, const QString& folder)
{
    clickNode(f.w->TreeView, f.w->TreeView->nodeByKey(key));
    f.w->menus.Data_ImportFiles->trigger();
    frmImportFiles* wiz = f.wizard();
    if (!wiz)
        return nullptr;
    click(wiz->cmdNext);
    click(wiz->cmdNext);
    QSignalSpy searched(wiz, &frmImportFiles::searchFinished);
    wiz->icboDirs->setFocus();
    typeInto(wiz->icboDirs, folder);
    if (!waitUntil([&] { return !searched.isEmpty() && wiz->cmdBrowse->isEnabled(); }, 60000))
        return nullptr;
    wiz->lvwList->findChild<QAction*>(QStringLiteral("mnuList_CheckAll"))->trigger();
    click(wiz->cmdNext);
    click(wiz->cmdNext);
    return wiz->currentStep() == 4 ? wiz : nullptr;
}

// `count` small text documents in `folder`, each its own title.
void writeDocuments(const QString& folder, int count)
{
    for (int i = 0; i < count; ++i)
        testfiles::writeFile(folder + QStringLiteral("/d%1.txt").arg(i, 3, 10, QLatin1Char('0')),
                             QStringLiteral("文档 %1\n正文").arg(i).toUtf8());
}

} // namespace

class TestImportAttachments : public QObject {
    Q_OBJECT
private slots:
    // A full disk under the attachment folder: every record comes in, the
    // one whose file could not be stored is named with the reason in a box
    // and counted under the totals, and nothing of its copy stays.
    void recordsWithoutTheirFileNamed()
    {
        SmallFileSystem small(256 * 1024);
        if (!small.ok())
            QSKIP(qPrintable(small.why()));
        Fixture f;
        QDir().mkpath(f.attachments());
        QCOMPARE(::mount(QFile::encodeName(small.path()).constData(), QFile::encodeName(f.attachments()).constData(), nullptr,
                         MS_BIND, nullptr),
                 0);
        const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(f.attachments()).constData(), MNT_DETACH); });
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("docs"));
        testfiles::writeFile(root + QStringLiteral("/a.txt"), "Alpha\nbody");
        const QString big = testfiles::writeFile(root + QStringLiteral("/b.txt"), "Beta\n" + QByteArray(512 * 1024, 'x'));
        testfiles::writeFile(root + QStringLiteral("/c.txt"), "Gamma\nbody");
        MessageBoxes boxes;
        frmImportFiles* wiz = wizardReadyFor(f, QStringLiteral("C01"), root);
        QVERIFY(wiz);
        QVERIFY(wiz->Check1->isChecked());
        QSignalSpy finished(wiz, &frmImportFiles::importFinished);
        click(wiz->cmdStart2Import);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 120000);
        QCOMPARE(f.rows(QStringLiteral("SELECT Title FROM tblMain ORDER BY ID")),
                 (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
        QCOMPARE(f.rows(QStringLiteral("SELECT FileTitle FROM tblAttachment ORDER BY FileTitle")),
                 (QStringList{QStringLiteral("a.txt"), QStringLiteral("c.txt")}));
        QVERIFY2(wiz->lblInfo->text().contains(QStringLiteral("1 篇文章导入时未能保存附件。")), qPrintable(wiz->lblInfo->text()));
        QCOMPARE(boxes.prompts().size(), 1);
        const QString box = boxes.prompts().first();
        QVERIFY2(box.startsWith(QStringLiteral("以下文章已导入，但文件未能作为附件保存：\r\nBeta（") + big
                                + QStringLiteral("）：磁盘空间不足")),
                 qPrintable(box));
        f.filesMatchRows();
        click(wiz->cmdCancel);
    }

    // A text file of 256 MB among small ones: its record holds its start,
    // cut and marked, its copy is stored whole beside the window, and the
    // program's memory grows by a fraction of the file (whole, it took
    // several times the file). A second import stopped while such a file
    // is copied leaves no part of it: the folder holds what rows name.
    void largeFileImportedByItsStart()
    {
        MessageBoxes boxes; // the stop says what it kept
        Fixture f;
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("big"));
        testfiles::writeFile(root + QStringLiteral("/a.txt"), "Alpha\nbody");
        const QString big = testfiles::writeFile(root + QStringLiteral("/b.txt"), "Big one\nstart of it\n");
        const qint64 size = qint64(256) << 20;
        QVERIFY(QFile(big).resize(size));
        frmImportFiles* wiz = wizardReadyFor(f, QStringLiteral("C01"), root);
        QVERIFY(wiz);
        const qint64 before = processStatusBytes("VmRSS:");
        QSignalSpy finished(wiz, &frmImportFiles::importFinished);
        click(wiz->cmdStart2Import);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 240000);
        const qint64 grown = processStatusBytes("VmHWM:") - before;
        QVERIFY2(grown < (200 << 20), qPrintable(QStringLiteral("memory grew by %1 MB").arg(grown >> 20)));
        QCOMPARE(finished.first().first().toInt(), 2);
        // The start of the file, then its NUL bytes up to the body's length, then the mark.
        const QString content =
            CurrentDB.scalar(QStringLiteral("SELECT Content FROM tblMain WHERE Title = 'Big one'")).toString();
        QVERIFY2(content.startsWith(QStringLiteral("start&nbsp;of&nbsp;it<BR>")), qPrintable(content.left(40)));
        QVERIFY(content.endsWith(QStringLiteral("\u2026\u2026")));
        QVERIFY(content.size() < 2 * kMaxImportedBody);
        const QString stored = f.rows(QStringLiteral("SELECT FileName FROM tblAttachment WHERE FileTitle = 'b.txt'")).value(0);
        QCOMPARE(QFileInfo(f.attachments() + QLatin1Char('/') + stored).size(), size);
        f.filesMatchRows();
        click(wiz->cmdCancel);
        QTRY_VERIFY_WITH_TIMEOUT(!f.wizard(), 60000);

        // Again, stopped as soon as the large file is being copied.
        CurrentDB.execute(QStringLiteral("DELETE FROM tblAttachment"));
        CurrentDB.execute(QStringLiteral("DELETE FROM tblMain"));
        for (const QString& name : QDir(f.attachments()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(f.attachments() + QLatin1Char('/') + name);
        wiz = wizardReadyFor(f, QStringLiteral("C02"), root);
        QVERIFY(wiz);
        QSignalSpy closed(wiz, &frmImportFiles::unloaded);
        click(wiz->cmdStart2Import);
        QTRY_VERIFY_WITH_TIMEOUT(closed.size() == 1 || wiz->lblFileName->text() == QStringLiteral("b.txt"), 120000);
        if (closed.isEmpty())
            click(wiz->cmdCancel);
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 120000);
        QVERIFY(f.w->isEnabled());
        f.filesMatchRows();
        for (const QString& name : QDir(f.attachments()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!isAttachmentPartName(name), qPrintable(name));
    }

    // While the import runs, the category in view keeps listing its rows
    // (the imported ones joining them), and the status bar counts them
    // against the project's total, which includes the new records after.
    void mainListKeepsItsRows()
    {
        Fixture f;
        for (int i = 0; i < 30; ++i)
            QVERIFY(CurrentDB.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, TimeCreate, TimeEdit) VALUES "
                                                     "(?, '01', ?, '2024-01-01 10:00:00', '2024-01-01 10:00:00')"),
                                      {QStringLiteral("202401010000%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("旧 %1").arg(i)}));
        // The project as opened: 30 records counted.
        f.w->TreeView->Fill_TreeCategories();
        RecordTotal = 30;
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("many"));
        for (int i = 0; i < 120; ++i)
            testfiles::writeFile(root + QStringLiteral("/d%1.txt").arg(i, 3, 10, QLatin1Char('0')),
                                 QStringLiteral("文档 %1\n正文").arg(i).toUtf8());
        frmImportFiles* wiz = wizardReadyFor(f, QStringLiteral("C01"), root);
        QVERIFY(wiz);
        QCOMPARE(f.w->ListView->rowCount(), 30);
        QStringList during;
        connect(wiz, &frmImportFiles::fileImported, wiz, [&](int n) {
            if (n % 30 == 0)
                during << QStringLiteral("%1 %2").arg(f.w->ListView->rowCount()).arg(f.w->StatusBar->text(1));
        });
        QSignalSpy finished(wiz, &frmImportFiles::importFinished);
        click(wiz->cmdStart2Import);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 120000);
        QCOMPARE(during.size(), 4);
        for (const QString& seen : during) {
            const int listed = seen.section(QLatin1Char(' '), 0, 0).toInt();
            QVERIFY2(listed >= 30, qPrintable(seen));
            QVERIFY2(seen.endsWith(QStringLiteral(" Sum: %1 / %2").arg(listed).arg(listed)), qPrintable(seen));
        }
        QCOMPARE(f.w->ListView->rowCount(), 150);
        QCOMPARE(f.w->StatusBar->text(1), QStringLiteral("Sum: 150 / 150"));
        click(wiz->cmdCancel);
        QTRY_VERIFY_WITH_TIMEOUT(!f.wizard(), 60000);
        QCOMPARE(f.w->StatusBar->text(1), QStringLiteral("Sum: 120 / 150"));
    }
    // While the import runs, the floating window's save dialog opens over it
    // and goes again (取消, then 保存), a project switch asked by the user is
    // refused with a word, and one made beneath the job (as an internal
    // reopen would) changes nothing of it: the main window stays held until
    // the wizard closes, and every row and file of the import lands in the
    // project it started on.
    void importKeepsItsProjectAndTheHold()
    {
        Fixture f;
        f.home.createProject(QStringLiteral("S"));
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("many"));
        const int total = 120;
        writeDocuments(root, total);
        f.w->Toolbar->click(9);
        frmFloatWindow* fw = floatWindowOf(f.w.get());
        QVERIFY(fw && fw->isVisible());
        fw->browserCaption = [] { return QStringLiteral("页 - 浏览器"); };
        QMimeData selection;
        selection.setHtml(QStringLiteral("<p>摘录</p>"));
        MessageBoxes boxes;
        frmImportFiles* wiz = wizardReadyFor(f, QStringLiteral("C01"), root);
        QVERIFY(wiz);
        MainHold* hold = MainHold::of(f.w.get());
        const QString prefix = wiz->importPrefix();

        bool interfered = false;
        connect(wiz, &frmImportFiles::fileImported, wiz, [&](int n) {
            if (n != 10)
                return;
            // Between two documents, while the job waits for the next.
            QTimer::singleShot(0, wiz, [&] {
                QCOMPARE(hold->jobNames(), QStringList{QStringLiteral("批量导入")});
                for (const bool save : {false, true}) {
                    dropOn(fw->Image1, &selection);
                    QPointer<frmSaveOptions> d = fw->saveDialog();
                    QVERIFY(d && d->isVisible() && d->isEnabled());
                    QVERIFY(!f.w->isEnabled());
                    click(save ? static_cast<QWidget*>(d->cmdSave) : static_cast<QWidget*>(d->cmdCancel));
                    QTRY_VERIFY_WITH_TIMEOUT(!d || !d->isVisible(), 60000);
                    QVERIFY(!f.w->isEnabled());
                }
                QVERIFY(!f.w->projectCommands->OpenProject(QStringLiteral("S")));
                QVERIFY(boxes.shown(QStringLiteral("“批量导入”正在进行，不能打开其他项目。")));
                QCOMPARE(SysSettings.LastProject, QStringLiteral("P"));
                QVERIFY(openProject(QStringLiteral("S")));
                interfered = true;
            });
        });
        QSignalSpy finished(wiz, &frmImportFiles::importFinished);
        click(wiz->cmdStart2Import);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 120000);
        QVERIFY(interfered);
        QCOMPARE(finished.first().first().toInt(), total);
        QVERIFY(!hold->hasJobs());
        QVERIFY(!f.w->isEnabled()); // the wizard still holds it
        click(wiz->cmdCancel);
        QTRY_VERIFY_WITH_TIMEOUT(f.w->isEnabled(), 60000);

        const auto count = [](const QString& project, const QString& sql, const QVariantList& params = {}) {
            Database db;
            db.open(ProjectDatabaseFile(project));
            return db.scalar(sql, params).toInt();
        };
        QCOMPARE(count(QStringLiteral("P"), QStringLiteral("SELECT count(*) FROM tblMain WHERE ClassID = ?"), {prefix}), total);
        QCOMPARE(count(QStringLiteral("P"), QStringLiteral("SELECT count(*) FROM tblMain WHERE instr(Content, '摘录') > 0")), 1);
        QCOMPARE(count(QStringLiteral("P"), QStringLiteral("SELECT count(*) FROM tblAttachment")), total);
        QCOMPARE(count(QStringLiteral("P"), QStringLiteral("SELECT count(*) FROM tblCategory WHERE ClassID = ?"), {prefix}), 1);
        QCOMPARE(count(QStringLiteral("S"), QStringLiteral("SELECT count(*) FROM tblMain")), 0);
        QCOMPARE(count(QStringLiteral("S"), QStringLiteral("SELECT count(*) FROM tblAttachment")), 0);
        QCOMPARE(QDir(ProjectAttachmentFolder(QStringLiteral("S"))).entryList(QDir::Files | QDir::Hidden).size(), 0);
        QVERIFY(openProject(QStringLiteral("P")));
        f.filesMatchRows();
    }

    // The quit's stop while the import runs (from the main loop, as a close
    // button's question would): the job ends at its next document, tells
    // its outcome, closes as its 取消 does and gives the main window back,
    // and the wait returns; what was imported stays, with exactly its files.
    void stoppedForTheQuit()
    {
        Fixture f;
        MessageBoxes boxes;
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("quit"));
        const int total = 200;
        writeDocuments(root, total);
        QPointer<frmImportFiles> wiz = wizardReadyFor(f, QStringLiteral("C01"), root);
        QVERIFY(wiz);
        MainHold* hold = MainHold::of(f.w.get());
        bool waited = false;
        connect(wiz, &frmImportFiles::fileImported, f.w.get(), [&](int n) {
            if (n == 20)
                QTimer::singleShot(0, f.w.get(), [&] {
                    QCOMPARE(hold->jobNames(), QStringList{QStringLiteral("批量导入")});
                    hold->stopJobsAndWait();
                    waited = true;
                });
        });
        click(wiz->cmdStart2Import);
        QTRY_VERIFY_WITH_TIMEOUT(waited, 120000);
        QVERIFY(!hold->hasJobs());
        QTRY_VERIFY_WITH_TIMEOUT(!wiz, 60000);
        QVERIFY(f.w->isEnabled());
        const int imported = f.rows(QStringLiteral("SELECT count(*) FROM tblMain")).first().toInt();
        QVERIFY2(imported >= 20 && imported < total, qPrintable(QString::number(imported)));
        f.filesMatchRows();
        // Its outcome is told before the window goes with the program.
        QCOMPARE(boxes.prompts(), QStringList{QStringLiteral("批量导入已停止：导入了 %1 个文件，其余 %2 个没有导入。")
                                                  .arg(imported)
                                                  .arg(total - imported)});
    }
};

int main(int argc, char** argv)
{
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    TestImportAttachments t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_import_attachments.moc"
