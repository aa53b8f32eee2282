// The viewer's logic without its window: the settings reader, numbers of the
// settings file, the progress arithmetic, the pane geometry, the record
// page's preparation, the page template rule, the search and the listings.
#include "DiskFixture.h"
#include "ViewerRun.h"

#include "platform/Gbk.h"
#include "common/PageTemplateChoice.h"
#include "viewer/DiskDatabase.h"
#include "viewer/DiskFolder.h"
#include "viewer/DiskPage.h"
#include "viewer/DiskReport.h"
#include "viewer/PaneLayout.h"
#include "viewer/VbNumbers.h"
#include "viewer/frmSplash.h"

#include <QProcess>
#include <QScopeGuard>

using namespace vnk;
using namespace vnk::viewer;

namespace {

// Reads the rows by index from zero up to count(), so the list keeps the listing's order and the
// tests check both which records a listing holds and their order.
QStringList titles(ListResult& rows)
{
    QStringList out;
    for (qint64 i = 0; i < rows.count(); ++i)
        out << rows.row(i).title;
    return out;
}

// Builds the span the highlighter is expected to put around a found word. The colour comes from
// highlightColor with the word's position in the search, so the expected strings use the same
// colour table as the code under test.
QString marked(const QString& word, int colorIndex)
{
    return QStringLiteral("<span style=' BACKGROUND:%1; BORDER-BOTTOM: #000000 1px dotted'>%2</span>")
        .arg(highlightColor(colorIndex), word);
}

} // namespace

// Each private slot runs as one Qt Test case. A slot ending in _data feeds its rows to the slot of
// the same name without the suffix, which reads them with QFETCH.
class TestViewerLogic : public QObject {
    Q_OBJECT

private slots:
    void settingsReader()
    {
        DiskFixture disk;
        const QString longValue(400, QLatin1Char('x'));
        // The file is GBK-encoded with CRLF line ends. It holds a decoy [other] section with the
        // same key ahead of the real one, a section name with blanks inside its brackets, a
        // comment line, a key in other letter case with blanks around "=" and the value, a quoted
        // value, a 400-character value and an empty one.
        disk.writeFile(QStringLiteral("SYSCONFIG.INI"),
                       gbkEncode(QStringLiteral("[other]\r\nDatabaseName=wrong\r\n[ SysInfo ]\r\n; a note\r\n"
                                                "databasename =  演示光盘  \r\nquoted=\"a b\"\r\nlong=%1\r\nempty=\r\n")
                                     .arg(longValue)));
        disk.useAsDiskFolder();
        // Found without regard to letter case, as the disk wizard's name may be spelled.
        const QString ini = iniFilePath();
        QCOMPARE(QFileInfo(ini).fileName(), QStringLiteral("SYSCONFIG.INI"));
        // The decoy section is passed over. " SysInfo " is matched by "sysinfo" and "databasename"
        // by "DatabaseName", and the blanks around the value are dropped.
        QCOMPARE(GetFromINI("sysinfo", "DatabaseName", ini), QStringLiteral("演示光盘"));
        // The double quotes are removed and the blank between them is kept.
        QCOMPARE(GetFromINI("sysinfo", "quoted", ini), QStringLiteral("a b"));
        QCOMPARE(GetFromINI("sysinfo", "long", ini), longValue);   // kept whole
        // An empty value, a missing key, a missing section and a missing file all give a null
        // QString, so a caller cannot tell them apart by the result.
        QCOMPARE(GetFromINI("sysinfo", "empty", ini), QString());
        QCOMPARE(GetFromINI("sysinfo", "missing", ini), QString());
        QCOMPARE(GetFromINI("nosection", "DatabaseName", ini), QString());
        QCOMPARE(GetFromINI("sysinfo", "DatabaseName", disk.folder() + "/none.ini"), QString());
    }

