// The record page as text: the template's markers, the search-word marks,
// the stored names and the related records.
#include "TestHome.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "platform/Database.h"
#include "records/page/BlockRuns.h"
#include "records/page/RecordPage.h"

#include <QtTest>

using namespace vnk;

// Each test builds its own Fixture, so rows and settings never carry over from one test to the
// next.
class TestRecordPage : public QObject {
    Q_OBJECT

    struct Fixture {
        // The home holds the current project "P", whose database file db opens.
        TestHome home;
        Database db;
        SysSettingsRecord s;
        // These are the three bases put in front of names: stored attachment names, "sysimage/"
        // addresses, and the background picture.
        RecordPagePaths paths{QStringLiteral("file:///P/Attachment/"), QStringLiteral("file:///E/sysimage/"),
                              QStringLiteral("file:///I/")};
        Fixture()
        {
            home.createCurrentProject("P");
            db.open(ProjectDatabaseFile("P"));
            // A record filed under 0102 is shown with the path "A → B", its parent 01 coming
            // first.
            db.execute("INSERT INTO tblCategory (ClassID, Category) VALUES ('01','A'), ('0102','B')");
            // Every setting whose name starts with "Show" is set through its member pointer to
            // exactly "True", the only spelling the page treats as on.
            for (const auto& k : SysSettingsRecord::keys())
                if (QByteArray(k.name).startsWith("Show"))
                    s.*(k.field) = QStringLiteral("True");
            // These fill the template's scroll and font markers, which the first test looks for as
            // "tInterval=40;" and "FONT-FAMILY:SimSun;".
            s.ScrollInterval = "40";
            s.FontName = "SimSun";
            s.FontSize = "14px";
            s.ForeColor = "#000000";
            s.BackColor = "#FFFFFF";
        }
        qint64 add(const QString& classId, const QString& title, const QString& content, const QString& keywords = {},
                   const QString& author = {}, const QString& source = {}, const QString& others = {})
        {
            // Creator, editor and both times are fixed, so the page's lines can be matched
            // literally.
            db.execute("INSERT INTO tblMain (IDKey, ClassID, Title, Author, Keywords, Content, Others, Source, Creator, "
                       "Editor, TimeCreate, TimeEdit) VALUES (?,?,?,?,?,?,?,?,'张三','李四','2026-01-02 03:04:05',"
                       "'2026-02-03 04:05:06')",
                       {QStringLiteral("2026010203040%1").arg(db.scalar("SELECT count(*) FROM tblMain").toInt() + 100),
                        classId, title, author, keywords, content, others, source});
            // Returns the row id that page() then builds from.
            return db.lastInsertId();
        }
        RecordPage page(qint64 id, const QString& search = {})
        {
            // The last argument is the value the page gives its script nonce, which the first test
            // checks.
            return BuildRecordPage(db, id, s, search, paths, QStringLiteral("N0nce"));
        }
    };

private slots:
    void markersAreFilledFromTheRow()
    {
        Fixture f;
        // A title with angle brackets checks escaping, and HTML content checks that the body is
        // passed through.
        const qint64 id = f.add("0102", "T<1>", "<p>正文</p>", "", "作者甲", "", "备注");
        const RecordPage p = f.page(id);
        QVERIFY(p.found);
        QCOMPARE(p.categoryName, QStringLiteral("B"));
        const QString& h = p.html;
        // The title is escaped both in TITLE and in its div, while the content's markup reaches
        // the page unchanged.
        QVERIFY(h.contains("<TITLE>T&lt;1&gt;</TITLE>"));
        QVERIFY(h.contains("<DIV id='iCategory'>【分类路径】 → A → B</DIV>"));
        QVERIFY(h.contains("<DIV id='iTitle'>T&lt;1&gt;</DIV>"));
        QVERIFY(h.contains("<DIV id='iAuthor'>【作者】作者甲</DIV>"));
        QVERIFY(h.contains("<DIV id='iContent'><p>正文</p></DIV>"));
        QVERIFY(h.contains("<DIV id='iOthers'>【备注信息】备注</DIV>"));
        QVERIFY(h.contains("<DIV id='iCreator'>【录入人员】张三</DIV>"));
        QVERIFY(h.contains("<DIV id='iEditor'>【编辑人员】李四</DIV>"));
        QVERIFY(h.contains("<DIV id='iTimecreate'>【录入时间】2026-01-02 03:04:05</DIV>"));
        QVERIFY(h.contains("<DIV id='iTimeedit'>【修改时间】2026-02-03 04:05:06</DIV>"));
        // With no keywords the related-articles block is present but empty.
        QVERIFY(h.contains("<DIV id='iRelatedarticles'></DIV>"));
        QVERIFY(h.contains("tInterval=40;"));
        QVERIFY(h.contains("FONT-FAMILY:SimSun;"));
        // No picture chosen: no background address at all; a chosen one is in the image folder.
        QVERIFY(!h.contains("BACKGROUND:URL"));
        // Rebuilding after the setting changes puts the picture name after the third base.
        f.s.BackImage = QStringLiteral("BG02.JPG");
        QVERIFY(f.page(id).html.contains("BACKGROUND:URL('file:///I/BG02.JPG');"));
        QVERIFY(h.contains("<script nonce=\"N0nce\""));
        // No '$' left means every marker in the template was either filled or removed.
        QVERIFY(!h.contains('$'));
    }

