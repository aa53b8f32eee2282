// The package commands of the main window: the menu items and the tree's
// popup items open the export and import windows, which work on the open
// project and give the main window back when they close.
#include "../exchange/Boxes.h"
#include "../exchange/ProjectFixture.h"
#include "app/mainwindow/frmMain.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "controls/commandbutton/CommandButton.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "exchange/PackageExport.h"
#include "exchange/frmExportXML.h"
#include "exchange/frmImportXML.h"
#include "platform/Forms.h"
#include "platform/browser/DocScheme.h"

#include <QAction>
#include <QScreen>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace vnk;

namespace {


// Replaces whatever the box holds with text, as keystrokes: select-all followed by Delete empties
// it first, so the box ends up with exactly text and not old contents with text added.
void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

// Clicks the middle of the widget's own rectangle, so the press lands on the widget itself and not
// on a child near its edge.
void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

} // namespace

class TestExchangeCommands : public QObject {
    Q_OBJECT
private slots:
    // Runs both exchange windows from the main window in order: the bad source and target first,
    // then an export of C01, then an import of the produced package under the root.
    void exportAndImportFromTheMainWindow()
    {
        TestHome home;
        // Points TMPDIR into the test home, so any temporary folders the export or import make
        // stay there; the folder is created first because it must already exist.
        QDir().mkpath(home.path() + QStringLiteral("/tmp"));
        qputenv("TMPDIR", (home.path() + QStringLiteral("/tmp")).toUtf8());
        {
            // The fixture exists only inside this block, so it is destroyed before the main window
            // opens Proj.
            ProjectFixture p(home, QStringLiteral("Proj"));
            p.category(QStringLiteral("01"), QStringLiteral("Notes"));
            // The content names a picture, and the next store puts a file of that name into the
            // project, so the export has an attachment to carry along.
            p.record({{QStringLiteral("IDKey"), QStringLiteral("20240102030405101")}, {QStringLiteral("ClassID"), QStringLiteral("01")},
                      {QStringLiteral("Title"), QStringLiteral("first")},
                      {QStringLiteral("Content"), QStringLiteral("<img src=\"20240102030405901.png\">")}});
            p.storeFile(QStringLiteral("20240102030405901.png"), "png");
        }
        SetDefaultConfig();
        SysSettings.LastProject = QStringLiteral("Proj");
        frmMain w;
        w.Form_Load({});
        w.show();
        // Boxes starts recording here, so the prompt indexes used below count from the two
        // invalid-target warnings.
        Boxes boxes;

        // The transfer category is no source and no target.
        QVERIFY(w.TreeView->selectKey(QStringLiteral("D")));
        w.menus.Data_ExportData->trigger();
        w.menus.Data_ImportData->trigger();
        // Two triggers, two prompts, in trigger order: the export source check speaks first, then
        // the import target check.
        QCOMPARE(boxes.prompts(), (QStringList{QStringLiteral("导出源无效！"),
                                               QStringLiteral("导入目标无效！\n中转站中不能建立分类：请选中其他分类作为导入目标。")}));
        QVERIFY(w.isEnabled());

        // Export of the category from the menu.
        QVERIFY(w.TreeView->selectKey(QStringLiteral("C01")));
        QVERIFY(w.menus.Data_ExportData->isEnabled());
        w.menus.Data_ExportData->trigger();
        auto* ex = w.findChild<frmExportXML*>();
        QVERIFY(ex);
        // While the export window is open, the main window stays disabled; it is enabled again
        // only after unloaded has fired.
        QVERIFY(!w.isEnabled());
        QCOMPARE(ex->windowTitle(), QStringLiteral("导出 [Notes] 数据。"));
        QSignalSpy exportClosed(ex, &ExchangeWindow::unloaded);
        // A screenshot is taken only when VNK_SHOT_DIR is set; otherwise this step is skipped.
        if (const QString dir = qEnvironmentVariable("VNK_SHOT_DIR"); !dir.isEmpty()) {
            QVERIFY(QTest::qWaitForWindowExposed(ex));
            ex->screen()->grabWindow(0).save(dir + QStringLiteral("/main-with-export.png"));
        }
        const QString out = home.path() + QStringLiteral("/out/");
        QDir().mkpath(out);
        typeInto(ex->InPath, out);
        click(ex->cmdExport);
        QTRY_COMPARE_WITH_TIMEOUT(exportClosed.size(), 1, 60000);
        QVERIFY(w.isEnabled());
        QVERIFY(QFileInfo::exists(out + QStringLiteral("Notes.ZIP")));

        // Import from the tree's popup, with the project root selected: a new
        // top-level container named after the package.
        QVERIFY(w.TreeView->selectKey(QStringLiteral("C")));
        QAction* importItem = w.TreeView->action(QStringLiteral("mnuTreeView_ImportData"));
        QVERIFY(importItem && importItem->isEnabled());
        importItem->trigger();
        // The new category's id is already fixed before the import window shows: "00" under the
        // root, which later becomes node C00.
        QCOMPARE(NewCategoryID.toString(), QStringLiteral("00"));
        QTRY_VERIFY_WITH_TIMEOUT(w.findChild<frmImportXML*>(), 60000);
        auto* im = w.findChild<frmImportXML*>();
        QVERIFY(!w.isEnabled());
        QSignalSpy importClosed(im, &ExchangeWindow::unloaded);
        typeInto(im->InPath, out + QStringLiteral("Notes.ZIP"));
        click(im->cmdImport);
        QTRY_COMPARE_WITH_TIMEOUT(importClosed.size(), 1, 60000);
        QVERIFY(w.isEnabled());
        QCOMPARE(w.TreeView->selectedKey(), QStringLiteral("C00"));
        QCOMPARE(w.TreeView->nodeByKey(QStringLiteral("C00"))->text(0), QStringLiteral("Notes.ZIP"));
        QVERIFY(w.TreeView->nodeByKey(QStringLiteral("C0001")));
        // The record was the project's own: it moved into the imported copy.
        QCOMPARE(CurrentDB.scalar(QStringLiteral("SELECT ClassID FROM tblMain")).toString(), QStringLiteral("0001"));
        QCOMPARE(w.ListView->rowCount(), 1);
        // mid(2) drops the two invalid-target warnings, leaving the export's finish question and
        // the import's finish message.
        QCOMPARE(boxes.prompts().mid(2), (QStringList{QStringLiteral(" 导出作业完成！\r\n\r\n是否打开目标文件夹？"),
                                                    QStringLiteral("导入作业完成！")}));
    }

