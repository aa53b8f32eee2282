/*
 * Checks FilterHtmlTags, which takes a comma-separated keyword list and an HTML string and returns
 * the HTML with what each keyword names taken out, and RegexReplace, on which such filtering can
 * rest. The filter rows run through one comparison; each row pairs a keyword list, an input and
 * the exact expected output, spaces included. The rows pin the edge cases the filter must keep:
 * quoted values holding ">", entity-encoded script addresses, tags glued back together by a
 * removal, keyword case and blanks, unknown or duplicate keywords and an empty list.
 */
#include "records/html/TagFilter.h"

#include <QtTest>

using namespace vnk;

// Each private slot is a test; filter_data feeds its rows to filter.
class TestTagFilter : public QObject {
    Q_OBJECT
private slots:
    void filter_data()
    {
        // Keywords come first as one comma-separated string, so one row can name several keywords,
        // or none the filter knows.
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        // With this list, the rows show more than the three elements going: event handler
        // attributes, script addresses, and param and embed inside an object go too.
        const QString capture = QStringLiteral("iframe,script,object");

        QTest::newRow("iframe tags go, fallback text stays")
            << capture << "<p>a<iframe src=\"x.htm\">fallback</iframe>b</p>" << "<p>afallbackb</p>";
        QTest::newRow("script element on one line")
            << capture << "<p>x</p><script>alert(1)</script><p>y</p>" << "<p>x</p><p>y</p>";
        // The script body holds "[" and is followed by a newline and a paragraph; only the script
        // may go, so the output keeps the newline and the paragraph whole.
        QTest::newRow("script holding [ never eats the next paragraph")
            << capture << "<script>var a=[1];</script>\n<p>keep me</p>" << "\n<p>keep me</p>";
        // The removal must stop at the first closing tag, or everything from the first script to
        // the last one, the visible paragraph included, would go.
        QTest::newRow("two scripts keep the paragraph between them")
            << capture << "<script>a()</script><p>visible</p><script>b()</script>" << "<p>visible</p>";
        // The upper-case tags, the line breaks inside the script and a "</p>" inside its string
        // must not stop the element being removed whole.
        QTest::newRow("multi-line script")
            << capture << "<p>1</p><SCRIPT type=\"text/javascript\">\nvar s='</p>';\n</SCRIPT><p>2</p>" << "<p>1</p><p>2</p>";
        // Each attribute goes without the blank before or after it, so two removals leave two
        // spaces in "<p  >"; words beginning with "on" in the text are not attributes and stay.
        QTest::newRow("event handler goes whole, monkey stays")
            << capture << "<p onclick=\"go()\" onMouseOver='x()'>monkey keyboard onkey</p>" << "<p  >monkey keyboard onkey</p>";
        QTest::newRow("script address goes, the words stay")
            << capture << "<a href=\"javascript:go()\">javascript: the good parts</a>" << "<a >javascript: the good parts</a>";
        // Hex and decimal character references, and a tab entity inside the scheme name, must
        // still be read as a script address and the whole attribute removed.
        QTest::newRow("entity-encoded script address")
            << capture << "<a href=\"jav&#x61;script&#58;go()\">x</a><img src='java&#9;script:go()'>" << "<a >x</a><img >";
        QTest::newRow("vbscript unquoted")
            << capture << "<a href=VBScript:msgbox(1)>x</a>" << "<a >x</a>";
        // Removing the inner "<script>" joins "<scr" and "ipt>" into a new script tag; the
        // expected "alert(1)" shows these rejoined tags are removed as well.
        QTest::newRow("glued script tags do not come back")
            << capture << "<scr<script>ipt>alert(1)</scr<script>ipt>" << "alert(1)";
        QTest::newRow("glued around a removed element")
            << capture << "<p>a</p><scr<script></script>ipt>alert(1)</script><p>b</p>" << "<p>a</p><p>b</p>";
        QTest::newRow("glued iframe")
            << capture << "<ifr<iframe>ame src=\"evil.htm\">" << "";
        QTest::newRow("objects, params and embeds")
            << capture << "<object data=\"a.swf\"><param name=\"m\" value=\"1\"><embed src=\"a.swf\"></object>t" << "t";
        // A "<" not followed by a tag name is text, and the output is the input unchanged.
        QTest::newRow("a lone < in text") << capture << "<p>if a < b then</p>" << "<p>if a < b then</p>";
        // A ">" inside a quoted value belongs to the tag.
        QTest::newRow("iframe with > in its address") << capture << "<iframe src=\"a>b\">x</iframe>y" << "xy";
        QTest::newRow("object with > in a value")
            << capture << "<object data='a>b.swf'><param value=\"1>0\"></object>t" << "t";
        QTest::newRow("script start tag with > in a value")
            << capture << "<p>1</p><script title=\"a>b\">go()</script><p>2</p>" << "<p>1</p><p>2</p>";
        // With the quote never closed, the tag ends at its first ">", so the text after it, "b",
        // stays.
        QTest::newRow("tag whose quote never closes ends at its >")
            << capture << "<iframe src=\"a>b" << "b";

        // The upper-case, unquoted and self-closing form goes too, leaving only the text between
        // the tags.
        QTest::newRow("img") << "img" << "a<img src=\"x.gif\">b<IMG SRC=y.gif />c" << "abc";
        QTest::newRow("Img is img") << "Img" << "a<img src=\"x.gif\">b" << "ab";
        QTest::newRow("img with > in its alt") << "img" << "<img alt=\"a>b\" src=x.gif>c" << "c";
        QTest::newRow("img with > in a single-quoted value, then text with quotes")
            << "img" << "<img alt='1>0' src=x.gif>say \"hi\" <b>now</b>" << "say \"hi\" <b>now</b>";
        // A quote inside an unquoted value opens no quoted section, so the tag still ends at its
        // own ">" and the quotes in the text after it stay.
        QTest::newRow("unquoted value with a quote inside") << "img" << "<img alt=a\"b src=x.gif>c \"d\"" << "c \"d\"";
        // The keyword is not trimmed: " img" matches nothing and the input comes back unchanged.
        QTest::newRow("a leading blank names nothing") << " img" << "a<img src=\"x.gif\">b" << "a<img src=\"x.gif\">b";
        QTest::newRow("named twice") << "img,img" << "a<img src=\"x.gif\">b" << "ab";
        // The trailing comma gives an empty entry, which is ignored; with no keyword recognised,
        // even the onclick attribute stays.
        QTest::newRow("no keyword of the table") << "foo,bar," << "<p onclick=\"x\">t</p>" << "<p onclick=\"x\">t</p>";
        QTest::newRow("empty list") << "" << "<script>x</script>" << "<script>x</script>";

        // WORDTAG takes meta, link and object tags but keeps the object's text and tags whose name
        // has a prefix such as "o:".
        QTest::newRow("WORDTAG keeps namespaced tags")
            << "WORDTAG" << "<meta charset=\"gbk\"><link rel=File-List href=\"a.xml\"><object>o</object><o:p></o:p>"
            << "o<o:p></o:p>";
        QTest::newRow("NAMESPACE") << "namespace" << "<o:p>x</o:p><v:shape id=\"a\"/>" << "x";
        QTest::newRow("STYLE keeps the class")
            << "STYLE" << "<span style=\"color:red\" class=\"c\">t</span><b style='x'>u</b>"
            << "<span  class=\"c\">t</span><b >u</b>";
        QTest::newRow("CLASS") << "CLASS" << "<p class=intro id=a>x</p>" << "<p  id=a>x</p>";
        // The declaration and the closing "</xml>" are expected to stay; only the "<xml ...>"
        // start tag goes.
        QTest::newRow("XML keeps the declaration")
            << "XML" << "<?xml version=\"1.0\"?><xml id=a>data</xml>" << "<?xml version=\"1.0\"?>data</xml>";
        QTest::newRow("TABLE") << "TABLE" << "<table><tbody><tr><th>h</th><td>1</td></tr></tbody></table>" << "h1";
        QTest::newRow("FONT and MARQUEE")
            << "font,marquee" << "<font color=red>a</font><marquee>b</marquee>" << "ab";
        // The row makes sure both the start tag with its attribute and the bare start tag go
        // completely.
        QTest::newRow("DIV leaves no stray letter") << "DIV" << "<div align=center>x</div><div>y</div>" << "xy";
        QTest::newRow("HTML leaves the text only") << "HTML" << "<p><b>bold</b> text</p>" << "bold text";
    }
    // Each row runs the filter once on its own input; nothing is shared between rows.
    void filter()
    {
        QFETCH(QString, keywords);
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(FilterHtmlTags(html, keywords), expected);
    }

    void regexReplaceIgnoresCaseAndKeepsGroups()
    {
        // Matching ignores case and "$n" puts back group n: "<BR>" gives groups "<B" and "R", so
        // it becomes "R<B", and "<br>" becomes "r<b", giving "aR<Bbr<b".
        QCOMPARE(RegexReplace(QStringLiteral("(<b)(r)>"), QStringLiteral("$2$1"), QStringLiteral("a<BR>b<br>")),
                 QStringLiteral("aR<Bbr<b"));
        // "." stops at a line feed.
        QCOMPARE(RegexReplace(QStringLiteral("a.+b"), QString(), QStringLiteral("a1\nb a2b")), QStringLiteral("a1\nb "));
    }
};

// The tests need no windows, so they run under a core application.
QTEST_GUILESS_MAIN(TestTagFilter)
#include "tst_tagfilter.moc"
