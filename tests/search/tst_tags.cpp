// The tags page: tags and counts from the keywords, the sort of both
// columns, and the list on a real project database.
#include "TestHome.h"
#include "catalog/tags/TagList.h"
#include "catalog/tags/TagsView.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

using namespace vnk;

namespace {

// Renders rows as "tag=count" pairs joined by single blanks, so a whole row list compares as one
// string. An empty list gives "", which the "no keywords" row expects.
QString show(const QVector<TagRow>& rows)
{
    QStringList out;
    for (const TagRow& r : rows)
        out << r.tag + QLatin1Char('=') + QString::number(r.count);
    return out.join(QLatin1Char(' '));
}

// Adds one tblMain record per keyword string, all under ClassID '01' with a fixed title. The
// keyword is bound as a parameter, so quotes and commas in it reach the table as typed.
void addRecords(const QStringList& keywords)
{
    for (const QString& k : keywords)
        QVERIFY(CurrentDB.execute(QStringLiteral("INSERT INTO tblMain (ClassID, Title, Keywords) VALUES ('01', 't', ?)"), {k}));
}

} // namespace

// Checks the tag builder, plain counter and sorter on their own first, then the tags view filled
// from a real project database.
class TestTags : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the keywords of the records and the expected rows, top first. The order is
    // the reverse of where each tag is last seen. Counts ignore case, so tags differing only in
    // case are separate rows with the same count.
    void rows_data()
    {
        QTest::addColumn<QStringList>("keywords");
        QTest::addColumn<QString>("rows"); // top first
        QTest::newRow("no keywords") << QStringList{"", ""} << "";
        QTest::newRow("one keyword") << QStringList{"中国"} << "中国=1";
        // "Tag" and "tag" are two rows. Each finds both records, so each counts 2; "tag" is seen
        // last and comes first.
        QTest::newRow("case makes two rows, each counts both") << QStringList{"Tag", "tag"} << "tag=2 Tag=2";
        // The ASCII comma is deleted, not turned into a blank: "a,b c" yields the tags "ab" and
        // "c", with "c" first as the later one.
        QTest::newRow("comma removed without blank") << QStringList{"a,b c"} << "c=1 ab=1";
        QTest::newRow("full-width comma stays") << QStringList{"甲，乙"} << "甲，乙=1";
        // "中国" also counts its hit inside "中国人", giving 2, while "中国人" counts 1.
        QTest::newRow("inside longer keyword") << QStringList{"中国", "中国人"} << "中国人=1 中国=2";
        // Hits may overlap: "aaa" holds "aa" at offsets 0 and 1, and the separate "aa" adds a
        // third.
        QTest::newRow("overlapping hits") << QStringList{"aaa aa"} << "aa=3 aaa=1";
        // Last sightings: x in the second record, then z and y in the third. Reversed this gives
        // y, z, x. The double blank in "z  y" makes no empty tag.
        QTest::newRow("reverse order of last occurrences") << QStringList{"x y", "x", "z  y"} << "y=2 z=1 x=2";
        QTest::newRow("repeats in one record") << QStringList{"k k k"} << "k=3";
    }

    // Compares the whole row list at once, so both the counts and the order must match.
    void rows()
    {
        QFETCH(QStringList, keywords);
        QFETCH(QString, rows);
        QCOMPARE(show(BuildTagRows(keywords)), rows);
    }

    // The one-pass counts equal the plain search for every tag.
    void countsMatchPlainSearch()
    {
        // The fixed seed 7 makes the 300 records the same on every run, so a failure can be
        // repeated.
        QRandomGenerator rng(7);
        // The pieces mix case variants, a trailing comma and CJK parts that join into longer tags.
        // Tags therefore overlap and contain one another, which is where a one-pass count could
        // drift from a plain search.
        const QStringList pieces = {"a", "A", "ab", "b", "中", "国", "中国", "x,", "Ba"};
        QStringList keywords;
        for (int r = 0; r < 300; ++r) {
            QStringList words;
            // Between 0 and 3 words per record and 1 to 3 pieces per word, so some records are
            // empty strings.
            for (int w = 0, n = rng.bounded(4); w < n; ++w) {
                QString word;
                for (int p = 0, m = 1 + rng.bounded(3); p < m; ++p)
                    word += pieces[rng.bounded(pieces.size())];
                words << word;
            }
            keywords << words.join(QLatin1Char(' '));
        }
        // JoinKeywords gives the text the plain search runs over. Each tag's count from
        // BuildTagRows must equal CountOccurrences on that same text.
        const QString joined = JoinKeywords(keywords);
        const QVector<TagRow> rows = BuildTagRows(keywords);
        // Makes sure the random data produced enough distinct tags for the comparison to mean
        // something.
        QVERIFY(rows.size() > 20);
        for (const TagRow& r : rows)
            QCOMPARE(r.count, CountOccurrences(joined, r.tag));
    }

    void plainCount()
    {
        // An empty text or an empty tag counts 0 either way.
        QCOMPARE(CountOccurrences(QString(), QStringLiteral("a")), 0);
        QCOMPARE(CountOccurrences(QStringLiteral("a"), QString()), 0);
        // A tag longer than the text cannot match.
        QCOMPARE(CountOccurrences(QStringLiteral("ab"), QStringLiteral("abc")), 0);
        // Matching ignores case and ignores word edges: "Net", "NET" and the start of "network"
        // make 3.
        QCOMPARE(CountOccurrences(QStringLiteral(" Net NET network"), QStringLiteral("net")), 3);
    }

    // Columns are numbered from 1 here: 1 is the tag, 2 the count. A new TagSort leaves rows as
    // given until a column is clicked. Each further click on the same column flips the direction,
    // and the header shows △ for ascending, ▽ for descending.
    void sort()
    {
        const QVector<TagRow> start = {{"b", 12}, {"A", 9}, {"c", 10000}, {"d", 9999}};
        TagSort byCount;
        QVector<TagRow> rows = start;
        byCount.apply(rows);
        QCOMPARE(show(rows), show(start)); // unsorted until the first click
        byCount.columnClick(2);
        byCount.apply(rows);
        QCOMPARE(show(rows), QStringLiteral("A=9 b=12 d=9999 c=10000"));
        QCOMPARE(byCount.headerText(QStringLiteral("统计")), QStringLiteral("统计 △"));
        byCount.columnClick(2);
        byCount.apply(rows);
        QCOMPARE(show(rows), QStringLiteral("c=10000 d=9999 b=12 A=9"));
        QCOMPARE(byCount.headerText(QStringLiteral("统计")), QStringLiteral("统计 ▽"));

        // The first click on the tag column reverses the preset ascending order.
        TagSort byTag;
        rows = start;
        // The direction starts as ascending, so this first click on column 1 gives descending: d,
        // c, b, A.
        byTag.columnClick(1);
        byTag.apply(rows);
        QCOMPARE(show(rows), QStringLiteral("d=9999 c=10000 b=12 A=9"));
        QCOMPARE(byTag.headerText(QStringLiteral("标签（TAGs）")), QStringLiteral("标签（TAGs） ▽"));
        // Another column keeps the order.
        byTag.columnClick(2);
        byTag.apply(rows);
        QCOMPARE(show(rows), QStringLiteral("c=10000 d=9999 b=12 A=9"));
        byTag.columnClick(1); // back to the tags, still descending
        byTag.apply(rows);
        QCOMPARE(show(rows), QStringLiteral("d=9999 c=10000 b=12 A=9"));
        // A second click on the same column flips the direction back to ascending.
        byTag.columnClick(1);
        byTag.apply(rows);
        QCOMPARE(show(rows), QStringLiteral("A=9 b=12 c=10000 d=9999"));
        QCOMPARE(byTag.headerText(QStringLiteral("标签（TAGs）")), QStringLiteral("标签（TAGs） △"));
    }

    // Fills the view from a project whose four records give Qt=2, 网络=2 and, through the comma
    // rule, networkbasics=1. The record order fixes the row order.
    void pageOnProject()
    {
        TestHome home;
        home.createCurrentProject(QStringLiteral("Tags"));
        QVERIFY(Load_DB());
        addRecords({"Qt 网络", "network,basics 网络", "", "Qt"});

        TagsView view;
        QSignalSpy status(&view, &TagsView::statusText);
        // SysMode is shared program state. In Edit mode Fill_TagList builds nothing; only in View
        // mode are the rows made.
        SysMode = EditMode::Edit;
        view.Fill_TagList();
        QCOMPARE(view.rowCount(), 0);
        SysMode = EditMode::View;
        view.Fill_TagList();
        QCOMPARE(show(view.rows()), QStringLiteral("Qt=2 网络=2 networkbasics=1"));
        // One statusText signal per fill, carrying the number of rows.
        QCOMPARE(status.count(), 1);
        QCOMPARE(status[0][0].toString(), QStringLiteral("TAGs: 3"));

        // ColumnClick here also counts columns from 1, while headerItem()->text counts from 0. So
        // column 2 is header text 1. Ascending by count puts networkbasics first and leaves Qt
        // ahead of 网络.
        view.ColumnClick(2);
        QCOMPARE(show(view.rows()), QStringLiteral("networkbasics=1 Qt=2 网络=2"));
        QCOMPARE(view.headerItem()->text(1), QStringLiteral("统计 △"));
        QCOMPARE(view.headerItem()->text(0), QStringLiteral("标签（TAGs）"));

        QSignalSpy first(&view, &TagsView::selectFirstTab);
        QSignalSpy byTag(&view, &TagsView::listByTag);
        // After the sort row 1 is Qt. A click on it asks once for the first tab and once for the
        // list of records carrying that tag.
        view.setCurrentItem(view.topLevelItem(1));
        view.lvTags_Click();
        QCOMPARE(first.count(), 1);
        QCOMPARE(byTag.count(), 1);
        QCOMPARE(byTag[0][0].toString(), QStringLiteral("Qt"));
        QCOMPARE(view.topLevelItem(1)->data(0, Qt::UserRole + 1).toInt(), 17);
        QCOMPARE(view.topLevelItem(0)->data(0, Qt::UserRole + 1).toInt(), 16);

        // Another project: the list is emptied and built again when shown.
        view.clearTags();
        view.lvTags_Click();
        QCOMPARE(byTag.count(), 1);
    }

    // Records whose keywords are all empty still give one status signal, reporting 0 tags.
    void projectWithoutKeywords()
    {
        TestHome home;
        home.createCurrentProject(QStringLiteral("Empty"));
        QVERIFY(Load_DB());
        addRecords({"", ""});
        TagsView view;
        QSignalSpy status(&view, &TagsView::statusText);
        view.Fill_TagList();
        QCOMPARE(view.rowCount(), 0);
        QCOMPARE(status.count(), 1);
        QCOMPARE(status[0][0].toString(), QStringLiteral("TAGs: 0"));
    }
};

QTEST_MAIN(TestTags)
#include "tst_tags.moc"
