// Package export and import between two projects: what leaves, what comes
// back and where it lands, and packages that must change nothing.
#include "CraftZip.h"
#include "SmallFileSystem.h"
#include "ProjectFixture.h"
#include "core/AppPaths.h"
#include "core/RemoveLater.h"
#include "exchange/PackageExport.h"
#include "exchange/PackageImport.h"
#include "platform/Gbk.h"
#include "platform/zip/ZipReader.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vnk;

namespace {

// Record keys shared by the tests. The three differ only in their last digit, so each one names
// its own record.
const QString kKey1 = QStringLiteral("20240102030405101");
const QString kKey2 = QStringLiteral("20240102030405102");
const QString kKey3 = QStringLiteral("20240102030405103");
// These are stored file names. kPicture and kDocument get attachment rows. kJpeg is a file with no
// row. kMissing gets a row with empty bytes, and the export is expected to leave it out of the
// package.
const QString kPicture = QStringLiteral("20240102030405901.jpg");
const QString kDocument = QStringLiteral("20240102030405902.pdf");
const QString kJpeg = QStringLiteral("20240102030405903.jpeg");
const QString kMissing = QStringLiteral("20240102030405904.docx");

// Exports category `code` of project p, with its subcategories, into `package`. exportSelection
// shows that an empty code selects the whole project.
ExportResult exportFrom(ProjectFixture& p, const QString& code, const QString& package)
{
    ExportJob job;
    job.attachmentFolder = p.attachments;
    // This resolves to the test home itself, because refusedPackagesChangeNothing finds the
    // sibling work-import folder directly under home.path().
    job.workFolder = p.folder + QStringLiteral("/../../work-export");
    job.packagePath = package;
    job.selection.code = code;
    // Only the category code of the selection is set here, and every other selection field keeps
    // its default.
    return ExportXMLDB(*p.db, job);
}

// An import of `package` into `container` of project `p`, as the window
// sets it up.
ImportJob importJob(ProjectFixture& p, const QString& package, const QString& container)
{
    ImportJob job;
    job.packagePath = package;
    job.attachmentFolder = p.attachments;
    // This is home.path()/work-import. refusedPackagesChangeNothing seeds it with a stale document
    // and expects it empty after the import.
    job.workFolder = p.folder + QStringLiteral("/../../work-import");
    // This is the code of the new top category that the package is placed under.
    // refusedPackagesChangeNothing expects an empty code to give NoContainer.
    job.containerCode = container;
    // The container category is named after the package file. Importing 顶层.ZIP yields a category
    // row named 顶层.ZIP, and roundTripIntoAnotherProject checks exactly that row.
    job.containerName = QFileInfo(package).fileName();
    return job;
}

// Runs the job exactly as importJob builds it, so no progress, count or stop callback is assigned.
ImportResult importInto(ProjectFixture& p, const QString& package, const QString& container)
{
    return ImportPackage(*p.db, importJob(p, package, container));
}


// These are the record columns an import must carry over unchanged. ClassID is left out because
// the import moves records below the container, and the tests compare it on its own.
const QString kRecordFields = QStringLiteral("Title, Author, Keywords, Content, Others, Source, Creator, Editor, BookMark,"
                                             " TimeCreate, TimeEdit");
// These are the attachment columns that must match between the source and target projects after an
// import.
const QString kAttachmentFields = QStringLiteral("ForeignKey, FileName, FileTitle, FileSize, FileType, FileTime, FilePath");

// What a project holds, to show that a refused package changed nothing.
QStringList snapshot(ProjectFixture& p)
{
    // Joins categories, records, attachment rows and the file names under the attachment folder
    // into one list. Any added, removed or changed row or file makes two snapshots differ.
    // Ordering by rowid and ID keeps the list stable from one call to the next.
    return p.rows(QStringLiteral("SELECT ClassID, Category, TmpPageID FROM tblCategory ORDER BY rowid"))
        + p.rows(QStringLiteral("SELECT IDKey, ClassID, ") + kRecordFields + QStringLiteral(" FROM tblMain ORDER BY ID"))
        + p.rows(QStringLiteral("SELECT ") + kAttachmentFields + QStringLiteral(" FROM tblAttachment ORDER BY rowid"))
        + filesBelow(p.attachments);
}

// A package with the given XMLDB.XML and further members.
QString craftPackage(const QString& path, const QString& xml, QList<craft::Entry> members = {})
{
    // A null xml leaves the package without XMLDB.XML, which is the no-document case. An empty but
    // non-null string would still add an empty member.
    if (!xml.isNull())
        members.prepend({"XMLDB.XML", gbkEncode(xml)});
    writeFile(path, craft::archive(members));
    return path;
}

// Builds a two-item document whose %NAME% placeholders are filled from the defaults below, with
// `values` taking precedence. Each refusal case changes one placeholder and leaves the rest valid.
QString packageXml(const QHash<QString, QString>& values = {})
{
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\r\n<XMLDB>\r\n<Nodes>\r\n"
        "<Node ClassID=\"%CODE%\" Category=\"包\" TmpPageID=\"%PAGE%\" TmpContentID=\"\"/></Nodes>\r\n<ItemList>\r\n"
        "<Item><IDKey>20240102030405777</IDKey><ClassID>01</ClassID><ClassName><![CDATA[包]]></ClassName>"
        "<Title><![CDATA[第一条]]></Title><BookMark><![CDATA[False]]></BookMark></Item>\r\n"
        "<Item><IDKey>%KEY%</IDKey><ClassID>01</ClassID><ClassName><![CDATA[包]]></ClassName>"
        "<Title><![CDATA[第二条]]></Title><BookMark><![CDATA[%MARK%]]></BookMark><TimeEdit>%DATE%</TimeEdit>"
        "<AttachmentList><Attachment><ForeignKey>%FK%</ForeignKey><FileName>%FILE%</FileName>"
        "<FileTitle><![CDATA[附件]]></FileTitle></Attachment></AttachmentList></Item>\r\n"
        "</ItemList>\r\n</XMLDB>\r\n");
    // By default the document is importable. FK equals KEY, so the attachment belongs to the item
    // it sits in. FILE equals the picture member that the refusal and stop tests put in their
    // packages.
    QHash<QString, QString> v{{QStringLiteral("CODE"), QStringLiteral("01")},
                              {QStringLiteral("PAGE"), QString()},
                              {QStringLiteral("KEY"), QStringLiteral("20240102030405778")},
                              {QStringLiteral("MARK"), QStringLiteral("True")},
                              {QStringLiteral("DATE"), QStringLiteral("2024-01-02 03:04:05")},
                              {QStringLiteral("FK"), QStringLiteral("20240102030405778")},
                              {QStringLiteral("FILE"), QStringLiteral("20240102030405951.png")}};
    // A caller's value replaces the default of the same key. For example, {{"CODE", "0a"}} makes
    // the Node's ClassID 0a.
    for (auto it = values.begin(); it != values.end(); ++it)
        v.insert(it.key(), it.value());
    // The replacement is plain text, so quotes, markup or path parts in a value go into the
    // document as they stand. For example, with("FILE", "../../evil.png") yields
    // <FileName>../../evil.png</FileName>.
    for (auto it = v.begin(); it != v.end(); ++it)
        xml.replace(QLatin1Char('%') + it.key() + QLatin1Char('%'), it.value());
    return xml;
}