    void settingsNumbers()
    {
        // A hex value is read as a 32-bit pattern, so 0x8000000E (2147483662) wraps to -2147483634
        // rather than being refused.
        QCOMPARE(vbLong("&H8000000E"), std::optional<qint32>(qint32(0x8000000Eu)));
        QCOMPARE(vbLong("&HFF0000"), std::optional<qint32>(0xFF0000));
        // The "&H" prefix is accepted in either letter case, and blanks around a decimal number
        // are allowed.
        QCOMPARE(vbLong("&hff"), std::optional<qint32>(255));
        QCOMPARE(vbLong(" 255 "), std::optional<qint32>(255));
        QCOMPARE(vbLong("12.5"), std::optional<qint32>(12));   // half to even
        QCOMPARE(vbLong("13.5"), std::optional<qint32>(14));
        QCOMPARE(vbLong(""), std::nullopt);
        QCOMPARE(vbLong("red"), std::nullopt);
        // The value needs 33 bits, one more than qint32 holds, so it is refused rather than cut
        // down.
        QCOMPARE(vbLong("&H1FFFFFFFF"), std::nullopt);
        QCOMPARE(vbSingle("10.5"), std::optional<double>(10.5));
        QCOMPARE(vbSingle("abc"), std::nullopt);
    }

    void progressArithmetic()
    {
        // Read as step/100: 149 gives 1.49, which becomes 1. At 150 and 250 the halves go to the
        // even neighbour, so 1.5 becomes 2 and 2.5 becomes 2. Step 1 still shows 1, not 0.
        const QList<QPair<int, int>> steps = {{1, 1}, {149, 1}, {150, 2}, {250, 2}, {251, 3}, {5000, 50}, {10000, 100}};
        for (const auto& [step, pct] : steps)
            QCOMPARE(frmSplash::percentAt(step), pct);
        QCOMPARE(frmSplash::barWidth(6135, 100), 6105.0);   // 30 short of the label
    }

    void paneGeometry()
    {
        PaneGeometry g;
        // With a 11865-by-9000 window the first layout splits at 3200. The panes start 800 twips
        // down and are 7840 tall. The 75-twip slider sits between the panes, the 100-twip shadow
        // lies over it, and the right pane starts at 3200 + 75.
        InitSplitter(g, 9000);
        LayoutPanes(g, 11865, 9000, 11865, 9000);
        QCOMPARE(g.split(), 3200);
        QCOMPARE(g.fraLeft, (TwipsRect{0, 800, 3200, 7840}));
        QCOMPARE(g.slider, (TwipsRect{3200, 800, 75, 7840}));
        QCOMPARE(g.shadow, (TwipsRect{3200, 800, 100, 7840}));
        QCOMPARE(g.fraRight.left, 3275);
        QCOMPARE(g.fraRight.top, 800);

        // A drag released 1000 twips from the right edge; then left of 3000.
        g.shadow.left = 9000;
        // The split is held so the right side keeps 3000 twips: 10000 − 3000 gives 7000, not the
        // 9000 where the drag ended.
        LayoutPanes(g, 10000, 9000, 10000, 9000);
        QCOMPARE(g.split(), 7000);
        // slider.left is 7000 after the last layout, so the shadow lands at 2000. That is under
        // the 3000 floor for the left pane.
        g.shadow.left = g.slider.left - 5000;
        LayoutPanes(g, 10000, 9000, 10000, 9000);
        QCOMPARE(g.split(), 3000);
        // A narrow window: 3000 whatever the split was, and it stays there.
        g.shadow.left = 4000;
        // A 5000-wide window cannot leave 3000 on each side. The left pane takes its 3000 and the
        // right starts 75 later, at 3075.
        LayoutPanes(g, 5000, 9000, 5000, 9000);
        QCOMPARE(g.split(), 3000);
        QCOMPARE(g.fraLeft.width, 3000);
        QCOMPARE(g.fraRight.left, 3075);
        LayoutPanes(g, 12000, 9000, 12000, 9000);
        QCOMPARE(g.split(), 3000);
        // Too small to size: the heights and the right pane's width keep their values.
        const PaneGeometry before = g;
        LayoutPanes(g, 12000, 1400, 3900, 1900);
        QCOMPARE(g.fraLeft.height, before.fraLeft.height);
        QCOMPARE(g.fraRight.width, before.fraRight.width);
        QCOMPARE(g.fraRight.height, before.fraRight.height);

        // Below the width the buttons need, no title bar layout is given at all.
        QCOMPARE(layoutTitleBar(999, 999), std::nullopt);
        const auto wide = layoutTitleBar(11865, 11865);
        QVERIFY(wide);
        // The buttons are placed back from the right edge: close at 615, maximise at 1005 and
        // minimise at 1425. The label takes what is left less 1825.
        QCOMPARE(wide->closeLeft, 11865 - 615);
        QCOMPARE(wide->maxLeft, 11865 - 1005);
        QCOMPARE(wide->minLeft, 11865 - 1425);
        QCOMPARE(wide->labelWidth, 11865 - 1825);
        // 1200 − 1825 would be negative, so the label width is held at zero.
        QCOMPARE(layoutTitleBar(1200, 1200)->labelWidth, 0);
    }

