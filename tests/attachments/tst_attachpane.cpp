#include "TestDialogs.h"
#include "TestDrops.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "TestLauncher.h"
#include "SmallFileSystem.h"
#include "WindowAnswers.h"
#include "common/QtChinese.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "platform/CopyBeside.h"
#include "platform/Forms.h"
#include "records/attachments/AttachmentPane.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QToolBar>
#include <QTreeWidget>
#include "platform/CopyBeside.h"
#include "WindowAnswers.h"

#include <QtTest>
#include <atomic>
#include <cstdio>
#include <sys/stat.h>

using namespace vnk;
using namespace testfiles;

namespace {

const QString kKey = QStringLiteral("20240101120000123");

// A project with one record (ID 1) shown, and the pane in a window whose
// splitter and attachment button are plain flags.
struct Fixture {
    TestHome home;
    QTemporaryDir files;
    QWidget window;
    AttachmentPane* pane = nullptr;
    bool buttonDown = false;
    bool paneClosed = true;
    QList<bool> closes; // each close with its "show the left pane's handle" flag
    int opens = 0;
    QString count;
    QStringList chosen;
    QString exportFolder;
    QStringList opened;

    Fixture()
    {
        home.createCurrentProject("P");
        if (!Load_DB())
            qFatal("project database");
        CurrentDB.execute("INSERT INTO tblMain (ID, IDKey, ClassID, Title) VALUES (1, ?, '01', 'T')", {kKey});
        SysSettings.LastItem = "1";
        SysMode = EditMode::View;
        pane = new AttachmentPane(&window);
        pane->host = {[this] { return buttonDown; }, [this] { return paneClosed; },
                      [this](bool handle) {
                          closes << handle;
                          paneClosed = true;
                      },
                      [this] {
                          ++opens;
                          paneClosed = false;
                      },
                      [this](const QString& c) { count = c; }};
        pane->chooseFiles = [this] { return chosen; };
        pane->chooseExportFolder = [this] { return exportFolder; };
        pane->openPath = [this](const QString& p) { opened << p; };
        window.resize(900, 240);
        pane->resize(window.size());
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("window");
    }
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = files.path() + "/" + name;
        writeFile(path, bytes);
        return path;
    }
    QTreeWidget* list() const { return pane->lvAttachment; }
    void clickButton(const char* key)
    {
        QAction* a = pane->tbrAttachment->findChild<QAction*>(QString::fromLatin1(key));
        QVERIFY(a);
        QTest::mouseClick(pane->tbrAttachment->widgetForAction(a), Qt::LeftButton);
    }
    void clickItem(int row, Qt::KeyboardModifiers mods = {})
    {
        QTreeWidgetItem* item = list()->topLevelItem(row);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, mods, list()->visualItemRect(item).center());
    }
    // A real double click: the first click's press and release, then the second.
    void doubleClickItem(int row)
    {
        const QPoint at = list()->visualItemRect(list()->topLevelItem(row)).center();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, at);
    }
    void drop(QMimeData* data)
    {
        const QPoint at = list()->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(list()->viewport(), &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(list()->viewport(), &dropped);
        delete data;
    }
    QList<QVariantList> rows()
    {
        QList<QVariantList> out;
        Recordset rs = CurrentDB.query("SELECT ForeignKey, FileName, FileTitle, FileSize, FileType, FileTime, FilePath "
                                       "FROM tblAttachment ORDER BY rowid");
        for (; !rs.eof(); rs.moveNext()) {
            QVariantList r;
            for (int i = 0; i < 7; ++i)
                r << rs.field(i);
            out << r;
        }
        return out;
    }
    QString attachment(const QString& name) const { return QDir(ProjectAttachmentFolder("P")).filePath(name); }
};

} // namespace

class TestAttachPane : public QObject {
    Q_OBJECT
private slots:
    // Qt's own dialogs as the program shows them.
    void initTestCase() { LoadQtChinese(QCoreApplication::instance()); }

