// The compiled e-book as a reader sees it: the book made through the real
// window with chmcmd, then read back with chmlib. The index a reader shows
// comes from the binary keyword tree, the contents from the contents file.
#include "PublishFixture.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "controls/commandbutton/CommandButton.h"
#include "platform/Gbk.h"
#include "publish/ChmIndexEncoding.h"
#include "publish/EBookExport.h"
#include "publish/frmExportCHM.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextDocumentFragment>

#ifdef VNK_HAVE_CHMLIB
#include <chm_lib.h>
#endif

using namespace vnk;
using namespace publishtest;

namespace {

#ifdef VNK_HAVE_CHMLIB
// One stored object of the book, or nothing when the book lacks it.
QByteArray chmObject(const QString& book, const char* path)
{
    chmFile* h = chm_open(QFile::encodeName(book).constData());
    if (!h)
        return {};
    QByteArray bytes;
    chmUnitInfo ui;
    if (chm_resolve_object(h, path, &ui) == CHM_RESOLVE_SUCCESS) {
        bytes.resize(qsizetype(ui.length));
        bytes.resize(qsizetype(chm_retrieve_object(h, &ui, reinterpret_cast<unsigned char*>(bytes.data()), 0, ui.length)));
    }
    chm_close(h);
    return bytes;
}
#endif

// The keywords of the binary index, in the tree's order: a header of 76
// bytes, then blocks of 2048; the listing blocks are chained from block 0.
// Each entry: the keyword in UTF-16 ending with a zero, see-also and depth
// (2 bytes each), two numbers of 4, the count of topics, the topics, and 8
// bytes more.
QStringList indexKeywords(const QByteArray& tree)
{
    auto u16 = [&](qsizetype at) { return quint16(uchar(tree[at]) | uchar(tree[at + 1]) << 8); };
    auto u32 = [&](qsizetype at) { return quint32(u16(at) | quint32(u16(at + 2)) << 16); };
    QStringList words;
    qint32 block = 0;
    while (block >= 0 && 76 + (block + 1) * 2048 <= tree.size()) {
        const qsizetype base = 76 + qsizetype(block) * 2048;
        const int entries = u16(base + 2);
        qsizetype at = base + 12;
        for (int i = 0; i < entries; ++i) {
            QString word;
            while (u16(at) != 0) {
                word += QChar(u16(at));
                at += 2;
            }
            at += 2;
            const quint32 topics = u32(at + 12);
            at += 16 + 4 * qsizetype(topics) + 8;
            words << word;
        }
        block = qint32(u32(base + 8));
    }
    return words;
}

// What python3-chm (Debian's binding of chmlib, as reader programs use it)
// reads of the book: the book's code page, then "index: <name>" for each
// index entry decoded by that code page, then "found: <page>" for each page
// its full-text search finds for `word`. Empty when it cannot run.
QStringList readWithPythonChm(const QString& book, const QString& word)
{
    static const char* script = R"py(
import re, sys
from chm import chm
f = chm.CHMFile()
if not f.LoadCHM(sys.argv[1]): sys.exit(2)
codepage = f.GetLCID()[0].decode()
print(codepage)
for name in re.findall(r'name="Name" value="([^"]*)"', f.GetIndex().decode(codepage, 'replace')):
    print('index: ' + name)
partial, hits = f.Search(sys.argv[2].encode(codepage))
for page in hits.values():
    print('found: ' + page.decode(codepage, 'replace'))
)py";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), book, word});
    if (!python.waitForFinished(-1) || python.exitCode() != 0)
        return {QStringLiteral("python3-chm did not read the book (run scripts/install-deps.sh): ")
                + QString::fromUtf8(python.readAllStandardError())};
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The contents' names as a reader shows them (entities taken apart), with
// "<UL>" and "</UL>" where the lists open and close.
QStringList contentsOutline(const QString& sitemap)
{
    static const QRegularExpression re(QStringLiteral("<UL>|</UL>|<param name=\"Name\" value=\"([^\"]*)\">"));
    QStringList items;
    for (auto it = re.globalMatch(sitemap); it.hasNext();) {
        const auto m = it.next();
        items << (m.captured(1).isEmpty() ? m.captured(0) : QTextDocumentFragment::fromHtml(m.captured(1)).toPlainText());
    }
    return items;
}

// The category tree as the main window shows it, filled from the open
// project, and the e-book window opened on one of its nodes after a click.
struct ShownTree {
    CategoryTree tree;
    RecordList list;
    ShownTree()
    {
        tree.setRecordList(&list);
        list.setCategoryTree(&tree);
        tree.resize(300, 400);
        tree.show();
        tree.Fill_TreeCategories();
        tree.expandAll();
    }
    frmExportCHM* openOn(QWidget* main, const QString& key)
    {
        QTreeWidgetItem* item = tree.nodeByKey(key);
        if (!item)
            return nullptr;
        tree.scrollToItem(item);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
        frmExportCHM* w = frmExportCHM::Open(main, &tree);
        if (w)
            w->openFile = [](const QString&) {};
        return w;
    }
};

} // namespace