    void searchWordMarks_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("expected");
        // "AND" is skipped but still uses position 1, so "web" takes colour 2. In the next row the
        // empty word between the two blanks does the same.
        QTest::newRow("connectors skipped, numbers kept")
            << "net and web" << "net AND web" << marked("NET", 0) + " and " + marked("WEB", 2);
        QTest::newRow("empty word keeps its number") << "a b" << "a  b" << marked("A", 0) + " " + marked("B", 2);
        // Only the lower-case "abc" is matched. The mark shows the word in upper case, whatever
        // its spelling in the page.
        QTest::newRow("letter case exact, shown upper") << "ABC and abc" << "abc" << "ABC and " + marked("ABC", 0);
        // Only the English connectors are skipped. "和" is searched and marked like any word.
        QTest::newRow("other connectors are words") << QStringLiteral("甲和乙") << QStringLiteral("和 x")
                                                    << QStringLiteral("甲") + marked(QStringLiteral("和"), 0) + QStringLiteral("乙");
        QTest::newRow("tags and attributes untouched")
            << "<a href='abc.htm' title='abc'>abc</a>" << "abc" << "<a href='abc.htm' title='abc'>" + marked("ABC", 0) + "</a>";
        QTest::newRow("entities untouched") << "a &amp; b" << "amp" << "a &amp; b";
        QTest::newRow("script and style untouched")
            << "<style>p{}</style><script>p()</script><p>p</p>" << "p"
            << "<style>p{}</style><script>p()</script><p>" + marked("P", 0) + "</p>";
        // The marks already added are not searched again, so "span" is not found inside the span
        // inserted for "x".
        QTest::newRow("later word never inside an earlier mark")
            << "x span" << "x span" << marked("X", 0) + " " + marked("SPAN", 1);
        // Digits inside an attribute value are left alone even when they equal the search word.
        QTest::newRow("stored names in attributes keep their digits")
            << "<img src='20080305140300123.png'>123" << "123" << "<img src='20080305140300123.png'>" + marked("123", 0);
        QTest::newRow("blanks only: nothing") << "a b" << "  " << "a b";
        // Comments end where the browser ends them: the text after is shown, and marked.
        QTest::newRow("<!--> is a whole comment") << "<!-->p<!-- p -->" << "p" << "<!-->" + marked("P", 0) + "<!-- p -->";
        QTest::newRow("<!---> is a whole comment") << "<!--->p" << "p" << "<!--->" + marked("P", 0);
        QTest::newRow("--!> ends a comment") << "<!-- p --!>p" << "p" << "<!-- p --!>" + marked("P", 0);
    }

    void searchWordMarks()
    {
        QFETCH(QString, html);
        QFETCH(QString, search);
        QFETCH(QString, expected);
        // Runs once for each row of searchWordMarks_data.
        QCOMPARE(highlightSearchWords(html, search), expected);
    }

    void storedFileNames_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        // The names here are seventeen digits, a point and an extension. Each occurrence of such a
        // name, in an attribute or in text, gets the prefix.
        QTest::newRow("every occurrence")
            << "<img src='20080305140300123.png'> 20080305140300123.png"
            << "<img src='F/20080305140300123.png'> F/20080305140300123.png";
        // Only the exact spelling first found is rewritten, so the upper-case ".JPG" stays as it
        // was.
        QTest::newRow("first spelling only")
            << "20080305140300123.jpg 20080305140300123.JPG" << "F/20080305140300123.jpg 20080305140300123.JPG";
        // "…123.jp" is the start of "…123.jpg", yet the longer name gets the prefix once, never
        // "F/F/".
        QTest::newRow("a name inside a longer one is rewritten once")
            << "20080305140300123.jpg 20080305140300123.jp " << "F/20080305140300123.jpg F/20080305140300123.jp ";
        QTest::newRow("several points") << "20080305140300123..gif" << "F/20080305140300123..gif";
        // The names here are seventeen digits, a point and an extension; these sixteen digits do
        // not qualify, so the text is unchanged.
        QTest::newRow("sixteen digits are no name") << "2008030514030012.gif" << "2008030514030012.gif";
        QTest::newRow("web address kept") << "http://x.cn/a.htm" << "http://x.cn/a.htm";
    }

    void storedFileNames()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(prefixStoredFileNames(html, "F/"), expected);
    }

    void pageFill()
    {
        DiskRecord r;
        // The title holds a marker, which must come out as escaped text and not be filled in
        // again.
        r.title = QStringLiteral("<b>$Author$</b>");
        r.author = QStringLiteral("作者");
        r.content = QStringLiteral("カJn1;");
        r.source = QStringLiteral("see http://example.com/?a=1&b='2'\"");
        r.timeEdit = QStringLiteral("2008-03-05 14:03:00");
        // The template uses $Title$ twice. The source is text with an address in it, so it becomes
        // a link whose href and text both escape "&" and the double quote but keep the
        // apostrophes. $RelatedArticles$ stays as written and $Keywords$ is emptied.
        const QString page = buildDiskPage(
            QStringLiteral("$Title$|$Title$|$Author$|$Content$|$Source$|$TimeEdit$|$RelatedArticles$|$Keywords$"), r,
            {QStringLiteral(" → A"), QString()});
        // Each marker is filled from the template only; values are text, the content is HTML.
        QCOMPARE(page, QStringLiteral("&lt;b&gt;$Author$&lt;/b&gt;|&lt;b&gt;$Author$&lt;/b&gt;|作者|カガ|"
                                      "<a href=\"see http://example.com/?a=1&amp;b='2'&quot;\" target=_blank>"
                                      "see http://example.com/?a=1&amp;b='2'&quot;</a>|2008-03-05 14:03:00|"
                                      "$RelatedArticles$|"));
        r.source = QStringLiteral("HTTP://EXAMPLE.COM");
        // This source, in capitals and with nothing else, comes out unchanged with no link, and an
        // empty third argument is accepted.
        QCOMPARE(buildDiskPage("$Source$", r, {}), QStringLiteral("HTTP://EXAMPLE.COM"));
        // The built-in page carries every marker it is filled with.
        for (const char* marker : {"$Title$", "$CurrentClassRoute$", "$Content$", "$Author$", "$Others$", "$Creator$",
                                   "$Editor$", "$TimeCreate$", "$TimeEdit$", "$Source$", "$ScriptNonce$"})
            QVERIFY2(DiskPageTemplate().contains(QLatin1String(marker)), marker);
    }

    void pageTemplateRule()
    {
        DiskFixture disk;
        // A template is a code and its text, and a category names a template by that code.
        // "999999" names no template, and "333333" is a template with empty text.
        disk.addTemplate("111111", "own");
        disk.addTemplate("222222", "parent");
        disk.addTemplate("333333", "");
        disk.addCategory("01", "A", "222222");
        disk.addCategory("0101", "B", "111111");
        disk.addCategory("0102", "C", "");
        disk.addCategory("0103", "D", "999999");
        disk.addCategory("0104", "E", "333333");
        const QList<QPair<QString, QString>> cases = {
            {"0101", "own"},         // its own row names a template
            {"0102", "built-in"},    // its own row decides, though empty
            {"010501", "parent"},    // no row: the nearest ancestor with one
            {"0103", "built-in"},    // names no template
            {"0104", "built-in"},    // a template without code
            {"98", "built-in"},
            {"02", "built-in"},
        };
        // Category codes go two digits per level. "010501" has no row, and neither does "0105", so
        // "01" decides and gives "parent". "98" and "02" have no row and no ancestor with one, so
        // the fallback in the third argument is returned.
        for (const auto& [code, expected] : cases)
            QVERIFY2(GetPageTemplate(disk.db(), code, "built-in") == expected, qPrintable(code));
    }

    void routesAndListings()
    {
        DiskFixture disk;
        disk.addCategory("01", "A");
        disk.addCategory("0102", "B");
        disk.addCategory("02", "Other");
        disk.addCategory("0301", "orphan");
        disk.addRecord({"01", "a1"});
        disk.addRecord({"0102", "b1"});
        disk.addRecord({"010203", "deep"});
        disk.addRecord({"02", "o1"});
        disk.addRecord({"98", "t1"});
        // Records are added before seal() and the database is opened only afterwards.
        disk.seal();
        DiskDatabase db;
        QString error;
        QVERIFY(db.open(disk.folder() + "/Database/database.mdb", &error));

        QString name, route;
        // The route is built from the root down, each level's name preceded by " → ".
        QVERIFY(db.categoryRoute("0102", &name, &route));
        QCOMPARE(name, QStringLiteral("B"));
        QCOMPARE(route, QStringLiteral(" → A → B"));
        // "98" has no category row, yet it gets a fixed route text and succeeds.
        QVERIFY(db.categoryRoute("98", &name, &route));
        QCOMPARE(route, QStringLiteral("中转站"));
        QVERIFY(!db.categoryRoute("0301", &name, &route));   // its parent has no row

        // A listing covers the category and every code below it. This includes "010203", which has
        // no category row of its own. The empty code lists every record.
        QCOMPARE(titles(*db.categoryListing("01")), (QStringList{"a1", "b1", "deep"}));
        QCOMPARE(titles(*db.categoryListing("")), (QStringList{"a1", "b1", "deep", "o1", "t1"}));
        // "0301" exists, but no record lies under "03", so the listing is empty.
        QCOMPARE(db.categoryListing("03")->count(), 0);
    }

    void searchExpressions_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QStringList>("found");
        // An empty code searches every record. A single word is matched anywhere in the title, so
        // "zabc" is found.
        QTest::newRow("one word") << "" << "abc" << QStringList{"abc", "abc xyz", "zabc"};
        QTest::newRow("two words: both") << "" << "abc xyz" << QStringList{"abc xyz"};
        QTest::newRow("or") << "" << "abc or xyz" << QStringList{"abc", "abc xyz", "xyz", "zabc"};
        QTest::newRow("and not") << "" << "abc and not xyz" << QStringList{"abc", "zabc"};
        QTest::newRow("pattern as typed") << "" << "abc* xyz" << QStringList{"abc xyz"};
        QTest::newRow("one word with a star is still wrapped") << "" << "abc*" << QStringList{"abc", "abc xyz", "zabc"};
        // Full-width brackets and "或"/"与" act as the brackets and or/and. The bracket gives abc,
        // abc xyz, xyz and zabc. "*c" as typed keeps the titles ending in c: abc and zabc.
        QTest::newRow("parentheses") << "" << QStringLiteral("（ abc 或 xyz ） 与 *c") << QStringList{"abc", "zabc"};
        QTest::newRow("pasted apostrophe") << "" << "it's" << QStringList{"it's"};
        // The code limits the hits to "01" and below, which takes in "0102".
        QTest::newRow("within a category and below") << "01" << "abc" << QStringList{"abc", "zabc"};
    }

    void searchExpressions()
    {
        QFETCH(QString, code);
        QFETCH(QString, expression);
        QFETCH(QStringList, found);
        DiskFixture disk;
        disk.addRecord({"01", "abc"});
        disk.addRecord({"0102", "zabc"});
        disk.addRecord({"02", "abc xyz"});
        disk.addRecord({"02", "xyz"});
        disk.addRecord({"02", "it's"});
        disk.seal();
        DiskDatabase db;
        QString error;
        QVERIFY(db.open(disk.folder() + "/Database/database.mdb", &error));
        // The third argument names the field the expression is matched against.
        SearchListing hits = db.search(code, expression, "Title");
        QVERIFY2(hits.ok(), qPrintable(hits.error));
        QCOMPARE(titles(*hits.rows), found);
    }

    void refusedSearches()
    {
        DiskFixture disk;
        disk.addRecord({"01", "abc"});
        disk.seal();
        DiskDatabase db;
        QString error;
        QVERIFY(db.open(disk.folder() + "/Database/database.mdb", &error));
        // What the database would refuse, and a ")" that would widen the query.
        for (const char* expression : {"abc not xyz", "( abc or xyz ) q", "abc )", "and abc", "abc or", "( abc"})
            QVERIFY2(!db.search("", expression, "Title").ok(), expression);
    }

    void readOnlyMedia()
    {
        DiskFixture disk;
        disk.addRecord({"01", "abc"});
        disk.seal();
        // A read-only mount of the folder stands for a disc.
        QTemporaryDir mount;
        // Bind mounts need rights this test may not have, so the case is skipped rather than
        // failed.
        if (QProcess::execute("mount", {"--bind", disk.folder(), mount.path()}) != 0)
            QSKIP("this machine allows no bind mounts");
        // A failing QVERIFY returns from the slot, so the guard makes sure the lazy unmount still
        // runs.
        auto unmount = qScopeGuard([&] { QProcess::execute("umount", {"-l", mount.path()}); });
        if (QProcess::execute("mount", {"-o", "remount,bind,ro", mount.path()}) != 0)
            QSKIP("this machine allows no read-only mounts");
        DiskDatabase db;
        QString error;
        QVERIFY2(db.open(mount.path() + "/Database/database.mdb", &error), qPrintable(error));
        // On a read-only mount the database opens in Immutable mode, and listing and search still
        // work.
        QCOMPARE(db.db().mode(), Database::Mode::Immutable);
        QCOMPARE(db.categoryListing("")->count(), 1);
        SearchListing hits = db.search("", "abc", "Title");   // the hits are kept in memory
        QVERIFY2(hits.ok(), qPrintable(hits.error));
        QCOMPARE(hits.rows->count(), 1);
        // On a writable folder the same file opens read-only, not immutable.
        DiskDatabase writable;
        QVERIFY(writable.open(disk.folder() + "/Database/database.mdb", &error));
        QCOMPARE(writable.db().mode(), Database::Mode::ReadOnly);
    }

    void pagedListingAndWalk()
    {
        DiskFixture disk;
        // The numbers are padded to three digits, so title order and number order agree.
        for (int i = 0; i < 250; ++i)
            disk.addRecord({"01", QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0'))});
        disk.seal();
        DiskDatabase db;
        QString error;
        QVERIFY(db.open(disk.folder() + "/Database/database.mdb", &error));
        auto rows = db.categoryListing("01");
        QCOMPARE(rows->count(), 250);
        QCOMPARE(rows->row(249).title, QStringLiteral("t249"));
        QCOMPARE(rows->row(100).title, QStringLiteral("t100"));
        // Asking past the last row gives a row whose id is 0.
        QCOMPARE(rows->row(250).id, 0);
        // The text is an ordering of fields; "Title DESC" puts t249 first.
        auto reversed = rows->reordered("Title DESC, ID DESC");
        QCOMPARE(reversed->row(0).title, QStringLiteral("t249"));

        // From past the end Previous and Next both reach the last row; the ends hold.
        RecordCursor walk(rows, rows->count());
        walk.movePrevious();
        QCOMPARE(walk.position(), 249);
        walk = RecordCursor(rows, rows->count());
        walk.moveNext();
        QCOMPARE(walk.position(), 249);
        walk.moveNext();
        QCOMPARE(walk.position(), 249);
        // Once at the first row, movePrevious stays there.
        walk.moveFirst();
        walk.movePrevious();
        QCOMPARE(walk.position(), 0);
        QCOMPARE(walk.currentId(), rows->row(0).id);
    }

    // The characters a report counts: markup, references and white space
    // left out, as many as the text shows in UTF-16 units.
    void reportTextLength()
    {
        const struct {
            QString html;
            qint64 length;
        } cases[] = {
            {QStringLiteral("<p class=\"a\">四个 字符</p>"), 4},
            {QStringLiteral("a&amp;b&#22909;c &nbsp"), 8},      // "&nbsp" without its ";" is text
            {QStringLiteral("x < y"), 3},                        // "<" with no ">" after it is text
            {QStringLiteral("\t\r\n\u3000\u00a0z"), 1},
            {QStringLiteral("\U0001F600"), 2},
            {QString(), 0},
        };
        for (const auto& c : cases)
            QCOMPARE(textLength(c.html.toUtf8()), c.length);
        QCOMPARE(textLength(QByteArray("ab\xE4\xB8")), 3);   // a broken character counts once
    }

    void reportDates()
    {
        // The year is shown in two digits and the month and day without leading zeros. A time is
        // optional and may have single digits. An impossible date, an empty value or plain words
        // all show "--".
        const QPair<QString, QString> cases[] = {
            {QStringLiteral("2008-03-05 14:03:00"), QStringLiteral("08-3-5")},
            {QStringLiteral("2008-3-5 9:03:07"), QStringLiteral("08-3-5")},
            {QStringLiteral("2010-12-25"), QStringLiteral("10-12-25")},
            {QStringLiteral("2008-02-30 10:00:00"), QStringLiteral("--")},
            {QString(), QStringLiteral("--")},
            {QStringLiteral("yesterday"), QStringLiteral("--")},
        };
        for (const auto& [stored, shown] : cases)
            QCOMPARE(reportDateText(stored), shown);
    }

    void reportPage()
    {
        DiskFixture disk;
        disk.addCategory("01", "A");
        disk.addCategory("0102", "B");
        // The fields run from the category code, title and content through to the edit time last.
        disk.addRecord({"0102", "x<&y", "<p>四个字符</p>", {}, {}, {}, {}, {}, "2008-03-05 14:03:00"});
        disk.addRecord({"98", "t", "", {}, {}, {}, {}, {}, ""});
        const qint64 last = disk.addRecord({"01", "z", "ab", {}, {}, {}, {}, {}, "2010-12-25 00:00:00"});
        disk.seal();
        DiskDatabase db;
        QString error;
        QVERIFY(db.open(disk.folder() + "/Database/database.mdb", &error));
        auto rows = db.categoryListing("");
        // The second input field fills the category cell of the "98" record. Other rows show their
        // own category's name, not the route.
        const ReportResult report = buildReport(db.db(), *rows, {QString(), QStringLiteral("光盘")});
        const QString page = report.page;
        // lastId equals the id of the record added last, which is the report's final row.
        QCOMPARE(report.lastId, last);
        // Rows are numbered in the listing's order. The title is escaped, and an empty date shows
        // "--".
        QVERIFY(page.contains("<TR><TD>1</TD><TD>t</TD><TD>光盘</TD><TD>--</TD></TR>"
                              "<TR><TD>2</TD><TD>x&lt;&amp;y</TD><TD>B</TD><TD>08-3-5</TD></TR>"
                              "<TR><TD>3</TD><TD>z</TD><TD>A</TD><TD>10-12-25</TD></TR>"));
        QVERIFY(page.contains(QStringLiteral("<title>全部记录</title>")));
        QVERIFY(page.contains(QStringLiteral("记录数：3")));
        // The contents give 4 + 0 + 2 = 6, with the tags left out.
        QVERIFY(page.contains(QStringLiteral("字数：6")));
        // The file's bytes, encoded in parts, are the page's.
        ReportInput encoded{QString(), QStringLiteral("光盘")};
        encoded.encode = true;
        const ReportResult written = buildReport(db.db(), *rows, encoded);
        // The written file is the page plus a closing newline, with CRLF line ends and GBK
        // encoding.
        QCOMPARE(written.file, gbkEncode(toCrLf(page + QLatin1Char('\n'))));
    }

    // A long list comes in parts (a table's rows as a script's text each), every row
    // once and in order, each part closed: the page shows only the parts
    // near the view.
    void reportInParts()
    {
        DiskFixture disk;
        disk.addCategory("01", "A");
        // Two full parts and one more row, so a third part holds that row alone.
        const int count = int(2 * kReportPartRows + 1);
        // All the inserts run inside one transaction on the fixture's database, committed before
        // seal().
        QVERIFY(disk.db().begin());
        for (int i = 0; i < count; ++i)
            disk.addRecord({"01", QStringLiteral("r%1").arg(i, 5, 10, QLatin1Char('0')), "x"});
        QVERIFY(disk.db().commit());
        disk.seal();
        DiskDatabase db;
        QString error;
        QVERIFY(db.open(disk.folder() + "/Database/database.mdb", &error));
        auto rows = db.categoryListing("");
        const QString page = buildReport(db.db(), *rows, {QString(), QString()}).page;
        const QString open = QStringLiteral("<SCRIPT type=\"text/x-rows\" class=\"part\">");
        QCOMPARE(page.count(open), 3);
        QCOMPARE(page.count(QStringLiteral("</SCRIPT>")), 3);
        QCOMPARE(page.count(QStringLiteral("<TR><TD>")), count);
        // The n-th numbered row shows the title r(n−1), padded to five digits.
        const auto row = [](int n) { return QStringLiteral("<TR><TD>%1</TD><TD>r%2</TD>").arg(n).arg(n - 1, 5, 10, QLatin1Char('0')); };
        QVERIFY(page.contains(open + row(1)));
        // The second part opens right after the first closes and starts at row kReportPartRows +
        // 1.
        QVERIFY(page.contains(QStringLiteral("</TR></SCRIPT>") + open + row(int(kReportPartRows) + 1)));
        // The last part holds only the final row and closes right after it.
        QVERIFY(page.contains(open + row(count) + QStringLiteral("<TD>A</TD><TD>08-3-5</TD></TR></SCRIPT>")));
        QVERIFY(page.indexOf(row(count)) > page.indexOf(row(count - 1)));
        QVERIFY(page.contains(QStringLiteral("记录数：%1").arg(count)));
    }
};

VIEWER_TEST_MAIN(TestViewerLogic)
#include "tst_viewer_logic.moc"