    void addStoresListsAndOpensThePane()
    {
        Fixture f;
        MessageBoxes boxes(vnk::vbYes);
        const QString readme = f.file("README", "read me");
        const QString big = f.file("big.bin", QByteArray(12650, 'x'));
        const QString small = f.file("small.TXT", QByteArray(345, 's'));
        f.chosen = {readme, big, small, small};
        f.clickButton("AttatchFile");

        const auto rows = f.rows();
        QCOMPARE(rows.size(), 4);
        const QString folder = f.files.path() + "/";
        QCOMPARE(rows[0], (QVariantList{kKey, rows[0][1], "README", "7字节", "README", rows[0][5], folder}));
        // A file without an extension is stored under the rule's own.
        QVERIFY(QRegularExpression("^\\d{17}\\.dat$").match(rows[0][1].toString()).hasMatch());
        QCOMPARE(rows[1][3].toString(), QStringLiteral("12.35KB"));
        QCOMPARE(rows[2][1].toString().right(4), QStringLiteral(".TXT"));
        QCOMPARE(rows[2][3].toString(), QStringLiteral("345字节"));
        QVERIFY(!rows[2][5].toString().isEmpty());
        // A file added twice is stored twice, under two names.
        QVERIFY(rows[3][1] != rows[2][1]);
        QCOMPARE(readFile(f.attachment(rows[1][1].toString())), QByteArray(12650, 'x'));

        // The list now shows the stored copies, and the pane opened for them.
        QCOMPARE(f.list()->topLevelItemCount(), 4);
        QCOMPARE(f.pane->pendingCount(), 0);
        QCOMPARE(f.pane->items()[0].key, rows[0][1].toString());
        QCOMPARE(f.pane->items()[0].folder, ProjectAttachmentFolder("P") + "/");
        QCOMPARE(f.count, QStringLiteral("4"));
        QCOMPARE(f.opens, 1);
        QVERIFY(boxes.seen.isEmpty());

        // A double click opens the stored copy.
        f.doubleClickItem(1);
        QCOMPARE(f.opened, QStringList{f.attachment(rows[1][1].toString())});
    }

    void cancelledDialogDoesNothing()
    {
        Fixture f;
        MessageBoxes boxes(vnk::vbYes);
        f.clickButton("AttatchFile");
        QCOMPARE(f.list()->topLevelItemCount(), 0);
        QVERIFY(boxes.seen.isEmpty());
        QVERIFY(f.rows().isEmpty());
    }

    void aFailedAddNeverStoresAFileTwice()
    {
        Fixture f;
        MessageBoxes boxes(vnk::vbYes);
        const QString good = f.file("good.txt", "good");
        f.chosen = {good, f.files.path() + "/gone.txt"};
        f.clickButton("AttatchFile");
        QCOMPARE(boxes.seen.size(), 1);
        // The file that was not stored, named.
        QCOMPARE(boxes.seen[0].prompt, QStringLiteral("以下文件找不到或不是普通文件，没有添加为附件：\r\n%1/gone.txt")
                                           .arg(f.files.path()));
        QCOMPARE(boxes.seen[0].title, QStringLiteral("VNK2"));
        QCOMPARE(f.rows().size(), 1);
        QCOMPARE(f.pane->pendingCount(), 1); // the missing file stays listed

        // No current record: the chosen files are listed, then the message.
        SysSettings.LastItem.clear();
        f.chosen = {f.file("more.txt", "more")};
        f.clickButton("AttatchFile");
        QCOMPARE(boxes.seen.size(), 2);
        QCOMPARE(boxes.seen[1].prompt, QStringLiteral("文件名集合包含快捷方式，请去掉后重试！"));
        QCOMPARE(f.list()->topLevelItemCount(), 3);

        // Once the missing file is there, the next add stores it and the new
        // one, but not the one stored before.
        SysSettings.LastItem = "1";
        f.file("gone.txt", "back");
        f.chosen = {f.file("third.txt", "3")};
        f.clickButton("AttatchFile");
        QCOMPARE(boxes.seen.size(), 2);
        QStringList titles;
        for (const auto& r : f.rows())
            titles << r[2].toString();
        QCOMPARE(titles, (QStringList{"good.txt", "gone.txt", "more.txt", "third.txt"}));
    }