class TestEBookReader : public QObject {
    Q_OBJECT
private slots:
    // Whatever locale the program runs in: the compiler is given one that
    // reads the index files right.
    void indexContentsAndPagesReadRight_data()
    {
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QByteArray>("lcAll");
        QTest::newRow("as started") << qgetenv("LANG") << qgetenv("LC_ALL");
        QTest::newRow("LC_ALL=C") << QByteArray("C") << QByteArray("C");
        QTest::newRow("LANG=C") << QByteArray("C") << QByteArray();
        QTest::newRow("a locale not generated") << QByteArray("zz_ZZ.UTF-8") << QByteArray();
    }
    void indexContentsAndPagesReadRight()
    {
        QFETCH(QByteArray, lang);
        QFETCH(QByteArray, lcAll);
        auto setVariable = [](const char* name, const QByteArray& value) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        const QByteArray oldLang = qgetenv("LANG"), oldAll = qgetenv("LC_ALL"), oldType = qgetenv("LC_CTYPE");
        const auto restore = qScopeGuard([&] {
            setVariable("LANG", oldLang);
            setVariable("LC_ALL", oldAll);
            setVariable("LC_CTYPE", oldType);
        });
        setVariable("LANG", lang);
        setVariable("LC_ALL", lcAll);
        qunsetenv("LC_CTYPE");
        // Both come with scripts/install-deps.sh: missing, the book goes unread, which is a failure.
#ifndef VNK_HAVE_CHMLIB
        QFAIL("chmlib (libchm-dev) was not found when the build was configured: run scripts/install-deps.sh, then cmake again");
#else
        if (ChmCompilerProgram().isEmpty())
            QFAIL("chmcmd is not installed: run scripts/install-deps.sh (package fp-utils-3.2.2)");
        Project p;
        {
            Database db;
            QVERIFY(db.open(ProjectDatabaseFile(p.name)));
            Project::record(db, QStringLiteral("20240101000000106"), QStringLiteral("0101"), QStringLiteral("한국어 😀 & <书>"),
                            QStringLiteral("<p>x</p>"));
            QVERIFY(db.execute(QStringLiteral("UPDATE tblMain SET Source = ? WHERE IDKey = '20240101000000103'"),
                               {QStringLiteral("来自&nbsp;http://a.example/x?p=1")}));
        }
        Boxes boxes;
        MainWindowStandIn main;
        Load_DB();
        ShownTree shown;
        QPointer<frmExportCHM> w = shown.openOn(&main, QStringLiteral("C01"));
        QVERIFY(w);
        w->builtInTemplate = QStringLiteral("<html><head><title>$Title$</title></head><body>$Content$<p>$Source$</p></body></html>");
        QTemporaryDir destination;
        typeText(w->InPath, destination.path() + QLatin1Char('/'));
        clickOn(w->cmdExport);
        QTRY_VERIFY_WITH_TIMEOUT(!w, 120000);
        QCOMPARE(boxes.prompts(), QStringList({QStringLiteral("电子书制作完成！")}));
        const QString book = destination.path() + QStringLiteral("/文学.CHM");

        // The index tab: every title as itself, in the compiler's order.
        QStringList keywords = indexKeywords(chmObject(book, "/$WWKeywordLinks/BTree"));
        keywords.sort();
        QStringList titles{QStringLiteral("春晓"), QStringLiteral("静夜思"), QStringLiteral("登鹳雀楼"), QStringLiteral("红楼梦"),
                           QStringLiteral("한국어 😀 & <书＞")};
        titles.sort();
        QCOMPARE(keywords, titles);

        // The contents: the category holds its records and its sub-category,
        // which holds its own.
        const QString contents = gbkDecode(chmObject(book, "/E-Book.HHC"));
        QCOMPARE(contentsOutline(contents),
                 QStringList({"<UL>", "文学", "<UL>", "春晓", "静夜思", "登鹳雀楼", "小说", "<UL>", "红楼梦",
                              QStringLiteral("한국어 😀 & <书>"), "</UL>", "</UL>", "</UL>"}));

        // A reader without the binary index decodes the index file by the
        // book's language, code page 936: every title GBK holds reads right.
        QVERIFY2(ChmIndexLocale() != QLatin1String("C.UTF-8"),
                 "the locale zh_CN.GB18030 is not generated: run scripts/install-deps.sh");
        const QString indexByLanguage = gbkDecode(chmObject(book, "/E-Book.HHK"));
        for (const QString& title : titles)
            if (gbkHolds(title))
                QVERIFY2(indexByLanguage.contains(QLatin1Char('"') + title + QLatin1Char('"')), qPrintable(indexByLanguage));
        // The same through python3-chm, as a reader program would use it:
        // the index by the book's language, and the full-text search.
        const QStringList reader = readWithPythonChm(book, QStringLiteral("example"));
        QVERIFY2(reader.size() >= 2, qPrintable(reader.join(QLatin1Char('\n'))));
        QCOMPARE(reader.first(), QStringLiteral("cp936"));
        for (const QString& title : titles)
            if (gbkHolds(title))
                QVERIFY2(reader.contains(QStringLiteral("index: ") + title), qPrintable(reader.join(QLatin1Char('\n'))));
        QVERIFY2(reader.contains(QStringLiteral("found: 20240101000000103.htm")), qPrintable(reader.join(QLatin1Char('\n'))));

        // A stored Source is shown as the HTML it is.
        const QString page = gbkDecode(chmObject(book, "/20240101000000103.htm"));
        QVERIFY2(page.contains(QStringLiteral("<a href='来自&nbsp;http://a.example/x?p=1' target=_blank>来自&nbsp;http://a.example/x?p=1</a>")),
                 qPrintable(page));
        // The job's work folder went with the job.
        QCOMPARE(p.projectFolderEntries(), QStringList({"Attachment", "Database"}));
#endif
    }

