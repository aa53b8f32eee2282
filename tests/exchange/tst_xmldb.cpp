// XMLDB.XML: the document byte for byte, and values that XML or GBK cannot
// carry as they stand coming back unchanged.
#include "TestFiles.h"
#include "exchange/XmlDb.h"
#include "platform/Gbk.h"
#include "platform/zip/ZipReader.h"
#include "platform/zip/ZipWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vnk;

namespace {

// Holds what one read produced: the nodes and items in the order the reader delivered them,
// whether the read as a whole succeeded, and the reader's error text.
struct Document {
    QList<PackageNode> nodes;
    QList<PackageItem> items;
    bool ok = false;
    QString error;
};

// Takes the reader from the caller so the caller can query it after the read, for example with
// fellBack(). Each callback keeps every record it is given, so anything delivered before a refusal
// still shows up in the result.
Document readDocument(QIODevice& device, XmlDbReader& reader)
{
    Document d;
    d.ok = reader.read(
        device,
        [&](const PackageNode& n) {
            d.nodes << n;
            return true;
        },
        [&](const PackageItem& it) {
            d.items << it;
            return true;
        });
    // Taken whether or not the read succeeded; tests use it only as a message or to check that a
    // refusal gives a reason.
    d.error = reader.errorString();
    return d;
}

// Gives a fresh reader for each file, using ScannerFirst unless told otherwise. If the file cannot
// be opened, the result is a refused Document carrying the file's own error text, so a missing
// path fails in the same way as a broken document.
Document readDocument(const QString& path, XmlDbReader::Parsers parsers = XmlDbReader::ScannerFirst)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Document{{}, {}, false, file.errorString()};
    XmlDbReader reader(parsers);
    return readDocument(file, reader);
}

// Everything read, a line a piece, a null value told from an empty one.
QStringList described(const Document& d)
{
    // A null string prints as <null> and any other string prints in brackets. An empty value "[]"
    // therefore stays distinct from an absent one, and two reads that differ only in this still
    // compare unequal.
    const auto v = [](const QString& s) { return s.isNull() ? QStringLiteral("<null>") : QLatin1Char('[') + s + QLatin1Char(']'); };
    QStringList out;
    // Lists nodes first, then each item followed by its attachments on indented lines. Comparing
    // two of these lists checks content and order at once.
    for (const PackageNode& n : d.nodes)
        out << QStringLiteral("node ") + v(n.ClassID) + v(n.Category) + v(n.TmpPageID) + v(n.TmpContentID);
    for (const PackageItem& it : d.items) {
        out << QStringLiteral("item ") + v(it.IDKey) + v(it.ClassID) + v(it.ClassName) + v(it.ClassRoute) + v(it.Title)
                + v(it.Author) + v(it.Keywords) + v(it.Content) + v(it.Others) + v(it.Source) + v(it.Creator)
                + v(it.Editor) + v(it.BookMark) + v(it.TimeCreate) + v(it.TimeEdit);
        for (const PackageAttachment& a : it.attachments)
            out << QStringLiteral("  attachment ") + v(a.ForeignKey) + v(a.FileName) + v(a.FileSize) + v(a.FileType)
                    + v(a.FileTime) + v(a.FileTitle) + v(a.FilePath);
    }
    // Ends with a line for success or the refusal message, so comparing described output also
    // requires both reads to refuse with the same text.
    out << (d.ok ? QStringLiteral("read") : QStringLiteral("refused: ") + d.error);
    return out;
}