    // A file is copied beside the window: it paints under the busy pointer,
    // and the box's 取消 leaves no file, no row and no listed item.
    void aCopyRunsBesideTheWindowAndStops()
    {
        Fixture f;
        MessageBoxes boxes(vnk::vbYes);
        std::atomic<bool> release{false};
        setCopyBesideStepHook([&release] { release.wait(false); });
        bool busy = false, painted = false;
        const auto whileCopying = [&](bool stop) {
            busy = painted = false;
            release = false;
            whenJobBoxShows(f.pane, QStringLiteral("frmCopyProgress"), [&, stop](QProgressDialog* box) {
                busy = f.window.cursor().shape() == Qt::WaitCursor;
                painted = paintsNow(f.list());
                if (stop)
                    systemClick(box->findChild<QPushButton*>());
                release = true;
                release.notify_all();
            });
        };
        const QByteArray bytes(300000, 'f');
        f.chosen = {f.file("film.mkv", bytes)};
        whileCopying(true);
        f.clickButton("AttatchFile");
        QVERIFY(busy && painted);
        QVERIFY(f.rows().isEmpty());
        QCOMPARE(f.list()->topLevelItemCount(), 0);
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(QDir(ProjectAttachmentFolder("P")).entryList(QDir::Files), QStringList());

        whileCopying(false);
        f.clickButton("AttatchFile");
        QVERIFY(busy && painted);
        QCOMPARE(f.rows().size(), 1);
        QCOMPARE(readFile(f.attachment(f.rows()[0][1].toString())), bytes);
        QCOMPARE(f.window.cursor().shape(), Qt::ArrowCursor);
        setCopyBesideStepHook({});
    }

