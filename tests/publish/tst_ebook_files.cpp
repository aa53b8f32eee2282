// The e-book's work files: the record pages, the contents and the index, the
// project file, and the choice of a category's page template.
#include "PublishFixture.h"
#include "platform/Gbk.h"
#include "publish/EBookPage.h"
#include "publish/EBookSearchWords.h"
#include "publish/EBookTexts.h"
#include "publish/EBookWriter.h"
#include "common/PageTemplateChoice.h"

#include <QRegularExpression>

using namespace vnk;
using namespace publishtest;

namespace {

// Builds the node tree handed to the writer for a whole project: each node is a key, a shown name
// and its children, and a category's key is "C" followed by its code. C01 holds C0101, and C02 has
// no children, which gives the contents a category that has neither records nor sub-categories.
EBookNode rootNode(const QString& projectName)
{
    return {QStringLiteral("C"), projectName,
            {{QStringLiteral("C01"), QStringLiteral("文学"), {{QStringLiteral("C0101"), QStringLiteral("小说"), {}}}},
             {QStringLiteral("C02"), QStringLiteral("历史"), {}}}};
}

// The built-in template puts a bar between $Content$ and $Source$, so an empty Source shows in the
// page as "|</body>". The title page is the one E-BOOK.HTM gets, and it is written with a CR LF
// added.
EBookSource sourceFor(const Project& p, const EBookNode& node)
{
    EBookSource s;
    s.workFolder = p.folder;
    s.databaseFile = ProjectDatabaseFile(p.name);
    s.node = node;
    s.builtInTemplate = QStringLiteral("<html><title>$Title$</title><body>$Content$|$Source$</body></html>");
    s.titlePage = QStringLiteral("<P>title page</P>");
    return s;
}

// The work files are read back through GBK. The index file is the exception: it is written in
// UTF-8 and read with indexFileText instead.
QString fileText(const Project& p, const QString& name)
{
    return gbkDecode(readFile(p.folder + QLatin1Char('/') + name));
}

// The "Name" values of the sitemap entries, in file order, with "<UL>" and
// "</UL>" where the lists open and close.
QStringList outline(const QString& sitemap)
{
    // For "<UL>" and "</UL>" the group captures nothing, so the whole match is pushed. The same
    // happens for a Name whose value is empty, which would show as its full param tag.
    static const QRegularExpression re(QStringLiteral("<UL>|</UL>|<param name=\"Name\" value=\"([^\"]*)\">"));
    QStringList items;
    for (auto it = re.globalMatch(sitemap); it.hasNext();) {
        const auto m = it.next();
        items << (m.captured(1).isEmpty() ? m.captured(0) : m.captured(1));
    }
    return items;
}

} // namespace

class TestEBookFiles : public QObject {
    Q_OBJECT
private slots:
    // Markers are filled once, in one pass. Text that comes from a value is not searched again,
    // and a marker the template lacks leaves its value out of the page. In the rows, "$$Title$"
    // keeps its first dollar because only "$Title$" after it is a known marker.
    void markersAreFilledOnceFromTheTemplate_data()
    {
        QTest::addColumn<QString>("pageTemplate");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("page");
        QTest::newRow("a value holding a marker stays as it is")
            << "<t>$Title$</t>$Content$" << "see $Content$ and $Title$" << "body"
            << "<t>see $Content$ and $Title$</t>body";
        QTest::newRow("a marker twice gets the value twice") << "$Title$-$Title$" << "T" << "" << "T-T";
        QTest::newRow("a template without a marker lacks that value") << "<p>$Author$</p>" << "T" << "C"
                                                                        << "<p>someone</p>";
        QTest::newRow("unknown markers and lone dollars stay") << "$$Title$ $Other$ 5$" << "T" << ""
                                                               << "$T $Other$ 5$";
        QTest::newRow("route and related articles are empty") << "[$CurrentClassRoute$][$RelatedArticles$]" << "T"
                                                             << "" << "[][]";
        QTest::newRow("katakana tokens come back") << "$Content$" << "" << "a Jn1; b Jn25;" << "a ガ b ゼ";
    }
    // Only Title, Content and Author are set. Every other field keeps its default, which is why
    // the route and related-article markers come out empty.
    void markersAreFilledOnceFromTheTemplate()
    {
        QFETCH(QString, pageTemplate);
        QFETCH(QString, title);
        QFETCH(QString, content);
        QFETCH(QString, page);
        EBookRecord r;
        r.Title = title;
        r.Content = content;
        r.Author = QStringLiteral("someone");
        QCOMPARE(FillRecordPage(pageTemplate, r), page);
    }