    // A package of another project's records goes into the open one: the
    // status bar's total is read again, so it counts what came in.
    void theTotalCountsTheImportedRecords()
    {
        TestHome home;
        QDir().mkpath(home.path() + QStringLiteral("/tmp"));
        qputenv("TMPDIR", (home.path() + QStringLiteral("/tmp")).toUtf8());
        // The package lies outside both projects, so the import reads it as a foreign file.
        const QString package = home.path() + QStringLiteral("/Other.ZIP");
        {
            ProjectFixture other(home, QStringLiteral("Other"));
            other.category(QStringLiteral("01"), QStringLiteral("Notes"));
            // Five records whose IDKeys end in 100 to 104, kept apart from Proj's 200 to 202 so
            // the two sets cannot clash.
            for (int i = 0; i < 5; ++i)
                other.record({{QStringLiteral("IDKey"), QStringLiteral("2024010203040510%1").arg(i)},
                              {QStringLiteral("ClassID"), QStringLiteral("01")}, {QStringLiteral("Title"), QStringLiteral("new %1").arg(i)}});
            ExportJob job;
            job.attachmentFolder = other.attachments;
            job.workFolder = home.path() + QStringLiteral("/work");
            job.packagePath = package;
            job.selection.code = QStringLiteral("01");
            // The export runs straight through ExportXMLDB with no window; the enum status is
            // compared as int.
            QCOMPARE(int(ExportXMLDB(*other.db, job).status), int(ExportResult::Ok));
        }
        {
            ProjectFixture p(home, QStringLiteral("Proj"));
            p.category(QStringLiteral("01"), QStringLiteral("Mine"));
            for (int i = 0; i < 3; ++i)
                p.record({{QStringLiteral("IDKey"), QStringLiteral("2024010203040520%1").arg(i)},
                          {QStringLiteral("ClassID"), QStringLiteral("01")}, {QStringLiteral("Title"), QStringLiteral("mine %1").arg(i)}});
        }
        SetDefaultConfig();
        SysSettings.LastProject = QStringLiteral("Proj");
        frmMain w;
        w.Form_Load({});
        w.show();
        Boxes boxes;
        // Before the import the total is just Proj's three records.
        QCOMPARE(w.StatusBar->text(1), QStringLiteral("Sum: 3"));

        QVERIFY(w.TreeView->selectKey(QStringLiteral("C")));
        w.menus.Data_ImportData->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(w.findChild<frmImportXML*>(), 60000);
        auto* im = w.findChild<frmImportXML*>();
        QSignalSpy importClosed(im, &ExchangeWindow::unloaded);
        typeInto(im->InPath, package);
        click(im->cmdImport);
        QTRY_COMPARE_WITH_TIMEOUT(importClosed.size(), 1, 60000);
        QCOMPARE(boxes.prompts(), QStringList{QStringLiteral("导入作业完成！")});
        // 3 own records plus 5 imported give 8.
        QCOMPARE(CurrentDB.scalar(QStringLiteral("SELECT count(*) FROM tblMain")).toInt(), 8);
        // With a category selected the status bar reads "Sum: shown / total": shown is the list's
        // row count and total is the new 8.
        QCOMPARE(w.StatusBar->text(1), QStringLiteral("Sum: %1 / 8").arg(w.ListView->rowCount()));
    }
};

int main(int argc, char** argv)
{
    // Web schemes are registered before the QApplication is built.
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    TestExchangeCommands t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_exchangecommands.moc"