// Builds an item with one attachment. The attachment's FileName appears in Content and its
// ForeignKey is the item's IDKey. Tests overwrite some fields and use the untouched sample as a
// reference.
PackageItem sampleItem()
{
    PackageItem it;
    it.IDKey = QStringLiteral("20240102030405123");
    it.ClassID = QStringLiteral("0102");
    it.ClassName = QStringLiteral("子类");
    it.ClassRoute = QStringLiteral(" → 顶层 → 子类");
    it.Title = QStringLiteral("标题");
    it.Content = QStringLiteral("<p>20240102030405999.jpg</p>");
    it.BookMark = QStringLiteral("True");
    it.TimeCreate = QStringLiteral("2024-01-02 03:04:05");
    it.TimeEdit = QStringLiteral("2024-01-03 00:00:00");
    // Positional fields in the order ForeignKey, FileName, FileSize, FileType, FileTime,
    // FileTitle, FilePath, which is also the element order inside Attachment in the expected text
    // below.
    it.attachments << PackageAttachment{it.IDKey, QStringLiteral("20240102030405999.jpg"), QStringLiteral("1.50KB"),
                                        QStringLiteral("JPG"), QStringLiteral("2024-01-02 03:04:05"),
                                        QStringLiteral("图.jpg"), QStringLiteral("/home/u/图.jpg")};
    return it;
}

} // namespace

