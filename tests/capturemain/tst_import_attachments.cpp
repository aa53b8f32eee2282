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
#include "capture/frmImportFiles.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "controls/commandbutton/CommandButton.h"
#include "core/AttachmentParts.h"
#include "platform/browser/DocScheme.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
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
};

int main(int argc, char** argv)
{
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    TestImportAttachments t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_import_attachments.moc"