// A document of `count` records of category 01, the last made of `lastItem`
// (an item element, or anything else at that place), with `nodesAfter`
// between the records and the end of the list.
QString longPackageXml(int count, const QString& lastItem, const QString& nodesAfter = {})
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\" ?>\r\n<XMLDB>\r\n<Nodes>\r\n"
                                 "<Node ClassID=\"01\" Category=\"包\" TmpPageID=\"\" TmpContentID=\"\"/></Nodes>\r\n"
                                 "<ItemList>\r\n");
    // Items 1 to count−1 are generated here, so `count` includes lastItem. For i = 7 the IDKey is
    // 20240102000000007, padded to nine digits, and the Title is 第 7 条. Every generated item is in
    // category 0101.
    for (int i = 1; i < count; ++i)
        xml += QStringLiteral("<Item><IDKey>20240102%1</IDKey><ClassID>0101</ClassID><ClassName><![CDATA[子]]></ClassName>"
                              "<Title><![CDATA[第 %2 条]]></Title><TimeEdit>2024-01-02 03:04:05</TimeEdit></Item>\r\n")
                   .arg(i, 9, 10, QLatin1Char('0'))
                   .arg(i);
    // nodesAfter lands after the last item but still inside ItemList.
    // aLateNodeStillPlacesTheRecordsBeforeIt places a <Nodes> element there. An empty lastItem
    // leaves count−1 well-formed records.
    return xml + lastItem + nodesAfter + QStringLiteral("\r\n</ItemList>\r\n</XMLDB>\r\n");
}

} // namespace