class TestXmlDb : public QObject {
    Q_OBJECT
private slots:
    // Writes two nodes and two items, checks the file against exact text both decoded and as raw
    // GBK bytes, then reads it back.
    void theDocumentByteForByte()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("XMLDB.XML"));
        // Calls run in the order open, writeNodes, beginItems, writeItem for each item, then
        // finish; only finish reports whether the whole document was written.
        XmlDbWriter w;
        QVERIFY(w.open(path));
        w.writeNodes({{QStringLiteral("01"), QStringLiteral("顶层"), QString(), QString()},
                      {QStringLiteral("0102"), QStringLiteral("子类"), QStringLiteral("123456"), QString()}});
        w.beginItems();
        w.writeItem(sampleItem());
        // Every other field of bare stays null and it has no attachments. The expected text shows
        // such fields as empty CDATA sections or empty elements, and no AttachmentList at all.
        PackageItem bare;
        bare.IDKey = QStringLiteral("20240102030405124");
        bare.ClassID = QStringLiteral("01");
        // This lone \n is kept as it stands inside CDATA, unlike the \r\n that ends each
        // structural line of the document.
        bare.Others = QStringLiteral("第一行\n第二行");
        bare.BookMark = QStringLiteral("False");
        w.writeItem(bare);
        QVERIFY(w.finish());

        // The declaration, the root, Nodes, ItemList and each Item end with CRLF. Node attributes
        // are written even when empty. IDKey, ClassID, the times, FileName, FileSize and FileType
        // are plain elements; the other text fields are CDATA.
        const QString expected = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\r\n"
            "<XMLDB>\r\n"
            "<Nodes>\r\n"
            "<Node ClassID=\"01\" Category=\"顶层\" TmpPageID=\"\" TmpContentID=\"\"/>"
            "<Node ClassID=\"0102\" Category=\"子类\" TmpPageID=\"123456\" TmpContentID=\"\"/></Nodes>\r\n"
            "<ItemList>\r\n"
            "<Item><IDKey>20240102030405123</IDKey><ClassID>0102</ClassID><ClassName><![CDATA[子类]]></ClassName>"
            "<ClassRoute><![CDATA[ → 顶层 → 子类]]></ClassRoute><Title><![CDATA[标题]]></Title><Author><![CDATA[]]></Author>"
            "<Keywords><![CDATA[]]></Keywords><Content><![CDATA[<p>20240102030405999.jpg</p>]]></Content>"
            "<Others><![CDATA[]]></Others><Source><![CDATA[]]></Source><Creator><![CDATA[]]></Creator>"
            "<Editor><![CDATA[]]></Editor><BookMark><![CDATA[True]]></BookMark><TimeCreate>2024-01-02 03:04:05</TimeCreate>"
            "<TimeEdit>2024-01-03 00:00:00</TimeEdit><AttachmentList><Attachment><ForeignKey>20240102030405123</ForeignKey>"
            "<FileName>20240102030405999.jpg</FileName><FileSize>1.50KB</FileSize><FileType>JPG</FileType>"
            "<FileTime>2024-01-02 03:04:05</FileTime><FileTitle><![CDATA[图.jpg]]></FileTitle>"
            "<FilePath><![CDATA[/home/u/图.jpg]]></FilePath></Attachment></AttachmentList></Item>\r\n"
            "<Item><IDKey>20240102030405124</IDKey><ClassID>01</ClassID><ClassName><![CDATA[]]></ClassName>"
            "<ClassRoute><![CDATA[]]></ClassRoute><Title><![CDATA[]]></Title><Author><![CDATA[]]></Author>"
            "<Keywords><![CDATA[]]></Keywords><Content><![CDATA[]]></Content><Others><![CDATA[第一行\n第二行]]></Others>"
            "<Source><![CDATA[]]></Source><Creator><![CDATA[]]></Creator><Editor><![CDATA[]]></Editor>"
            "<BookMark><![CDATA[False]]></BookMark><TimeCreate></TimeCreate><TimeEdit></TimeEdit></Item>\r\n"
            "</ItemList>\r\n"
            "<Developer>Tamrel_Oskvy</Developer>\r\n"
            "</XMLDB>\r\n");
        // This comparison gives a readable difference on failure; the next one proves the actual
        // bytes, which the decoded text alone would not.
        QCOMPARE(gbkDecode(readFile(path)), expected);
        QCOMPARE(readFile(path), gbkEncode(expected));

        const Document d = readDocument(path);
        QVERIFY2(d.ok, qPrintable(d.error));
        // Both nodes come back, and the second keeps its TmpPageID even though the first node's is
        // empty.
        QCOMPARE(d.nodes.size(), 2);
        QCOMPARE(d.nodes[1].TmpPageID, QStringLiteral("123456"));
        QCOMPARE(d.items.size(), 2);
        QCOMPARE(d.items[0].attachments.size(), 1);
        QCOMPARE(d.items[0].attachments[0].FilePath, QStringLiteral("/home/u/图.jpg"));
        QCOMPARE(d.items[0].BookMark, QStringLiteral("True"));
        // bare was written without an AttachmentList and reads back with an empty attachment list.
        QCOMPARE(d.items[1].attachments.size(), 0);
    }

    // Each row gives a value and what a Node's Category attribute should return for it. Only the
    // control-character row differs: the attribute loses those characters while element fields
    // keep them.
    void valuesComeBackUnchanged_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("asAttribute"); // what an attribute can carry of it
        // A raw ]]> would close a CDATA section early, so these values cannot be written into
        // CDATA as they stand. Only the round trip is checked.
        QTest::newRow("cdata end") << "a]]>b]]]>c]]" << "a]]>b]]]>c]]";
        QTest::newRow("markup and quotes") << "<b class=\"x\">&amp; 'q'</b>" << "<b class=\"x\">&amp; 'q'</b>";
        // An XML parser turns raw CR and CRLF into LF, so this row proves each line end survives
        // in both elements and attributes.
        QTest::newRow("cr lf") << "一\r\n二\r三\n" << "一\r\n二\r三\n";
        // Raw tabs in an attribute are normalised to spaces by standard XML, and leading or
        // trailing blanks are easy to lose in text.
        QTest::newRow("tabs and blanks") << "\t a  b \t" << "\t a  b \t";
        QTest::newRow("traditional only") << "們與說這個" << "們與說這個";
        // Characters with no GBK form, including one beyond the Basic Multilingual Plane, in a
        // file that is GBK-encoded.
        QTest::newRow("outside gbk") << "emoji 😀 and ♫ and ℗" << "emoji 😀 and ♫ and ℗";
        // XML 1.0 allows these control characters neither raw nor as references. The attribute is
        // expected to drop them, giving "abcd", while element fields return them whole.
        QTest::newRow("control characters") << QStringLiteral("a\x01" "b\x0B" "c\x1F" "d") << "abcd";
        QTest::newRow("cdata end split by cr") << "]]\r>" << "]]\r>";
        // QCOMPARE of QString treats null and empty as equal, so this row checks only that nothing
        // extra comes back.
        QTest::newRow("empty") << "" << "";
    }
    // Puts one value into CDATA fields, a plain element (TimeEdit), both kinds of attachment field
    // and a Node attribute, then reads it all back.
    void valuesComeBackUnchanged()
    {
        QFETCH(QString, value);
        QFETCH(QString, asAttribute);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("XMLDB.XML"));
        PackageItem it = sampleItem();
        it.Title = it.Content = it.Others = it.ClassName = it.Source = value;
        it.TimeEdit = value; // a plain element
        it.attachments[0].FileTitle = value;
        it.attachments[0].FileType = value;
        XmlDbWriter w;
        QVERIFY(w.open(path));
        w.writeNodes({{QStringLiteral("01"), value, QString(), QString()}});
        w.beginItems();
        w.writeItem(it);
        // An unchanged item follows, so whatever form the first item's values took must not spill
        // into the next record.
        w.writeItem(sampleItem()); // the next item is read as it was written
        QVERIFY(w.finish());

        const Document d = readDocument(path);
        QVERIFY2(d.ok, qPrintable(d.error));
        QCOMPARE(d.items.size(), 2);
        const PackageItem& back = d.items[0];
        // attachments.value(0) returns a default attachment when the list is empty, so a lost
        // attachment fails the comparison instead of reading out of range.
        for (const QString& field : {back.Title, back.Content, back.Others, back.ClassName, back.Source, back.TimeEdit,
                                     back.attachments.value(0).FileTitle, back.attachments.value(0).FileType})
            QCOMPARE(field, value);
        QCOMPARE(d.nodes.value(0).Category, asAttribute);
        QCOMPARE(d.items[1].Title, sampleItem().Title);
    }

    void brokenDocumentsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray head = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\r\n<XMLDB>\r\n<ItemList>\r\n";
        // The first ]]> closes the section, leaving text "b]]>" that holds a raw ]]>, which XML
        // forbids in character data.
        QTest::newRow("raw cdata end") << head + "<Item><Title><![CDATA[a]]>b]]></Title></Item>\r\n</ItemList></XMLDB>\r\n";
        // The inner quote ends the attribute early and leaves b" as stray characters inside the
        // tag.
        QTest::newRow("raw quote in attribute")
            << QByteArray("<?xml version=\"1.0\" ?><XMLDB><Nodes><Node ClassID=\"01\" Category=\"a\"b\"/></Nodes></XMLDB>");
        // A raw \x01 is not allowed in an XML 1.0 document, even inside CDATA.
        QTest::newRow("raw control character") << head + "<Item><Title><![CDATA[a\x01]]></Title></Item></ItemList></XMLDB>";
        // Ends with Item, ItemList and the root still open.
        QTest::newRow("cut short") << head + "<Item><Title><![CDATA[a]]></Title>";
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not xml") << QByteArray("PK\x03\x04 binary");
    }
    void brokenDocumentsAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("XMLDB.XML"));
        // writeFile stores the bytes unchanged, so each row reaches the reader exactly as built.
        writeFile(path, bytes);
        const Document d = readDocument(path);
        QVERIFY(!d.ok);
        QVERIFY(!d.error.isEmpty());
        // A path that does not exist is refused through readDocument's failed-open branch.
        QVERIFY(!readDocument(dir.filePath(QStringLiteral("missing.xml"))).ok);
    }

    // A document is read in the encoding it names; one it cannot be read in
    // is refused with the reason, never taken in garbled.
    void encodingsAreHonoured_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A row with empty refusal must read; otherwise the error must contain the refusal text.
        QTest::addColumn<QString>("refusal"); // empty: read, with the title whole
        const QString body = QStringLiteral("<XMLDB><ItemList><Item><IDKey>20240102030405123</IDKey>"
                                            "<Title><![CDATA[梦溪笔谈 們 €]]></Title></Item></ItemList></XMLDB>");
        // Builds the text with a declaration naming the given encoding. Each row encodes the bytes
        // separately, so the declaration and the real bytes can disagree.
        const auto declared = [&](const char* name) {
            return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\" ?>\r\n").arg(QLatin1String(name)) + body;
        };
        // Copies QString's 16-bit code units in host byte order. With mark set, it puts FF FE (the
        // little-endian byte order mark) in front.
        const auto utf16 = [](const QString& text, bool mark) {
            QByteArray b = mark ? QByteArray("\xFF\xFE") : QByteArray();
            b.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
            return b;
        };
        QTest::newRow("utf-8 declared") << declared("UTF-8").toUtf8() << QString();
        QTest::newRow("utf-8 with its mark") << "\xEF\xBB\xBF" + declared("utf-8").toUtf8() << QString();
        // With no declaration and no mark, XML's default of UTF-8 applies.
        QTest::newRow("no declaration: utf-8") << body.toUtf8() << QString();
        QTest::newRow("gbk declared") << gbkEncode(declared("GBK")) << QString();
        QTest::newRow("utf-16 with its mark") << utf16(declared("UTF-16"), true) << QString();
        // GBK bytes for the Chinese text are not valid UTF-8, so the reader must refuse and name
        // UTF-8 instead of producing a garbled title.
        QTest::newRow("gbk bytes declared utf-8") << gbkEncode(declared("utf-8")) << QStringLiteral("UTF-8");
        // Without its mark, UTF-16 that declares itself is refused, and the refusal names UTF-16.
        QTest::newRow("utf-16 without its mark") << utf16(declared("UTF-16"), false) << QStringLiteral("UTF-16");
        QTest::newRow("an encoding not read") << declared("big5").toUtf8() << QStringLiteral("big5");
    }
    void encodingsAreHonoured()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("XMLDB.XML"));
        writeFile(path, bytes);
        const Document d = readDocument(path);
        if (refusal.isEmpty()) {
            QVERIFY2(d.ok, qPrintable(d.error));
            QCOMPARE(d.items.size(), 1);
            QCOMPARE(d.items[0].Title, QStringLiteral("梦溪笔谈 們 €"));
        } else {
            QVERIFY(!d.ok);
            // A refused document yields no items at all, so no garbled record reaches a callback
            // before the refusal.
            QVERIFY(d.items.isEmpty());
            QVERIFY2(d.error.contains(refusal), qPrintable(d.error));
        }
    }

    // The program's scanner and the general parser give the same records,
    // and refuse the same documents with the same message; the scanner
    // leaves to the parser only what it does not know.
    void bothParsersReadAlike_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // True means the default reader must finish without falling back to the general parser.
        QTest::addColumn<bool>("scanned"); // read by the scanner alone
        const QString gb = QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\" ?>\r\n");
        const QString item = QStringLiteral("<Item><IDKey>20240102030405123</IDKey><Title><![CDATA[一]]></Title></Item>\r\n");
        // Wraps a body in a gb2312 declaration, the root and an ItemList, then encodes it all as
        // GBK.
        const auto doc = [&](const QString& body) { return gbkEncode(gb + QStringLiteral("<XMLDB><ItemList>\r\n") + body
                                                                      + QStringLiteral("</ItemList></XMLDB>\r\n")); };
        const auto utf8 = [](const QString& text) { return text.toUtf8(); };

        {
            // The export's own document, with every value it must carry back.
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("XMLDB.XML"));
            XmlDbWriter w;
            QVERIFY(w.open(path));
            // The values from valuesComeBackUnchanged, plus a null string and literal text that
            // looks like references, which must come back as the same characters.
            const QStringList values = {QStringLiteral("a]]>b]]]>c]]"), QStringLiteral("<b class=\"x\">&amp; 'q'</b>"),
                                        QStringLiteral("一\r\n二\r三\n"), QStringLiteral("\t a  b \t"),
                                        QStringLiteral("們與說這個 emoji 😀 ♫"), QStringLiteral("a\x01" "b\x0B" "c\x1F"),
                                        QStringLiteral("]]\r>"), QString(), QStringLiteral("&#65; &lt;")};
            QList<PackageNode> nodes;
            for (const QString& value : values)
                nodes << PackageNode{QStringLiteral("01"), value, value, QString()};
            w.writeNodes(nodes);
            w.beginItems();
            for (const QString& value : values) {
                PackageItem it = sampleItem();
                it.Title = it.Content = it.Others = it.ClassName = it.TimeEdit = value;
                it.attachments[0].FileTitle = it.attachments[0].FileType = value;
                w.writeItem(it);
            }
            QVERIFY(w.finish());
            // The writer's own output must be read by the scanner alone.
            QTest::newRow("the export's document") << readFile(path) << true;
        }
        // Tests single and double quotes, spaces around "=", character and predefined entity
        // references in attributes, and comments and processing instructions inside values. It
        // also has several CDATA sections joined with text, empty elements, markup nested in
        // Content, a repeated Title, a Source inside Wrapper, a stray Node inside Item and an
        // Attachment nested in an Attachment. The scanner must give exactly what the parser gives.
        QTest::newRow("references, comments, instructions, white space")
            << doc(QStringLiteral("<Nodes><Node  TmpContentID = '1' Category=\"a&amp;b&#x4E00;&#19968;&quot;&apos;&lt;&gt;\"\r\n ClassID='05'/>"
                                  "<Node ClassID=\"06\" Category=\"\"/></Nodes>"
                                  "<Item><!-- a note --><IDKey >20240102030405123</IDKey ><Title>a&amp;b&#13;&#x1F600;<!--x-->c<?other data?></Title>"
                                  "<Author><![CDATA[x]]>&lt;<![CDATA[]]><![CDATA[y]]></Author><Keywords/><Content><?char 1?><?char  65 ?>"
                                  "<b>bold<i>it</i></b>tail</Content><Others>   </Others>"
                                  "<Wrapper><Source>deep</Source></Wrapper><Node ClassID=\"07\"/>"
                                  "<AttachmentList><Attachment><FileName>20240102030405999.jpg</FileName><Attachment>"
                                  "<FileSize>2</FileSize></Attachment><FileType/></Attachment></AttachmentList>"
                                  "<FileName>not here</FileName><Title>second</Title></Item>\r\n"))
            << true;
        // Standard XML turns tabs and line ends in attributes into spaces, and turns CRLF and CR
        // in text into LF, while CDATA takes part in line-end normalisation too. The scanner has
        // to match the parser on each case.
        QTest::newRow("line ends and blanks inside values")
            << doc(QStringLiteral("<Nodes><Node ClassID=\"01\" Category=\"a\tb\r\nc\rd\ne\"/></Nodes>"
                                  "<Item><Content><![CDATA[一\r\n二\r三\n\r\n]]></Content><Title>a\r\nb\rc</Title></Item>\r\n"))
            << true;
        // No declaration, so UTF-8, with comments, processing instructions and line breaks before
        // and after the root.
        QTest::newRow("utf-8, no declaration, around the root")
            << utf8(QStringLiteral("<!-- made by hand --><?other x?>\n<XMLDB><ItemList>") + item
                    + QStringLiteral("</ItemList></XMLDB><!-- end -->\n<?other y?>\n"))
            << true;
        // A declaration with single quotes and standalone, and an emoji both as text and in CDATA.
        QTest::newRow("utf-8 declared, standalone, emoji")
            << utf8(QStringLiteral("<?xml version='1.0' encoding='UTF-8' standalone='yes'?><XMLDB><ItemList>"
                                   "<Item><Title>😀 <![CDATA[😀]]></Title></Item></ItemList></XMLDB>"))
            << true;
        // Well-formed, but beyond the scanner: read by the parser.
        QTest::newRow("a DOCTYPE with an entity")
            << utf8(QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE XMLDB [<!ENTITY e \"ent\">]><XMLDB><ItemList>"
                                   "<Item><Title>&e;</Title></Item></ItemList></XMLDB>"))
            << false;
        // The fallback comes after two items were already delivered. A described comparison would
        // reveal any item delivered twice or lost.
        QTest::newRow("a namespace prefix after two items")
            << doc(item + item + QStringLiteral("<Item xmlns:v=\"urn:v\"><v:Title>third</v:Title></Item>") + item) << false;
        // A non-ASCII element name is well-formed XML but is left to the parser.
        QTest::newRow("a name beyond ASCII after an item")
            << doc(item + QStringLiteral("<Item><标题>x</标题><Title>t</Title></Item>") + item) << false;
        // Refused by both, with the parser's message.
        QTest::newRow("an end tag that does not match, after items")
            << doc(item + item + QStringLiteral("<Item><Title>x</Titel></Item>")) << false;
        // nbsp is not one of XML's predefined entities and no DOCTYPE declares it.
        QTest::newRow("an undeclared entity") << doc(item + QStringLiteral("<Item><Title>&nbsp;</Title></Item>")) << false;
        // A raw ]]> is forbidden in ordinary character data.
        QTest::newRow("cdata end in text") << doc(item + QStringLiteral("<Item><Title>a]]>b</Title></Item>")) << false;
        // Repeating an attribute name on one element breaks well-formedness.
        QTest::newRow("an attribute twice") << doc(QStringLiteral("<Node ClassID=\"01\" ClassID=\"02\"/>") + item) << false;
        // A raw < is not allowed inside an attribute value.
        QTest::newRow("an attribute with <") << doc(QStringLiteral("<Node ClassID=\"0<1\"/>") + item) << false;
        // This is well-formed XML, so whatever refusal comes from the reader's own structure
        // rules; either way both paths must agree.
        QTest::newRow("an item inside an item") << doc(item + QStringLiteral("<Item><Item></Item></Item>")) << false;
        // XML forbids "--" inside a comment.
        QTest::newRow("two dashes in a comment") << doc(item + QStringLiteral("<!-- a -- b -->")) << false;
        // Even as a character reference, U+0001 is not allowed in XML 1.0.
        QTest::newRow("a reference to a forbidden character") << doc(item + QStringLiteral("<Item><Title>&#1;</Title></Item>")) << false;
        QTest::newRow("a raw control character") << doc(item + QStringLiteral("<Item><Title>a\x02</Title></Item>")) << false;
        // Only comments, processing instructions and white space may follow the root element.
        QTest::newRow("text after the root") << doc(item) + "tail" << false;
        QTest::newRow("a second root") << doc(item) + "<XMLDB/>" << false;
        // The declaration is ASCII, so gb.size() is also its byte count. The next 40 bytes are the
        // 19 of "<XMLDB><ItemList>\r\n" plus 21 of the item, which ends the cut at
        // "<Item><IDKey>20240102", inside the IDKey text.
        QTest::newRow("cut short") << doc(item).left(gb.size() + 40) << false;
        QTest::newRow("empty") << QByteArray() << false;
        // A leading space means the XML declaration is no longer at the very start, which XML does
        // not allow.
        QTest::newRow("a declaration not at the start") << " " + doc(item) << false;
        // The bad bytes come after a complete item, so the refusal arrives late in the read, and
        // both paths must still report the same message.
        QTest::newRow("bytes that are no GBK after an item") << doc(item + QStringLiteral("<Item><Title>x")) + "\x81\x20" + "</Title></Item>" << false;
    }
    // Reads the same bytes three ways: the general parser alone, the default reader, and the
    // default reader over a zip member. All three must give identical described output.
    void bothParsersReadAlike()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, scanned);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("XMLDB.XML"));
        writeFile(path, bytes);
        const Document general = readDocument(path, XmlDbReader::GeneralParserOnly);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        XmlDbReader reader;
        const Document fast = readDocument(file, reader);
        QCOMPARE(described(fast), described(general));
        // The reader reports a fallback exactly for rows the scanner cannot handle by itself.
        QCOMPARE(reader.fellBack(), !scanned);

        // From a package member, which opens again to be read by the parser.
        const QString zip = dir.filePath(QStringLiteral("p.zip"));
        QVERIFY(writeZip(zip, {ZipMember{QStringLiteral("XMLDB.XML"), path}}).ok());
        // Member 0 is the only member written into the zip just above.
        ZipMemberDevice member(zip, 0);
        QVERIFY(member.open(QIODevice::ReadOnly));
        XmlDbReader again;
        QCOMPARE(described(readDocument(member, again)), described(general));
        // The zip member device itself reported no error during the read.
        QVERIFY(member.status().ok());
    }

    // A document of several chunks, with values across their bounds.
    void aLargeDocumentReadsAlike()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("XMLDB.XML"));
        XmlDbWriter w;
        QVERIFY(w.open(path));
        w.writeNodes({{QStringLiteral("01"), QStringLiteral("顶层"), QString(), QString()}});
        w.beginItems();
        QString body;
        // Lines are added until the body reaches 300000 QChars. Each line has &, <, >, ]]>, an
        // emoji and CRLF, so escapes and surrogate pairs fall at many offsets.
        for (int i = 0; body.size() < 300000; ++i)
            body += QStringLiteral("梦溪笔谈%1 &<>]]> 😀\r\n").arg(i);
        for (int i = 0; i < 12; ++i) {
            PackageItem it = sampleItem();
            // The number starts at 10000, so every key has 17 digits: i = 0 gives
            // 20240102030410000.
            it.IDKey = QStringLiteral("202401020304%1").arg(10000 + i);
            // One value of several chunks.
            it.Content = i == 5 ? body.repeated(8) : body.left(body.size() - i * 997);
            w.writeItem(it);
        }
        QVERIFY(w.finish());
        // Shift binds tighter than ">", so the file must exceed 8 << 20 = 8388608 bytes.
        QVERIFY(QFileInfo(path).size() > 8 << 20);
        const Document general = readDocument(path, XmlDbReader::GeneralParserOnly);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        XmlDbReader reader;
        const Document fast = readDocument(file, reader);
        QVERIFY2(fast.ok, qPrintable(fast.error));
        QCOMPARE(fast.items.size(), 12);
        // Even at this size the scanner reads the whole document without falling back.
        QVERIFY(!reader.fellBack());
        QCOMPARE(described(fast), described(general));
    }

    void elementsAreFoundByName()
    {
        // Another writer's order: fields in any order, the first of a name
        // counts, Nodes after the items, a GBK-only character under gb2312.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("XMLDB.XML"));
        writeFile(path, gbkEncode(QStringLiteral(
                            "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\r\n<XMLDB><ItemList>"
                            "<Item><Title>們</Title><IDKey>20240102030405123</IDKey><Title>second</Title>"
                            "<AttachmentList><Attachment><FileName>20240102030405999.png</FileName></Attachment>"
                            "<Attachment><FileName>20240102030405998.png</FileName></Attachment></AttachmentList></Item>"
                            "</ItemList><Nodes><Node ClassID=\"05\" Category=\"五\"/></Nodes></XMLDB>")));
        // This document is not in the writer's own order, yet it is read correctly.
        const Document d = readDocument(path);
        QVERIFY2(d.ok, qPrintable(d.error));
        QCOMPARE(d.items.size(), 1);
        // The first Title counts, and it is the character that needed GBK under a gb2312
        // declaration.
        QCOMPARE(d.items[0].Title, QStringLiteral("們"));
        QCOMPARE(d.items[0].IDKey, QStringLiteral("20240102030405123"));
        QCOMPARE(d.items[0].attachments.size(), 2);
        // Both attachments come back in document order.
        QCOMPARE(d.items[0].attachments[1].FileName, QStringLiteral("20240102030405998.png"));
        // Nodes placed after ItemList are still found and delivered.
        QCOMPARE(d.nodes.size(), 1);
        QCOMPARE(d.nodes[0].Category, QStringLiteral("五"));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestXmlDb)
#include "tst_xmldb.moc"
