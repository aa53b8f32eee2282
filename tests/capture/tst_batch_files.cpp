// The batch import's files: a document of gigabytes is read by its start
// only, a copy kept as an attachment takes its stored name only once its
// record is committed, what a killed import left is finished or removed
// when the project opens, and a copy that cannot be stored is named.
#include "../exchange/ProjectFixture.h"
#include "ProcessMemory.h"
#include "SmallFileSystem.h"
#include "TestFiles.h"
#include "capture/BatchImport.h"
#include "capture/DocumentText.h"
#include "capture/HtmlFile.h"
#include "capture/SingleFileImport.h"
#include "core/AttachmentParts.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/SysSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vnk;

namespace {

// A file of `size` bytes that starts with `head`; the rest is a hole that
// costs no disk.
QString sparseFile(const QString& path, const QByteArray& head, qint64 size)
{
    testfiles::writeFile(path, head);
    QFile f(path);
    if (!f.resize(size))
        qWarning("cannot resize %s", qPrintable(path));
    return path;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestBatchFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ProjectFixture> m_project;

    BatchImportOptions options(const QString& root) const
    {
        BatchImportOptions o;
        o.prefix = QStringLiteral("0100");
        o.rootFolder = root;
        o.userName = QStringLiteral("writer");
        o.attachmentFolder = m_project->attachments;
        return o;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_project = std::make_unique<ProjectFixture>(*m_home, QStringLiteral("Proj"));
        m_project->category(QStringLiteral("01"), QStringLiteral("Notes"));
        QVERIFY(Load_DB());
    }
    void cleanup()
    {
        CloseAllDB();
        m_project.reset();
        m_home.reset();
    }

    // Bytes under a Word or RTF name that are no such document are refused
    // before the converter (which would make a record of garbage from
    // them); every form a real document takes is let through.
    void bytesThatAreNoDocumentAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("refused");
        const QByteArray random = testfiles::noiseBytes(20000, 2463534242u);
        QTest::newRow("random bytes as .doc") << "junk.doc" << random << true;
        QTest::newRow("random bytes as .docx") << "junk.DOCX" << random << true;
        QTest::newRow("random bytes as .rtf") << "junk.rtf" << random << true;
        QTest::newRow("Word 97") << "a.doc" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + random << false;
        QTest::newRow("Word 2007 zip") << "a.docx" << QByteArray("PK\x03\x04") + random << false;
        QTest::newRow("RTF under .doc") << "a.doc" << QByteArray("{\\rtf1\\ansi x}") << false;
        QTest::newRow("page under .doc") << "a.doc" << QByteArray("\xEF\xBB\xBF\r\n<html><body>x</body></html>") << false;
        QTest::newRow("text under .doc") << "a.doc" << QByteArray("标题\r\n正文\tmore\f") << false;
        QTest::newRow("UTF-16 text") << "a.rtf" << QByteArray("\xFF\xFEx\0y\0", 6) << false;
        QTest::newRow("empty") << "a.doc" << QByteArray() << false;
        QTest::newRow("random bytes of another kind") << "junk.wps" << random << false;
    }
    void bytesThatAreNoDocumentAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        const QString path = testfiles::writeFile(dir.filePath(name), bytes);
        const QString problem = DocumentContentProblem(path);
        QCOMPARE(!problem.isEmpty(), refused);
        if (!refused)
            return;
        QVERIFY2(problem.startsWith(QStringLiteral("文件“%1”不是 ").arg(name)), qPrintable(problem));
        const DocumentText doc = ReadDocumentText(path);
        QVERIFY(!doc.ok);
        QCOMPARE(doc.error, problem);
        QCOMPARE(ConvertDoc2Html(path).error, problem);
    }

    // A 2 GB text file and a 2 GB page: their start becomes the record,
    // cut and marked as cut, and reading them costs no more memory than
    // the start (reading whole took gigabytes).
    void hugeDocumentReadByItsStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("text") << QStringLiteral("big.txt") << QByteArray("标题\n正文第一段\n");
        QTest::newRow("page") << QStringLiteral("big.htm") << QByteArray("<title>标题</title><p>正文第一段</p>");
    }
    void hugeDocumentReadByItsStart()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, head);
        QTemporaryDir dir;
        const QString path = sparseFile(dir.filePath(name), head, qint64(2) << 30);
        const qint64 before = processStatusBytes("VmRSS:");
        const DocumentText doc = ReadDocumentText(path);
        const ImportedText imported = ImportedTextOf(path, doc, TitleSource::DocumentTitle);
        const qint64 peak = processStatusBytes("VmHWM:");
        QVERIFY(doc.ok && doc.cut);
        QCOMPARE(imported.title, QStringLiteral("标题"));
        QVERIFY2(imported.content.startsWith(QStringLiteral("正文第一段")), qPrintable(imported.content.left(40)));
        QVERIFY(imported.content.endsWith(QStringLiteral("\u2026\u2026")));
        QVERIFY2(peak - before < (400 << 20), qPrintable(QStringLiteral("peak grew by %1 MB").arg((peak - before) >> 20)));
    }

    // The start of a long UTF-8 file can end inside a character: it is
    // still read as UTF-8, not taken for GBK.
    void cutInsideACharacter()
    {
        QTemporaryDir dir;
        QByteArray bytes = QStringLiteral("标题\n").toUtf8();
        const QByteArray line = QStringLiteral("中文正文一二三四五六七八九十\n").toUtf8();
        while (bytes.size() < kMaxDocumentBytes + 100)
            bytes += line;
        const QString path = testfiles::writeFile(dir.filePath(QStringLiteral("long.txt")), bytes);
        for (int shift = 0; shift < 3; ++shift) {
            // Each of the three places a cut can fall in a character.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(shift, 'a') + bytes);
            f.close();
            const DocumentText doc = ReadDocumentText(path);
            QVERIFY(doc.ok && doc.cut);
            QVERIFY2(doc.text.startsWith(QString(shift, QLatin1Char('a')) + QStringLiteral("标题\n中文正文")),
                     qPrintable(doc.text.left(20)));
            QVERIFY(!doc.text.contains(QChar::ReplacementCharacter));
        }
        QByteArray partial = "ab\xE4\xB8";
        chopPartialUtf8(partial);
        QCOMPARE(partial, QByteArray("ab"));
        QByteArray whole = "ab\xE4\xB8\xAD";
        chopPartialUtf8(whole);
        QCOMPARE(whole, QByteArray("ab\xE4\xB8\xAD"));
    }

    // The single page import stores a page whole or refuses it by name;
    // a page larger than it takes is not read past its limit.
    void singlePageTooLarge()
    {
        QTemporaryDir dir;
        const QString path = sparseFile(dir.filePath(QStringLiteral("huge.htm")), "<title>T</title>", kMaxPageFileBytes + 1);
        const ImportedPage page = ReadImportedPage(path);
        QVERIFY(!page.ok);
        QVERIFY2(page.error.startsWith(QStringLiteral("文件太大")) && page.error.endsWith(path), qPrintable(page.error));
        const QString fits = sparseFile(dir.filePath(QStringLiteral("fits.htm")), "<title>T</title>", 1000);
        QVERIFY(ReadImportedPage(fits).ok);
    }

    // The copy of each document stays under its part name until the group
    // of rows naming it is committed; then it has its stored name.
    void copiesNamedOnlyOnceCommitted()
    {
        QTemporaryDir dir;
        const QString a = testfiles::writeFile(dir.filePath(QStringLiteral("a.txt")), "A\nbody a");
        const QString b = testfiles::writeFile(dir.filePath(QStringLiteral("b.txt")), "B\nbody b");
        BatchImporter importer(CurrentDB, options(dir.path()));
        QVERIFY(importer.prepareCategory());
        QStringList seen;
        importer.stepHook = [&](BatchImporter::Step step) {
            seen << QStringLiteral("%1:%2").arg(int(step)).arg(filesIn(m_project->attachments).join(QLatin1Char(',')));
        };
        for (const QString& path : {a, b}) {
            PreparedDocument prepared =
                PrepareDocument(path, TitleSource::FirstLine, m_project->attachments, importer.reserveStoredName(path));
            QVERIFY(!prepared.partPath.isEmpty());
            QVERIFY(importer.importPrepared(path, prepared) > 0);
        }
        // Before the commit only parts; the rows are not visible to others yet.
        for (const QString& step : seen)
            for (const QString& name : step.section(QLatin1Char(':'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                QVERIFY2(isAttachmentPartName(name), qPrintable(step));
        QVERIFY(importer.commit());
        const QStringList stored = m_project->rows(QStringLiteral("SELECT FileName FROM tblAttachment ORDER BY FileName"));
        QCOMPARE(stored.size(), 2);
        QCOMPARE(filesIn(m_project->attachments), stored);
        QCOMPARE(m_project->rows(QStringLiteral("SELECT FileTitle FROM tblAttachment ORDER BY FileTitle")),
                 (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
        QVERIFY(importer.recordsWithoutFile().isEmpty());
    }

    // What a killed import left: a part whose row was committed takes its
    // stored name, any other part goes; stored files stay untouched.
    void leftoverPartsOnOpen()
    {
        CloseAllDB();
        QVERIFY(m_project->db->open(ProjectDatabaseFile(QStringLiteral("Proj"))));
        const QString folder = m_project->attachments;
        m_project->record({{QStringLiteral("IDKey"), QStringLiteral("20240101000000001")}});
        m_project->attachment(QStringLiteral("20240101000000001"), QStringLiteral("20240101000000011.txt"), QStringLiteral("owned.txt"),
                              QByteArray());
        m_project->attachment(QStringLiteral("20240101000000001"), QStringLiteral("20240101000000012.txt"), QStringLiteral("twice.txt"),
                              "stored copy");
        m_project->storeFile(AttachmentPartName(QStringLiteral("20240101000000011.txt")), "owned copy");
        m_project->storeFile(AttachmentPartName(QStringLiteral("20240101000000012.txt")), "second copy");
        m_project->storeFile(AttachmentPartName(QStringLiteral("20240101000000013.txt")), "rolled back");
        m_project->storeFile(QStringLiteral("20240101000000014.png"), "picture a page names");
        QVERIFY(Load_DB());
        QCOMPARE(filesIn(folder), (QStringList{QStringLiteral("20240101000000011.txt"), QStringLiteral("20240101000000012.txt"),
                                               QStringLiteral("20240101000000014.png")}));
        QCOMPARE(testfiles::readFile(folder + QStringLiteral("/20240101000000011.txt")), QByteArray("owned copy"));
        QCOMPARE(testfiles::readFile(folder + QStringLiteral("/20240101000000012.txt")), QByteArray("stored copy"));
    }

    // A copy that cannot be stored (a full disk) leaves its record without
    // it, named with the reason, and nothing of the copy behind; a name
    // holding a line break is stored, shown with a blank.
    void copiesThatCannotBeStored()
    {
        SmallFileSystem small(256 * 1024);
        if (!small.ok())
            QSKIP(qPrintable(small.why()));
        QTemporaryDir dir;
        const QString fits = testfiles::writeFile(dir.filePath(QStringLiteral("line\nbreak.txt")), "Small\nbody");
        const QString big = testfiles::writeFile(dir.filePath(QStringLiteral("big.txt")), "Big\n" + QByteArray(512 * 1024, 'x'));
        BatchImportOptions o = options(dir.path());
        o.attachmentFolder = small.path() + QStringLiteral("/Attachment");
        BatchImporter importer(CurrentDB, o);
        QVERIFY(importer.prepareCategory());
        for (const QString& path : {fits, big}) {
            PreparedDocument prepared = PrepareDocument(path, TitleSource::FirstLine, o.attachmentFolder, importer.reserveStoredName(path));
            QVERIFY(importer.importPrepared(path, prepared) > 0);
        }
        QVERIFY(importer.commit());
        QCOMPARE(m_project->rows(QStringLiteral("SELECT Title FROM tblMain ORDER BY ID")),
                 (QStringList{QStringLiteral("Small"), QStringLiteral("Big")}));
        QCOMPARE(m_project->rows(QStringLiteral("SELECT FileTitle FROM tblAttachment")), QStringList{QStringLiteral("line break.txt")});
        QCOMPARE(importer.recordsWithoutFile().size(), 1);
        const QString note = importer.recordsWithoutFile().first();
        QVERIFY2(note.startsWith(QStringLiteral("Big（") + big + QStringLiteral("）：磁盘空间不足")), qPrintable(note));
        QCOMPARE(filesIn(o.attachmentFolder), m_project->rows(QStringLiteral("SELECT FileName FROM tblAttachment")));
    }
};

QTEST_MAIN(TestBatchFiles)
#include "tst_batch_files.moc"