// Each slot that touches files builds its own TestHome, so no project, package or work folder
// passes from one test to the next.
class TestPackage : public QObject {
    Q_OBJECT
private slots:
    // Exports category 01 and its subcategories from one project, then imports the package into a
    // new container 0303 of another. It then checks category codes, record values, attachment rows
    // and the attachment files.
    void roundTripIntoAnotherProject()
    {
        TestHome home;
        ProjectFixture source(home, QStringLiteral("源"));
        // The two extra values are expected back as TmpPageID and TmpContentID of 030301 after the
        // import.
        source.category(QStringLiteral("01"), QStringLiteral("顶层"), QStringLiteral("123456"), QStringLiteral("654321"));
        // The name holds a quote, an ampersand, a tag and the CDATA end marker. It must survive
        // both as a Node attribute and inside the ClassRoute text.
        source.category(QStringLiteral("0102"), QStringLiteral("子类 \"引号\" & <b>]]>"));
        source.category(QStringLiteral("010203"), QStringLiteral("孫類們"));
        // Category 02 lies outside the selection. Its record, together with kKey1, kKey2 and
        // kKey3, is why the export counts 3 records and not 4.
        source.category(QStringLiteral("02"), QStringLiteral("不导出"));
        // Each record tries one thing a package must carry.
        source.record({{QStringLiteral("IDKey"), kKey1}, {QStringLiteral("ClassID"), QStringLiteral("0102")},
                       {QStringLiteral("Title"), QStringLiteral("中文 們與說 “引号” \"q\" 'a' & <i>")},
                       {QStringLiteral("Author"), QVariant()},
                       {QStringLiteral("Keywords"), QStringLiteral("知识,record")},
                       {QStringLiteral("Content"), QStringLiteral("<p>一\r\n二\t三</p><img src=\"") + kPicture
                                                       + QStringLiteral("\"><img src=\"20240102030405901.JPG\"><a href=\"")
                                                       + kJpeg + QStringLiteral("\">jpeg</a>")},
                       {QStringLiteral("Others"), QStringLiteral("备注\r\n第二行\r\n")},
                       {QStringLiteral("Source"), QStringLiteral("http://example.com/?a=1&b=2")},
                       {QStringLiteral("BookMark"), -1}});
        // The title and content hold the CDATA end marker and the control characters \x01 and
        // \x0B, and Creator holds a character outside the BMP. The kRecordFields comparison after
        // the import requires all of them back unchanged.
        source.record({{QStringLiteral("IDKey"), kKey2}, {QStringLiteral("ClassID"), QStringLiteral("010203")},
                       {QStringLiteral("Title"), QStringLiteral("]]> 結束 ]]]]>")},
                       {QStringLiteral("Content"), QStringLiteral("<pre>a]]>b\x01\x0B</pre>") + kPicture},
                       {QStringLiteral("Creator"), QStringLiteral("用户😀")}, {QStringLiteral("Editor"), QStringLiteral("編輯")},
                       {QStringLiteral("TimeEdit"), QStringLiteral("2024-05-06 00:00:00")}});
        // A category code without a row of its own.
        source.record({{QStringLiteral("IDKey"), kKey3}, {QStringLiteral("ClassID"), QStringLiteral("010205")},
                       {QStringLiteral("Title"), QStringLiteral("无分类行")}});
        // This record sits in category 02 and must stay out of both the package and the target.
        source.record({{QStringLiteral("IDKey"), QStringLiteral("20240102030405104")}, {QStringLiteral("ClassID"), QStringLiteral("02")}});
        source.attachment(kKey1, kPicture, QStringLiteral("图.jpg"), "picture bytes");
        // kJpeg has no attachment row, yet the entry list expects it in the package and filesBelow
        // expects it in the target. kKey1's content links it by href.
        source.storeFile(kJpeg, "jpeg bytes");
        source.attachment(kKey2, kDocument, QStringLiteral("文件 \"1\".pdf"), "pdf bytes");
        // This row has empty bytes. The entry list expects no member of that name, while the
        // attachment-row comparison still expects its row in the target.
        source.attachment(kKey2, kMissing, QStringLiteral("不在了.docx"), QByteArray());

        // The output folder is created beside the projects. The package's file name, 顶层.ZIP,
        // becomes the container's category name.
        const QString package = home.path() + QStringLiteral("/out/顶层.ZIP");
        QDir().mkpath(home.path() + QStringLiteral("/out"));
        const ExportResult exported = exportFrom(source, QStringLiteral("01"), package);
        QCOMPARE(int(exported.status), int(ExportResult::Ok));
        // The count is 3: kKey1 in 0102, kKey2 in 010203 and kKey3 in 010205. All three are below
        // 01, while the 02 record is not.
        QCOMPARE(exported.records, 3);
        // Each stored file once, the four-letter extension too; the missing one is not there.
        QCOMPARE(entryNames(package), (QStringList{kPicture, kJpeg, kDocument, QStringLiteral("XMLDB.XML")}));
        // Writing the package must leave no XMLDB.XML behind in the source's attachment folder.
        QVERIFY(!QFileInfo::exists(source.attachments + QStringLiteral("/XMLDB.XML")));
        // The document: the exported category first, each record's own
        // category name and route (none where its category has no row).
        QVERIFY(extractZip(package, home.path() + QStringLiteral("/doc")).ok());
        QStringList nodes;
        QHash<QString, PackageItem> items;
        // Each callback collects its value and, by the comma operator, returns true.
        QVERIFY(XmlDbReader().read(
            home.path() + QStringLiteral("/doc/XMLDB.XML"),
            [&](const PackageNode& n) { return (nodes << n.ClassID), true; },
            [&](const PackageItem& it) { return items.insert(it.IDKey, it), true; }));
        // The exported root comes first, followed by its descendants. Category 02 and the codes
        // without a row, such as 010205, do not appear.
        QCOMPARE(nodes, (QStringList{QStringLiteral("01"), QStringLiteral("0102"), QStringLiteral("010203")}));
        QCOMPARE(items[kKey2].ClassName, QStringLiteral("孫類們"));
        // The route joins category names from the top category down, each preceded by " → ". The
        // quote, tag and ]]> in 0102's name come back unescaped.
        QCOMPARE(items[kKey2].ClassRoute, QStringLiteral(" → 顶层 → 子类 \"引号\" & <b>]]> → 孫類們"));
        // 010205 has no category row, so ClassName is empty, and the route stops at 0102, the
        // nearest ancestor that has a row.
        QCOMPARE(items[kKey3].ClassName, QString());
        QCOMPARE(items[kKey3].ClassRoute, QStringLiteral(" → 顶层 → 子类 \"引号\" & <b>]]>"));
        // kKey1 was stored with BookMark −1, and the document carries it as True.
        QCOMPARE(items[kKey1].BookMark, QStringLiteral("True"));

        ProjectFixture target(home, QStringLiteral("目标"));
        // The target already uses 03, 0301 and 0302, so container 0303 is a fresh code below 03.
        target.category(QStringLiteral("03"), QStringLiteral("三"));
        target.category(QStringLiteral("0301"), QStringLiteral("三一"));
        target.category(QStringLiteral("0302"), QStringLiteral("三二"));
        const ImportResult imported = importInto(target, package, QStringLiteral("0303"));
        QVERIFY2(imported.ok(), qPrintable(imported.message));
        QCOMPARE(imported.records, 3);
        // filesNotMoved is expected empty, so every file the package carries reached the target's
        // attachment folder.
        QVERIFY(imported.filesNotMoved.isEmpty());

        // Each package code keeps what follows the parent of the exported root and is appended to
        // the container code. With root 01 (no parent), 0102 becomes 03030102. The container row
        // comes first, with empty template columns.
        QCOMPARE(target.rows(QStringLiteral("SELECT ClassID, Category, TmpPageID, TmpContentID FROM tblCategory"
                                            " WHERE ClassID LIKE '0303*' ORDER BY ClassID")),
                 (QStringList{QStringLiteral("0303|顶层.ZIP||"), QStringLiteral("030301|顶层|123456|654321"),
                              QStringLiteral("03030102|子类 \"引号\" & <b>]]>||"), QStringLiteral("0303010203|孫類們||")}));
        // A record lands in the re-rooted copy of its own category. kKey3's 010205 has no Node, so
        // that record lands in the container itself.
        const QHash<QString, QString> landed{{kKey1, QStringLiteral("03030102")},
                                             {kKey2, QStringLiteral("0303010203")},
                                             // a category the package does not carry: the container
                                             {kKey3, QStringLiteral("0303")}};
        // Every carried column must equal the source's value, while ClassID must be the re-rooted
        // code from `landed`.
        for (const QString& key : {kKey1, kKey2, kKey3}) {
            const QString select = QStringLiteral("SELECT ") + kRecordFields + QStringLiteral(" FROM tblMain WHERE IDKey = ?");
            QCOMPARE(target.rows(select, {key}), source.rows(select, {key}));
            QCOMPARE(target.scalar(QStringLiteral("SELECT ClassID FROM tblMain WHERE IDKey = ?"), {key}).toString(), landed[key]);
        }
        const QString attachments = QStringLiteral("SELECT ") + kAttachmentFields + QStringLiteral(" FROM tblAttachment ORDER BY rowid");
        // The rows match in full, including kMissing's row, even though its file never travelled.
        QCOMPARE(target.rows(attachments), source.rows(attachments));
        // kJpeg arrives without a row of its own, and kMissing does not arrive at all.
        QCOMPARE(filesBelow(target.attachments), (QStringList{kPicture, kDocument, kJpeg}));
        QCOMPARE(readFile(target.attachments + QLatin1Char('/') + kPicture), QByteArray("picture bytes"));
    }