    void switchesAndBlankFields_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("on");
        QTest::newRow("True") << "True" << true;
        // Only the exact string "True" turns a switch on; other spellings and empty leave it off.
        QTest::newRow("lower") << "true" << false;
        QTest::newRow("capitals") << "TRUE" << false;
        QTest::newRow("empty") << "" << false;
    }
    void switchesAndBlankFields()
    {
        QFETCH(QString, flag);
        QFETCH(bool, on);
        Fixture f;
        f.s.ShowTitle = flag;
        f.s.ShowCategory = flag;
        // An author of three blanks counts as empty, so its line is left out.
        const qint64 id = f.add("98", "标题", "x", "kw", "   ");
        const QString h = f.page(id).html;
        QCOMPARE(h.contains("<DIV id='iTitle'>"), on);
        QCOMPARE(h.contains("【分类路径】中转站"), on);
        QVERIFY(h.contains("<TITLE>标题</TITLE>"));
        QVERIFY(!h.contains("iAuthor'>"));     // blanks only
        QVERIFY(!h.contains("【关键词】"));      // the template has no keywords line
    }

    void aValueHoldingAMarkerIsNotFilledAgain()
    {
        Fixture f;
        // Markers are filled in one pass over the template, so a title holding marker text is
        // shown as written. The content "ZQXW" is therefore placed once and never again through
        // the title.
        const qint64 id = f.add("99", "$Content$ and $Source$", "ZQXW", "", "", "src");
        const RecordPage p = f.page(id);
        QCOMPARE(p.categoryName, QStringLiteral("回收站"));
        QVERIFY(p.html.contains("<DIV id='iTitle'>$Content$ and $Source$</DIV>"));
        QCOMPARE(p.html.count("ZQXW"), 1);
    }

    void sourceLink_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("shown");
        // Only a value in lower-case "http" becomes a link; capitals stay plain text.
        QTest::newRow("address") << "http://a.cn/x?a=1" << "<a href='http://a.cn/x?a=1' target=_blank>http://a.cn/x?a=1</a>";
        QTest::newRow("capitals stay text") << "HTTP://A.CN" << "【资料来源】HTTP://A.CN</DIV>";
        // The whole value becomes the address, including the words before "http".
        QTest::newRow("words before") << "见 http://a.cn" << "<a href='见 http://a.cn' target=_blank>";
        // The single quote is written as &#39;, so it cannot close the quoted href.
        QTest::newRow("quote escaped") << "http://a.cn/'x" << "<a href='http://a.cn/&#39;x'";
    }
    void sourceLink()
    {
        QFETCH(QString, source);
        QFETCH(QString, shown);
        Fixture f;
        QVERIFY(f.page(f.add("98", "t", "c", "", "", source)).html.contains(shown));
    }

    void searchWordsAreMarkedInTextOnly_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("expected");
        // The first word of the search is marked with y and the third with b, as the rows below
        // show.
        const QString y = "<span data-vnk-search style=' BACKGROUND:#FFFF40; BORDER-BOTTOM: #000000 1px dotted; "
                          "TEXT-TRANSFORM: uppercase'>";
        const QString b = "<span data-vnk-search style=' BACKGROUND:#409FFF; BORDER-BOTTOM: #000000 1px dotted; "
                          "TEXT-TRANSFORM: uppercase'>";
        QTest::newRow("colours by position, case kept")
            << "Apple apple pear" << "Apple and pear" << y + "Apple</span> apple " + b + "pear</span>";
        QTest::newRow("tags and attributes untouched")
            << "<a title='pear' href='pear.htm'>pear</a>" << "x x pear" << "<a title='pear' href='pear.htm'>" + b + "pear</span></a>";
        QTest::newRow("entities untouched") << "AT&amp;T amp" << "amp" << "AT&amp;T " + y + "amp</span>";
        QTest::newRow("styles and comments untouched")
            << "<style>p{}</style><!-- p -->p" << "p" << "<style>p{}</style><!-- p -->" + y + "p</span>";
        QTest::newRow("comments end where the browser ends them")
            << "<!-->p<!--->p<!-- p --!>p<!-- p -->" << "p"
            << "<!-->" + y + "p</span><!--->" + y + "p</span><!-- p --!>" + y + "p</span><!-- p -->";
        QTest::newRow("double blank gives an empty word")
            << "a b" << "x  b" << "a " + b + "b</span>";
    }
    void searchWordsAreMarkedInTextOnly()
    {
        QFETCH(QString, content);
        QFETCH(QString, search);
        QFETCH(QString, expected);
        QCOMPARE(highlightSearchWords(content, search), expected);
    }

    void storedNamesGetTheFolderOnce()
    {
        const QString n = "20260101010101123";
        const QString content = "<img src='" + n + ".jpg'><img src=" + n + ".jpg>" + n + ".jpg <img src=\"" + n
                                + ".JPG\"> <img src='http://x.cn/" + n + ".jpg'> <img src='a/" + n
                                + ".png'> 20260101010101124.gif 20260101010101125.jpeg";
        QStringList jpg;
        // Stored names in quoted or unquoted src values, and bare in the text, get the folder;
        // each .jpg name is listed once in jpg.
        const QString out = prefixStoredNames(content, "P/", &jpg);
        QCOMPARE(jpg, QStringList{n + ".jpg"});
        QCOMPARE(out.count("P/" + n + ".jpg"), 3);
        QVERIFY(out.contains("\"" + n + ".JPG\""));               // the other spelling stays bare
        QVERIFY(out.contains("'http://x.cn/" + n + ".jpg'"));     // a web address is left alone
        QVERIFY(out.contains("'a/" + n + ".png'"));               // so is a path
        QVERIFY(out.contains("P/20260101010101124.gif"));
        QVERIFY(out.contains("P/20260101010101125.jpeg"));
        // bareStoredNames lists each name once, in the order first seen, and takes only three
        // extension letters, so ".jpeg" comes back as ".jpe". Like the prefixing, it skips the
        // upper-case spelling, the web address and the path.
        QCOMPARE(bareStoredNames(content), (QStringList{n + ".jpg", "20260101010101124.gif", "20260101010101125.jpe"}));
    }

    void pagePicturesAndEditorImages()
    {
        Fixture f;
        // The title holds "sysimage/" so the test can show that only the content is rewritten.
        const qint64 id = f.add("98", "sysimage/t", "<img src='sysimage/a.gif'><img src='20260101010101123.jpg'>");
        const RecordPage p = f.page(id);
        // Only stored names reach images; the "sysimage/" picture is not listed.
        QCOMPARE(p.images, QStringList{"20260101010101123.jpg"});
        QVERIFY(p.html.contains("src='file:///E/sysimage/a.gif'"));
        QVERIFY(p.html.contains("src='file:///P/Attachment/20260101010101123.jpg'"));
        QVERIFY(p.html.contains("<TITLE>sysimage/t</TITLE>"));
        // The highlight save turns both back.
        QCOMPARE(unprefixRecordHtml("<img src='file:///E/sysimage/a.gif'><img src='file:///P/Attachment/1.jpg'>", f.paths),
                 QStringLiteral("<img src='sysimage/a.gif'><img src='1.jpg'>"));
    }

    void relatedArticles()
    {
        Fixture f;
        // The record itself has keywords "知识 管理"; six others hold "知识库", which contains the word
        // 知识, and one holds only "其他".
        const qint64 self = f.add("98", "自己", "c", "知识 管理");
        for (int i = 0; i < 6; ++i)
            f.add("98", QStringLiteral("相关%1<b>").arg(i), "c", "知识库");
        f.add("98", "无关", "c", "其他");
        // Matching records are those whose keywords contain any of the blank-separated words,
        // leaving out the record itself.
        const QString block = BuildRelatedArticles(f.db, "知识 管理", self);
        // Six records match, but the block lists only five.
        QCOMPARE(block.count("<li>"), 5);
        QVERIFY(!block.contains("自己"));
        QVERIFY(block.contains("【相关文章：知识 管理】"));
        QVERIFY(block.contains("相关0&lt;b&gt;"));
        QVERIFY(block.contains("href='http://PID2026"));
        // Keywords of blanks only, or words no record holds, give no block at all rather than an
        // empty one.
        QCOMPARE(BuildRelatedArticles(f.db, "   ", self), QString());
        QCOMPARE(BuildRelatedArticles(f.db, "无此词", self), QString());
        // Two blanks make an empty word, which every record with keywords holds.
        QCOMPARE(BuildRelatedArticles(f.db, "无此词  x", self).count("<li>"), 5);
        // Quotes and wildcards are plain characters.
        QCOMPARE(BuildRelatedArticles(f.db, "'*", self), QString());
    }

    // A long body is cut only between top-level blocks, and from the first
    // markup it cannot be sure of, no more.
    void blockRunsAreCutAtTheTopLevelOnly_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("runChars");
        QTest::addColumn<QStringList>("runs");
        // Text between blocks, here a line end, goes with the block that follows.
        QTest::newRow("blocks") << "<p>a</p>\n<p>b</p>" << 2 << QStringList{"<p>a</p>", "\n<p>b</p>"};
        // A run takes blocks until its markup reaches runChars characters. "<p>a</p><p>b</p>" is
        // 16 characters, at least 10, so the cut falls there; the short last block is still a run.
        QTest::newRow("runs of at least so many characters")
            << "<p>a</p><p>b</p><p>c</p>" << 10 << QStringList{"<p>a</p><p>b</p>", "<p>c</p>"};
        // A br ends a line of text, and each line counts as a block.
        QTest::newRow("lines of text") << "a<br>b<BR/>c" << 1 << QStringList{"a<br>", "b<BR/>", "c"};
        QTest::newRow("inline elements stay on their line")
            << "<b>x</b>y<p>z</p>" << 1 << QStringList{"<b>x</b>y", "<p>z</p>"};
        QTest::newRow("nested blocks") << "<div><p>a</p><p>b</p></div><p>c</p>" << 1
                                       << QStringList{"<div><p>a</p><p>b</p></div>", "<p>c</p>"};
        QTest::newRow("tags in attribute values, scripts and comments")
            << "<p title='a>b' class=\"</p>\">x</p><script>s='</p><p>'</script><!-- </div> --><p>y</p>" << 1
            << QStringList{"<p title='a>b' class=\"</p>\">x</p>", "<script>s='</p><p>'</script><!-- </div> -->",
                           "<p>y</p>"};
        QTest::newRow("names in any letter case")
            << "<P>a</p><DIV><p>b</P></div>c<BR>d<SCRIPT>s='</p>'</Script><p>e</p>" << 1
            << QStringList{"<P>a</p>", "<DIV><p>b</P></div>", "c<BR>", "d<SCRIPT>s='</p>'</Script>", "<p>e</p>"};
        QTest::newRow("self-closed in a drawing") << "<p>a</p><svg><path d='M0'/></svg><p>b</p>" << 1
                                                  << QStringList{"<p>a</p>", "<svg><path d='M0'/></svg>", "<p>b</p>"};
        // The html and body tags nest nothing; each group of them is a run of its own.
        QTest::newRow("the page's own tags open nothing")
            << "<html><body><p>a</p><p>b</p></body></html>" << 1
            << QStringList{"<html><body>", "<p>a</p>", "<p>b</p>", "</body></html>"};
        // Runs already cut before unsure markup stay, and nothing after it is cut.
        QTest::newRow("an end tag closing nothing open stops the cuts")
            << "<p>a</p><p>b</p></i><p>c</p><p>d</p>" << 1 << QStringList{"<p>a</p>", "<p>b</p>"};
        QTest::newRow("an end tag closing another element stops the cuts")
            << "<p>a</p><p>b</p><b><p>c</b></p><p>d</p>" << 1 << QStringList{"<p>a</p>", "<p>b</p>"};
        QTest::newRow("a self-closed HTML element stops the cuts")
            << "<p>a</p><p>b</p><div/><p>c</p>" << 1 << QStringList{"<p>a</p>", "<p>b</p>"};
        QTest::newRow("an unclosed comment stops the cuts")
            << "<p>a</p><p>b</p><!-- <p>c</p>" << 1 << QStringList{"<p>a</p>", "<p>b</p>"};
        QTest::newRow("an unclosed script stops the cuts")
            << "<p>a</p><p>b</p><script>x<p>c</p>" << 1 << QStringList{"<p>a</p>", "<p>b</p>"};
        QTest::newRow("an unclosed tag stops the cuts")
            << "<p>a</p><p>b</p><p title='x>c</p>" << 1 << QStringList{"<p>a</p>", "<p>b</p>"};
        // Only "<p>a</p>" could be cut before the open element, and that gives no runs at all,
        // just as a body of one block gives none.
        QTest::newRow("an element left open at the end") << "<p>a</p><p>b" << 1 << QStringList{};
        QTest::newRow("one block") << "<div><p>a</p><p>b</p></div>" << 1 << QStringList{};
    }
    void blockRunsAreCutAtTheTopLevelOnly()
    {
        QFETCH(QString, html);
        QFETCH(int, runChars);
        QFETCH(QStringList, runs);
        QStringList found;
        for (const BlockRun& r : findBlockRuns(html, runChars))
            found << html.mid(r.from, r.to - r.from);
        QCOMPARE(found, runs);
        // Put in their elements: the body as written, each run in one, the
        // rest after them.
        const QString gathered = gatherBlockRuns(html, runChars);
        // gatherBlockRuns wraps each run in a div carrying kBlockRunAttribute, so the attribute is
        // counted once per run.
        QCOMPARE(gathered.count(QLatin1String(kBlockRunAttribute)), runs.size());
        QString unwrapped = gathered;
        // Taking out the run start tags, the holder mark and the div end after each run must give
        // back the input exactly; withoutPageMarks has to do the same on its own.
        unwrapped.remove(QRegularExpression(QStringLiteral("<div data-vnk-run [^>]*>")));
        unwrapped.remove(QStringLiteral(" data-vnk-holder"));
        for (const QString& run : runs)
            unwrapped.replace(run + "</div>", run);
        QCOMPARE(unwrapped, html);
        QCOMPARE(withoutPageMarks(gathered), html);
    }

    // The page's content as the browser writes it out, the page's own
    // elements taken out again for the highlight save.
    void pageMarksGiveWayToWhatTheyHold_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("stored");
        // The browser writes attributes with an empty value and spreads the style out; the parser
        // must accept that form.
        const QString run = "<div data-vnk-run=\"\" style=\"--vnk-run-text:5;--vnk-run-blocks:2\">";
        const QString mark = "<span data-vnk-search=\"\" style=\"background: yellow;\">";
        QTest::newRow("none") << "<p>a <span>b</span></p><div>c</div>" << "<p>a <span>b</span></p><div>c</div>";
        // The run's own div ends at the end tag matching it, past the nested divs inside.
        QTest::newRow("runs around blocks, a div inside")
            << run + "<p>a</p><div><div>x</div></div></div>" + run + "<p>b</p></div><p>rest</p>"
            << "<p>a</p><div><div>x</div></div><p>b</p><p>rest</p>";
        // Search spans are removed but their content is kept, including a plain span nested inside
        // one.
        QTest::newRow("search marks in a run, a span inside one")
            << run + "<p>x " + mark + "<span>k</span>w</span> y " + mark + "w</span></p></div>"
            << "<p>x <span>k</span>w y w</p>";
        // End tags inside script text close nothing and are kept as they are.
        QTest::newRow("end tags in script text")
            << run + "<script>var s = \"</div></span>\";</script><p>a</p></div>"
            << "<script>var s = \"</div></span>\";</script><p>a</p>";
        // Marker text inside attribute values and comments is not a page mark and stays.
        QTest::newRow("markers in values and comments")
            << "<p title=\"<div data-vnk-run>\">a</p><!-- <span data-vnk-search=\"\"> --><p class=\"data-vnk-search\">b</p>"
            << "<p title=\"<div data-vnk-run>\">a</p><!-- <span data-vnk-search=\"\"> --><p class=\"data-vnk-search\">b</p>";
    }

    void pageMarksGiveWayToWhatTheyHold()
    {
        QFETCH(QString, page);
        QFETCH(QString, stored);
        QCOMPARE(withoutPageMarks(page), stored);
    }

    void blockRunsTellWhatTheyHold()
    {
        const QString html = "<p>ab</p>\n<p>c<b>d</b></p><p>efg</p>";
        // "<p>ab</p>" is 9 characters, under 12, so the next block joins it in the first run, and
        // "<p>efg</p>" is left as the second.
        const QList<BlockRun> runs = findBlockRuns(html, 12);
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[0].textChars, 5);   // "ab", the line end, "cd"
        QCOMPARE(runs[0].blocks, 2);
        // textChars counts text only; tags are not counted.
        QCOMPARE(runs[1].textChars, 3);
        QCOMPARE(runs[1].blocks, 1);
        // Each run's div carries its counts as the custom properties --vnk-run-text and
        // --vnk-run-blocks.
        QVERIFY(gatherBlockRuns(html, 12).startsWith(
            "<div data-vnk-run style=\"--vnk-run-text:5;--vnk-run-blocks:2\"><p>ab</p>\n<p>c<b>d</b></p></div>"));
    }

    // A body that is one holder of blocks: the holder (a few deep) is
    // marked, its blocks stay as written; the mark goes again on the way back.
    void blockHolderIsMarked_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("holder"); // its start tag; "" for none
        // 400 characters in one block make it most of the body's text, which decides whether the
        // element around it is a holder.
        const QString text = QString("x").repeated(400);
        // The outer div of a kept page holds a style block besides the section, so the section,
        // one level deeper, is the one marked.
        QTest::newRow("a kept page: its style block, then its own holder")
            << "\n<div class='vnk-own-style'><style>p{}</style><section id=s><p>" + text + "</p><p>b</p></section></div>\n"
            << "<section data-vnk-holder id=s>";
        QTest::newRow("the outer block holds the blocks")
            << "<DIV><p>" + text + "</p><p>b</p></DIV>" << "<DIV data-vnk-holder>";
        // The div holds only about half of the text, so it is not marked.
        QTest::newRow("a holder of less than almost all")
            << "<div><p>" + text + "</p><p>b</p></div><p>" + text + "</p>" << "";
        QTest::newRow("a table is no holder") << "<table><tr><td><p>" + text + "</p><p>b</p></td></tr></table>" << "";
        QTest::newRow("a holder of one block") << "<div><div><p>" + text + "</p></div></div>" << "";
        // The stray end tag makes the div's blocks unsure, so it is not marked.
        QTest::newRow("a holder whose blocks are unsure") << "<div><p>" + text + "</p></i><p>b</p></div>" << "";
    }
    void blockHolderIsMarked()
    {
        QFETCH(QString, html);
        QFETCH(QString, holder);
        const QString gathered = gatherBlockRuns(html, 100000); // too short for runs
        // Without a holder nothing may change, since runs were already ruled out.
        if (holder.isEmpty()) {
            QCOMPARE(gathered, html);
            return;
        }
        QVERIFY2(gathered.contains(holder), qPrintable(gathered));
        QCOMPARE(gathered.count(QLatin1String(kBlockHolderAttribute)), 1);
        QVERIFY(!gathered.contains(QLatin1String(kBlockRunAttribute)));
        // As the browser writes it out.
        QString written = gathered;
        // The browser writes the bare holder attribute with an empty value, and withoutPageMarks
        // must remove that form as well.
        written.replace(QLatin1String(kBlockHolderAttribute), QLatin1String(kBlockHolderAttribute) + QStringLiteral("=\"\""));
        QCOMPARE(withoutPageMarks(written), html);
    }
};

// Runs every private slot of TestRecordPage; the moc include is needed because the Q_OBJECT class
// is declared here.
QTEST_MAIN(TestRecordPage)
#include "tst_recordpage.moc"
