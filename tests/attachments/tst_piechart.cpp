/*
 * Tests the pie chart of records per top-level category: how records are counted into slices, how
 * slices become script data lines, and how the chart page draws and reacts to the pointer. The
 * tests that need a project build one in a fresh TestHome, and fillProject gives them a known
 * layout. writtenAndComplete lets a test write a page into a WebBrowser and wait until that page
 * has finished loading. The chart is only drawn while SysMode is View, so the tests that draw it
 * set that first.
 */
#include "../controls/ControlTestUtil.h"
#include "TestHome.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"
#include "records/chart/PieChart.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace vnk;

namespace {

void addCategory(const QString& code, const QString& name)
{
    // Each helper inserts through the open CurrentDB, so Load_DB must have succeeded before either
    // is called.
    QVERIFY(CurrentDB.execute("INSERT INTO tblCategory (ClassID, Category) VALUES (?, ?)", {code, name}));
}

void addRecords(const QString& code, int n)
{
    for (int i = 0; i < n; ++i)
        QVERIFY(CurrentDB.execute("INSERT INTO tblMain (ClassID, Title) VALUES (?, 't')", {code}));
}

// An open project with categories 01 (two records, one in 0101), 02 (none),
// 03 (a name with a double quote) and records under 05, which has no row,
// in the transfer category and in the recycle bin.
void fillProject(TestHome& home)
{
    home.createCurrentProject("P");
    QVERIFY(Load_DB());
    addCategory("01", "甲");
    addCategory("0101", "甲一");
    addCategory("02", "乙");
    addCategory("03", "丙\"引号\"");
    addRecords("01", 1);
    addRecords("0101", 1);
    addRecords("03", 1);
    addRecords("05", 1);
    addRecords("98", 3);
    addRecords("99", 2);
}

std::function<void(const QString&)> writer(WebBrowser& view)
{
    return [&view](const QString& html) { view.writeDocument(html, DocumentOptions::programPage()); };
}

// Returns the id of the loaded document, or 0 if write reports failure without writing anything.
quint64 writtenAndComplete(WebBrowser& view, const std::function<bool()>& write)
{
    // The spy is made before the write so that a DocumentComplete sent during the write itself is
    // still counted.
    QSignalSpy done(&view, &WebBrowser::DocumentComplete);
    if (!write())
        return 0;
    // QTRY_VERIFY exits its function with a bare return when it fails, so it is wrapped in a void
    // lambda inside this function, which returns a value.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(done.count() > 0, 60000); }();
    return view.currentDocumentId();
}

} // namespace

class TestPieChart : public QObject {
    Q_OBJECT
private slots:
    void slicesPairCountsWithNamesByCode()
    {
        TestHome home;
        fillProject(home);
        bool ok = false;
        const QList<PieSlice> slices = PieSlices(CurrentDB, &ok);
        QVERIFY(ok);
        // 0101 is counted under its first two characters, 01, which gives 甲 a count of 2. 02 has
        // no records and so has no slice. 05 has no category row, so its code is used as its name.
        // The quotes are dropped from 丙's name.
        QCOMPARE(slices.size(), 3);
        QCOMPARE((QStringList{slices[0].name, slices[1].name, slices[2].name}), (QStringList{"甲", "丙引号", "05"}));
        QCOMPARE((QList<qint64>{slices[0].count, slices[1].count, slices[2].count}), (QList<qint64>{2, 1, 1}));
        QCOMPARE(PieDataLines(slices), QStringLiteral("pie.Cakes[0]=new Array(\"甲\",2,xxColor[0]);\r\n"
                                                      "pie.Cakes[1]=new Array(\"丙引号\",1,xxColor[1]);\r\n"
                                                      "pie.Cakes[2]=new Array(\"05\",1,xxColor[2]);\r\n"));
    }

