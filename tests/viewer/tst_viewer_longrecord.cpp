// A long record in the viewer printed a part at a time, as the main program
// prints it: every paragraph once, in order, and the record shown whole
// again. Driven through the real window.
#include "DiskFixture.h"
#include "ViewerInput.h"
#include "ViewerRun.h"
#include "../support/PrintedParts.h"

#include "platform/browser/WebBrowser.h"
#include "viewer/DiskListModel.h"

#include <QLabel>
#include <QPdfDocument>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTimer>

using namespace vnk;
using namespace vnk::viewer;

class TestViewerLongRecord : public QObject {
    Q_OBJECT
private slots:
    void printedInParts_data()
    {
        QTest::addColumn<bool>("inSections");
        QTest::addColumn<QString>("storedTemplate");   // empty: the built-in page
        QTest::addColumn<QString>("paragraphsShown");  // where the record's paragraphs stand
        QTest::addColumn<QStringList>("head");         // each once, on the first sheet
        QTest::addColumn<QStringList>("foot");         // each once, on the last sheet
        const QStringList builtInFoot{QStringLiteral("其他信息"), QStringLiteral("资料来源")};
        QTest::newRow("paragraphs") << false << QString() << QStringLiteral("#content p") << QStringList()
                                    << builtInFoot;
        QTest::newRow("page in one block") << true << QString() << QStringLiteral("#content p") << QStringList()
                                           << builtInFoot;
        // A category's own stored page: no script of its runs, ours does.
        QTest::newRow("stored template")
            << false
            << QStringLiteral("<html><head><title>t</title></head><body><p>template head</p><h3>$Title$</h3>"
                              "<div class='record'>$Content$</div><p>template foot</p></body></html>")
            << QStringLiteral("div.record p") << QStringList{QStringLiteral("template head")}
            << QStringList{QStringLiteral("template foot")};
    }
    // 打印 of a long record: the box names the parts; laid out as the print
    // lays them out, they hold every paragraph once and in order, and their
    // sheets are those of the file. The record shows whole again.
    void printedInParts()
    {
        QFETCH(bool, inSections);
        QFETCH(QString, storedTemplate);
        QFETCH(QString, paragraphsShown);
        QFETCH(QStringList, head);
        QFETCH(QStringList, foot);
        const int count = 4200;
        DiskFixture disk;
        disk.writeIni({{"DatabaseName", QStringLiteral("长资料")}});
        if (storedTemplate.isEmpty()) {
            disk.addCategory("01", QStringLiteral("记录"));
        } else {
            disk.addTemplate("654321", storedTemplate);
            disk.addCategory("01", QStringLiteral("记录"), "654321");
        }
        const QString body = printedparts::paragraphs(count, inSections);
        disk.addRecord({"01", QStringLiteral("长记录 LONGRECORD"),
                        inSections ? QStringLiteral("<div class=\"document\"><h1>手册</h1>") + body + QStringLiteral("</div>")
                                   : body});
        disk.seal();
        ViewerRun run(disk);
        run.clickSplash();
        QTRY_VERIFY_WITH_TIMEOUT(run.main && run.main->isVisible(), 60000);
        frmMain& w = run.window();
        clickNode(w, QStringLiteral("C01"));
        QTRY_COMPARE_WITH_TIMEOUT(w.listModel()->rowCount(), 1, 60000);
        clickRow(w, 0);
        const QString shownWhole = printedparts::allParagraphsInOrder(paragraphsShown, count);
        QTRY_VERIFY_WITH_TIMEOUT(w.webBrowser->isDocumentComplete() && w.webBrowser->evaluate(shownWhole).toBool(), 300000);

        MessageBoxes boxes;
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("长记录.pdf"));
        PrintDialogAnswer dialog(pdf);
        QStringList steps;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            auto* step = w.printBox() ? w.printBox()->findChild<QLabel*>(QStringLiteral("printStep")) : nullptr;
            if (step && (steps.isEmpty() || steps.last() != step->text()))
                steps.append(step->text());
        });
        watch.start(10);
        clickAction(w.Toolbar, QStringLiteral("Print"));
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.prompts().filter(QStringLiteral("打印完成")).isEmpty(), 300000);
        watch.stop();
        QCOMPARE(dialog.shown(), 1);
        QVERIFY2(!steps.filter(QRegularExpression(QStringLiteral("^第 [3-9] / \\d+ 部分"))).isEmpty(),
                 qPrintable(steps.join('\n')));
        QVERIFY(w.webBrowser->evaluate(shownWhole).toBool());
        QPdfDocument file;
        QCOMPARE(file.load(pdf), QPdfDocument::Error::None);

        QStringList sheets;
        int parts = 0;
        printedparts::sheetsOf(w.webBrowser, w.webBrowser->printer()->pageLayout(), &sheets, &parts);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(parts >= 3);
        QCOMPARE(file.pageCount(), sheets.size());
        printedparts::everyParagraphOnce(sheets, count);
        // The head once, on the first sheet; the foot once, on the last.
        const QString all = sheets.join(QString());
        for (const QString& mark : head) {
            QCOMPARE(all.count(mark), 1);
            QVERIFY2(sheets.first().contains(mark), qPrintable(mark));
        }
        // The title's letters may come out one a line.
        const auto capitals = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("[^A-Z]"))); };
        QCOMPARE(capitals(all).count(QStringLiteral("LONGRECORD")), 1);
        QVERIFY(capitals(sheets.first()).contains(QStringLiteral("LONGRECORD")));
        for (const QString& mark : foot) {
            QCOMPARE(all.count(mark), 1);
            QVERIFY2(sheets.last().contains(mark), qPrintable(mark));
        }
        QVERIFY(w.webBrowser->evaluate(shownWhole).toBool());
    }
};

VIEWER_TEST_MAIN(TestViewerLongRecord)
#include "tst_viewer_longrecord.moc"
