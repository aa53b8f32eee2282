// The text rules of the capture and the imports, apart from any window: the
// titles, what a drop brings, what each save mode keeps, how pages and text
// files are decoded, how documents split into title and body, and the
// folder search.
#include "TestFiles.h"
#include "capture/CaptureText.h"
#include "capture/DocumentText.h"
#include "capture/DropPayload.h"
#include "capture/FileSearch.h"
#include "capture/HtmlFile.h"
#include "platform/Gbk.h"

#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QStringEncoder>
#include <QtTest>

using namespace vnk;

namespace {

// Returns the string's UTF-16 code units as raw bytes in the host's byte order, two bytes per
// unit, with no byte order mark and no terminator; the Mozilla drag formats below and the "utf-16
// bom" page row are built from it.
QByteArray utf16(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Writes a one-byte file; the folder search looks only at names, so the content does not matter.
void touch(const QString& path)
{
    testfiles::writeFile(path, "x");
}

// Strips the root and the one separator after it, e.g. root "/t/docs" (7 characters) turns
// "/t/docs/a.doc" into mid(8) = "a.doc"; every path must start with the root and a separator.
QStringList relative(const QStringList& paths, const QString& root)
{
    QStringList out;
    for (const QString& p : paths)
        out << p.mid(root.size() + 1);
    return out;
}

} // namespace

// Each private slot runs as one Qt Test case, and a slot ending in _data fills the table of rows
// that the slot of the same name without the suffix reads through QFETCH.
class TestCaptureLogic : public QObject {
    Q_OBJECT
private slots:
    // The rows show the rules: leading line feeds are skipped, a first line of 50 characters or
    // fewer is kept as it is, blanks included, a longer one is cut to 47 characters plus an
    // ellipsis, and text with no break in reach is cut to 50 with no ellipsis.
    void draggedTextTitle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        const QString letters60 = QString(60, QLatin1Char('a'));
        QTest::newRow("leading line feeds") << QStringLiteral("\n\nShort line\nsecond line") << QStringLiteral("Short line");
        // Three blanks plus 60 letters make a first line of 63 characters, over 50, so the blanks
        // go and the title is 47 letters plus U+2026, 48 characters in all.
        QTest::newRow("long first line") << QStringLiteral("   ") + letters60 + QStringLiteral("\r\nnext")
                                         << QString(47, QLatin1Char('a')) + QChar(0x2026);
        QTest::newRow("exactly 50") << QString(50, QLatin1Char('b')) + QStringLiteral("\nmore") << QString(50, QLatin1Char('b'));
        // No line break at all: the title is the first 50 characters and gets no ellipsis, unlike
        // the long first line above.
        QTest::newRow("one line of 80") << QString(80, QLatin1Char('c')) << QString(50, QLatin1Char('c'));
        // The break comes only after 1001 characters, so it is handled like the one-line case: 50
        // characters, no ellipsis.
        QTest::newRow("break after 1000") << QString(1001, QLatin1Char('d')) + QStringLiteral("\nx")
                                          << QString(50, QLatin1Char('d'));
        QTest::newRow("blanks kept on a short line") << QStringLiteral("  标题 \n正文") << QStringLiteral("  标题 ");
    }
    void draggedTextTitle()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QCOMPARE(DraggedTextTitle(text), title);
    }

    // Cuts at the first separator that has a blank on each side, either " - " or " — ", so two
    // separators leave only the first part; "a-b" has no blanks around its hyphen and is kept
    // whole.
    void captionTitle()
    {
        QCOMPARE(CaptionTitle(QStringLiteral("新闻 - 网站 - Chromium")), QStringLiteral("新闻"));
        QCOMPARE(CaptionTitle(QStringLiteral("Page — Mozilla Firefox")), QStringLiteral("Page"));
        QCOMPARE(CaptionTitle(QStringLiteral("a-b")), QStringLiteral("a-b"));
    }

    // A selection out of a browser: its fragment without the page around
    // it, the browser's text, and the page's address.
    void browserSelection()
    {
        QMimeData data;
        // The fragment markers and the page around them come as a browser puts them on the
        // clipboard; only what lies between the markers may reach c.html.
        data.setHtml(QStringLiteral("<html><body><meta charset='utf-8'><!--StartFragment--><p>你好 <b>world</b></p>"
                                    "<!--EndFragment--></body></html>"));
        data.setText(QStringLiteral("你好 world"));
        // Mozilla's private format carries the page address as UTF-16, which is why it is built
        // with utf16().
        data.setData(QStringLiteral("text/x-moz-url-priv"), utf16(QStringLiteral("https://example.com/news.htm")));
        const DragOffer offer = OfferOf(&data);
        // setText alone sets both text offers; with no picture format and no URLs, neither
        // metafile nor fileList is set.
        QVERIFY(offer.unicodeText && offer.plainText && !offer.metafile && !offer.fileList);
        // The empty pending folder is enough here because nothing in this drop is a file to copy.
        const DroppedContent c = ContentOfDrop(&data, {});
        QCOMPARE(c.html, QStringLiteral("<p>你好 <b>world</b></p>"));
        QCOMPARE(c.text, QStringLiteral("你好 world"));
        QCOMPARE(SourceAddressOf(&data), QStringLiteral("https://example.com/news.htm"));
    }

    void linkAndWordProcessorDrags()
    {
        QMimeData link;
        // The link format holds the address, a line feed, then the link's text; the address is
        // read from the first line and the title from the second.
        link.setData(QStringLiteral("text/x-moz-url"), utf16(QStringLiteral("http://example.com/a?b=1\nA link")));
        QCOMPARE(SourceAddressOf(&link), QStringLiteral("http://example.com/a?b=1"));
        QCOMPARE(LinkTitleOf(&link), QStringLiteral("A link"));

        QMimeData writer;
        writer.setText(QStringLiteral("段落"));
        // Only the format's name marks the drag as a metafile; its one byte of data is never read
        // here.
        writer.setData(QStringLiteral("application/x-openoffice-gdimetafile;windows_formatname=\"GDIMetaFile\""), "x");
        QVERIFY(OfferOf(&writer).metafile);
        // Neither Mozilla format is present, so there is no address and the result is an empty
        // QString.
        QCOMPARE(SourceAddressOf(&writer), QString());
    }

    // Plain text keeps its lines and never becomes markup.
    void plainTextDrop()
    {
        QMimeData data;
        data.setText(QStringLiteral("a < b & c\r\nline 2"));
        const DroppedContent c = ContentOfDrop(&data, {});
        // Each blank becomes &nbsp;, the characters <, > and & are escaped, and the CR LF pair
        // becomes a single <BR>, while c.text keeps the original bytes.
        QCOMPARE(c.html, QStringLiteral("a&nbsp;&lt;&nbsp;b&nbsp;&amp;&nbsp;c<BR>line&nbsp;2"));
        QCOMPARE(c.text, QStringLiteral("a < b & c\r\nline 2"));
    }

    // Files: a picture is copied where the save takes pictures from; any
    // other file shows its name; a web address becomes a link.
    void fileListDrop()
    {
        QTemporaryDir dir;
        const QString pic = testfiles::writeFile(dir.filePath(QStringLiteral("in/photo.PNG")), "png-bytes");
        const QString doc = testfiles::writeFile(dir.filePath(QStringLiteral("in/a<b>.txt")), "text");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(pic), QUrl::fromLocalFile(doc), QUrl(QStringLiteral("https://example.com/x"))});
        QVERIFY(OfferOf(&data).fileList);
        // The pending folder does not exist yet; the copy made during the drop is what creates it.
        const QString pending = dir.filePath(QStringLiteral("pending"));
        const DroppedContent c = ContentOfDrop(&data, pending);
        // The copy's name is chosen by ContentOfDrop, so the test lists the folder to find it
        // instead of predicting the name.
        const QStringList copies = QDir(pending).entryList(QDir::Files);
        QCOMPARE(copies.size(), 1);
        // The picture is recognised by its extension even in upper case, and the copy keeps ".PNG"
        // as it was.
        QVERIFY(copies.first().endsWith(QStringLiteral(".PNG")));
        QCOMPARE(testfiles::readFile(pending + QLatin1Char('/') + copies.first()), QByteArray("png-bytes"));
        // Tracing the three URLs: the picture becomes an IMG pointing at its copy followed by
        // <BR>, the text file shows its escaped name inside <P>, and the web address becomes a
        // link to itself followed by <BR>.
        QCOMPARE(c.html, QStringLiteral("<IMG src=\"") + QUrl::fromLocalFile(pending + QLatin1Char('/') + copies.first()).toString()
                             + QStringLiteral("\"><BR><P>a&lt;b&gt;.txt</P><A href=\"https://example.com/x\">https://example.com/x</A><BR>"));
        // The picture has no line in c.text; only the file name and the address are listed, joined
        // by a line feed.
        QCOMPARE(c.text, QStringLiteral("a<b>.txt\nhttps://example.com/x"));
    }

    void saveModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("content");
        // Mode 0 keeps the selection's markup exactly as given.
        QTest::newRow("selection") << 0 << QStringLiteral("<p>x<img src=\"a.gif\">y<IMG src='b.png' alt=1></p>");
        QTest::newRow("whole page") << 1 << QStringLiteral("page of http://example.com/p");
        // Mode 2 keeps each img tag with its own case and attributes and puts <BR> after each one.
        QTest::newRow("pictures only") << 2 << QStringLiteral("<img src=\"a.gif\"><BR><IMG src='b.png' alt=1><BR>");
        // Mode 3 removes the pictures from the markup and keeps the rest.
        QTest::newRow("text as html") << 3 << QStringLiteral("<p>xy</p>");
        // Mode 4 builds from the plain text: the line feed becomes <BR>, the blank &nbsp;, and the
        // angle brackets are escaped.
        QTest::newRow("plain text") << 4 << QStringLiteral("x<BR>y&nbsp;&lt;z&gt;");
    }
    void saveModes()
    {
        QFETCH(int, mode);
        QFETCH(QString, content);
        const QString html = QStringLiteral("<p>x<img src=\"a.gif\">y<IMG src='b.png' alt=1></p>");
        const QString text = QStringLiteral("x\ny <z>");
        auto download = [](const QString& address) { return QStringLiteral("page of ") + address; };
        // The int from the row is cast to SaveMode, so this relies on the enum's values running 0
        // to 4 in the order of the rows.
        QCOMPARE(BuildSaveContent(SaveMode(mode), html, text, QStringLiteral("  http://example.com/p "), download), content);
        // Markup without pictures gives an empty result, not a lone <BR>.
        QCOMPARE(BuildSaveContent(SaveMode::PicturesOnly, QStringLiteral("<p>none</p>"), {}, {}, download), QString());
        // Quoted values are part of the picture's tag.
        QCOMPARE(BuildSaveContent(SaveMode::PicturesOnly,
                                  QStringLiteral("<img alt=\"a>b\" src=x.gif>c<img alt='1>0' src=\"y.gif\"><img alt=\"open>z"),
                                  {}, {}, download),
                 QStringLiteral("<img alt=\"a>b\" src=x.gif><BR><img alt='1>0' src=\"y.gif\"><BR><img alt=\"open><BR>"));
    }

    void appendTexts()
    {
        // The separator index maps 0 to nothing, 1 to <BR>, 2 to <P/> and 3 to <HR>; appendCapture
        // in the store tests stores index 3 as <HR>.
        QCOMPARE(AppendSeparator(0), QString());
        QCOMPARE(AppendSeparator(1), QStringLiteral("<BR>"));
        QCOMPARE(AppendSeparator(2), QStringLiteral("<P/>"));
        QCOMPARE(AppendSeparator(3), QStringLiteral("<HR>"));
        // The ellipsis is added even when nothing is cut, as this three-character title shows.
        QCOMPARE(AppendCaption(QStringLiteral("三个字")), QStringLiteral("追加到[ 三个字… ]"));
        // Thirteen characters are cut to the first ten before the ellipsis.
        QCOMPARE(AppendCaption(QStringLiteral("0123456789abc")), QStringLiteral("追加到[ 0123456789… ]"));
    }

    void visibleText()
    {
        // Head, title, style and script content disappear; headings, paragraphs, <br>, pre and div
        // each start a new line; outside pre, runs of blanks and line feeds collapse to one space;
        // pre keeps "a  b" and its line feed; &amp; and &nbsp; become "&" and a plain space.
        QCOMPARE(HtmlVisibleText(QStringLiteral("<html><head><title>T</title><style>p{}</style></head><body>"
                                                "<h1>Head</h1><p>one\n  two&amp;<br>three</p><script>x()</script>"
                                                "<pre>a  b\nc</pre><div>last&nbsp;x</div></body></html>")),
                 QStringLiteral("Head\none two&\nthree\na  b\nc\nlast x"));
    }

    // Comments and declarations are no text; a comment ends where the
    // browser ends it, and the text after it is text.
    void visibleTextAroundComments_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        // "<!-->" ends at its own ">", so the "b" after it is text.
        QTest::newRow("<!--> is a whole comment") << "<p>a<!-->b<!-- x -->c</p>" << "abc";
        QTest::newRow("<!---> is a whole comment") << "<p>a<!--->b</p>" << "ab";
        // "--!>" closes the comment just as "-->" does.
        QTest::newRow("--!> ends a comment") << "<p>a<!-- x --!>b<!-- y -->c</p>" << "abc";
        // "</" followed by a blank instead of a letter is taken as a comment that runs to the next
        // ">".
        QTest::newRow("</ before a blank is a comment") << "<p>a</ x>b</p>" << "ab";
        // The DOCTYPE and the "<?x y?>" processing instruction are both dropped whole.
        QTest::newRow("declaration") << "<!DOCTYPE html><p>a<?x y?>b</p>" << "ab";
        // A comment that is never closed swallows the rest of the input, the closing </p>
        // included.
        QTest::newRow("comment never closed") << "<p>a<!-- b</p>" << "a";
    }
    void visibleTextAroundComments()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(HtmlVisibleText(html), text);
    }

    // The rows give the order of choice: a byte order mark first, then a charset the header names
    // if it is known, then the meta tag, and last a guess between UTF-8 and GBK.
    void decodePages_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("header"); // the charset the server named
        QTest::addColumn<QString>("text");
        const QString zh = QStringLiteral("中文們");
        const QString big5 = QStringLiteral("<p>繁體中文網頁</p>");
        const QByteArray metaUtf8 = "<meta charset=\"utf-8\">";
        const QByteArray big5Bytes = QStringEncoder("Big5").encode(big5);
        QTest::newRow("big5 named by the header only") << big5Bytes << QStringLiteral("big5") << big5;
        // The meta says utf-8 but the header's BIG5 wins, and the header's name is matched
        // whatever its case; the decoded text keeps the meta tag.
        QTest::newRow("the header before the meta")
            << metaUtf8 + big5Bytes << QStringLiteral("BIG5") << QString::fromLatin1(metaUtf8) + big5;
        // The UTF-8 mark overrides the header's big5.
        QTest::newRow("a bom before the header") << QByteArray("\xEF\xBB\xBF") + zh.toUtf8() << QStringLiteral("big5") << zh;
        // An unknown header name is passed over and the meta tag decides instead.
        QTest::newRow("an unknown header charset: the meta") << metaUtf8 + zh.toUtf8() << QStringLiteral("x-none")
                                                             << QString::fromLatin1(metaUtf8) + zh;
        // The name gb2312 is read with the wider GBK table, which is why 們 in zh still decodes.
        QTest::newRow("header gb2312, GBK bytes") << gbkEncode(zh) << QStringLiteral("gb2312") << zh;
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF") + zh.toUtf8() << QString() << zh;
        // FF FE is the little-endian mark, and utf16() writes in the host's byte order.
        QTest::newRow("utf-16 bom") << QByteArray("\xFF\xFE") + utf16(zh) << QString() << zh;
        QTest::newRow("meta gb2312, GBK bytes")
            << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">") + gbkEncode(zh)
            << QString() << QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">") + zh;
        QTest::newRow("meta utf-8") << QByteArray("<meta charset=\"utf-8\">") + zh.toUtf8()
                                    << QString() << QStringLiteral("<meta charset=\"utf-8\">") + zh;
        // With no mark, header or meta, the bytes are decoded as UTF-8 when they are valid UTF-8
        // and as GBK otherwise, as this row and the next show.
        QTest::newRow("undeclared utf-8") << zh.toUtf8() << QString() << zh;
        QTest::newRow("undeclared GBK") << gbkEncode(zh) << QString() << zh;
    }
    void decodePages()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, header);
        QFETCH(QString, text);
        QCOMPARE(DecodeHtmlBytes(bytes, header), text);
    }

    void pageTitles_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("title");
        // The title is found whatever the tag's case; entities are decoded, blanks and line breaks
        // collapse to one space and the ends are trimmed, the last title of several wins, and an
        // empty or missing title gives an empty QString.
        QTest::newRow("chinese") << QStringLiteral("<title>项目计划</title>") << QStringLiteral("项目计划");
        QTest::newRow("blank inside") << QStringLiteral("<TITLE>Project plan</TITLE>") << QStringLiteral("Project plan");
        QTest::newRow("second of two") << QStringLiteral("<title>a</title><title>b</title>") << QStringLiteral("b");
        QTest::newRow("empty") << QStringLiteral("<title></title>") << QString();
        QTest::newRow("mixed case tags") << QStringLiteral("<Title>x &amp; y</Title>") << QStringLiteral("x & y");
        QTest::newRow("line break inside") << QStringLiteral("<title>\n  a\n  b\n</title>") << QStringLiteral("a b");
        QTest::newRow("none") << QStringLiteral("<p>no title</p>") << QString();
    }
    void pageTitles()
    {
        QFETCH(QString, html);
        QFETCH(QString, title);
        QCOMPARE(HtmlPageTitle(html), title);
    }

    void pageFileLines()
    {
        QTemporaryDir dir;
        // The file mixes a CR LF, a bare LF, and a last line with no ending.
        const QString path = testfiles::writeFile(dir.filePath(QStringLiteral("p.htm")), "a\r\nb\nc");
        bool ok = false;
        // Every line comes back ended by CR LF, the last one included: "a\r\nb\nc" becomes
        // "a\r\nb\r\nc\r\n".
        QCOMPARE(ReadHtmlFile(path, &ok), QStringLiteral("a\r\nb\r\nc\r\n"));
        QVERIFY(ok);
        // A missing file sets ok to false; the returned text is not checked.
        ReadHtmlFile(dir.filePath(QStringLiteral("missing.htm")), &ok);
        QVERIFY(!ok);
    }

    void titleAndBody_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        // A lone CR counts as a line break, blanks before the title are dropped, and the body's
        // lines are joined with LF.
        QTest::newRow("blanks before the title") << QStringLiteral("  标题\r第二段\r第三段") << QStringLiteral("标题")
                                                 << QStringLiteral("第二段\n第三段");
        QTest::newRow("leading breaks, CR LF") << QStringLiteral("\r\n\r\nTitle\r\nBody") << QStringLiteral("Title")
                                               << QStringLiteral("Body");
        // Text with no line break gives an empty title and keeps all of it as the body.
        QTest::newRow("no line break") << QStringLiteral("only") << QString() << QStringLiteral("only");
        const QString longBody = QString(70000, QChar(0x6587));
        // The body is limited to 65536 characters: 70000 are cut to the first 65536 followed by
        // "……".
        QTest::newRow("long body") << QStringLiteral("T\n") + longBody << QStringLiteral("T")
                                   << QString(65536, QChar(0x6587)) + QStringLiteral("……");
        // A body of exactly 65536 characters is kept whole, with no mark added.
        QTest::newRow("body of exactly the limit") << QStringLiteral("T\n") + QString(65536, QLatin1Char('x'))
                                                   << QStringLiteral("T") << QString(65536, QLatin1Char('x'));
    }
    void titleAndBody()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(QString, body);
        const TitleAndBody split = SplitTitleAndBody(text);
        QCOMPARE(split.title, title);
        QCOMPARE(split.body, body);
    }

    // The search lists each file once, never a folder, passes over folders
    // whose names begin with ".", and matches as the file search does.
    void folderSearch()
    {
        QTemporaryDir dir;
        // The tree holds files of five types, three at the root (.doc, .DOCX, .html) and one each
        // in old.doc and Sub, a folder whose name ends in .doc, a subfolder two levels down, and
        // two folders starting with ".", one of which has a .doc name.
        const QString root = dir.path() + QStringLiteral("/docs");
        touch(root + QStringLiteral("/a.doc"));
        touch(root + QStringLiteral("/b.DOCX"));
        touch(root + QStringLiteral("/c.html"));
        touch(root + QStringLiteral("/d.txt"));
        touch(root + QStringLiteral("/e.pdf"));
        touch(root + QStringLiteral("/old.doc/inner.doc"));
        touch(root + QStringLiteral("/old.doc/deeper/deep.rtf"));
        touch(root + QStringLiteral("/.git/hidden.doc"));
        QDir().mkpath(root + QStringLiteral("/.x.doc"));
        touch(root + QStringLiteral("/Sub/f.TXT"));

        FolderSearchResult all = SearchFolderTree(root, importTypePatterns());
        // Three matches the three folders below the root that do not begin with ".", namely
        // old.doc, deeper and Sub.
        QCOMPARE(all.folderCount, 3);
        // e.pdf is left out by the patterns, old.doc appears only through its files, and letter
        // case is ignored; a folder's files come before its subfolders, and old.doc comes before
        // Sub, which a plain byte order would reverse because "S" sorts before "o".
        QCOMPARE(relative(all.files, root),
                 (QStringList{QStringLiteral("a.doc"), QStringLiteral("b.DOCX"), QStringLiteral("c.html"), QStringLiteral("d.txt"),
                              QStringLiteral("old.doc/inner.doc"), QStringLiteral("old.doc/deeper/deep.rtf"),
                              QStringLiteral("Sub/f.TXT")}));
        // With no patterns nothing matches at all.
        QCOMPARE(SearchFolderTree(root, {}).files, QStringList());

        QStringList single;
        // The search stays in one folder, and "*.doc" also matches b.DOCX, so the count is 2; the
        // found paths are appended to single.
        QCOMPARE(FindFilesInSingleDir(root, QStringLiteral("*.doc"), single), 2);
        QCOMPARE(relative(single, root), (QStringList{QStringLiteral("a.doc"), QStringLiteral("b.DOCX")}));

        // A stop during the search lists nothing.
        int asked = 0;
        // The callback is asked with a path and returns whether to go on; the third call sees
        // asked equal 3 and returns false.
        const FolderSearchResult stopped = SearchFolderTree(root, importTypePatterns(), [&](const QString&) { return ++asked < 3; });
        QVERIFY(stopped.stopped);
        // The files found before the stop are thrown away.
        QVERIFY(stopped.files.isEmpty());
    }

    void textFiles()
    {
        QTemporaryDir dir;
        // GBK bytes with a CR LF between the two lines.
        const QString gbk = testfiles::writeFile(dir.filePath(QStringLiteral("g.txt")), gbkEncode(QStringLiteral("标题\r\n正文")));
        const QString page = testfiles::writeFile(dir.filePath(QStringLiteral("p.HTML")),
                                                  "<title>T</title><p>first</p><p>second</p>");
        DocumentText t = ReadDocumentText(gbk);
        QVERIFY(t.ok);
        // The GBK text is decoded with no charset given, and its CR LF becomes a single LF.
        QCOMPARE(t.text, QStringLiteral("标题\n正文"));
        t = ReadDocumentText(page);
        QCOMPARE(t.title, QStringLiteral("T"));
        // A page's title comes from its title tag, and its text is the visible text, one paragraph
        // per line.
        QCOMPARE(t.text, QStringLiteral("first\nsecond"));
        // A missing file gives ok false.
        QVERIFY(!ReadDocumentText(dir.filePath(QStringLiteral("none.txt"))).ok);
        // The choice rests on the extension, whatever its letter case.
        QVERIFY(needsConverter(QStringLiteral("/x/a.DOC")) && !needsConverter(QStringLiteral("/x/a.htm")));
    }
};

// QTEST_MAIN builds main() around this class, and the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestCaptureLogic)
#include "tst_capture_logic.moc"
