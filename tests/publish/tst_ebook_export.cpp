// The e-book window: a category of the real tree becomes a compiled book at
// the chosen place, and what goes wrong on the way is said, never passed off
// as done.
#include "PublishFixture.h"
#include "TestLauncher.h"
#include "catalog/CategoryTree.h"
#include "core/AppPaths.h"
#include "catalog/RecordList.h"
#include "controls/commandbutton/CommandButton.h"
#include "publish/EBookExport.h"
#include "publish/frmExportCHM.h"
#include "platform/DesktopOpen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace vnk;
using namespace publishtest;

namespace {

const QString kTestTemplate = QStringLiteral("<html><head><title>$Title$</title></head><body>$Content$</body></html>");

struct Fixture : Project {
    Boxes boxes;
    MainWindowStandIn main;
    CategoryTree tree;
    RecordList list;
    QTemporaryDir destination;
    QStringList opened;

    Fixture()
    {
        Load_DB();
        tree.setRecordList(&list);
        list.setCategoryTree(&tree);
        tree.resize(300, 400);
        tree.show();
        tree.Fill_TreeCategories();
        tree.expandAll();
    }
    ~Fixture() { setChmCompilerProgram({}); }

    // Selects the node as the user does, with a click on it.
    void clickNode(const QString& key)
    {
        QTreeWidgetItem* item = tree.nodeByKey(key);
        QVERIFY(item);
        tree.scrollToItem(item);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
        QCOMPARE(tree.selectedKey(), key);
    }

    frmExportCHM* open(const QString& key)
    {
        clickNode(key);
        frmExportCHM* w = frmExportCHM::Open(&main, &tree);
        if (w) {
            w->builtInTemplate = kTestTemplate;
            w->openFile = [this](const QString& file) { opened << file; };
        }
        return w;
    }