    // The stored name has 17 digits, the length of a record key such as 20240101000000101. The
    // rows check three things: a prefix added before a name in double quotes, single quotes or
    // bare text; no doubled prefix when one listed name starts another (".g" and ".gif"); and
    // nothing added after an address path, an existing "./Attachment/" or another digit.
    void storedNamesGetTheAttachmentFolderOnce_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("expected");
        const QString n = QStringLiteral("11111111111111111");
        // In this row the ".JPG" spelling is not prefixed, while both ".jpg" references are.
        QTest::newRow("each reference of the first spelling")
            << QStringLiteral("<img src=\"%1.jpg\"><a href='%1.jpg'>%1.JPG</a>").arg(n)
            << QStringLiteral("<img src=\"./Attachment/%1.jpg\"><a href='./Attachment/%1.jpg'>%1.JPG</a>").arg(n);
        QTest::newRow("a name that contains another listed one")
            << QStringLiteral("<a href=%1.g>g</a><img src=\"%1.gif\">").arg(n)
            << QStringLiteral("<a href=./Attachment/%1.g>g</a><img src=\"./Attachment/%1.gif\">").arg(n);
        QTest::newRow("addresses and longer names are left alone")
            << QStringLiteral("http://x.org/%1.png ./Attachment/%1.png 9%1.png").arg(n)
            << QStringLiteral("http://x.org/%1.png ./Attachment/%1.png 9%1.png").arg(n);
        QTest::newRow("no stored name") << QStringLiteral("<p>1234</p>") << QStringLiteral("<p>1234</p>");
    }
    void storedNamesGetTheAttachmentFolderOnce()
    {
        QFETCH(QString, content);
        QFETCH(QString, expected);
        QCOMPARE(PrefixStoredNames(content), expected);
    }

    // Source is stored as HTML, as the record page shows it: its entities are
    // not escaped again; only a quote that would close the address is.
    void sourceBecomesALink_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("shown");
        QTest::newRow("stored entity and query")
            << "来自&nbsp;http://a.example/x?p=1&amp;q=2"
            << "<a href='来自&nbsp;http://a.example/x?p=1&amp;q=2' target=_blank>来自&nbsp;http://a.example/x?p=1&amp;q=2</a>";
        // The apostrophe becomes &#39; only inside the href. The visible text keeps it as typed.
        QTest::newRow("a quote stays inside the address")
            << "see http://a.org/?y='2'" << "<a href='see http://a.org/?y=&#39;2&#39;' target=_blank>see http://a.org/?y='2'</a>";
        QTest::newRow("capital letters stay text") << "HTTP://A.ORG" << "HTTP://A.ORG";
        QTest::newRow("no address stays text") << "书名" << "书名";
    }
    void sourceBecomesALink()
    {
        QFETCH(QString, source);
        QFETCH(QString, shown);
        QCOMPARE(SourceText(source), shown);
    }

    // A character GBK cannot hold becomes a decimal character reference of its code point: the
    // emoji becomes one reference, 128512, not two halves. A "?" in the text stays a plain "?".
    // Text that GBK fully holds gives exactly the bytes of a plain GBK encoding.
    void charactersOutsideGbkBecomeReferences()
    {
        const QString html = QStringLiteral("汉字 한 😀 ?");
        QCOMPARE(gbkDecode(gbkHtmlBytes(html)), QStringLiteral("汉字 &#54620; &#128512; ?"));
        QCOMPARE(gbkHtmlBytes(QStringLiteral("汉字?")), gbkEncode(QStringLiteral("汉字?")));
    }

    void pageTemplateOfACategory_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        // 01 names T1; its child 0101 has a row without a template; 0102 has
        // none; 02 names a missing template; 03 one with an empty code.
        QTest::newRow("own row decides, even empty") << "0101" << "BUILT-IN";
        // 0102 has no row, so the lookup goes up to 01. For 010201 it passes the missing 0102 on
        // the way and also lands on 01.
        QTest::newRow("no own row: the parent's") << "0102" << "<T1>";
        QTest::newRow("no own row: the nearest ancestor's") << "010201" << "<T1>";
        QTest::newRow("own template") << "01" << "<T1>";
        QTest::newRow("an id naming no row") << "02" << "BUILT-IN";
        QTest::newRow("an empty template") << "03" << "BUILT-IN";
        // Neither 0404 nor its parent 04 has a row, so the built-in template is returned.
        QTest::newRow("no row at all") << "0404" << "BUILT-IN";
    }
    void pageTemplateOfACategory()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        TestHome home;
        home.createCurrentProject(QStringLiteral("p"));
        Database db;
        QVERIFY(db.open(ProjectDatabaseFile(QStringLiteral("p"))));
        // Category 01 points at 123456, 0101 gets a NULL template id, 02 points at 999999 (which
        // no row holds), and 03 points at 222222, whose code is empty.
        for (const auto& [c, id] : QList<QPair<QString, QString>>{{"01", "123456"}, {"0101", ""}, {"02", "999999"}, {"03", "222222"}})
            QVERIFY(db.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category, TmpPageID) VALUES (?, 'c', ?)"),
                               {c, id.isEmpty() ? QVariant() : QVariant(id)}));
        QVERIFY(db.execute(QStringLiteral("INSERT INTO tblTemplate (TmpID, tmpMode, TmpCode) VALUES (123456, 1, '<T1>')")));
        // This TmpID is inserted as text while 123456 above is inserted as a number. Both forms
        // have to be found by the lookup.
        QVERIFY(db.execute(QStringLiteral("INSERT INTO tblTemplate (TmpID, tmpMode, TmpCode) VALUES ('222222', 1, '')")));
        QCOMPARE(GetPageTemplate(db, code, QStringLiteral("BUILT-IN")), expected);
    }

    void projectFileKeepsItsWindowAndNamesTheFilesAsWritten()
    {
        Project p;
        // With no shared scripts or styles, [FILES] lists only the title page. The Title line is
        // the root node's name followed by the fixed suffix.
        QVERIFY(EBookWriter::write(sourceFor(p, rootNode(p.name))).ok);
        const QByteArray hhp = readFile(p.folder + QStringLiteral("/E-Book.HHP"));
        QVERIFY(hhp.startsWith("[Options]\r\nCompatibility = 1.1 Or later\r\nCompiled file = E-BOOK.CHM\r\n"));
        QVERIFY(hhp.contains(gbkEncode(QStringLiteral("Language=0x804 中文(中国)\r\nTitle=书库 - Velnomark\r\n\r\n"))));
        QVERIFY(hhp.endsWith("\r\n\r\n[WINDOWS]\r\nmain=,\"E-Book.HHC\",\"E-Book.HHK\",\"E-BOOK.HTM\",\"E-BOOK.HTM\",,,,,"
                             "0x1420,0xFA,0x10304E,[80,60,800,600],0x0,0x0,,,,,0\r\n[FILES]\r\nE-BOOK.HTM\r\n"));
        // The title page gets its CR LF added and nothing else.
        QCOMPARE(readFile(p.folder + QStringLiteral("/E-BOOK.HTM")), QByteArray("<P>title page</P>\r\n"));
    }

    void wholeProjectContentsIndexAndPages()
    {
        Project p;
        QStringList log;
        const EBookWriteResult r =
            EBookWriter::write(sourceFor(p, rootNode(p.name)), [&](const QString& line) { log << line; });
        QVERIFY2(r.ok, qPrintable(r.error));
        // The fixture's project holds four records. Each written page adds one log line: a space,
        // the title, then CR LF, in the order the pages are written.
        QCOMPARE(r.pages, 4);
        QCOMPARE(log, QStringList({QStringLiteral(" 春晓\r\n"), QStringLiteral(" 静夜思\r\n"), QStringLiteral(" 登鹳雀楼\r\n"),
                                   QStringLiteral(" 红楼梦\r\n")}));

        // One outer list; each category holds one list with its records,
        // then its sub-categories; a category with neither has none.
        const QString hhc = fileText(p, QStringLiteral("E-Book.HHC"));
        // 历史 has no records and no sub-category, so no "<UL>" follows it. 文学 lists its three
        // records before its sub-category 小说.
        QCOMPARE(outline(hhc), QStringList({"<UL>", "书库", "<UL>", "文学", "<UL>", "春晓", "静夜思", "登鹳雀楼", "小说", "<UL>",
                                            "红楼梦", "</UL>", "</UL>", "历史", "</UL>", "</UL>"}));
        // The Local value names the page by the record key in lower-case letters.
        QVERIFY(hhc.contains(QStringLiteral("<param name=\"Local\" value=\"20240101000000101.htm\">")));
        QVERIFY(hhc.endsWith(QStringLiteral("</UL>\r\n\r\n</BODY>\r\n</HTML>\r\n")));

        // The index: flat, ascending titles, only records whose page exists,
        // in UTF-8 (what the compiler reads).
        const QString hhk = indexFileText(p.folder + QStringLiteral("/E-Book.HHK"));
        // The index order is not the contents order: here 登鹳雀楼 and 红楼梦 come before 静夜思.
        QCOMPARE(outline(hhk), QStringList({"<UL>", "春晓", "登鹳雀楼", "红楼梦", "静夜思", "</UL>"}));
        // Consecutive index entries are joined with tabs, not line breaks.
        QVERIFY(hhk.contains(QStringLiteral("\t\t</OBJECT>\t<LI> <OBJECT type=\"text/sitemap\">")));

        // One page per record, named in small letters, the picture reached
        // through the project's Attachment folder.
        QStringList pages = QDir(p.folder).entryList({QStringLiteral("*.htm")}, QDir::Files | QDir::CaseSensitive, QDir::Name);
        QCOMPARE(pages, QStringList({"20240101000000101.htm", "20240101000000102.htm", "20240101000000103.htm",
                                     "20240101000000104.htm"}));
        QCOMPARE(fileText(p, pages.at(0)),
                 QStringLiteral("<html><title>春晓</title><body><p>春眠不觉晓</p><img src=\"./Attachment/%1\">|</body></html>\r\n")
                     .arg(p.picture));
        QVERIFY(fileText(p, pages.at(1)).contains(QStringLiteral("床前明月光 ガ")));
        // A blank line written with CR LF reads "\r\n\r\n", which holds no "\n\n". Only bare line
        // feeds in a file listed in r.files fail this check.
        for (const QString& name : r.files)
            QVERIFY2(!readFile(p.folder + QLatin1Char('/') + name).contains("\n\n"), qPrintable(name)); // CR LF lines
    }

    // Two records are added. One title carries a quote, an ampersand and angle brackets; the other
    // record's key, "../escaped", would put its page outside the work folder.
    void categoryExportQuotesItsValuesAndSkipsUnusableKeys()
    {
        Project p;
        {
            Database db;
            QVERIFY(db.open(ProjectDatabaseFile(p.name)));
            Project::record(db, QStringLiteral("20240101000000106"), QStringLiteral("0101"), QStringLiteral("\"A\" & <B>"),
                            QStringLiteral("q"));
            Project::record(db, QStringLiteral("../escaped"), QStringLiteral("0101"), QStringLiteral("bad key"), QStringLiteral("q"));
        }
        const EBookNode node{QStringLiteral("C0101"), QStringLiteral("小说 & \"诗\""), {}};
        const EBookWriteResult r = EBookWriter::write(sourceFor(p, node));
        QVERIFY2(r.ok, qPrintable(r.error));
        // Category 0101 already holds one record, 红楼梦, and the valid new one brings it to two. The
        // "../escaped" record is skipped, so it gets neither a page nor a contents entry.
        QCOMPARE(r.pages, 2);
        const QString hhc = fileText(p, QStringLiteral("E-Book.HHC"));
        // The contents escape &, ", < and > inside the quoted values.
        QVERIFY(hhc.contains(QStringLiteral("value=\"小说 &amp; &quot;诗&quot;\"")));
        QVERIFY(hhc.contains(QStringLiteral("value=\"&quot;A&quot; &amp; &lt;B&gt;\"")));
        QVERIFY(!hhc.contains(QStringLiteral("bad key")));
        // The index keeps the title as it is (the compiler takes no entity
        // apart), inside the quotes it does not hold.
        const QString hhk = indexFileText(p.folder + QStringLiteral("/E-Book.HHK"));
        // The index wraps the value in single quotes and keeps the title raw, except that its ">"
        // comes out as the full-width "＞".
        QVERIFY2(hhk.contains(QStringLiteral("value='\"A\" & <B＞'")), qPrintable(hhk));
        QVERIFY(!hhk.contains(QStringLiteral("bad key")));
        // The parent of the work folder is checked, since that is where a page for "../escaped"
        // would have landed.
        QVERIFY(!QFileInfo::exists(QFileInfo(p.folder).absolutePath() + QStringLiteral("/escaped.htm")));
        // The project file's Title uses the node's name as typed, without entities.
        QVERIFY(fileText(p, QStringLiteral("E-Book.HHP")).contains(QStringLiteral("Title=小说 & \"诗\" - Velnomark\r\n")));
    }

    // The pages are read on the pool's own connections after the category
    // was listed: a record deleted in between gets neither a page nor an
    // entry that would lead nowhere.
    // The words the book's search can find: Latin letters and digits of the
    // shown text, parted from the Chinese beside them.
    void searchWordsAreTheShownLatinWords_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("words");
        // Words come out in lower case, and a repeated word is kept only once ("DOG" after "dog").
        QTest::newRow("beside Chinese") << QStringLiteral("<p>他說dog跳，時Jumps過DOG</p>") << QStringList({"dog", "jumps"});
        QTest::newRow("tags and attributes") << QStringLiteral("<a href='x.htm' title=\"a>b\">fox</a><img src=y.gif>")
                                             << QStringList({"fox"});
        QTest::newRow("script, style, comment")
            << QStringLiteral("<script>if (a < b) x = 'it\\'s';</script><style>p{color:red}</style><!-- note -->数据2024年")
            << QStringList({"2024"});
        // Character references split words and are not decoded: "&#97;bc" gives "bc", not "abc".
        QTest::newRow("character references") << QStringLiteral("cat&nbsp;&amp;&#97;bc&lt;") << QStringList({"cat", "bc"});
        QTest::newRow("Chinese only") << QStringLiteral("<p>首都北京</p>") << QStringList();
        // A word longer than the indexer keeps is dropped whole, not cut short.
        QTest::newRow("a word longer than the indexer keeps") << (QString(100, QLatin1Char('x')) + QStringLiteral(" y"))
                                                              << QStringList({"y"});
    }
    void searchWordsAreTheShownLatinWords()
    {
        QFETCH(QString, html);
        QFETCH(QStringList, words);
        QStringList found;
        // AddSearchWords appends to the list it is given, which starts empty here.
        AddSearchWords(html, found);
        QCOMPARE(found, words);
    }

    // A page with such words ends with them for the compiler's indexer; a
    // page without any has nothing added, and the result counts the pages
    // the search can find.
    void pagesEndWithTheirSearchWords()
    {
        Project p;
        {
            Database db;
            QVERIFY(db.open(ProjectDatabaseFile(p.name)));
            // The title supplies "dog" and the content supplies "jumps". The "Jn1;" token is
            // turned back into its character before words are taken, so it adds no search word.
            Project::record(db, QStringLiteral("20240101000000110"), QStringLiteral("0101"), QStringLiteral("說dog"),
                            QStringLiteral("<p>時jumps過 Jn1;</p>"));
        }
        const EBookWriteResult r = EBookWriter::write(sourceFor(p, rootNode(p.name)));
        QVERIFY2(r.ok, qPrintable(r.error));
        // The fixture's own records hold only Chinese text, so this record is the only page with
        // words.
        QCOMPARE(r.searchablePages, 1);
        const QString page = fileText(p, QStringLiteral("20240101000000110.htm"));
        // Words from the title come before words from the content, and the block follows the
        // page's final CR LF.
        QVERIFY2(page.endsWith(QStringLiteral("</html>\r\n") + SearchWordsBlock({"dog", "jumps"})), qPrintable(page));
        QVERIFY(SearchWordsBlock({"dog"}).contains(QStringLiteral("<BODY><script type=\"text/x-search-words\">dog</script></BODY>")));
        QVERIFY(fileText(p, QStringLiteral("20240101000000103.htm")).endsWith(QStringLiteral("</html>\r\n")));
    }

    // The scripts and styles of the templates go into files the pages
    // share, named in the project file; a piece that may hold a record's
    // marker, a script of its own file and an empty one stay as they are.
    void templatesShareTheirScriptsAndStyles()
    {
        Project p;
        {
            Database db;
            QVERIFY(db.open(ProjectDatabaseFile(p.name)));
            // Category 0101 is pointed at template 7, so the page of its record 20240101000000104
            // is built from that template rather than the built-in one.
            QVERIFY(db.execute(QStringLiteral("UPDATE tblCategory SET TmpPageID = '7' WHERE ClassID = '0101'")));
            QVERIFY(db.execute(QStringLiteral("INSERT INTO tblTemplate (TmpID, tmpMode, TmpCode) VALUES (7, 1, ?)"),
                               {QStringLiteral("<HTML><SCRIPT>if (a < b) f('it\\'s');</SCRIPT><style>b{x:1}</style>"
                                               "<body>$Content$</body></HTML>")}));
        }
        EBookSource source = sourceFor(p, rootNode(p.name));
        source.builtInTemplate = QStringLiteral("<html><head><script type=\"text/javascript\">if (a < b) f('it\\'s');</script>"
                                                "<style media=print>p{}</style><style>#$Title${}</style><script src=x.js></script>"
                                                "<script></script></head><body>$Content$</body></html>");
        const EBookWriteResult r = EBookWriter::write(source);
        QVERIFY2(r.ok, qPrintable(r.error));
        // Shared files are numbered in the order their pieces are first met. The script written
        // the same way in both templates becomes one file, vnkpage1.js.
        QCOMPARE(r.sharedFiles, QStringList({"vnkpage1.js", "vnkpage2.css", "vnkpage3.css"}));
        QCOMPARE(fileText(p, QStringLiteral("vnkpage1.js")), QStringLiteral("if (a < b) f('it\\'s');"));
        QCOMPARE(fileText(p, QStringLiteral("vnkpage3.css")), QStringLiteral("b{x:1}"));
        // Each tag keeps its own attributes, such as type and media, and gains src or href. The
        // style holding $Title$ stays inline and is filled; the script with its own src and the
        // empty script stay as written.
        QVERIFY(fileText(p, QStringLiteral("20240101000000101.htm"))
                    .startsWith(QStringLiteral("<html><head><script type=\"text/javascript\" src=\"vnkpage1.js\"></script>"
                                               "<link rel=\"stylesheet\" media=print href=\"vnkpage2.css\"><style>#春晓{}</style>"
                                               "<script src=x.js></script><script></script></head>")));
        // The upper-case SCRIPT tag of template 7 keeps its case. Its style becomes a link to
        // vnkpage3.css.
        QVERIFY2(fileText(p, QStringLiteral("20240101000000104.htm"))
                    .startsWith(QStringLiteral("<HTML><SCRIPT src=\"vnkpage1.js\"></SCRIPT><link rel=\"stylesheet\" href=\"vnkpage3.css\">")),
                 qPrintable(fileText(p, QStringLiteral("20240101000000104.htm"))));
        // The shared files are listed after the title page, in their numbering order.
        QVERIFY(readFile(p.folder + QStringLiteral("/E-Book.HHP")).endsWith("[FILES]\r\nE-BOOK.HTM\r\nvnkpage1.js\r\nvnkpage2.css\r\nvnkpage3.css\r\n"));
    }

    void aRecordDeletedWhileTheBookIsWrittenGetsNoEntry()
    {
        Project p;
        // The key is "20250101" followed by the number padded to nine digits, so 600 gives
        // 20250101000000600.
        const int count = 600; // more than one batch of pages
        {
            Database db;
            QVERIFY(db.open(ProjectDatabaseFile(p.name)));
            db.begin();
            for (int i = 1; i <= count; ++i)
                Project::record(db, QStringLiteral("20250101%1").arg(i, 9, 10, QLatin1Char('0')), QStringLiteral("04"),
                                QStringLiteral("篇%1").arg(i), QStringLiteral("<p>%1</p>").arg(i));
            QVERIFY(db.commit());
        }
        const QString last = QStringLiteral("篇%1").arg(count);
        bool deleted = false;
        QStringList log;
        const EBookWriteResult r =
            EBookWriter::write(sourceFor(p, {QStringLiteral("C04"), QStringLiteral("新"), {}}), [&](const QString& line) {
                log << line;
                // The first log line means pages are already being written. The last record is
                // deleted on a separate connection, before its page is read.
                if (!deleted) { // the first pages are done: the last record goes
                    Database db;
                    deleted = db.open(ProjectDatabaseFile(p.name))
                              && db.execute(QStringLiteral("DELETE FROM tblMain WHERE Title = ?"), {last});
                }
            });
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(deleted);
        // Only the deleted record is missing, which leaves 599 pages.
        QCOMPARE(r.pages, count - 1);
        QVERIFY(log.contains(QStringLiteral(" [VNK] 跳过记录（导出时已被删除或移走）：%1\r\n").arg(last)));
        // The title is matched in quotes, as a whole value.
        QVERIFY(!fileText(p, QStringLiteral("E-Book.HHC")).contains(QStringLiteral("\"%1\"").arg(last)));
        QVERIFY(!indexFileText(p.folder + QStringLiteral("/E-Book.HHK")).contains(QStringLiteral("\"%1\"").arg(last)));
        // 篇599 is still present, so the missing entry is the deleted record alone, not an empty
        // index.
        QVERIFY(indexFileText(p.folder + QStringLiteral("/E-Book.HHK")).contains(QStringLiteral("\"篇%1\"").arg(count - 1)));
        QVERIFY(!QFileInfo::exists(p.folder + QStringLiteral("/20250101%1.htm").arg(count, 9, 10, QLatin1Char('0'))));
    }
};

// The class is declared in this .cpp file, so the moc output included below has to be built from
// this file.
QTEST_MAIN(TestEBookFiles)
#include "tst_ebook_files.moc"