    void newRecordListsUntilItsSave()
    {
        Fixture f;
        MessageBoxes boxes(vnk::vbYes);
        SysMode = EditMode::AddNew;
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(f.file("one.txt", "1")), QUrl::fromLocalFile(f.file("two.txt", "2"))});
        f.drop(data);
        QCOMPARE(f.pane->pendingCount(), 2);
        QVERIFY(f.rows().isEmpty());
        // The source opens while it is pending.
        f.doubleClickItem(1);
        QCOMPARE(f.opened, QStringList{f.files.path() + "/two.txt"});

        // The save of the new record stores them under its key.
        const QString newKey = "20240202020202222";
        QVERIFY(f.pane->StorePendingAttachments(newKey));
        QCOMPARE(f.rows().size(), 2);
        QCOMPARE(f.rows()[1][0].toString(), newKey);
        QCOMPARE(f.pane->pendingCount(), 0);
        QCOMPARE(f.count, QStringLiteral("2"));

        // Outside the new mode, a drop without files still stores what is pending.
        SysMode = EditMode::Edit;
        f.pane->AddFilesToAttachmentList({f.file("three.txt", "3")});
        auto* text = new QMimeData;
        text->setText("just text");
        f.drop(text);
        QCOMPARE(f.rows().size(), 3);
        QCOMPARE(f.rows()[2][0].toString(), kKey);
        QVERIFY(boxes.seen.isEmpty());
    }

    // Files another program drags in are copied, even when it proposes a
    // move: the source keeps its file. A file whose name is not UTF-8 is
    // named and refused at once, never listed (listed, it failed every later
    // store as "not found"), and the other files of the drop are stored.
    void droppedFilesAreCopiesAndNamesNoPathReachesAreRefused()
    {
        Fixture f;
        MessageBoxes boxes(vnk::vbYes);
        const QByteArray badName = QFile::encodeName(f.files.path()) + "/\xFF\xFE" "bad.txt";
        std::FILE* bad = std::fopen(badName.constData(), "w");
        QVERIFY(bad && std::fputs("x", bad) >= 0 && std::fclose(bad) == 0);
        // No QString reaches this name: the test folder's own removal cannot.
        const auto removeBad = qScopeGuard([&badName] { std::remove(badName.constData()); });
        const QString good = f.file("good.txt", "g");
        QMimeData data;
        data.setData("text/uri-list",
                     "file://" + badName.toPercentEncoding("/") + "\r\n" + QUrl::fromLocalFile(good).toEncoded() + "\r\n");
        const DragAnswer answer = dragFromOutside(f.list()->viewport(), &data);
        QCOMPARE(answer.enterAction, Qt::CopyAction);
        QCOMPARE(answer.told(), Qt::CopyAction);
        // Each byte that is no UTF-8 shows as a "�".
        const QString shownName = QString::fromUtf8(badName);
        QVERIFY(shownName.endsWith(QStringLiteral("\uFFFDbad.txt")));
        QCOMPARE(boxes.prompts(),
                 QStringList{QStringLiteral("以下文件的名称不是 UTF-8 编码，程序无法读取，没有添加（请先给文件改名）：\r\n")
                             + shownName});
        QCOMPARE(f.rows().size(), 1);
        QCOMPARE(f.rows()[0][2].toString(), QStringLiteral("good.txt"));
        QCOMPARE(f.list()->topLevelItemCount(), 1);
        QCOMPARE(f.pane->pendingCount(), 0);
        QVERIFY(QFile::exists(good));

        // The next drop does not bring it back.
        QMimeData next;
        next.setUrls({QUrl::fromLocalFile(f.file("next.txt", "n"))});
        QCOMPARE(dragFromOutside(f.list()->viewport(), &next).told(), Qt::CopyAction);
        QCOMPARE(boxes.prompts().size(), 1);
        QCOMPARE(f.rows().size(), 2);
        QCOMPARE(f.list()->topLevelItemCount(), 2);
    }

    // A folder dropped with files: the files are stored, the folder alone
    // refused with a message, and nothing is left pending to spoil the next add.
    void droppedFolderRefusedAlone()
    {
        Fixture f;
        MessageBoxes boxes(vnk::vbYes);
        const QString folder = f.files.path() + "/资料";
        QVERIFY(QDir().mkpath(folder));
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(f.file("one.txt", "1")), QUrl::fromLocalFile(folder),
                       QUrl::fromLocalFile(f.file("two.txt", "2"))});
        f.drop(data);
        QCOMPARE(boxes.prompts(), QStringList{QStringLiteral("文件夹不能作为附件，以下项目没有添加：\r\n") + folder});
        QStringList titles;
        for (const auto& r : f.rows())
            titles << r[2].toString();
        QCOMPARE(titles, (QStringList{"one.txt", "two.txt"}));
        QCOMPARE(f.list()->topLevelItemCount(), 2);
        QCOMPARE(f.pane->pendingCount(), 0);

        f.chosen = {f.file("three.txt", "3")};
        f.clickButton("AttatchFile");
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(f.rows().size(), 3);
    }

    // Names at their limits: a line break in a name (stored under a blank
    // for the break, without spoiling the files after it), a name of the
    // longest length a file may have (stored and exported whole), and a
    // named pipe (refused as no file, in those words).
    void namesAtTheirLimits()
    {
        Fixture f;
        MessageBoxes boxes(vnk::vbNo);
        const QString longName = QString(83, QChar(0x8d44)) + QStringLiteral("ab.txt"); // the longest a name may be
        QCOMPARE(QFile::encodeName(longName).size(), 255);
        const QString pipe = f.files.path() + "/pipe.bin";
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        f.chosen = {f.file("a.txt", "a"), f.file("line\nbreak.txt", "b"), pipe, f.file(longName, "long")};
        f.clickButton("AttatchFile");
        QCOMPARE(boxes.prompts(),
                 QStringList{QStringLiteral("以下项目不是普通文件，不能作为附件，没有添加：\r\n") + pipe});
        QStringList titles;
        for (const auto& r : f.rows())
            titles << r[2].toString();
        titles.sort();
        QStringList expected{"a.txt", "line break.txt", longName};
        expected.sort();
        QCOMPARE(titles, expected);
        QCOMPARE(f.pane->pendingCount(), 0);
        // The next add of the same record works.
        f.chosen = {f.file("later.txt", "l")};
        f.clickButton("AttatchFile");
        QCOMPARE(f.rows().size(), 4);
        QCOMPARE(boxes.seen.size(), 1);

        // Each exported under its title, and nothing else is left there.
        QTemporaryDir target;
        f.exportFolder = target.path();
        f.list()->selectAll();
        f.clickButton("ExportFile");
        QCOMPARE(boxes.seen.last().prompt, QStringLiteral(" 导出作业完成！\r\n\r\n是否打开目标文件夹？"));
        QStringList exported = QDir(target.path()).entryList(QDir::Files | QDir::Hidden);
        exported.sort();
        expected << "later.txt";
        expected.sort();
        QCOMPARE(exported, expected);
        QCOMPARE(readFile(target.path() + "/" + longName), QByteArray("long"));
        QCOMPARE(readFile(target.path() + "/line break.txt"), QByteArray("b"));
    }

    // The desktop's program opens an attachment; without one the user is told.
    void openedByTheDesktop()
    {
        Fixture f;
        MessageBoxes boxes(vnk::vbYes);
        AttachmentPane plain(&f.window); // its own way of opening, in place of the fixture's
        f.pane->openPath = plain.openPath;
        f.chosen = {f.file("报告.txt", "r")};
        f.clickButton("AttatchFile");
        const QString stored = f.attachment(f.rows()[0][1].toString());
        {
            TestLauncher none(TestLauncher::Missing);
            f.doubleClickItem(0);
        }
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY2(boxes.seen[0].prompt.startsWith(QStringLiteral("无法打开：") + stored), qPrintable(boxes.seen[0].prompt));
        QVERIFY(boxes.seen[0].prompt.contains("xdg-utils"));
        {
            TestLauncher nothing(TestLauncher::FindsNoProgram);
            f.doubleClickItem(0);
            QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 2, 60000);
            QCOMPARE(nothing.opened(), QStringList{stored});
            QVERIFY(boxes.seen[1].prompt.contains(QStringLiteral("没有可以打开它的程序")));
        }
        {
            // A launcher that finds no program only after the window's wait
            // (a loaded machine): its own verdict is heard, and told.
            TestLauncher slow(TestLauncher::FindsNoProgramLate);
            f.doubleClickItem(0);
            QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 3, 60000);
            QCOMPARE(slow.opened(), QStringList{stored});
            QVERIFY2(boxes.seen[2].prompt.startsWith(QStringLiteral("无法打开：") + stored)
                         && boxes.seen[2].prompt.contains(QStringLiteral("没有可以打开它的程序")),
                     qPrintable(boxes.seen[2].prompt));
        }
        TestLauncher launcher;
        f.doubleClickItem(0);
        QTRY_COMPARE_WITH_TIMEOUT(launcher.opened(), QStringList{stored}, 60000);
        QCOMPARE(boxes.seen.size(), 3);
    }

    // The file dialog of 添加... opens in the home folder, then where the
    // user chose last, and speaks Chinese throughout.
    void fileDialogStartsAtHomeThenWhereTheUserWas()
    {
        Fixture f;
        MessageBoxes boxes(vnk::vbYes);
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        const QString sub = home.path() + "/子目录";
        const QString first = writeFile(sub + "/甲.txt", "0123456789");
        const QString second = writeFile(home.path() + "/乙.txt", "12");
        AttachmentPane plain(&f.window); // the real dialog, in place of the fixture's answer
        f.pane->chooseFiles = plain.chooseFiles;

        QStringList startedIn;
        QStringList texts;
        QString answer;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(top);
                auto* model = dialog && dialog->isVisible() ? dialog->findChild<QFileSystemModel*>() : nullptr;
                if (!model)
                    continue;
                // The folder's rows are read in the background: wait for them.
                const QModelIndex folder = model->index(dialog->directory().absolutePath());
                if (model->rowCount(folder) == 0)
                    return;
                poll.stop();
                startedIn << dialog->directory().absolutePath();
                for (QLabel* l : dialog->findChildren<QLabel*>())
                    texts << l->text();
                for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
                    texts << b->text() << b->toolTip();
                for (QComboBox* c : dialog->findChildren<QComboBox*>())
                    for (int i = 0; i < c->count(); ++i)
                        texts << c->itemText(i);
                for (int c = 0; c < model->columnCount(); ++c)
                    texts << model->headerData(c, Qt::Horizontal).toString();
                // A folder's kind; a file's size, kind and date follow the
                // desktop's own locale.
                texts << model->index(sub).siblingAtColumn(2).data().toString();
                dialog->findChild<QLineEdit*>("fileNameEdit")->setText(answer);
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        answer = first;
        poll.start(20);
        f.clickButton("AttatchFile");
        answer = second;
        poll.start(20);
        f.clickButton("AttatchFile");
        qputenv("HOME", oldHome);

        QCOMPARE(startedIn, (QStringList{home.path(), sub}));
        QCOMPARE(f.rows().size(), 2);
        QVERIFY(texts.contains(QStringLiteral("所有文件 (*)")));
        QVERIFY2(texts.contains(QStringLiteral("文件夹")), qPrintable(texts.join('|')));
        // Words of Qt's English texts, none left.
        static const QRegularExpression english(QStringLiteral("[A-Za-z]{3,}"));
        for (const QString& t : std::as_const(texts))
            if (!t.startsWith(QLatin1Char('/'))) // paths are the user's
                QVERIFY2(!english.match(QString(t).remove("txt")).hasMatch(), qPrintable(t));
    }

    void deleteAsksForStoredOnlyAndRemovesFileAndRow()
    {
        Fixture f;
        MessageBoxes boxes(vnk::vbYes);
        f.chosen = {f.file("a.txt", "a"), f.file("b.txt", "b")};
        f.clickButton("AttatchFile");
        const QString aName = f.rows()[0][1].toString();
        const QString bName = f.rows()[1][1].toString();

        boxes.answer = vbNo;
        f.clickItem(0);
        f.list()->setFocus();
        QTest::keyClick(f.list(), Qt::Key_Delete);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].prompt, QStringLiteral(" 真的要删除所选附件吗？ "));
        QCOMPARE(f.rows().size(), 2);

        // The file already gone still loses its row and item.
        boxes.answer = vbYes;
        QFile::remove(f.attachment(bName));
        f.clickItem(0);
        f.clickItem(1, Qt::ControlModifier);
        QTest::keyClick(f.list(), Qt::Key_Delete);
        QVERIFY(f.rows().isEmpty());
        QVERIFY(!QFile::exists(f.attachment(aName)));
        QCOMPARE(f.list()->topLevelItemCount(), 0);

        // A pending file as the current item: no question.
        f.pane->AddFilesToAttachmentList({f.file("c.txt", "c")});
        f.clickItem(0);
        f.clickButton("DeleteFile");
        QCOMPARE(boxes.seen.size(), 2);
        QCOMPARE(f.list()->topLevelItemCount(), 0);
    }

    void namesFromTheDatabaseNeverLeaveTheFolder()
    {
        Fixture f;
        MessageBoxes boxes(vnk::vbYes);
        const QString outside = QFileInfo(ProjectAttachmentFolder("P")).path() + "/secret.txt";
        writeFile(outside, "secret");
        CurrentDB.execute("INSERT INTO tblAttachment (ForeignKey, FileName, FileTitle) VALUES (?, '../secret.txt', '../../t.txt')",
                          {kKey});
        f.pane->Fill_AttachmentList(kKey);
        QCOMPARE(f.list()->topLevelItemCount(), 1);
        QCOMPARE(f.pane->items()[0].sizeText, QStringLiteral("0字节"));

        QTemporaryDir target;
        f.exportFolder = target.path();
        f.clickItem(0);
        f.clickButton("ExportFile");
        QVERIFY(QDir(target.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(!QFile::exists(QFileInfo(target.path()).path() + "/t.txt"));
        f.opened.clear();
        f.doubleClickItem(0);
        QVERIFY(f.opened.isEmpty());
        f.clickItem(0);
        f.clickButton("DeleteFile");
        QCOMPARE(readFile(outside), QByteArray("secret"));
        QVERIFY(f.rows().isEmpty());
    }

    // The attachment folder on a disk with 1 MB free: of three files the
    // first is stored; the message names the full disk and the two files
    // not stored, which stay listed; the folder holds the stored file only.
    void aFullDiskNamesTheFilesNotStored()
    {
        SmallFileSystem disk(3 << 20);
        if (!disk.ok())
            QSKIP(qPrintable(disk.why()));
        Fixture f;
        MessageBoxes boxes(vnk::vbYes);
        const QString folder = ProjectAttachmentFolder("P");
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QFile::link(disk.path(), folder));
        writeFile(disk.path() + "/filler", QByteArray(2 << 20, 'f'));
        const QString a = f.file("a.txt", "aaaaaa"), big = f.file("big.bin", QByteArray(2 << 20, 'b')),
                      c = f.file("c.txt", "cccccc");
        f.chosen = {a, big, c};
        f.clickButton("AttatchFile");

        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].prompt, QStringLiteral("磁盘空间不足：%1\r\n\r\n以下文件没有添加为附件：\r\n%2\r\n%3")
                                           .arg(folder, big, c));
        QCOMPARE(f.rows().size(), 1);
        QCOMPARE(f.list()->topLevelItemCount(), 3);
        QCOMPARE(f.pane->pendingCount(), 2);
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{f.rows()[0][1].toString(), "filler"}));

        // One large file alone: the same message, nothing stored, no part left.
        f.list()->clear();
        f.chosen = {big};
        f.clickButton("AttatchFile");
        QCOMPARE(boxes.seen.size(), 2);
        QVERIFY2(boxes.seen[1].prompt.startsWith(QStringLiteral("磁盘空间不足：")), qPrintable(boxes.seen[1].prompt));
        QVERIFY(boxes.seen[1].prompt.endsWith(big));
        QCOMPARE(f.rows().size(), 1);
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // Exported onto a disk with room for one of two files: the one is
    // written, the other is named, and no half file stands under its title.
    void exportOntoAFullDiskNamesTheFilesNotExported()
    {
        Fixture f;
        MessageBoxes boxes(vnk::vbNo);
        f.chosen = {f.file("one.bin", QByteArray(600 << 10, '1')), f.file("two.bin", QByteArray(900 << 10, '2'))};
        f.clickButton("AttatchFile");
        QCOMPARE(f.rows().size(), 2);
        SmallFileSystem disk(1200 << 10);
        if (!disk.ok())
            QSKIP(qPrintable(disk.why()));
        f.exportFolder = disk.path();
        f.clickItem(0);
        f.clickItem(1, Qt::ControlModifier);
        f.clickButton("ExportFile");
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].prompt, QStringLiteral("以下附件没有导出：\r\none.bin\r\n\r\n磁盘空间不足：%1\r\n\r\n是否打开目标文件夹？")
                                           .arg(disk.path()));
        // From the last to the first: the larger second file fits, the first does not.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"two.bin"});
        QCOMPARE(readFile(disk.path() + "/two.bin"), QByteArray(900 << 10, '2'));
    }

    void exportCopiesSelectedStoredUnderTheirTitles()
    {
        Fixture f;
        MessageBoxes boxes(vnk::vbYes);
        QTemporaryDir sub;
        f.chosen = {f.file("same.txt", "upper"), sub.path() + "/same.txt", f.file("other.txt", "o")};
        writeFile(sub.path() + "/same.txt", "lower");
        f.clickButton("AttatchFile");
        f.pane->AddFilesToAttachmentList({f.file("pending.txt", "p")});

        // Nothing selected: the message, no dialog.
        f.list()->clearSelection();
        f.clickButton("ExportFile");
        QCOMPARE(boxes.seen.last().prompt, QStringLiteral("请选择要导出的附件。"));

        QTemporaryDir target;
        writeFile(target.path() + "/same.txt", "old");
        f.exportFolder = target.path();
        f.clickItem(0);
        f.clickItem(1, Qt::ControlModifier);
        f.clickItem(3, Qt::ControlModifier);
        boxes.answer = vbYes;
        f.clickButton("ExportFile");
        QCOMPARE(readFile(target.path() + "/same.txt"), QByteArray("upper"));
        QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList{"same.txt"});
        QVERIFY(f.list()->selectedItems().isEmpty());
        // The selected file not stored yet is named, not passed over in silence.
        QCOMPARE(boxes.seen.last().prompt, QStringLiteral("以下附件没有导出：\r\npending.txt\r\n\r\n（尚未保存为附件的文件不能导出）"
                                                          "\r\n\r\n是否打开目标文件夹？"));
        QCOMPARE(f.opened, QStringList{target.path()});

        // Only pending files selected: nothing copied, and they are named.
        f.exportFolder = sub.path() + "/empty";
        QDir().mkpath(f.exportFolder);
        boxes.answer = vbNo;
        f.clickItem(3);
        f.clickButton("ExportFile");
        QVERIFY(QDir(f.exportFolder).entryList(QDir::Files).isEmpty());
        QCOMPARE(boxes.seen.last().prompt, QStringLiteral("以下附件没有导出：\r\npending.txt\r\n\r\n（尚未保存为附件的文件不能导出）"
                                                          "\r\n\r\n是否打开目标文件夹？"));
        // A cancelled folder dialog ends it without a word.
        const int asked = boxes.seen.size();
        f.exportFolder.clear();
        f.clickItem(0);
        f.clickButton("ExportFile");
        QCOMPARE(boxes.seen.size(), asked);
    }

    void fillOpensAndClosesThePaneUnlessKeptOpen()
    {
        Fixture f;
        f.paneClosed = false;
        f.pane->Fill_AttachmentList(kKey);
        QCOMPARE(f.count, QStringLiteral("0"));
        QCOMPARE(f.closes, QList<bool>{false});

        f.buttonDown = true;
        f.paneClosed = false;
        f.pane->Fill_AttachmentList(kKey);
        QCOMPARE(f.closes.size(), 1);

        CurrentDB.execute("INSERT INTO tblAttachment (ForeignKey, FileName, FileTitle) VALUES (?, '20240101010101111.txt', 't')",
                          {kKey});
        f.paneClosed = true;
        f.pane->Fill_AttachmentList(kKey);
        QCOMPARE(f.opens, 0); // the button is down: left as it is
        f.buttonDown = false;
        f.pane->Fill_AttachmentList(kKey);
        QCOMPARE(f.opens, 1);
        QCOMPARE(f.count, QStringLiteral("1"));
        // A missing copy: nothing to measure, no time.
        QCOMPARE(f.pane->items()[0].sizeText, QStringLiteral("0字节"));
        QCOMPARE(f.pane->items()[0].timeText, QString());
        QCOMPARE(f.pane->items()[0].type, QStringLiteral("TXT"));

        // A stored name in another letter case than its file (a package
        // written on Windows) still finds the file.
        writeFile(f.attachment("20240101010101222.txt"), "abc");
        CurrentDB.execute("INSERT INTO tblAttachment (ForeignKey, FileName, FileTitle) VALUES (?, '20240101010101222.TXT', 'u')",
                          {kKey});
        f.pane->Fill_AttachmentList(kKey);
        QCOMPARE(f.pane->items()[1].sizeText, QStringLiteral("3字节"));
    }

    void closeButtonAndMenuItem()
    {
        Fixture f;
        f.clickButton("ClosePane");
        QCOMPARE(f.closes, QList<bool>{true});
        // The popup comes at the right button's release, over an empty list too.
        QTest::mouseClick(f.list()->viewport(), Qt::RightButton, {}, QPoint(20, 20));
        QTRY_VERIFY(f.pane->mnuLvAttachment->isVisible());
        f.pane->mnuLvAttachment_Close->trigger();
        QCOMPARE(f.closes, (QList<bool>{true, false}));
    }

    void columnClickSortsAsTextAndStays()
    {
        Fixture f;
        f.chosen = {f.file("nine.txt", QByteArray(9 * 1024, 'n')), f.file("ten.txt", QByteArray(10 * 1024, 't')),
                    f.file("b.txt", "b")};
        f.clickButton("AttatchFile");
        QHeaderView* header = f.list()->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
        QStringList sizes;
        for (const auto& item : f.pane->items())
            sizes << item.sizeText;
        QCOMPARE(sizes, (QStringList{"10.00KB", "1字节", "9.00KB"}));
        // A later fill keeps the order.
        f.pane->Fill_AttachmentList(kKey);
        QCOMPARE(f.pane->items()[2].sizeText, QStringLiteral("9.00KB"));
    }

    void iconsOnePerTypeAtMost150()
    {
        Fixture f;
        SysMode = EditMode::AddNew;
        QStringList paths{f.file("tool.exe", "MZ"), f.file("a.txt", "a"), f.file("b.txt", "b")};
        for (int i = 0; i < AttachmentIcons::kMaxPictures; ++i)
            paths << f.file(QStringLiteral("f%1.x%1").arg(i), "x");
        f.pane->AddFilesToAttachmentList(paths);
        const auto keyOf = [&](int row) { return AttachmentPane::iconKeyOf(f.list()->topLevelItem(row)); };
        QCOMPARE(keyOf(0), QStringLiteral("IcoEXE"));
        QCOMPARE(keyOf(1), QStringLiteral("IcoTXT"));
        QCOMPARE(keyOf(2), QStringLiteral("IcoTXT"));
        QCOMPARE(f.pane->imgList.count(), AttachmentIcons::kMaxPictures);
        QCOMPARE(keyOf(3), QStringLiteral("IcoX0"));
        QCOMPARE(keyOf(f.list()->topLevelItemCount() - 1), QStringLiteral("Default"));
    }
};

QTEST_MAIN(TestAttachPane)
#include "tst_attachpane.moc"