    // The project folder holds what it held before the job: no work file.
    void verifyNoWorkFiles() const
    {
        QCOMPARE(projectFolderEntries(), QStringList({"Attachment", "Database"}));
        QCOMPARE(QDir(WorkArea()).entryList({QStringLiteral("ebook-*")}, QDir::Dirs | QDir::System), QStringList());
        QCOMPARE(QDir(ProjectAttachmentFolder(name)).entryList(QDir::Files), QStringList({picture}));
    }
};

QStringList chmNames(const QString& file)
{
    QProcess chmls;
    chmls.start(QStringLiteral("chmls"), {QStringLiteral("-n"), QStringLiteral("-p"), QStringLiteral("list"), file});
    chmls.waitForFinished(60000);
    return QString::fromLocal8Bit(chmls.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A child process of this test by its name, running or not yet reaped.
bool hasChildNamed(const QByteArray& name)
{
    for (const QFileInfo& task : QDir(QStringLiteral("/proc/self/task")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QByteArray& pid : readFile(task.filePath() + QStringLiteral("/children")).split(' '))
            if (!pid.trimmed().isEmpty()
                && readFile(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid.trimmed()))).trimmed() == name)
                return true;
    return false;
}

QString writeScript(const QString& folder, const QString& body)
{
    const QString path = folder + QStringLiteral("/fake-compiler.sh");
    writeFile(path, ("#!/bin/sh\n" + body + "\n").toUtf8());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TestEBookExport : public QObject {
    Q_OBJECT
private slots:
    void categoryBecomesACompiledBook()
    {
        if (ChmCompilerProgram().isEmpty())
            QFAIL("chmcmd is not installed: run scripts/install-deps.sh (package fp-utils-3.2.2)");
        Fixture f;
        const QString target = f.destination.path() + QStringLiteral("/文学.CHM");
        QVERIFY(writeFile(target, "an older book")); // replaced by the new one
        QPointer<frmExportCHM> w = f.open(QStringLiteral("C01"));
        QVERIFY(w);
        QVERIFY(!f.main.isEnabled());
        QCOMPARE(w->windowTitle(), QStringLiteral("导出 [文学] 为 CHM 电子书。"));
        QCOMPARE(w->TotalRecords(), 4);
        QCOMPARE(w->Panels[1]->text(), QStringLiteral("0/4"));

        typeText(w->InPath, f.destination.path() + QLatin1Char('/'));
        QString countAtEnd;
        f.boxes.answerFor = [&](const MsgBoxRequest&) {
            countAtEnd = w->Panels[1]->text() + QLatin1Char(' ') + w->Panels[2]->text();
            return int(vbOK);
        };
        clickOn(w->cmdExport);
        QTRY_VERIFY_WITH_TIMEOUT(f.boxes.shown(QStringLiteral("电子书制作完成！")), 60000);
        QCOMPARE(countAtEnd, QStringLiteral("4/4 100%"));
        QCOMPARE(f.boxes.prompts(), QStringList({QStringLiteral("电子书制作完成！")}));
        QTRY_VERIFY_WITH_TIMEOUT(!w, 60000);
        QVERIFY(f.main.isEnabled());
        QCOMPARE(f.opened, QStringList({target}));

        QVERIFY(readFile(target).startsWith("ITSF"));
        const QStringList names = chmNames(target);
        for (const char* expected : {"/20240101000000101.htm", "/20240101000000102.htm", "/20240101000000103.htm",
                                     "/20240101000000104.htm", "/E-BOOK.HTM", "/E-Book.HHC", "/E-Book.HHK", "/#WINDOWS"})
            QVERIFY2(names.contains(QLatin1String(expected)), expected);
        QVERIFY(names.contains(QStringLiteral("/Attachment/") + f.picture));
        QVERIFY(!names.contains(QStringLiteral("/20240101000000105.htm"))); // its category is not in the tree
        // The next book is offered the same folder.
        QPointer<frmExportCHM> again = f.open(QStringLiteral("C01"));
        QCOMPARE(again->InPath->text(), f.destination.path() + QLatin1Char('/'));
        clickOn(again->cmdCancel);
        QTRY_VERIFY_WITH_TIMEOUT(!again, 60000);

        QProcess windows;
        windows.start(QStringLiteral("chmls"), {QStringLiteral("printwindows"), target});
        QVERIFY(windows.waitForFinished(60000));
        const QString definition = QString::fromLocal8Bit(windows.readAllStandardOutput());
        QVERIFY2(definition.contains(QStringLiteral("E-Book.HHC")) && definition.contains(QStringLiteral("E-BOOK.HTM")),
                 qPrintable(definition));
        f.verifyNoWorkFiles();
    }

    void progressAndLogFollowThePages()
    {
        Fixture f;
        // A compiler that leaves no book: the pages are written all the same.
        setChmCompilerProgram(writeScript(f.destination.path(), QStringLiteral("exit 0")));
        QPointer<frmExportCHM> w = f.open(QStringLiteral("C01"));
        typeText(w->InPath, f.destination.path() + QLatin1Char('/'));
        clickOn(w->cmdExport);
        QTRY_VERIFY_WITH_TIMEOUT(f.boxes.shown(QStringLiteral("电子书编译失败")), 60000);
        QCOMPARE(w->txtMessage->toPlainText().split(QLatin1Char('\n')).mid(0, 5),
                 QStringList({" 春晓", " 静夜思", " 登鹳雀楼", " 红楼梦", " [VNK] 正在编译网页文件..."}));
        shot(w, QStringLiteral("ebook-after-failed-compile"));
        // The window tells of the failure, not of the pages the run had reached.
        QCOMPARE(w->Panels[0]->text(), QStringLiteral("电子书没有生成。"));
        QCOMPARE(w->Panels[1]->text(), QStringLiteral("0/4"));
        QCOMPARE(w->Panels[2]->text(), QStringLiteral("0 %"));
        QVERIFY(!w->ProgressBar1->isVisible());
        QVERIFY(w->Panels[3]->text().endsWith(QStringLiteral("s.")));
        QVERIFY(!f.boxes.shown(QStringLiteral("电子书制作完成！")));
        QVERIFY(!QFileInfo::exists(f.destination.path() + QStringLiteral("/文学.CHM")));
        f.verifyNoWorkFiles();
        // The window stays, ready for another try.
        QVERIFY(w && w->cmdExport->isEnabled());
        QVERIFY(!f.main.isEnabled());
        clickOn(w->cmdCancel);
        QTRY_VERIFY_WITH_TIMEOUT(!w, 60000);
        QVERIFY(f.main.isEnabled());
    }

    void missingCompilerIsReported()
    {
        Fixture f;
        setChmCompilerProgram(f.destination.path() + QStringLiteral("/no-such-compiler"));
        QPointer<frmExportCHM> w = f.open(QStringLiteral("C"));
        QCOMPARE(w->windowTitle(), QStringLiteral("导出 [书库] 为 CHM 电子书。"));
        QCOMPARE(w->TotalRecords(), 5); // every record outside the transfer category and the recycle bin
        typeText(w->InPath, f.destination.path() + QLatin1Char('/'));
        clickOn(w->cmdExport);
        QTRY_VERIFY_WITH_TIMEOUT(f.boxes.shown(QStringLiteral("找不到电子书编译程序")), 60000);
        QVERIFY(!f.boxes.shown(QStringLiteral("电子书制作完成！")));
        QVERIFY(!QFileInfo::exists(f.destination.path() + QStringLiteral("/书库.CHM")));
        f.verifyNoWorkFiles();
    }

    // A compiler whose full-text indexer crashes (it says so in English and
    // writes no book): the book is compiled again without the search, and
    // the user is told in Chinese what the book lacks and why.
    void aCrashOfTheIndexerGivesABookWithoutSearch()
    {
        Fixture f;
        Project::record(CurrentDB, QStringLiteral("20240101000000110"), QStringLiteral("01"), QStringLiteral("說"),
                        QStringLiteral("<p>說dog</p>"));
        const QString runs = f.destination.path() + QStringLiteral("/runs");
        setChmCompilerProgram(writeScript(
            f.destination.path(),
            QStringLiteral("grep -o 'Full-text search=[A-Za-z]*' \"$3\" >> '%1'\n"
                           "if grep -q 'Full-text search=Yes' \"$3\"; then\n"
                           "  echo 'An unhandled exception occurred at $0000000000490CA8:'; echo 'EAccessViolation: Access violation'\n"
                           "  exit 217\n"
                           "fi\n"
                           "printf ITSF > E-BOOK.CHM")
                .arg(runs)));
        QPointer<frmExportCHM> w = f.open(QStringLiteral("C01"));
        typeText(w->InPath, f.destination.path() + QLatin1Char('/'));
        clickOn(w->cmdExport);
        QTRY_VERIFY_WITH_TIMEOUT(!w, 60000);
        const QString why = QStringLiteral("电子书没有全文搜索：编译程序在编全文搜索索引时出错，电子书已在不带全文搜索的情况下重新编译。");
        QCOMPARE(f.boxes.prompts(), QStringList({QStringLiteral("电子书制作完成！\n\n") + why}));
        QCOMPARE(readFile(runs), QByteArray("Full-text search=Yes\nFull-text search=No\n"));
        QCOMPARE(readFile(f.destination.path() + QStringLiteral("/文学.CHM")), QByteArray("ITSF"));
        QCOMPARE(f.opened, QStringList({f.destination.path() + QStringLiteral("/文学.CHM")}));
        f.verifyNoWorkFiles();
    }

    // A book of more pages than the search is built for is compiled
    // without it from the start, and the end box says so.
    void aLargeBookIsMadeWithoutSearch()
    {
        Fixture f;
        Project::record(CurrentDB, QStringLiteral("20240101000000110"), QStringLiteral("01"), QStringLiteral("說"),
                        QStringLiteral("<p>說dog</p>"));
        setFullTextSearchPageLimit(3);
        const auto restore = qScopeGuard([] { setFullTextSearchPageLimit(0); });
        const QString runs = f.destination.path() + QStringLiteral("/runs");
        setChmCompilerProgram(writeScript(
            f.destination.path(),
            QStringLiteral("grep -o 'Full-text search=[A-Za-z]*' \"$3\" >> '%1'\nprintf ITSF > E-BOOK.CHM").arg(runs)));
        QPointer<frmExportCHM> w = f.open(QStringLiteral("C01"));
        typeText(w->InPath, f.destination.path() + QLatin1Char('/'));
        clickOn(w->cmdExport);
        QTRY_VERIFY_WITH_TIMEOUT(!w, 60000);
        QCOMPARE(f.boxes.prompts(),
                 QStringList({QStringLiteral("电子书制作完成！\n\n电子书没有全文搜索：书中有 5 页，超过 3 页的电子书不编全文搜索索引"
                                             "（编索引的时间随页数的平方增长）。请用目录或索引查找，或按分类导出。")}));
        QCOMPARE(readFile(runs), QByteArray("Full-text search=No\n"));
        QCOMPARE(readFile(f.destination.path() + QStringLiteral("/文学.CHM")), QByteArray("ITSF"));
    }

    // 取消 during the compile stops it,
    // says so, and the job's work folder goes.
    void closingDuringTheCompileStopsItAndCleansUp()
    {
        Fixture f;
        setChmCompilerProgram(writeScript(f.destination.path(), QStringLiteral("exec sleep 600")));
        QPointer<frmExportCHM> w = f.open(QStringLiteral("C01"));
        typeText(w->InPath, f.destination.path() + QLatin1Char('/'));
        clickOn(w->cmdExport);
        QTRY_VERIFY_WITH_TIMEOUT(w->txtMessage->toPlainText().contains(QStringLiteral("正在编译网页文件")), 60000);
        // The job's own folder in the work area, its pictures reached through a link.
        const QStringList work = QDir(WorkArea()).entryList({QStringLiteral("ebook-*")}, QDir::Dirs);
        QCOMPARE(work.size(), 1);
        const QString staged = WorkArea() + QLatin1Char('/') + work.first();
        QVERIFY(QFileInfo::exists(staged + QStringLiteral("/E-Book.HHP")));
        QCOMPARE(QFileInfo(staged + QStringLiteral("/Attachment")).symLinkTarget(),
                 QFileInfo(ProjectAttachmentFolder(f.name)).absoluteFilePath());
        clickOn(w->cmdCancel);
        QTRY_VERIFY_WITH_TIMEOUT(!w, 60000);
        QVERIFY(f.main.isEnabled());
        QCOMPARE(f.boxes.prompts(), QStringList({QStringLiteral("电子书制作已停止，没有生成电子书。")}));
        QVERIFY(!QFileInfo::exists(f.destination.path() + QStringLiteral("/文学.CHM")));
        f.verifyNoWorkFiles();
    }

    // A category of many records: the counters of the pages and of the
    // compiler's files grow past what the panels were drawn for, and each
    // panel grows with its text rather than cutting it.
    void largeCountsFitTheirPanels()
    {
        Fixture f;
        QVERIFY(CurrentDB.begin());
        for (int i = 0; i < 12000; ++i)
            Project::record(CurrentDB, QStringLiteral("2024030100%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("01"),
                            QStringLiteral("记录 %1").arg(i), QStringLiteral("<p>x</p>"));
        QVERIFY(CurrentDB.commit());
        setChmCompilerProgram(writeScript(
            f.destination.path(),
            QStringLiteral("i=0; while [ $i -lt 12010 ]; do echo \"Note: Scanning file p$i.htm.\"; i=$((i+1)); done\n"
                           "exec sleep 600")));
        QPointer<frmExportCHM> w = f.open(QStringLiteral("C01"));
        QCOMPARE(w->TotalRecords(), 12004);
        typeText(w->InPath, f.destination.path() + QLatin1Char('/'));
        clickOn(w->cmdExport);
        auto fits = [&] {
            for (const QLabel* panel : w->Panels)
                if (panel->width() < panel->fontMetrics().horizontalAdvance(panel->text()) + 2 * panel->frameWidth())
                    return false;
            return w->Panels[0]->geometry().right() < w->Panels[1]->geometry().left()
                && w->Panels[3]->geometry().right() <= w->StatusBar->width();
        };
        QTRY_COMPARE_WITH_TIMEOUT(w->Panels[0]->text(), QStringLiteral("正在编译网页文件：12005/12005"), 120000);
        QCOMPARE(w->Panels[1]->text(), QStringLiteral("12004/12004"));
        QVERIFY(fits());
        // The bar lies over the first panel, whatever its width now.
        QCOMPARE(w->ProgressBar1->width(), w->Panels[0]->width());
        shot(w, QStringLiteral("ebook-large-counts"));
        clickOn(w->cmdCancel);
        QTRY_VERIFY_WITH_TIMEOUT(!w, 120000);
    }

    // A compiler found on the path as chmcmd, which names two pages, says
    // nothing until let go, names the rest and starts writing, then says
    // nothing again through a process of its own: the window counts the
    // named files against the book's, the time runs on while it is silent,
    // and 取消 stops it and what it started.
    void compileProgressFollowsTheCompilerAndCancelStopsIt()
    {
        Fixture f;
        QTemporaryDir bin;
        const QString gate = bin.path() + QStringLiteral("/go");
        const QString pids = bin.path() + QStringLiteral("/pids");
        QVERIFY(writeFile(bin.path() + QStringLiteral("/chmcmd"),
                          ("#!/bin/sh\n"
                           "echo $$ > '" + pids + "'\n"
                           "echo 'Note: Scanning file E-BOOK.HTM.'\n"
                           "echo 'Note: Scanning file 20240101000000101.htm.'\n"
                           "while [ ! -e '" + gate + "' ]; do sleep 0.05; done\n"
                           "for n in 2 3 4; do echo \"Note: Scanning file 2024010100000010$n.htm.\"; done\n"
                           "echo 'Writing CHM E-BOOK.CHM'\n"
                           "sleep 600 &\n"
                           "echo $! >> '" + pids + "'\n"
                           "wait\n").toUtf8()));
        QFile::setPermissions(bin.path() + QStringLiteral("/chmcmd"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
        QCOMPARE(ChmCompilerProgram(), bin.path() + QStringLiteral("/chmcmd"));

        QPointer<frmExportCHM> w = f.open(QStringLiteral("C01"));
        typeText(w->InPath, f.destination.path() + QLatin1Char('/'));
        clickOn(w->cmdExport);
        // Four pages and the title page.
        QTRY_COMPARE_WITH_TIMEOUT(w->Panels[0]->text(), QStringLiteral("正在编译网页文件：2/5"), 60000);
        // The counter panel counts records from its start to its end.
        QCOMPARE(w->Panels[1]->text(), QStringLiteral("4/4"));
        // The bar lies over the first panel and shows its text.
        QVERIFY(w->ProgressBar1->isVisible() && w->ProgressBar1->geometry().contains(w->Panels[0]->mapTo(w, w->Panels[0]->rect().center())));
        QVERIFY(w->ProgressBar1->isTextVisible());
        QCOMPARE(w->ProgressBar1->text(), QStringLiteral("正在编译网页文件：2/5"));
        const int named = w->ProgressBar1->value();
        QVERIFY(named > 0);
        // Silent: the window answers and its time runs on.
        const QString elapsed = w->Panels[3]->text();
        QVERIFY(elapsed.endsWith(QStringLiteral("s.")));
        QTRY_VERIFY_WITH_TIMEOUT(w->Panels[3]->text() != elapsed, 60000);
        QVERIFY(w->isVisible() && w->cmdCancel->isEnabled());

        QVERIFY(writeFile(gate, "go"));
        QTRY_COMPARE_WITH_TIMEOUT(w->Panels[0]->text(), QStringLiteral("正在写入电子书..."), 60000);
        QCOMPARE(w->ProgressBar1->text(), QStringLiteral("正在写入电子书..."));
        QCOMPARE(w->txtMessage->toPlainText().count(QStringLiteral("正在写入电子书...")), 1);
        QCOMPARE(w->Panels[1]->text(), QStringLiteral("4/4"));
        QVERIFY(w->ProgressBar1->value() > named);
        QTRY_COMPARE_WITH_TIMEOUT(readFile(pids).split('\n').size(), 3, 60000); // the compiler and its own process
        shot(w, QStringLiteral("ebook-compile-progress"));

        // The stop is said at once, and the time stops counting while the
        // work files go.
        QString timeAtStopBox;
        f.boxes.answerFor = [&](const MsgBoxRequest&) {
            timeAtStopBox = w->Panels[3]->text();
            return int(vbOK);
        };
        clickOn(w->cmdCancel);
        QCOMPARE(w->ProgressBar1->text(), QStringLiteral("正在停止……"));
        QVERIFY(w->txtMessage->toPlainText().endsWith(QStringLiteral("正在停止……\n")));
        const QString timeAtStop = w->Panels[3]->text();
        QTRY_VERIFY_WITH_TIMEOUT(!w, 60000);
        QCOMPARE(timeAtStopBox, timeAtStop);
        QCOMPARE(f.boxes.prompts(), QStringList({QStringLiteral("电子书制作已停止，没有生成电子书。")}));
        QVERIFY(!QFileInfo::exists(f.destination.path() + QStringLiteral("/文学.CHM")));
        f.verifyNoWorkFiles();
        // Neither the compiler nor what it started runs on (a child gone
        // may stay a while as its parent's unreaped entry).
        for (const QByteArray& pid : readFile(pids).split('\n')) {
            if (pid.isEmpty())
                continue;
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(pid)))
                                         || readFile(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(pid))).isEmpty(),
                                     60000);
        }
    }

    // The book made is opened with the desktop's program for it. Only a
    // launcher that found no program says so; a program that opened the
    // book and ended later with an error is not reported as missing.
    void theBookOpensOnTheDesktop_data()
    {
        QTest::addColumn<int>("launcher");
        QTest::addColumn<QString>("said");
        QTest::newRow("opens") << int(TestLauncher::Opens) << "";
        QTest::newRow("no program") << int(TestLauncher::FindsNoProgram) << "没有可以打开它的程序。";
        QTest::newRow("the program ends with an error") << int(TestLauncher::ProgramFails) << "";
    }
    void theBookOpensOnTheDesktop()
    {
        QFETCH(int, launcher);
        QFETCH(QString, said);
        Fixture f;
        TestLauncher desktop{TestLauncher::Kind(launcher)};
        setChmCompilerProgram(writeScript(f.destination.path(), QStringLiteral("printf ITSF > E-BOOK.CHM")));
        QPointer<frmExportCHM> w = f.open(QStringLiteral("C01"));
        w->openFile = [w](const QString& file) { OpenOnDesktop(file, w); };
        typeText(w->InPath, f.destination.path() + QLatin1Char('/'));
        clickOn(w->cmdExport);
        QTRY_VERIFY_WITH_TIMEOUT(!w, 60000);
        QVERIFY(f.main.isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(desktop.opened(), QStringList({f.destination.path() + QStringLiteral("/文学.CHM")}), 60000);
        // The launcher's end has been heard once no launcher is left.
        QTRY_VERIFY_WITH_TIMEOUT(!hasChildNamed("xdg-open"), 60000);
        QCoreApplication::processEvents();
        QStringList expected{QStringLiteral("电子书制作完成！")};
        if (!said.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(f.boxes.seen.size(), 2, 60000);
            QVERIFY2(f.boxes.seen.at(1).prompt.startsWith(QStringLiteral("无法打开：")), qPrintable(f.boxes.seen.at(1).prompt));
            QVERIFY2(f.boxes.seen.at(1).prompt.contains(said), qPrintable(f.boxes.seen.at(1).prompt));
        } else {
            QCOMPARE(f.boxes.prompts(), expected);
        }
    }

    void destinationIsCheckedBeforeAnythingRuns_data()
    {
        QTest::addColumn<QString>("typed");     // "<dest>" stands for the test's folder
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << "请选择目标位置！";
        QTest::newRow("backslash") << "\\" << "请选择目标位置！";
        QTest::newRow("missing folder") << "<dest>/missing/" << "目标位置不存在";
        QTest::newRow("relative") << "books/" << "目标位置无效：\nbooks/";
        QTest::newRow("a place no file can be made in") << "/proc/" << "无法写入目标位置";
        // The book's hidden part name must fit beside it as well.
        QTest::newRow("a category too long to name a book") << "<dest>/" << "名称太长：\n“" + QString(83, QChar(0x4e66)) + ".CHM”";
    }
    void destinationIsCheckedBeforeAnythingRuns()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Fixture f;
        if (message.startsWith(QStringLiteral("名称太长"))) {
            QVERIFY(CurrentDB.execute(QStringLiteral("UPDATE tblCategory SET Category = ? WHERE ClassID = '01'"),
                                      {QString(83, QChar(0x4e66))}));
            f.tree.Fill_TreeCategories();
            f.tree.expandAll();
        }
        QPointer<frmExportCHM> w = f.open(QStringLiteral("C01"));
        typeText(w->InPath, QString(typed).replace(QStringLiteral("<dest>"), f.destination.path()));
        clickOn(w->cmdExport);
        QCOMPARE(f.boxes.seen.size(), 1);
        QVERIFY2(f.boxes.seen.first().prompt.contains(message), qPrintable(f.boxes.seen.first().prompt));
        QVERIFY(!w->isExporting());
        QVERIFY(!w->ProgressBar1->isVisible());
        f.verifyNoWorkFiles();
        w->close();
    }

    void browsingSetsTheDestination()
    {
        Fixture f;
        QPointer<frmExportCHM> w = f.open(QStringLiteral("C01"));
        QString answer = QStringLiteral("/");
        w->browseForFolder = [&](QWidget*, const QString& prompt) {
            return prompt == QStringLiteral("请选择导出文件的目标位置") ? answer : QString();
        };
        clickOn(w->cmdBrowseInPath);
        QCOMPARE(w->InPath->text(), QStringLiteral("/")); // a root keeps its one separator
        answer = f.destination.path();
        clickOn(w->cmdBrowseInPath);
        QCOMPARE(w->InPath->text(), f.destination.path() + QLatin1Char('/'));
        answer.clear(); // cancelled
        clickOn(w->cmdBrowseInPath);
        QCOMPARE(w->InPath->text(), QString());
        clickOn(w->cmdExport);
        QVERIFY(f.boxes.shown(QStringLiteral("请选择目标位置！")));
        w->close();
    }

    void onlyTransferOrRecycledRecordsGiveAnIdleWindow()
    {
        Fixture f;
        QVERIFY(CurrentDB.execute(QStringLiteral("UPDATE tblMain SET ClassID = '99' WHERE ClassID LIKE '01*'")));
        QPointer<frmExportCHM> w = f.open(QStringLiteral("C01"));
        QVERIFY(w);
        QCOMPARE(f.boxes.prompts(), QStringList({QStringLiteral("空记录集，导出任务失败！")}));
        typeText(w->InPath, f.destination.path() + QLatin1Char('/'));
        clickOn(w->cmdExport);
        QVERIFY(!w->isExporting());
        QCOMPARE(f.boxes.seen.size(), 1);
        clickOn(w->cmdCancel);
        QTRY_VERIFY_WITH_TIMEOUT(!w, 60000);
        QVERIFY(f.main.isEnabled());
    }
};

QTEST_MAIN(TestEBookExport)
#include "tst_ebook_export.moc"
