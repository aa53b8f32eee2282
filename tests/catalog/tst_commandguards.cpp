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
        QTest::addColumn<bool>("importOk");
        QTest::addColumn<bool>("exportOk");
        QTest::addColumn<QString>("exportMessage");
        QTest::newRow("root takes the recycle bin too") << "C" << true << true << "";
        QTest::newRow("category with records below") << "C01" << true << true << "";
        QTest::newRow("empty category") << "C02" << true << false << "空记录集，导出任务失败！";
        QTest::newRow("sub-category itself") << "C0101" << true << true << "";
        QTest::newRow("transfer category") << "D" << false << false << "导出源无效！";
        QTest::newRow("recycle bin") << "E" << false << false << "导出源无效！";
    }
    void guards()
    {
        QFETCH(QString, key);
        QFETCH(bool, importOk);
        QFETCH(bool, exportOk);
        QFETCH(QString, exportMessage);
        TestHome home;
        home.createCurrentProject("P");
        QVERIFY(Load_DB());
        CurrentDB.execute("INSERT INTO tblCategory (ClassID, Category) VALUES ('01','a'), ('0101','b'), ('02','c')");
        CurrentDB.execute("INSERT INTO tblMain (ClassID, Title) VALUES ('0101','x'), ('99','binned')");
        MessageBoxes boxes;
        QList<MsgBoxRequest>& shown = boxes.seen;
        QCOMPARE(CheckImportTarget(key), importOk);
        if (!importOk) {
            QCOMPARE(shown.last().prompt, QStringLiteral("导入目标无效！"));
            QCOMPARE(shown.last().style, int(vbOKOnly));
        }
        shown.clear();
        QCOMPARE(CheckExportSource(key), exportOk);
        QCOMPARE(shown.isEmpty() ? QString() : shown.last().prompt, exportMessage);
    }

    void onlyRecycledRecordsStillExportFromRoot()
    {
        TestHome home;
        home.createCurrentProject("P");
        QVERIFY(Load_DB());
        CurrentDB.execute("INSERT INTO tblMain (ClassID, Title) VALUES ('99','binned')");
        QVERIFY(CheckExportSource("C"));
    }

    void nothingWithoutProject()
    {
        TestHome home;
        MessageBoxes boxes;
        QVERIFY(!CheckImportTarget("D"));
        QVERIFY(!CheckExportSource("E"));
        QVERIFY(boxes.seen.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCommandGuards)
#include "tst_commandguards.moc"