    // Every category of a project whose pages carry the program's own page
    // script (a "<" and an apostrophe in it) and Chinese names makes a book
    // with the real compiler; the search finds the Latin words written
    // against Chinese characters. A category without any word the search
    // can hold makes a book without it, and says so.
    void everyCategoryMakesABookItsSearchReads()
    {
#ifndef VNK_HAVE_CHMLIB
        QFAIL("chmlib (libchm-dev) was not found when the build was configured: run scripts/install-deps.sh, then cmake again");
#else
        if (ChmCompilerProgram().isEmpty())
            QFAIL("chmcmd is not installed: run scripts/install-deps.sh (package fp-utils-3.2.2)");
        Project p;
        {
            Database db;
            QVERIFY(db.open(ProjectDatabaseFile(p.name)));
            QVERIFY(db.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category) VALUES ('04', '颁布平原')")));
            // The characters before the words end in a letter's byte in GBK.
            Project::record(db, QStringLiteral("20240101000000111"), QStringLiteral("01"), QStringLiteral("說狗"),
                            QStringLiteral("<p>他說dog跳，時jumps過</p>"));
            Project::record(db, QStringLiteral("20240101000000112"), QStringLiteral("01"), QStringLiteral("發現"),
                            QStringLiteral("<p>發dog現</p>"));
            Project::record(db, QStringLiteral("20240101000000113"), QStringLiteral("0101"), QStringLiteral("學語"),
                            QStringLiteral("<p>學jumps語，點dog</p>"));
            Project::record(db, QStringLiteral("20240101000000114"), QStringLiteral("04"), QStringLiteral("首都"),
                            QStringLiteral("<p>首都北京</p>"));
        }
        Boxes boxes;
        MainWindowStandIn main;
        Load_DB();
        ShownTree shown;
        struct Book {
            QString key, name;
            int dog, jumps;
        };
        const QList<Book> books{{QStringLiteral("C0101"), QStringLiteral("小说"), 1, 1},
                                {QStringLiteral("C01"), QStringLiteral("文学"), 3, 2},
                                {QStringLiteral("C"), p.name, 3, 2}};
        for (const Book& b : books) {
            QPointer<frmExportCHM> w = shown.openOn(&main, b.key);
            QVERIFY(w); // its page template is the program's own, script and all
            QTemporaryDir destination;
            typeText(w->InPath, destination.path() + QLatin1Char('/'));
            clickOn(w->cmdExport);
            QTRY_VERIFY_WITH_TIMEOUT(!w, 180000);
            QCOMPARE(boxes.prompts(), QStringList({QStringLiteral("电子书制作完成！")}));
            boxes.seen.clear();
            const QString book = destination.path() + QLatin1Char('/') + b.name + QStringLiteral(".CHM");
            // The page's script is a file of the book the pages share.
            QVERIFY(chmObject(book, "/vnkpage1.js").contains("function"));
            QVERIFY(chmObject(book, "/20240101000000113.htm").contains("src=\"vnkpage1.js\""));
            for (const auto& [word, hits] : {std::pair{QStringLiteral("dog"), b.dog}, std::pair{QStringLiteral("jumps"), b.jumps}}) {
                const QStringList found = readWithPythonChm(book, word).filter(QRegularExpression(QStringLiteral("^found: ")));
                QVERIFY2(found.size() == hits, qPrintable(b.name + QLatin1Char(' ') + word + QLatin1Char('\n') + found.join(QLatin1Char('\n'))));
            }
        }

        // Chinese only: the compiler's indexer would crash on it.
        QPointer<frmExportCHM> w = shown.openOn(&main, QStringLiteral("C04"));
        QVERIFY(w);
        QTemporaryDir destination;
        typeText(w->InPath, destination.path() + QLatin1Char('/'));
        QString logAtEnd;
        boxes.answerFor = [&](const MsgBoxRequest&) {
            logAtEnd = w->txtMessage->toPlainText();
            return int(vbOK);
        };
        clickOn(w->cmdExport);
        QTRY_VERIFY_WITH_TIMEOUT(!w, 180000);
        QCOMPARE(boxes.prompts(), QStringList({QStringLiteral("电子书制作完成！")}));
        QVERIFY2(logAtEnd.contains(QStringLiteral("电子书没有全文搜索：书中没有可供搜索的词（全文搜索只收由拉丁字母和数字组成的词）。")),
                 qPrintable(logAtEnd));
        const QString book = destination.path() + QStringLiteral("/颁布平原.CHM");
        QVERIFY(!chmObject(book, "/20240101000000114.htm").isEmpty());
        QVERIFY(chmObject(book, "/$FIftiMain").isEmpty());
#endif
    }
};

QTEST_MAIN(TestEBookReader)
#include "tst_ebook_reader.moc"