    void dataLinesKeepEveryNameInsideItsString()
    {
        QList<PieSlice> slices;
        for (int k = 0; k < 12; ++k)
            slices.append({QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0')), QStringLiteral("n%1").arg(k), k + 1});
        slices[3].name = QStringLiteral("</script><script>alert(1)</script>");
        slices[4].name = QStringLiteral("a\\b\nc %3 %1");
        const QString lines = PieDataLines(slices);
        // The colour index wraps after ten: slice 10 takes xxColor[0] and slice 11 takes
        // xxColor[1], while slice 4 keeps xxColor[4].
        QVERIFY(lines.contains(QStringLiteral("pie.Cakes[10]=new Array(\"n10\",11,xxColor[0]);\r\n")));
        QVERIFY(lines.contains(QStringLiteral("pie.Cakes[11]=new Array(\"n11\",12,xxColor[1]);\r\n")));
        QVERIFY(!lines.contains(QStringLiteral("</script")));
        // Inside the string, a backslash is doubled and a newline becomes \n, while %3 and %1 stay
        // as typed.
        QVERIFY(lines.contains(QStringLiteral("pie.Cakes[4]=new Array(\"a\\\\b\\nc %3 %1\",5,xxColor[4]);\r\n")));
        QCOMPARE(lines.count(QStringLiteral("\r\n")), 12);
    }

    void chartIsDrawnAndLiftsUnderThePointer()
    {
        TestHome home;
        fillProject(home);
        WebBrowser view;
        view.resize(800, 500);
        view.show();
        // ShowPieChart draws nothing outside View mode, as the last test shows.
        SysMode = EditMode::View;
        QVERIFY(writtenAndComplete(view, [&] { return ShowPieChart(writer(view)); }) != 0);

        QCOMPARE(view.evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("3D Pie"));
        QCOMPARE(view.evaluate(QStringLiteral("document.querySelectorAll('#pieChart g.slice').length")).toInt(), 3);
        const QString legend = view.evaluate(QStringLiteral(
            "Array.from(document.querySelectorAll('#pieChart svg > text, #pieLegend .total, #pieLegend .name'))"
            ".map(function(t){return t.textContent}).join('|')")).toString();
        QCOMPARE(legend, QStringLiteral("当前项目知识结构图|共:4|甲:2|丙引号:1|05:1"));
        const QString tips = view.evaluate(QStringLiteral(
            "Array.from(document.querySelectorAll('#pieChart g.slice title')).map(function(t){return t.textContent}).sort().join('|')")).toString();
        // The share is count over the total of 4: 2/4 is 50% and 1/4 is 25%. The titles are sorted
        // so the slices' drawing order does not matter.
        QCOMPARE(tips, QStringLiteral("05:1比例:25%|丙引号:1比例:25%|甲:2比例:50%"));

        // The pointer over the largest slice lifts it by 16 pixels and shows its label.
        const QVariantList at = view.evaluate(QStringLiteral(
            "var g=Array.from(document.querySelectorAll('#pieChart g.slice')).filter(function(s){"
            "return s.querySelector('title').textContent.indexOf('甲')==0})[0];"
            "g.setAttribute('id','big');var r=g.querySelector('[stroke=\"#ffffff\"]').getBoundingClientRect();"
            "[Math.round(r.left+r.width*0.7),Math.round(r.top+r.height*0.35)]")).toList();
        QCOMPARE(at.size(), 2);
        // Mouse events go to the focus proxy when the view has one, since that widget receives
        // input in place of the view.
        QWidget* surface = view.focusProxy() ? view.focusProxy() : &view;
        // The first move puts the pointer off the slice, so the second one is a move onto it. The
        // target lies at 70% of the width and 35% of the height of the slice's white-outlined
        // shape.
        QTest::mouseMove(surface, QPoint(at[0].toInt() - 30, at[1].toInt() - 60));
        QTest::mouseMove(surface, QPoint(at[0].toInt(), at[1].toInt()));
        QTRY_COMPARE_WITH_TIMEOUT(view.evaluate(QStringLiteral("document.getElementById('big').getAttribute('transform')")).toString(),
                                  QStringLiteral("translate(0,-16)"), 60000);
        QCOMPARE(view.evaluate(QStringLiteral("document.querySelector('#big > text').getAttribute('visibility')")).toString(),
                 QStringLiteral("visible"));
        QCOMPARE(view.evaluate(QStringLiteral("document.querySelector('.legendRow.on .name').textContent")).toString(),
                 QStringLiteral("甲:2"));
        ctltest::keepShot(&view, QStringLiteral("piechart"));
    }

    // This project has category 01 with no records of its own, and only transfer and recycle-bin
    // records.
    void noChartWithoutRecordsInCategoriesOrOutsideTheViewMode()
    {
        TestHome home;
        home.createCurrentProject("P");
        QVERIFY(Load_DB());
        addCategory("01", "甲");
        addRecords("98", 2);
        addRecords("99", 1);
        WebBrowser view;
        SysMode = EditMode::View;
        const quint64 before = writtenAndComplete(view, [&] {
            view.writeDocument(QStringLiteral("<p>home</p>"), DocumentOptions::programPage());
            return true;
        });
        QVERIFY(!ShowPieChart(writer(view)));
        addRecords("01", 1);
        SysMode = EditMode::Edit;
        QVERIFY(!ShowPieChart(writer(view)));
        // An unchanged document id shows that neither refused call wrote a page.
        QCOMPARE(view.currentDocumentId(), before);
    }
};

int main(int argc, char** argv)
{
    registerWebSchemes();
    QApplication app(argc, argv);
    TestPieChart test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_piechart.moc"