    // In every case the expected keys leave out k4 and k5 (categories 98 and 99), even for the
    // whole project, and even on 2024-03-05, where their TimeEdit falls.
    void exportSelection_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("whole project") << "" << "" << "" << QStringList{"k1", "k2", "k3"};
        QTest::newRow("category and its children") << "01" << "" << "" << QStringList{"k1", "k2"};
        // A single day covers it from midnight on. k1 at 00:00:00 and k2 at 17:30 both count.
        QTest::newRow("one whole day") << "" << "2024-03-05" << "2024-03-05" << QStringList{"k1", "k2"};
        // The range includes the whole of its last day, so k3, edited at 23:59:59 on 03-06, is
        // selected.
        QTest::newRow("range ends with its last day") << "" << "2024-03-04" << "2024-03-06" << QStringList{"k1", "k2", "k3"};
        // When the start comes after the end, the range is not swapped, and it selects nothing.
        QTest::newRow("start after end") << "" << "2024-03-06" << "2024-03-05" << QStringList{};
        // Category 02's only record, k3, is dated 03-06, so intersecting it with 03-05 leaves
        // nothing.
        QTest::newRow("category outside the range") << "02" << "2024-03-05" << "2024-03-05" << QStringList{};
    }
    void exportSelection()
    {
        QFETCH(QString, code);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, keys);
        TestHome home;
        ProjectFixture p(home, QStringLiteral("P"));
        p.record({{QStringLiteral("IDKey"), "k1"}, {QStringLiteral("ClassID"), "01"}, {QStringLiteral("TimeEdit"), "2024-03-05 00:00:00"}});
        p.record({{QStringLiteral("IDKey"), "k2"}, {QStringLiteral("ClassID"), "0101"}, {QStringLiteral("TimeEdit"), "2024-03-05 17:30:00"}});
        p.record({{QStringLiteral("IDKey"), "k3"}, {QStringLiteral("ClassID"), "02"}, {QStringLiteral("TimeEdit"), "2024-03-06 23:59:59"}});
        p.record({{QStringLiteral("IDKey"), "k4"}, {QStringLiteral("ClassID"), "98"}, {QStringLiteral("TimeEdit"), "2024-03-05 10:00:00"}});
        p.record({{QStringLiteral("IDKey"), "k5"}, {QStringLiteral("ClassID"), "99"}, {QStringLiteral("TimeEdit"), "2024-03-05 10:00:00"}});
        ExportSelection s;
        s.code = code;
        // The date filter is on only when a start is given. QDate::fromString returns an invalid
        // date for an empty string, and the selection then carries that invalid date unused.
        s.byDate = !from.isEmpty();
        s.from = QDate::fromString(from, Qt::ISODate);
        s.to = QDate::fromString(to, Qt::ISODate);
        QVariantList params;
        // exportCondition returns a WHERE fragment and appends its bound values to params. The
        // test runs that fragment directly and checks CountExportRecords against the same count.
        const QString where = exportCondition(s, params);
        QCOMPARE(p.rows(QStringLiteral("SELECT IDKey FROM tblMain WHERE ") + where + QStringLiteral(" ORDER BY ID"), params), keys);
        QCOMPARE(CountExportRecords(*p.db, s), keys.size());
        // An empty selection must report Empty and must not create the package file.
        if (keys.isEmpty()) {
            ExportJob job;
            job.attachmentFolder = p.attachments;
            job.workFolder = home.path() + QStringLiteral("/work");
            job.packagePath = home.path() + QStringLiteral("/none.ZIP");
            job.selection = s;
            QCOMPARE(int(ExportXMLDB(*p.db, job).status), int(ExportResult::Empty));
            QVERIFY(!QFileInfo::exists(job.packagePath));
        }
    }

    // The source has no row for 01 itself, and the export root is 0102. Its children 0102 and
    // 010203 become 030002 and 03000203 under container 0300.
    void importMergesByKeyAndByCategory()
    {
        TestHome home;
        ProjectFixture source(home, QStringLiteral("源"));
        source.category(QStringLiteral("0102"), QStringLiteral("乙"));
        source.category(QStringLiteral("010203"), QStringLiteral("丙"));
        source.record({{QStringLiteral("IDKey"), kKey1}, {QStringLiteral("ClassID"), QStringLiteral("010203")},
                       {QStringLiteral("Title"), QStringLiteral("新的")}});
        source.record({{QStringLiteral("IDKey"), kKey2}, {QStringLiteral("ClassID"), QStringLiteral("010203")},
                       {QStringLiteral("Title"), QStringLiteral("更新后")}});
        source.attachment(kKey2, kPicture, QStringLiteral("新标题.jpg"), "new bytes");
        const QString package = home.path() + QStringLiteral("/乙.ZIP");
        QCOMPARE(int(exportFrom(source, QStringLiteral("0102"), package).status), int(ExportResult::Ok));

        ProjectFixture target(home, QStringLiteral("目标"));
        // kKey1 is new to the target. Its category 010203 exists here with the same name, so it
        // stays there rather than moving below the container.
        target.category(QStringLiteral("010203"), QStringLiteral("丙")); // the same code and name
        target.category(QStringLiteral("03"), QStringLiteral("三"));
        // kKey2 already exists in the target, with an older title and an attachment row for the
        // same file name but with different title and bytes.
        target.record({{QStringLiteral("IDKey"), kKey2}, {QStringLiteral("ClassID"), QStringLiteral("010203")},
                       {QStringLiteral("Title"), QStringLiteral("旧的")}});
        target.attachment(kKey2, kPicture, QStringLiteral("旧标题.jpg"), "old bytes");

        QVERIFY(importInto(target, package, QStringLiteral("0300")).ok());
        // A new record stays in the project's category of the same code and
        // name; a known record is updated and moved into the imported copy.
        QCOMPARE(target.rows(QStringLiteral("SELECT IDKey, ClassID, Title FROM tblMain ORDER BY IDKey")),
                 (QStringList{kKey1 + QStringLiteral("|010203|新的"), kKey2 + QStringLiteral("|03000203|更新后")}));
        // There is still one row per file name, now carrying the package's title.
        QCOMPARE(target.rows(QStringLiteral("SELECT FileName, FileTitle FROM tblAttachment")),
                 QStringList{kPicture + QStringLiteral("|新标题.jpg")});
        // The file's bytes are replaced by the package's.
        QCOMPARE(readFile(target.attachments + QLatin1Char('/') + kPicture), QByteArray("new bytes"));
        // The file replaced went into the work area, and from there.
        WaitForRemovals();
        // Hidden entries are listed too, so no leftover temporary file can pass unseen.
        QCOMPARE(QDir(target.attachments).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{kPicture});
        QCOMPARE(QDir(WorkArea()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

        // Again: a second container and copy of the categories, no second copy of the records.
        QVERIFY(importInto(target, package, QStringLiteral("0301")).ok());
        // The second import gives container 0301 its own copies 030102 and 03010203, and keeps the
        // first container's copies.
        QCOMPARE(target.rows(QStringLiteral("SELECT ClassID, Category FROM tblCategory WHERE ClassID LIKE '03*' ORDER BY ClassID")),
                 (QStringList{QStringLiteral("03|三"), QStringLiteral("0300|乙.ZIP"), QStringLiteral("030002|乙"),
                              QStringLiteral("03000203|丙"), QStringLiteral("0301|乙.ZIP"), QStringLiteral("030102|乙"),
                              QStringLiteral("03010203|丙")}));
        // Both records are now known to the target, so both move into the newest copy 03010203,
        // including kKey1, which stayed in 010203 before.
        QCOMPARE(target.rows(QStringLiteral("SELECT IDKey, ClassID FROM tblMain ORDER BY IDKey")),
                 (QStringList{kKey1 + QStringLiteral("|03010203"), kKey2 + QStringLiteral("|03010203")}));
        // Importing the same package twice still leaves one attachment row.
        QCOMPARE(target.scalar(QStringLiteral("SELECT COUNT(*) FROM tblAttachment")).toInt(), 1);
    }

    // A record imported again is stored with exactly what the package
    // carries, whichever of its values differ from the project's: each
    // column alone, none, a date the project lacks or the package lacks.
    // An attachment row is likewise the package's, changed or not.
    void aRecordImportedAgainTakesEveryValueOfThePackage()
    {
        TestHome home;
        const QVariantMap full{{QStringLiteral("Title"), QStringLiteral("标题")},
                               {QStringLiteral("Author"), QStringLiteral("作者")},
                               {QStringLiteral("Keywords"), QStringLiteral("关键词")},
                               {QStringLiteral("Content"), QStringLiteral("<p>内容</p>")},
                               {QStringLiteral("Others"), QStringLiteral("其他")},
                               {QStringLiteral("Source"), QStringLiteral("http://example.com/a")},
                               {QStringLiteral("Creator"), QStringLiteral("甲")},
                               {QStringLiteral("Editor"), QStringLiteral("乙")},
                               {QStringLiteral("BookMark"), -1},
                               {QStringLiteral("TimeCreate"), QStringLiteral("2024-01-02 03:04:05")},
                               {QStringLiteral("TimeEdit"), QStringLiteral("2024-02-03 04:05:06")}};
        // For each record: what the project's copy has in place of the package's.
        QList<QVariantMap> differences = {{}};
        // Each map after the first empty one changes a single column. BookMark gets 0, since the
        // package carries −1. Every other column gets 旧.
        for (auto it = full.begin(); it != full.end(); ++it)
            differences << QVariantMap{{it.key(), it.key() == QLatin1String("BookMark") ? QVariant(0) : QVariant(QStringLiteral("旧"))}};
        // Two further cases: the project's copy has a NULL TimeEdit, and the project's copy has
        // empty Content in place of the package's value.
        differences << QVariantMap{{QStringLiteral("TimeEdit"), QVariant()}} << QVariantMap{{QStringLiteral("Content"), QString()}};
        const int withoutDate = int(differences.size()); // the package's copy has no TimeEdit

        ProjectFixture source(home, QStringLiteral("源"));
        ProjectFixture target(home, QStringLiteral("目标"));
        target.category(QStringLiteral("03"), QStringLiteral("三"));
        source.category(QStringLiteral("0102"), QStringLiteral("乙"));
        // There are 15 records in all: 1 identical, 11 single-column differences, 2 special cases,
        // and the last one, whose package copy has no TimeEdit.
        for (int i = 0; i <= withoutDate; ++i) {
            // Record i gets key 20240102030406 followed by i padded to three digits. For example,
            // i = 5 gives 20240102030406005.
            const QString key = QStringLiteral("20240102030406%1").arg(i, 3, 10, QLatin1Char('0'));
            // `mine` goes into the source and so into the package, while `theirs` is the target's
            // existing copy, placed in category 03.
            QVariantMap mine = full, theirs = full;
            mine.insert(QStringLiteral("IDKey"), key);
            mine.insert(QStringLiteral("ClassID"), QStringLiteral("0102"));
            theirs.insert(QStringLiteral("IDKey"), key);
            theirs.insert(QStringLiteral("ClassID"), QStringLiteral("03"));
            if (i == withoutDate)
                mine.insert(QStringLiteral("TimeEdit"), QVariant());
            else
                theirs.insert(differences[i]);
            source.record(mine);
            target.record(theirs);
        }
        // `same` has the same title and bytes in both projects. `retitled` differs in both title
        // and bytes.
        const QString same = QStringLiteral("20240102030406901.png"), retitled = QStringLiteral("20240102030406902.png");
        source.attachment(QStringLiteral("20240102030406000"), same, QStringLiteral("同.png"), "same");
        source.attachment(QStringLiteral("20240102030406001"), retitled, QStringLiteral("新.png"), "new");
        target.attachment(QStringLiteral("20240102030406000"), same, QStringLiteral("同.png"), "same");
        target.attachment(QStringLiteral("20240102030406001"), retitled, QStringLiteral("旧.png"), "old");
        const QString package = home.path() + QStringLiteral("/乙.ZIP");
        QCOMPARE(int(exportFrom(source, QStringLiteral("0102"), package).status), int(ExportResult::Ok));

        QVERIFY(importInto(target, package, QStringLiteral("0300")).ok());
        // quote() shows NULL, empty text and numbers differently. This makes a NULL TimeEdit, an
        // empty Content or a BookMark of 0 against −1 count as differences.
        const QString fields = QStringLiteral("SELECT IDKey, quote(Title), quote(Author), quote(Keywords), quote(Content),"
                                              " quote(Others), quote(Source), quote(Creator), quote(Editor), quote(BookMark),"
                                              " quote(TimeCreate), quote(TimeEdit) FROM tblMain ORDER BY IDKey");
        const QStringList expected = source.rows(fields);
        // 15 rows, one per record built in the loop.
        QCOMPARE(expected.size(), withoutDate + 1);
        QCOMPARE(target.rows(fields), expected);
        // Every record moves to 030002, the copy of 0102 under 0300, whatever category the target
        // had it in.
        QCOMPARE(target.rows(QStringLiteral("SELECT DISTINCT ClassID FROM tblMain")), QStringList{QStringLiteral("030002")});
        const QString attachments = QStringLiteral("SELECT ") + kAttachmentFields + QStringLiteral(" FROM tblAttachment ORDER BY FileName");
        QCOMPARE(target.rows(attachments), source.rows(attachments));
        QCOMPARE(readFile(target.attachments + QLatin1Char('/') + retitled), QByteArray("new"));
    }

    void reRootedCodes_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("code");
        // These rows show the rule. The part of `old` after the root's parent code is appended to
        // the container. For example, root 0102 has parent 01, so 010203 becomes 0305 + 0203.
        QTest::newRow("the root") << "0102" << "0102" << "030502";
        QTest::newRow("below the root") << "010203" << "0102" << "03050203";
        QTest::newRow("whole project") << "0201" << "01" << "03050201";
        // The root's parent code here is 0102, and 01 is shorter than that. Nothing is appended,
        // so 01 maps to the container.
        QTest::newRow("shorter than the root") << "01" << "010203" << "0305";
    }
    void reRootedCodes()
    {
        QFETCH(QString, old);
        QFETCH(QString, root);
        QFETCH(QString, code);
        QCOMPARE(ReRootedCode(old, root, QStringLiteral("0305")), code);
    }

    void packageDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("ours") << "2024-03-05 17:30:09" << "2024-03-05 17:30:09";
        QTest::newRow("day alone") << "2024-03-05" << "2024-03-05 00:00:00";
        // Slashes and single-digit month, day and hour are accepted.
        QTest::newRow("windows short date") << "2024/3/5 7:05:09" << "2024-03-05 07:05:09";
        // A time with no day is stored on 1899-12-30.
        QTest::newRow("time alone") << "14:22:01" << "1899-12-30 14:22:01";
        // An impossible day gives an invalid QDateTime, which the check renders as an empty
        // string.
        QTest::newRow("no such day") << "2024-02-30" << "";
        QTest::newRow("words") << "yesterday" << "";
    }
    void packageDates()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        const QDateTime t = ParsePackageDate(text);
        QCOMPARE(t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString(), stored);
    }

    void refusedPackagesChangeNothing_data()
    {
        QTest::addColumn<QString>("xml"); // null: no XMLDB.XML in the package
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QString>("container");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("damaged"); // the document fails its check sum
        // This member name is the file that packageXml's attachment names by default.
        const QByteArray picture = "20240102030405951.png";
        auto with = [](const QString& key, const QString& value) { return packageXml({{key, value}}); };
        QTest::newRow("no document") << QString() << picture << "05" << int(ImportResult::NoDocument) << false;
        QTest::newRow("malformed document")
            << packageXml().replace(QStringLiteral("第二条"), QStringLiteral("a]]>b")) << picture << "05" << int(ImportResult::Unreadable) << false;
        // A key holding path separators is expected to be Invalid rather than to reach any file
        // operation.
        QTest::newRow("key that is no key") << with("KEY", "../../etc/passwd") << picture << "05" << int(ImportResult::Invalid) << false;
        QTest::newRow("file name with a path") << with("FILE", "../../evil.png") << picture << "05" << int(ImportResult::Invalid) << false;
        QTest::newRow("file name with a line break") << with("FILE", "20240102030405951.png\n") << picture << "05" << int(ImportResult::Invalid) << false;
        // The attachment's ForeignKey names the first item, not the item that holds it.
        QTest::newRow("attachment of another record") << with("FK", "20240102030405777") << picture << "05" << int(ImportResult::Invalid) << false;
        // This file name belongs to the target's own record 20240102030405999, which the test sets
        // up with an attachment row for it.
        QTest::newRow("takes over an attachment") << with("FILE", "20240102030405999.jpg") << picture << "05" << int(ImportResult::Invalid) << false;
        QTest::newRow("template key") << with("PAGE", "1' OR '1'='1") << picture << "05" << int(ImportResult::Invalid) << false;
        QTest::newRow("category code") << with("CODE", "0a") << picture << "05" << int(ImportResult::Invalid) << false;
        QTest::newRow("date") << with("DATE", "next week") << picture << "05" << int(ImportResult::Invalid) << false;
        QTest::newRow("bookmark") << with("MARK", "maybe") << picture << "05" << int(ImportResult::Invalid) << false;
        // A member whose name climbs out of the extraction folder is expected to make the unzip
        // itself fail.
        QTest::newRow("member outside the folder") << packageXml() << QByteArray("../20240102030405951.png") << "05"
                                                   << int(ImportResult::UnzipFailed) << false;
        QTest::newRow("container level full") << packageXml() << picture << "" << int(ImportResult::NoContainer) << false;
        // The records are written while the rest of the document is still
        // read: a fault near its end must undo what was written. Far more
        // records than are ever waiting to be written.
        const auto late = [](const QString& lastItem) { return longPackageXml(3000, lastItem); };
        // The key has only four digits.
        QTest::newRow("late record key") << late(QStringLiteral("<Item><IDKey>2024</IDKey></Item>")) << picture << "05"
                                         << int(ImportResult::Invalid) << false;
        // This is the same impossible day that packageDates maps to an invalid date.
        QTest::newRow("late date") << late(QStringLiteral("<Item><IDKey>20240102999999999</IDKey><TimeEdit>2024-02-30 00:00:00"
                                                          "</TimeEdit></Item>"))
                                   << picture << "05" << int(ImportResult::Invalid) << false;
        // The closing tag does not match its opening tag.
        QTest::newRow("late, not well-formed") << late(QStringLiteral("<Item><IDKey>20240102999999999</IDKey></Itme>"))
                                               << picture << "05" << int(ImportResult::Unreadable) << false;
        // The document itself is valid here. The damage lies in the CRC stored with its member, so
        // only the unzip can notice it.
        QTest::newRow("document fails its check sum") << late(QString()) << picture << "05" << int(ImportResult::UnzipFailed)
                                                      << true;
    }
    void refusedPackagesChangeNothing()
    {
        QFETCH(QString, xml);
        QFETCH(QByteArray, member);
        QFETCH(QString, container);
        QFETCH(int, status);
        QFETCH(bool, damaged);
        TestHome home;
        ProjectFixture target(home, QStringLiteral("目标"));
        target.category(QStringLiteral("01"), QStringLiteral("一"));
        // This record and its attachment are what the takes-over case tries to claim.
        target.record({{QStringLiteral("IDKey"), QStringLiteral("20240102030405999")}, {QStringLiteral("ClassID"), QStringLiteral("01")}});
        target.attachment(QStringLiteral("20240102030405999"), QStringLiteral("20240102030405999.jpg"), QStringLiteral("原.jpg"), "mine");
        const QStringList before = snapshot(target);
        // What an earlier import may have left in the work folder is never read.
        writeFile(home.path() + QStringLiteral("/work-import/XMLDB.XML"), gbkEncode(packageXml()));

        QList<craft::Entry> members{{member, "png bytes"}};
        if (damaged) {
            const QByteArray bytes = gbkEncode(xml);
            // Flipping the lowest bit makes the stored CRC differ from the bytes' real checksum.
            members << craft::Entry{"XMLDB.XML", bytes, 0, craft::crc32(bytes) ^ 1};
        }
        // A damaged case passes a null document, so craftPackage does not add a second, intact
        // XMLDB.XML.
        const QString package = craftPackage(home.path() + QStringLiteral("/p.ZIP"), damaged ? QString() : xml, members);
        const ImportResult r = importInto(target, package, container);
        QCOMPARE(int(r.status), status);
        // Each refusal must explain itself with a non-empty message.
        QVERIFY(!r.message.isEmpty());
        QCOMPARE(snapshot(target), before);
        QCOMPARE(filesBelow(home.path() + QStringLiteral("/work-import")), QStringList());
        // The picture member must not appear in the home's PROJECTS folder either.
        QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/PROJECTS/20240102030405951.png")));
    }

    // A Node that comes after records of its category still gives them
    // their place below the container, as it would standing first.
    void aLateNodeStillPlacesTheRecordsBeforeIt()
    {
        TestHome home;
        ProjectFixture target(home, QStringLiteral("目标"));
        // The last record the project has, with one of its two files: each
        // file keeps one row, however often the rows are written.
        target.record({{QStringLiteral("IDKey"), QStringLiteral("20240102999999999")}, {QStringLiteral("ClassID"), QStringLiteral("01")}});
        target.attachment(QStringLiteral("20240102999999999"), QStringLiteral("20240102999999999.png"), QStringLiteral("旧"));
        const QString node = QStringLiteral("<Nodes><Node ClassID=\"0101\" Category=\"子\" TmpPageID=\"\" TmpContentID=\"\"/></Nodes>");
        const QString last = QStringLiteral(
            "<Item><IDKey>20240102999999999</IDKey><ClassID>0101</ClassID><AttachmentList>"
            "<Attachment><ForeignKey>20240102999999999</ForeignKey><FileName>20240102999999999.png</FileName>"
            "<FileTitle>新</FileTitle></Attachment>"
            "<Attachment><ForeignKey>20240102999999999</ForeignKey><FileName>20240102999999998.png</FileName>"
            "<FileTitle>另</FileTitle></Attachment></AttachmentList></Item>");
        // 999 generated records plus `last` make 1000. The Node for 0101 follows all of them.
        const QString package = craftPackage(home.path() + QStringLiteral("/p.ZIP"), longPackageXml(1000, last, node));
        ImportJob job = importJob(target, package, QStringLiteral("02"));
        QStringList log;
        // The callback gets the item's number, the total and the title. Returning true lets the
        // import go on, whereas aStoppedImportLeavesTheProjectAsItWas stops it with false.
        job.onItem = [&](qint64 number, qint64 count, const QString& title) {
            log << QStringLiteral("%1/%2 %3").arg(number).arg(count).arg(title);
            return true;
        };
        const ImportResult r = ImportPackage(*target.db, job);
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(r.records, 1000);
        QCOMPARE(log.size(), 1000);
        QCOMPARE(log.first(), QStringLiteral("1/1000 第 1 条"));
        // The last item has no Title, so its entry ends after the space.
        QCOMPARE(log.last(), QStringLiteral("1000/1000 "));
        const QString container = job.containerCode;
        // All 1000 records are expected in 020101, the copy of 0101 under container 02, even
        // though its Node came only after them.
        QCOMPARE(target.rows(QStringLiteral("SELECT DISTINCT ClassID FROM tblMain ORDER BY ClassID")),
                 QStringList{container + QStringLiteral("0101")});
        // In rowid order, the copies of 01 and 0101 come before the container row 02 itself.
        QCOMPARE(target.rows(QStringLiteral("SELECT ClassID FROM tblCategory WHERE ClassID LIKE ? ORDER BY rowid"),
                             {container + QLatin1Char('*')}),
                 (QStringList{container + QStringLiteral("01"), container + QStringLiteral("0101"), container}));
        // The existing file keeps one row, which now carries the package's title. The package's
        // second file adds a row of its own.
        QCOMPARE(target.rows(QStringLiteral("SELECT FileName, FileTitle FROM tblAttachment ORDER BY FileName")),
                 (QStringList{QStringLiteral("20240102999999998.png|另"), QStringLiteral("20240102999999999.png|新")}));
    }

    void aStoppedImportLeavesTheProjectAsItWas()
    {
        TestHome home;
        ProjectFixture target(home, QStringLiteral("目标"));
        target.category(QStringLiteral("01"), QStringLiteral("一"));
        const QStringList before = snapshot(target);
        // readme.txt is a member that is not a stored file name. The successful run below expects
        // it not to reach the attachment folder.
        const QString package = craftPackage(home.path() + QStringLiteral("/p.ZIP"), packageXml(),
                                             {{"20240102030405951.png", "png"}, {"readme.txt", "not a stored file"}});
        ImportJob job = importJob(target, package, QStringLiteral("02"));
        qint64 counted = 0;
        // The package's two items are reported as the count before any item is handled.
        job.onCount = [&](qint64 n) { counted = n; };
        // Returning false for item 2 stops the import after item 1 was handled, and the snapshot
        // check requires item 1 to be undone as well.
        job.onItem = [](qint64 number, qint64, const QString&) { return number < 2; };
        QCOMPARE(int(ImportPackage(*target.db, job).status), int(ImportResult::Stopped));
        QCOMPARE(counted, 2);
        QCOMPARE(snapshot(target), before);

        // Stopped while the document is still being checked: not counted.
        counted = 0;
        job.onItem = {};
        // When stopped from the start, the import ends before the count is reported.
        job.stopped = [] { return true; };
        QCOMPARE(int(ImportPackage(*target.db, job).status), int(ImportResult::Stopped));
        QCOMPARE(counted, 0);
        QCOMPARE(snapshot(target), before);

        job.stopped = {};
        // Refusing the first unzip progress report stops the import too.
        job.onUnzip = [](qint64, qint64) { return false; };
        QCOMPARE(int(ImportPackage(*target.db, job).status), int(ImportResult::Stopped));
        QCOMPARE(snapshot(target), before);

        // Not stopped: only stored files move in, XMLDB.XML and others stay out.
        job.onUnzip = {};
        QVERIFY(ImportPackage(*target.db, job).ok());
        QCOMPARE(filesBelow(target.attachments), QStringList{QStringLiteral("20240102030405951.png")});
        // The package's category 01 is re-rooted to 0201 under container 02.
        QCOMPARE(target.rows(QStringLiteral("SELECT IDKey, ClassID, Title FROM tblMain ORDER BY IDKey")),
                 (QStringList{QStringLiteral("20240102030405777|0201|第一条"), QStringLiteral("20240102030405778|0201|第二条")}));

        // The same package again, stopped once its rows were moved: they and
        // the file it would replace stay as they were.
        const QStringList imported = snapshot(target);
        const QByteArray file = readFile(target.attachments + QStringLiteral("/20240102030405951.png"));
        // A new container, so this import would move both known records and replace the picture
        // file.
        job.containerCode = QStringLiteral("03");
        job.onItem = [](qint64 number, qint64, const QString&) { return number < 2; };
        // Item 2 is refused again. The moved rows and the picture's bytes must match what the
        // first import left.
        QCOMPARE(int(ImportPackage(*target.db, job).status), int(ImportResult::Stopped));
        QCOMPARE(snapshot(target), imported);
        QCOMPARE(readFile(target.attachments + QStringLiteral("/20240102030405951.png")), file);
    }

    // The package's files cannot all be set beside the project's (its
    // attachment folder is full): the import says so and names the file,
    // and neither a row nor a file of it stays.
    void aFullAttachmentFolderRefusesThePackageAndKeepsNothing()
    {
        // A file system of 256 KiB, a quarter of the 1 MiB member below. The test is skipped where
        // one cannot be made.
        SmallFileSystem small(256 * 1024);
        if (!small.ok())
            QSKIP(qPrintable(small.why()));
        TestHome home;
        ProjectFixture target(home, QStringLiteral("目标"));
        target.category(QStringLiteral("01"), QStringLiteral("一"));
        const QStringList before = snapshot(target);
        const QString package = craftPackage(home.path() + QStringLiteral("/p.ZIP"), packageXml(),
                                             {{"20240102030405951.png", QByteArray(1 << 20, 'x')}});
        ImportJob job = importJob(target, package, QStringLiteral("02"));
        // Only the attachment folder lies on the small file system, while the project database
        // stays where it was.
        job.attachmentFolder = small.path();
        const ImportResult r = ImportPackage(*target.db, job);
        QCOMPARE(int(r.status), int(ImportResult::DatabaseFailed));
        // The message must begin with the fixed disk-space prefix and name the file that did not
        // fit.
        QVERIFY2(r.message.startsWith(QStringLiteral("磁盘空间不足："))
                     && r.message.contains(QStringLiteral("不能把文件放入附件文件夹，没有导入任何内容：20240102030405951.png")),
                 qPrintable(r.message));
        QCOMPARE(snapshot(target), before);
        // The small file system must be left empty, hidden entries included, so no partly written
        // file stays.
        QCOMPARE(QDir(small.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
};

// Runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
