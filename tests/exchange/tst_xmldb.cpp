// XMLDB.XML: the document byte for byte, and values that XML or GBK cannot
// carry as they stand coming back unchanged.
#include "TestFiles.h"
#include "exchange/XmlDb.h"
#include "platform/Gbk.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vnk;

namespace {

struct Document {
    QList<PackageNode> nodes;
    QList<PackageItem> items;
    bool ok = false;
    QString error;
};

Document readDocument(const QString& path)
{
    Document d;
    XmlDbReader reader;
    d.ok = reader.read(
        path,
        [&](const PackageNode& n) {
            d.nodes << n;
            return true;
        },
        [&](const PackageItem& it) {
            d.items << it;
            return true;
        });
    d.error = reader.errorString();
    return d;
}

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
    it.attachments << PackageAttachment{it.IDKey, QStringLiteral("20240102030405999.jpg"), QStringLiteral("1.50KB"),
                                        QStringLiteral("JPG"), QStringLiteral("2024-01-02 03:04:05"),
                                        QStringLiteral("图.jpg"), QStringLiteral("/home/u/图.jpg")};
    return it;
}

} // namespace

class TestXmlDb : public QObject {
    Q_OBJECT
private slots:
    void theDocumentByteForByte()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("XMLDB.XML"));
        XmlDbWriter w;
        QVERIFY(w.open(path));
        w.writeNodes({{QStringLiteral("01"), QStringLiteral("顶层"), QString(), QString()},
                      {QStringLiteral("0102"), QStringLiteral("子类"), QStringLiteral("123456"), QString()}});
        w.beginItems();
        w.writeItem(sampleItem());
        PackageItem bare;
        bare.IDKey = QStringLiteral("20240102030405124");
        bare.ClassID = QStringLiteral("01");
        bare.Others = QStringLiteral("第一行\n第二行");
        bare.BookMark = QStringLiteral("False");
        w.writeItem(bare);
        QVERIFY(w.finish());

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
        QCOMPARE(gbkDecode(readFile(path)), expected);
        QCOMPARE(readFile(path), gbkEncode(expected));

        const Document d = readDocument(path);
        QVERIFY2(d.ok, qPrintable(d.error));
        QCOMPARE(d.nodes.size(), 2);
        QCOMPARE(d.nodes[1].TmpPageID, QStringLiteral("123456"));
        QCOMPARE(d.items.size(), 2);
        QCOMPARE(d.items[0].attachments.size(), 1);
        QCOMPARE(d.items[0].attachments[0].FilePath, QStringLiteral("/home/u/图.jpg"));
        QCOMPARE(d.items[0].BookMark, QStringLiteral("True"));
        QCOMPARE(d.items[1].attachments.size(), 0);
    }

    void valuesComeBackUnchanged_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("asAttribute"); // what an attribute can carry of it
        QTest::newRow("cdata end") << "a]]>b]]]>c]]" << "a]]>b]]]>c]]";
        QTest::newRow("markup and quotes") << "<b class=\"x\">&amp; 'q'</b>" << "<b class=\"x\">&amp; 'q'</b>";
        QTest::newRow("cr lf") << "一\r\n二\r三\n" << "一\r\n二\r三\n";
        QTest::newRow("tabs and blanks") << "\t a  b \t" << "\t a  b \t";
        QTest::newRow("traditional only") << "們與說這個" << "們與說這個";
        QTest::newRow("outside gbk") << "emoji 😀 and ♫ and ℗" << "emoji 😀 and ♫ and ℗";
        QTest::newRow("control characters") << QStringLiteral("a\x01" "b\x0B" "c\x1F" "d") << "abcd";
        QTest::newRow("cdata end split by cr") << "]]\r>" << "]]\r>";
        QTest::newRow("empty") << "" << "";
    }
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
        w.writeItem(sampleItem()); // the next item is read as it was written
        QVERIFY(w.finish());

        const Document d = readDocument(path);
        QVERIFY2(d.ok, qPrintable(d.error));
        QCOMPARE(d.items.size(), 2);
        const PackageItem& back = d.items[0];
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
        QTest::newRow("raw cdata end") << head + "<Item><Title><![CDATA[a]]>b]]></Title></Item>\r\n</ItemList></XMLDB>\r\n";
        QTest::newRow("raw quote in attribute")
            << QByteArray("<?xml version=\"1.0\" ?><XMLDB><Nodes><Node ClassID=\"01\" Category=\"a\"b\"/></Nodes></XMLDB>");
        QTest::newRow("raw control character") << head + "<Item><Title><![CDATA[a\x01]]></Title></Item></ItemList></XMLDB>";
        QTest::newRow("cut short") << head + "<Item><Title><![CDATA[a]]></Title>";
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not xml") << QByteArray("PK\x03\x04 binary");
    }
    void brokenDocumentsAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("XMLDB.XML"));
        writeFile(path, bytes);
        const Document d = readDocument(path);
        QVERIFY(!d.ok);
        QVERIFY(!d.error.isEmpty());
        QVERIFY(!readDocument(dir.filePath(QStringLiteral("missing.xml"))).ok);
    }

    // A document is read in the encoding it names; one it cannot be read in
    // is refused with the reason, never taken in garbled.
    void encodingsAreHonoured_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal"); // empty: read, with the title whole
        const QString body = QStringLiteral("<XMLDB><ItemList><Item><IDKey>20240102030405123</IDKey>"
                                            "<Title><![CDATA[梦溪笔谈 們 €]]></Title></Item></ItemList></XMLDB>");
        const auto declared = [&](const char* name) {
            return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\" ?>\r\n").arg(QLatin1String(name)) + body;
        };
        const auto utf16 = [](const QString& text, bool mark) {
            QByteArray b = mark ? QByteArray("\xFF\xFE") : QByteArray();
            b.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
            return b;
        };
        QTest::newRow("utf-8 declared") << declared("UTF-8").toUtf8() << QString();
        QTest::newRow("utf-8 with its mark") << "\xEF\xBB\xBF" + declared("utf-8").toUtf8() << QString();
        QTest::newRow("no declaration: utf-8") << body.toUtf8() << QString();
        QTest::newRow("gbk declared") << gbkEncode(declared("GBK")) << QString();
        QTest::newRow("utf-16 with its mark") << utf16(declared("UTF-16"), true) << QString();
        QTest::newRow("gbk bytes declared utf-8") << gbkEncode(declared("utf-8")) << QStringLiteral("UTF-8");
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
            QVERIFY(d.items.isEmpty());
            QVERIFY2(d.error.contains(refusal), qPrintable(d.error));
        }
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
        const Document d = readDocument(path);
        QVERIFY2(d.ok, qPrintable(d.error));
        QCOMPARE(d.items.size(), 1);
        QCOMPARE(d.items[0].Title, QStringLiteral("們"));
        QCOMPARE(d.items[0].IDKey, QStringLiteral("20240102030405123"));
        QCOMPARE(d.items[0].attachments.size(), 2);
        QCOMPARE(d.items[0].attachments[1].FileName, QStringLiteral("20240102030405998.png"));
        QCOMPARE(d.nodes.size(), 1);
        QCOMPARE(d.nodes[0].Category, QStringLiteral("五"));
    }
};

QTEST_GUILESS_MAIN(TestXmlDb)
#include "tst_xmldb.moc"
