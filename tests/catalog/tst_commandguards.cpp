/*
 * Checks CheckImportTarget and CheckExportSource against category-tree keys in a freshly seeded
 * project, reading back the prompts each guard raises. Each test builds a TestHome, creates
 * project "P", calls Load_DB and inserts rows through CurrentDB before calling a guard. The guards
 * test is data-driven: each row pairs a key with the expected import prompt and the expected
 * export result and prompt. Without a loaded project, both guards refuse without showing anything.
 */
#include "TestDialogs.h"
#include "TestHome.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "catalog/CommandGuards.h"
#include "platform/Forms.h"

#include <QtTest>

using namespace vnk;

class TestCommandGuards : public QObject {
    Q_OBJECT
private slots:
    void guards_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("importMessage");
        QTest::addColumn<bool>("exportOk");
        QTest::addColumn<QString>("exportMessage");
        // Every import refusal shares this prefix and newline, followed by a case-specific reason.
        const QString refused = QStringLiteral("导入目标无效！\n");
        QTest::newRow("root takes the recycle bin too") << "C" << "" << true << "";
        // ClassID '01' holds no record itself; export passes only because '0101' below it holds
        // 'x'.
        QTest::newRow("category with records below") << "C01" << "" << true << "";
        QTest::newRow("empty category") << "C02" << "" << false << "空记录集，导出任务失败！";
        QTest::newRow("sub-category itself") << "C0101" << "" << true << "";
        QTest::newRow("transfer category") << "D"
                                            << refused + "中转站中不能建立分类：请选中其他分类作为导入目标。" << false
                                            << "导出源无效！";
        QTest::newRow("recycle bin") << "E" << refused + "回收站中不能导入数据：请选中其他分类作为导入目标。" << false
                                     << "导出源无效！";
        // C03 has no tblCategory row, so import names the missing category while export reports an
        // empty record set instead.
        QTest::newRow("category gone") << "C03" << refused + "所选分类已不在项目中：请重新选中导入的目标分类。" << false
                                       << "空记录集，导出任务失败！";
    }
    void guards()
    {
        QFETCH(QString, key);
        QFETCH(QString, importMessage);
        QFETCH(bool, exportOk);
        QFETCH(QString, exportMessage);
        TestHome home;
        home.createCurrentProject("P");
        QVERIFY(Load_DB());
        // Seeds three categories and two records; '99' has no category row and is reached only
        // from the root key.
        CurrentDB.execute("INSERT INTO tblCategory (ClassID, Category) VALUES ('01','a'), ('0101','b'), ('02','c')");
        CurrentDB.execute("INSERT INTO tblMain (ClassID, Title) VALUES ('0101','x'), ('99','binned')");
        MessageBoxes boxes;
        QList<MsgBoxRequest>& shown = boxes.seen;
        QCOMPARE(CheckImportTarget(key), importMessage.isEmpty());
        // Only the last prompt is compared; an empty list yields a null QString, which equals the
        // empty expectation.
        QCOMPARE(shown.isEmpty() ? QString() : shown.last().prompt, importMessage);
        if (!shown.isEmpty())
            QCOMPARE(shown.last().style, int(vbOKOnly));
        // Clearing keeps the import prompt from being read as the export prompt.
        shown.clear();
        QCOMPARE(CheckExportSource(key), exportOk);
        QCOMPARE(shown.isEmpty() ? QString() : shown.last().prompt, exportMessage);
    }

    // No category chosen: the import says so.
    void importWithoutAChosenCategory()
    {
        TestHome home;
        home.createCurrentProject("P");
        QVERIFY(Load_DB());
        MessageBoxes boxes;
        // A null key means no category is chosen, and exactly one prompt is expected.
        QVERIFY(!CheckImportTarget(QString()));
        QCOMPARE(boxes.prompts(), QStringList{QStringLiteral("导入目标无效！\n没有选中分类：请先在分类树中选中导入的目标分类。")});
    }

    void onlyRecycledRecordsStillExportFromRoot()
    {
        TestHome home;
        home.createCurrentProject("P");
        QVERIFY(Load_DB());
        CurrentDB.execute("INSERT INTO tblMain (ClassID, Title) VALUES ('99','binned')");
        // The only record has ClassID '99', yet export from root still passes.
        QVERIFY(CheckExportSource("C"));
    }

    void nothingWithoutProject()
    {
        TestHome home;
        MessageBoxes boxes;
        QVERIFY(!CheckImportTarget("D"));
        QVERIFY(!CheckExportSource("E"));
        // Keys D and E prompt when a project is loaded, but here both guards refuse silently.
        QVERIFY(boxes.seen.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCommandGuards)
#include "tst_commandguards.moc"
