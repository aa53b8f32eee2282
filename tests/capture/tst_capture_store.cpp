// What the capture and the imports write into a project: the captured
// record (new or appended), an imported page, the batch import's records
// with their category and attachments, and documents read through the
// document converter (Word, RTF) or directly (GBK and UTF-8 text).
#include "../exchange/ProjectFixture.h"
#include "CaptureFixtures.h"
#include "TestFiles.h"
#include "capture/BatchImport.h"
#include "capture/CaptureSave.h"
#include "capture/CaptureText.h"
#include "capture/DocumentText.h"
#include "capture/SingleFileImport.h"
#include "catalog/keywords/KeywordExtractor.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "platform/Gbk.h"
#include "platform/convert/DocumentConverter.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vnk;
using namespace capturefixtures;

namespace {

// Lists the file names in a folder, joined by commas; an empty folder gives an empty string.
QString fileNamesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files).join(QLatin1Char(','));
}

} // namespace

// Every test gets a fresh home and project from init() and loses them again in cleanup(), so no
// record, category or attachment carries over from one test to the next.
class TestCaptureStore : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    // Declared after m_home, so the project is destroyed before the home it was built in.
    std::unique_ptr<ProjectFixture> m_project;

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // The project is made first, because Load_DB and OpenWordLibDB open the databases inside
        // it; category 01 gives the captures a category to file into.
        m_project = std::make_unique<ProjectFixture>(*m_home, QStringLiteral("Proj"));
        m_project->category(QStringLiteral("01"), QStringLiteral("Notes"));
        QVERIFY(Load_DB());
        QVERIFY(OpenWordLibDB());
        // The user name ends up in the Creator and Editor columns checked below.
        SysSettings.UserName = QStringLiteral("writer");
    }
    void cleanup()
    {
        // Closes the databases first, then drops the project and the home in the reverse of their
        // creation order.
        CloseAllDB();
        m_project.reset();
        m_home.reset();
    }

    void categoryOfNode_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("mainKey");
        // The root C, the transfer node D and the recycle bin E all file records under code 98,
        // and code 98 maps back to the transfer node D.
        QTest::newRow("root") << "C" << "98" << "D";
        QTest::newRow("transfer") << "D" << "98" << "D";
        QTest::newRow("recycle bin") << "E" << "98" << "D";
        // A category node is "C" followed by its code, and the mapping works both ways.
        QTest::newRow("category") << "C0102" << "0102" << "C0102";
    }
    void categoryOfNode()
    {
        QFETCH(QString, key);
        QFETCH(QString, code);
        QFETCH(QString, mainKey);
        QCOMPARE(CategoryOfNodeKey(key), code);
        QCOMPARE(TreeKeyOfRecordCode(code), mainKey);
    }

    void newCapture()
    {
        CaptureFields f;
        // The quotes in the title are stored exactly as typed.
        f.title = QStringLiteral("他说\"中国\"的'经济'");
        f.author = QStringLiteral("记者");
        f.others = QStringLiteral("备注");
        f.source = QStringLiteral("https://Example.com/a");
        f.content = QStringLiteral("<p>正文</p>");
        f.code = QStringLiteral("01");
        f.userName = SysSettings.UserName;
        // With no appendTo set, the capture becomes a new record.
        const SavedRecord saved = WriteCapturedRecord(CurrentDB, f);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        QVERIFY(!saved.appended);
        // With the keywords left empty, they are taken from the title.
        const QString extracted = ExtractKeywords(f.title);
        QVERIFY(!extracted.isEmpty());
        // Creator and Editor are both the user, the source keeps its letter case, and IDKey is 17
        // characters long, the same length as the key inserted by hand in appendCapture.
        QCOMPARE(m_project->rows(QStringLiteral("SELECT ClassID, Title, Author, Keywords, Content, Others, Source, Creator,"
                                                " Editor, length(IDKey) FROM tblMain WHERE ID = ?"), {saved.id}),
                 QStringList{QStringLiteral("01|") + f.title + QStringLiteral("|记者|") + extracted
                             + QStringLiteral("|<p>正文</p>|备注|https://Example.com/a|writer|writer|17")});
        // Keywords typed by the user are kept as typed; the source is found
        // again whatever its letter case.
        f.keywords = QStringLiteral(" 我的 词 ");
        const SavedRecord second = WriteCapturedRecord(CurrentDB, f);
        // The keywords are stored with their blanks untrimmed.
        QCOMPARE(m_project->scalar(QStringLiteral("SELECT Keywords FROM tblMain WHERE ID = ?"), {second.id}).toString(), f.keywords);
        // Both the host and the path differ in case from the stored source, and the record is
        // still found.
        QVERIFY(SourceAlreadySaved(CurrentDB, QStringLiteral("https://example.com/A")));
        QVERIFY(!SourceAlreadySaved(CurrentDB, QStringLiteral("https://example.com/b")));
    }

    // Appending keeps the record as it was and adds the new content after
    // the separator; only the remarks typed in the dialog replace its own.
    void appendCapture()
    {
        // Through the project's own connection, whose recordsets are open.
        QVERIFY(CurrentDB.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Author, Keywords, Content, Others,"
                                                 " Source, Creator, Editor, TimeCreate, TimeEdit)"
                                                 " VALUES ('20240102030405101', '01', '旧', '甲', 'k', '<p>old</p>', 'o', 's',"
                                                 " 'c', 'c', '2024-01-02 03:04:05', '2024-01-02 03:04:05')")));
        // The table was empty, so the one inserted row is the one read back.
        const qint64 id = m_project->scalar(QStringLiteral("SELECT ID FROM tblMain")).toLongLong();
        CaptureFields f;
        f.title = QStringLiteral("新");
        f.author = QStringLiteral("乙");
        f.content = QStringLiteral("<p>new</p>");
        // Code 98 is ignored when appending: saved.code reports the record's own 01.
        f.code = QStringLiteral("98");
        f.userName = SysSettings.UserName;
        f.appendTo = id;
        // Separator 3 is <HR>.
        f.separator = 3;
        SavedRecord saved = WriteCapturedRecord(CurrentDB, f);
        QVERIFY(saved.ok && saved.appended);
        QCOMPARE(saved.code, QStringLiteral("01"));
        // Title, author, keywords, source, creator and creation time stay as they were, f.others
        // is empty so Others keeps "o", and only Editor becomes the current user.
        QCOMPARE(m_project->rows(QStringLiteral("SELECT IDKey, ClassID, Title, Author, Keywords, Content, Others, Source,"
                                                " Creator, Editor, TimeCreate FROM tblMain")),
                 QStringList{QStringLiteral("20240102030405101|01|旧|甲|k|<p>old</p><HR><p>new</p>|o|s|c|writer|2024-01-02 03:04:05")});
        // The times are stored as "yyyy-MM-dd hh:mm:ss" text, which sorts in time order, so a
        // plain string comparison shows the edit time moved on.
        QVERIFY(m_project->scalar(QStringLiteral("SELECT TimeEdit FROM tblMain")).toString() > QStringLiteral("2024-01-02 03:04:05"));
        f.others = QStringLiteral("新备注");
        // Separator 0 adds the new content with nothing in between, and the remarks that are now
        // filled in replace "o".
        f.separator = 0;
        WriteCapturedRecord(CurrentDB, f);
        QCOMPARE(m_project->rows(QStringLiteral("SELECT Content, Others FROM tblMain")),
                 QStringList{QStringLiteral("<p>old</p><HR><p>new</p><p>new</p>|新备注")});

        // The record went meanwhile: the capture becomes a record of its own.
        CurrentDB.execute(QStringLiteral("DELETE FROM tblMain"));
        saved = WriteCapturedRecord(CurrentDB, f);
        QVERIFY(saved.ok && !saved.appended);
        // The new record takes f.code 98 and the capture's own title.
        QCOMPARE(m_project->rows(QStringLiteral("SELECT ClassID, Title, Content FROM tblMain")),
                 QStringList{QStringLiteral("98|新|<p>new</p>")});
    }

    // A GBK page with a picture beside it: its title, its lines each ended
    // by CR LF, the picture copied under a stored name, katakana as written.
    void importPage()
    {
        QTemporaryDir dir;
        testfiles::writeFile(dir.filePath(QStringLiteral("img/pic.png")), pngBytes());
        const QString text = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
                                            "<title>项目计划</title></head>\n<body><p>ガギ 們</p><img src=\"img/pic.png\"></body></html>");
        // The file on disk holds GBK bytes, and the page itself names gb2312 in its meta tag.
        const QString page = testfiles::writeFile(dir.filePath(QStringLiteral("plan.htm")), gbkEncode(text));
        // The same path is given as the file to read and as the source; the tree key C01 maps to
        // code 01.
        const SavedRecord saved = ImportHtmlPage(CurrentDB, page, page, QStringLiteral("C01"), SysSettings.UserName);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        QCOMPARE(saved.code, QStringLiteral("01"));
        QCOMPARE(saved.title, QStringLiteral("项目计划"));
        const QStringList stored = QDir(m_project->attachments).entryList(QDir::Files);
        QCOMPARE(stored.size(), 1);
        QString expected = text;
        // CR LF is first folded to LF and then every LF widened to CR LF, so the existing pairs do
        // not turn into CR CR LF.
        expected.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1String("\n"), QLatin1String("\r\n"));
        // The picture's address in the stored page is the name it was stored under in the
        // attachments folder.
        expected.replace(QLatin1String("img/pic.png"), stored.first());
        // Word's meta and link tags go with every imported page.
        expected.remove(QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"));
        // Author, keywords and remarks stay empty, and the content gains one last CR LF, just as
        // ReadHtmlFile ends every line in the logic tests.
        QCOMPARE(m_project->rows(QStringLiteral("SELECT ClassID, Title, Author, Keywords, Content, Others, Source, Creator FROM tblMain")),
                 QStringList{QStringLiteral("01|项目计划|||") + expected + QStringLiteral("\r\n||") + page + QStringLiteral("|writer")});
        QCOMPARE(testfiles::readFile(m_project->attachments + QLatin1Char('/') + stored.first()), pngBytes());

        // No title: the default, and the root files into the transfer category.
        const QString bare = testfiles::writeFile(dir.filePath(QStringLiteral("bare.htm")), "<p>x</p>");
        // The root key C is filed under code 98, as the categoryOfNode rows show.
        const SavedRecord untitled = ImportHtmlPage(CurrentDB, bare, bare, QStringLiteral("C"), SysSettings.UserName);
        QCOMPARE(untitled.title, kUntitledRecord);
        QCOMPARE(untitled.code, QStringLiteral("98"));
        // A missing page gives ok false.
        QVERIFY(!ImportHtmlPage(CurrentDB, dir.filePath(QStringLiteral("gone.htm")), {}, QStringLiteral("C"), {}).ok);
    }

    // The batch import's records: one category named after the folder, the
    // titles by the chosen option, bodies that show their lines, and the
    // documents kept as attachments.
    void batchRecords()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("周报"));
        // A UTF-8 mark, blanks before the first line, markup characters in the body, and an empty
        // line.
        const QString utf8 = testfiles::writeFile(root + QStringLiteral("/u.txt"), "\xEF\xBB\xBF  First line\r\nbody <1>\r\n\r\nend");
        const QString gbk = testfiles::writeFile(root + QStringLiteral("/g.txt"), gbkEncode(QStringLiteral("标题\r\n正文")));
        const QString page = testfiles::writeFile(root + QStringLiteral("/p.html"), "<title>Page title</title><h1>Head</h1><p>Text</p>");

        BatchImportOptions options;
        // Code 0100 is the category the import creates or reuses.
        options.prefix = QStringLiteral("0100");
        options.rootFolder = root;
        options.userName = SysSettings.UserName;
        options.attachmentFolder = m_project->attachments;
        {
            BatchImporter importer(CurrentDB, options);
            QVERIFY(importer.prepareCategory());
            for (const QString& path : {utf8, gbk, page})
                QVERIFY(importer.importDocument(path, ReadDocumentText(path)) > 0);
        }
        QCOMPARE(m_project->rows(QStringLiteral("SELECT Category FROM tblCategory WHERE ClassID = '0100'")), QStringList{QStringLiteral("周报")});
        // The default titles are the text's first line with its blanks trimmed and the page's
        // title tag; each line break becomes <BR>, so the empty line gives two, and the markup
        // characters are escaped.
        QCOMPARE(m_project->rows(QStringLiteral("SELECT ClassID, Title, Content, Source, Creator FROM tblMain ORDER BY ID")),
                 (QStringList{QStringLiteral("0100|First line|body&nbsp;&lt;1&gt;<BR><BR>end|") + utf8 + QStringLiteral("|writer"),
                              QStringLiteral("0100|标题|正文|") + gbk + QStringLiteral("|writer"),
                              QStringLiteral("0100|Page title|Head<BR>Text|") + page + QStringLiteral("|writer")}));
        // Each attachment keeps the document's own file name and is linked to its record through
        // the record's IDKey.
        QCOMPARE(m_project->rows(QStringLiteral("SELECT a.FileTitle FROM tblAttachment a JOIN tblMain m ON m.IDKey = a.ForeignKey"
                                                " ORDER BY m.ID")),
                 (QStringList{QStringLiteral("u.txt"), QStringLiteral("g.txt"), QStringLiteral("p.html")}));
        QCOMPARE(QDir(m_project->attachments).entryList(QDir::Files).size(), 3);

        // The other title options, without attachments; an existing category stays.
        CurrentDB.execute(QStringLiteral("DELETE FROM tblMain"));
        options.keepAsAttachment = false;
        // FirstLine takes "Head" as the title and leaves only "Text" as the body; FileName takes
        // "p" with no extension and keeps the whole body.
        for (TitleSource source : {TitleSource::FirstLine, TitleSource::FileName}) {
            options.titleSource = source;
            BatchImporter importer(CurrentDB, options);
            QVERIFY(importer.prepareCategory());
            importer.importDocument(page, ReadDocumentText(page));
        }
        QCOMPARE(m_project->rows(QStringLiteral("SELECT Title, Content FROM tblMain ORDER BY ID")),
                 (QStringList{QStringLiteral("Head|Text"), QStringLiteral("p|Head<BR>Text")}));
        // Categories 01 and 0100 make two; preparing 0100 again adds no third.
        QCOMPARE(m_project->scalar(QStringLiteral("SELECT count(*) FROM tblCategory")).toInt(), 2);
        // keepAsAttachment is false, and deleting the records left the earlier three attachment
        // rows in place.
        QCOMPARE(m_project->scalar(QStringLiteral("SELECT count(*) FROM tblAttachment")).toInt(), 3);

        // No code left below the target: nothing is written.
        options.prefix.clear();
        QVERIFY(!BatchImporter(CurrentDB, options).prepareCategory());
    }

    // Documents through the converter: a Word document with a title and a
    // picture imported as a page, and an RTF read as text.
    void convertedDocuments()
    {
        // The test needs the real converter, so without it the test is skipped.
        if (!DocumentConverter::available())
            QSKIP("LibreOffice is not installed");
        QTemporaryDir dir;
        const QString rtf = testfiles::writeFile(dir.filePath(QStringLiteral("weekly.rtf")), rtfDocument());
        // The Word document is made from the RTF fixture, and the copy gives it a .doc name beside
        // the RTF.
        const DocumentConverter::Result made = DocumentConverter::convert(rtf, QStringLiteral("doc:MS Word 97"), QStringLiteral("doc"));
        QVERIFY2(made.ok, qPrintable(made.error));
        const QString doc = dir.filePath(QStringLiteral("weekly.doc"));
        QVERIFY(QFile::copy(made.outputFile, doc));

        const DocumentConverter::Result html = ConvertDoc2Html(doc);
        QVERIFY2(html.ok, qPrintable(html.error));
        // The HTML file is imported, but the Word document is recorded as the source; the transfer
        // node D files the record under 98.
        const SavedRecord saved = ImportHtmlPage(CurrentDB, html.outputFile, doc, QStringLiteral("D"), SysSettings.UserName);
        QVERIFY(saved.ok);
        // The title comes from the converted page.
        QCOMPARE(saved.title, QStringLiteral("周报"));
        const QString content = m_project->scalar(QStringLiteral("SELECT Content FROM tblMain")).toString();
        QVERIFY2(HtmlVisibleText(content).contains(QStringLiteral("Weekly 报告 one")), qPrintable(content));
        const QStringList stored = QDir(m_project->attachments).entryList(QDir::Files);
        QCOMPARE(stored.size(), 1);
        // The converted page's picture is stored once, and the content points to it by its stored
        // name.
        QVERIFY2(content.contains(QStringLiteral("src=\"") + stored.first() + QLatin1Char('"')), qPrintable(content));
        QCOMPARE(m_project->scalar(QStringLiteral("SELECT Source FROM tblMain")).toString(), doc);

        const DocumentText text = ReadDocumentText(rtf);
        QVERIFY2(text.ok, qPrintable(text.error));
        const TitleAndBody split = SplitTitleAndBody(text.text);
        // Read straight as text, the RTF's first paragraph becomes the title.
        QCOMPARE(split.title, QStringLiteral("Weekly 报告 one"));
        QCOMPARE(split.body.trimmed(), QStringLiteral("Second paragraph"));

        // Converting a missing document fails.
        QVERIFY(!ConvertDoc2Html(dir.filePath(QStringLiteral("missing.doc"))).ok);
    }

    void converterMissing()
    {
        QTemporaryDir empty;
        // While hidden lives, the converter cannot be found.
        NoConverter hidden(empty.path());
        QVERIFY(!DocumentConverter::available());
        const QString doc = testfiles::writeFile(empty.filePath(QStringLiteral("a.doc")), "x");
        const DocumentText text = ReadDocumentText(doc);
        // A .doc file needs the converter, so reading fails and says why.
        QVERIFY(!text.ok && text.converterMissing);
        const DocumentConverter::Result html = ConvertDoc2Html(doc);
        QVERIFY(!html.ok && html.missing);
        // The error text names the missing document-conversion component.
        QVERIFY(html.error.contains(QStringLiteral("文档转换组件")));
        // Nothing was copied into the attachments folder.
        QCOMPARE(fileNamesIn(m_project->attachments), QString());
    }
};

// QTEST_MAIN builds main() around this class, and the moc include is needed for its Q_OBJECT.
QTEST_MAIN(TestCaptureStore)
#include "tst_capture_store.moc"
