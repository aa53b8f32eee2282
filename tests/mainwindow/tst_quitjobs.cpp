// The program ended while a job runs: the main window's ✕ (which a window
// manager delivers to the held window too) or the floating window's 退出系统.
// The quit question names the job; 是 stops it, the job says how it ended,
// leaves nothing it staged, and only then does the program end.
#include "../publish/PublishFixture.h"
#include "app/mainwindow/frmMain.h"
#include "capture/CaptureCommands.h"
#include "capture/frmFloatWindow.h"
#include "capture/frmImportFiles.h"
#include "capture/frmSaveOptions.h"
#include "catalog/CategoryTree.h"
#include "controls/commandbutton/CommandButton.h"
#include "core/AppPaths.h"
#include "core/dbmanager/frmDbManage.h"
#include "core/tray/ExitRoutine.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "exchange/JobFeed.h"
#include "exchange/PackageExport.h"
#include "exchange/frmExportXML.h"
#include "exchange/frmImportXML.h"
#include "platform/FileOps.h"
#include "platform/MainHold.h"
#include "platform/browser/DocScheme.h"
#include "publish/frmExportCHM.h"
#include "publish/frmPubDisk.h"
#include "publish/frmPubWeb.h"

#include <QAbstractButton>
#include <QAction>
#include <QPushButton>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest>

#include <atomic>

using namespace vnk;
using namespace publishtest;

namespace {

const QString kQuit = QStringLiteral("真要退出吗？");

struct Fixture : Project {
    MessageBoxes boxes{vbOK};
    QTemporaryDir place;
    frmMain w;
    int ended = 0;

    explicit Fixture(bool realBoxes = false)
    {
        if (realBoxes)
            setMsgBoxHandler({});
        // The viewer as the build stages it; a stand-in when it is not built.
        if (!QFileInfo::exists(DiskViewerProgram()))
            writeFile(PublishDiskFolder() + QStringLiteral("/Zeph_DuvU2.0"), "viewer program");
        // 是 to the quit question, 否 to opening a folder, OK to the rest.
        boxes.answerFor = [](const MsgBoxRequest& r) {
            if (r.prompt.contains(kQuit))
                return int(vbYes);
            return (r.style & 0x7) == vbYesNo ? int(vbNo) : int(vbOK);
        };
        SetDefaultConfig();
        SysSettings.LastProject = name;
        w.setEndProgram([this] { ++ended; });
        w.resize(1000, 700);
        w.Form_Load();
        w.show();
        w.menus.mnuFloatWindowSwitcher->trigger();
    }

    // The ✕ of the main window, as the window system delivers it.
    void closeMain()
    {
        QCloseEvent e;
        QApplication::sendEvent(w.windowHandle(), &e);
    }

    // 退出系统 on the floating window's popup, clicked.
    void exitFromFloatWindow()
    {
        frmFloatWindow* fw = floatWindowOf(&w);
        QVERIFY(fw && fw->isVisible());
        QTest::mousePress(fw->Image1, Qt::RightButton, {}, fw->Image1->rect().center());
        QTest::mouseRelease(fw->Image1, Qt::RightButton, {}, fw->Image1->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(fw->mnuBrowser->isVisible(), 60000);
        QTest::mouseClick(fw->mnuBrowser, Qt::LeftButton, {},
                          fw->mnuBrowser->actionGeometry(fw->mnuBrowser_Unload).center());
    }

    void quit(const QString& way)
    {
        if (way == QLatin1String("close"))
            closeMain();
        else
            exitFromFloatWindow();
    }

    void selectNode(const QString& key)
    {
        w.TreeView->expandAll();
        QTreeWidgetItem* item = w.TreeView->nodeByKey(key);
        QVERIFY(item);
        w.TreeView->scrollToItem(item);
        QTest::mouseClick(w.TreeView->viewport(), Qt::LeftButton, {}, w.TreeView->visualItemRect(item).center());
        QCOMPARE(w.TreeView->selectedKey(), key);
    }

    template <class Window>
    static Window* shown()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<Window*>(top); window && window->isVisible())
                return window;
        return nullptr;
    }

    // Hidden names a job writes beside its target or into the project.
    QStringList staged() const
    {
        QStringList found;
        for (const QString& dir : {place.path(), folder, ProjectAttachmentFolder(name)})
            for (const QFileInfo& f : sortedEntries(dir))
                if (f.fileName().startsWith(QLatin1Char('.')))
                    found << f.filePath();
        return found;
    }
};

// The wizard's pages as a user goes through them: the place typed, then the
// last page and its job button.
template <class Wizard>
void startWizard(Fixture& f, Wizard* w)
{
    clickOn(w->Label1.at(1));
    typeText(w->txtLocation, f.place.path() + QLatin1Char('/'));
    clickOn(w->Label1.at(w->lastStep()));
    clickOn(w->cmdFinish);
    QVERIFY(w->isPublishing());
}


// The boxes shown now.
QList<QMessageBox*> visibleBoxes()
{
    QList<QMessageBox*> shown;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
            shown << box;
    return shown;
}

void press(QMessageBox* box, const QString& caption)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == caption)
            QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

} // namespace

class TestQuitJobs : public QObject {
    Q_OBJECT
private slots:
    void quitWhileAJobRuns_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("told");
        const QList<std::array<QString, 3>> kinds = {
            {"disk", "光盘版发布", "发布已停止，没有留下未完成的内容："},
            {"web", "网络版发布", "发布已停止，没有留下未完成的内容："},
            {"ebook", "导出电子书", "电子书制作已停止，没有生成电子书。"},
            {"export", "导出数据", "导出作业已停止，没有生成数据交换文件。"},
            {"import", "导入数据", "导入作业已停止，项目没有任何改变。"},
        };
        for (const auto& [kind, job, told] : kinds)
            for (const QString way : {"close", "float"})
                QTest::newRow(qPrintable(kind + QLatin1Char(' ') + way)) << kind << way << job << told;
    }

    void quitWhileAJobRuns()
    {
        QFETCH(QString, kind);
        QFETCH(QString, way);
        QFETCH(QString, job);
        QFETCH(QString, told);
        Fixture f;
        QVERIFY(f.w.isEnabled());
        const QString out = f.place.path() + QStringLiteral("/");
        qsizetype asked = -1; // where the quit question stands among the boxes
        // The quit comes in the middle of the job; a second close on its heels
        // is not asked again.
        auto quitNow = [&] {
            QVERIFY(MainHold::of(&f.w)->jobNames().contains(job));
            asked = f.boxes.seen.size();
            f.quit(way);
            f.closeMain();
        };

        if (kind == QLatin1String("disk") || kind == QLatin1String("web")) {
            if (kind == QLatin1String("disk")) {
                f.w.menus.System_Publish_Disk->trigger();
                startWizard(f, Fixture::shown<frmPubDisk>());
            } else {
                f.w.menus.System_Publish_Web->trigger();
                startWizard(f, Fixture::shown<frmPubWeb>());
            }
            quitNow();
        } else if (kind == QLatin1String("ebook")) {
            f.selectNode(QStringLiteral("C01"));
            f.w.menus.Data_ExportCHM->trigger();
            frmExportCHM* window = Fixture::shown<frmExportCHM>();
            QVERIFY(window);
            typeText(window->InPath, out);
            clickOn(window->cmdExport);
            QVERIFY(window->isExporting());
            quitNow();
        } else {
            if (kind == QLatin1String("import")) {
                // A package of category 01 to import, made by the export window.
                f.selectNode(QStringLiteral("C01"));
                f.w.menus.Data_ExportData->trigger();
                auto* ex = f.w.findChild<frmExportXML*>();
                QVERIFY(ex);
                typeText(ex->InPath, out);
                clickOn(ex->cmdExport);
                QTRY_VERIFY_WITH_TIMEOUT(f.w.isEnabled(), 60000);
                QVERIFY(QFileInfo::exists(out + QStringLiteral("文学.ZIP")));
            }
            // The job runs inside the click: its first step asks for the quit
            // and goes on once the quit has been asked.
            bool once = false;
            setJobStepHook([&] {
                if (std::exchange(once, true))
                    return;
                QMetaObject::invokeMethod(qApp, quitNow, Qt::BlockingQueuedConnection);
            });
            if (kind == QLatin1String("export")) {
                f.selectNode(QStringLiteral("C01"));
                f.w.menus.Data_ExportData->trigger();
                auto* ex = f.w.findChild<frmExportXML*>();
                QVERIFY(ex);
                typeText(ex->InPath, out + QStringLiteral("again/"));
                QDir().mkpath(out + QStringLiteral("again"));
                clickOn(ex->cmdExport);
            } else {
                f.selectNode(QStringLiteral("C"));
                f.w.menus.Data_ImportData->trigger();
                QTRY_VERIFY_WITH_TIMEOUT(f.w.findChild<frmImportXML*>(), 60000);
                auto* im = f.w.findChild<frmImportXML*>();
                typeText(im->InPath, out + QStringLiteral("文学.ZIP"));
                clickOn(im->cmdImport);
            }
            setJobStepHook({});
            QVERIFY(once);
        }

        QTRY_COMPARE_WITH_TIMEOUT(f.ended, 1, 60000);
        QVERIFY(asked >= 0);
        const QStringList prompts = f.boxes.prompts().mid(asked);
        // Asked once, naming the job; then the job's own word of its end.
        QCOMPARE(prompts.value(0), QStringLiteral("「%1」正在进行。真要退出吗？退出将停止它。").arg(job));
        QCOMPARE(prompts.filter(kQuit).size(), 1);
        QCOMPARE(prompts.size(), 2);
        QVERIFY2(prompts.value(1).startsWith(told), qPrintable(prompts.join(QLatin1Char('|'))));
        // Nothing staged is left, and no half-made result.
        QCOMPARE(f.staged(), QStringList());
        for (const QString& result : {QStringLiteral("书库.DSK"), QStringLiteral("书库.WEB"), QStringLiteral("文学.CHM"),
                                      QStringLiteral("again/文学.ZIP")})
            QVERIFY2(!QFileInfo::exists(out + result), qPrintable(result));
        if (kind == QLatin1String("import")) {
            Database db;
            QVERIFY(db.open(ProjectDatabaseFile(f.name), Database::Mode::ReadOnly));
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM tblCategory WHERE substr(ClassID, 1, 2) = '00'")).toInt(), 0);
        }
        // The exit routine ran after the job: settings written, databases closed.
        QVERIFY(QFileInfo::exists(ConfigFilePath()));
        QVERIFY(!CurrentDB.isOpen());
        QVERIFY(!MainHold::of(&f.w)->hasJobs());
    }

    // One question at a time, with real boxes: a job that ends while the
    // quit question is open makes it untrue. The question is withdrawn, the
    // job's word is said, and the question is asked again as things stand;
    // the program ends after 是 to that one.
    void aJobEndingUnderTheQuitQuestionWaitsForIt()
    {
        Fixture f(true);
        f.w.menus.System_Publish_Disk->trigger();
        QPointer<frmPubDisk> wizard = Fixture::shown<frmPubDisk>();
        QVERIFY(wizard);
        // Stopped at once by the program's exit, the job could not end by itself.
        QStringList seen;
        bool alone = false, stacked = false;
        QTimer script;
        script.setInterval(20);
        connect(&script, &QTimer::timeout, this, [&] {
            const QList<QMessageBox*> boxes = visibleBoxes();
            stacked = stacked || boxes.size() > 1;
            if (boxes.size() != 1)
                return;
            QMessageBox* box = boxes.first();
            if (seen.isEmpty() || seen.last() != box->text())
                seen << box->text();
            if (box->text().contains(kQuit)) {
                // Left open while the job runs: its end withdraws it.
                if (wizard && wizard->isPublishing())
                    return;
                alone = true;
                press(box, QStringLiteral("是"));
            } else if (box->text().contains(QStringLiteral("发布作业完成"))) {
                press(box, QStringLiteral("否")); // no folder opened
            }
        });
        startWizard(f, wizard.data());
        script.start();
        f.exitFromFloatWindow();
        QTRY_COMPARE_WITH_TIMEOUT(f.ended, 1, 60000);
        QVERIFY(alone);
        QVERIFY(!stacked);
        // The question that named the job was not answered: its end is told
        // as any end (the quit was not confirmed), then the quit is asked
        // as things stand.
        QCOMPARE(seen, QStringList({QStringLiteral("「光盘版发布」正在进行。真要退出吗？退出将停止它。"),
                                    QStringLiteral(" 发布作业完成！是否打开目标文件夹？"), kQuit}));
        QVERIFY(QFileInfo::exists(f.place.path() + QStringLiteral("/书库.DSK/Database/database.mdb")));
        QCOMPARE(f.staged(), QStringList());
    }

    // A package job that ends under the quit question, with real boxes: the
    // job waits at its first record until the question stands over it, then
    // runs to its end. The question that named it goes at once, though the
    // window's wait for the job cannot return under it: the clock of the
    // status bar stops, the busy pointer goes, nothing names the job as
    // running, and the quit is asked again as things stand. After 否 the job
    // tells its end, the window closes and the main window is given back.
    void aPackageJobEndingUnderTheQuitQuestion_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("done");
        QTest::newRow("import") << "import" << "导入数据" << "导入作业完成！";
        QTest::newRow("export") << "export" << "导出数据" << "导出作业完成！";
    }

    void aPackageJobEndingUnderTheQuitQuestion()
    {
        QFETCH(QString, kind);
        QFETCH(QString, job);
        QFETCH(QString, done);
        Fixture f(true);
        const QString out = f.place.path() + QStringLiteral("/");
        const bool importing = kind == QLatin1String("import");
        if (importing) {
            Database db;
            QVERIFY(db.open(ProjectDatabaseFile(f.name)));
            ExportJob package;
            package.attachmentFolder = ProjectAttachmentFolder(f.name);
            package.workFolder = f.place.path() + QStringLiteral("/work");
            package.packagePath = out + QStringLiteral("文学.ZIP");
            package.selection.code = QStringLiteral("01");
            QCOMPARE(int(ExportXMLDB(db, package).status), int(ExportResult::Ok));
        }
        const QString named = QStringLiteral("「%1」正在进行。真要退出吗？退出将停止它。").arg(job);

        std::atomic<bool> asked{false};
        bool once = false;
        setJobStepHook([&] {
            if (std::exchange(once, true))
                return;
            // The ✕ of the main window, as the window system delivers it.
            QMetaObject::invokeMethod(&f.w, [&f] { f.closeMain(); }, Qt::QueuedConnection);
            asked.wait(false);
        });
        QPointer<ExchangeWindow> window;
        QStringList seen;
        struct {
            bool taken = false, running = true, named = true, busy = true;
            QString clock;
        } again;
        QString clockAtEnd, stepAtEnd;
        bool stuck = false;
        QElapsedTimer namedFor, againFor;
        QTimer script;
        script.setInterval(20);
        connect(&script, &QTimer::timeout, this, [&] {
            const QList<QMessageBox*> boxes = visibleBoxes();
            if (boxes.size() != 1 || !window)
                return;
            QMessageBox* box = boxes.first();
            if (seen.isEmpty() || seen.last() != box->text())
                seen << box->text();
            if (box->text() == named) {
                if (!namedFor.isValid())
                    namedFor.start();
                asked = true;
                asked.notify_all();
                // A bound that fails the test: the job ends in a moment.
                if (namedFor.elapsed() > 60000) {
                    stuck = true;
                    press(box, QStringLiteral("否"));
                }
            } else if (box->text() == kQuit) {
                if (!againFor.isValid()) {
                    againFor.start();
                    again.clock = window->panel(4);
                    return;
                }
                // Left open for more than two turns of the status bar's
                // clock, which would have moved were it running.
                if (againFor.elapsed() < 600)
                    return;
                again.taken = true;
                again.running = window->isRunning();
                again.named = !MainHold::of(&f.w)->runningJobs().isEmpty();
                again.busy = window->cursor().shape() == Qt::BusyCursor;
                again.clock = again.clock == window->panel(4) ? again.clock : QStringLiteral("moved");
                press(box, QStringLiteral("否"));
            } else if (box->text().contains(done)) {
                clockAtEnd = window->panel(4);
                stepAtEnd = window->panel(1);
                press(box, importing ? QStringLiteral("确定") : QStringLiteral("否"));
            }
        });
        script.start();
        if (importing) {
            f.selectNode(QStringLiteral("C"));
            f.w.menus.Data_ImportData->trigger();
            auto* im = f.w.findChild<frmImportXML*>();
            QVERIFY(im);
            window = im;
            typeText(im->InPath, out + QStringLiteral("文学.ZIP"));
            clickOn(im->cmdImport);
        } else {
            f.selectNode(QStringLiteral("C01"));
            f.w.menus.Data_ExportData->trigger();
            auto* ex = f.w.findChild<frmExportXML*>();
            QVERIFY(ex);
            window = ex;
            typeText(ex->InPath, out);
            clickOn(ex->cmdExport);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!window, 60000);
        setJobStepHook({});
        QVERIFY2(!stuck, "the question naming the job stayed after its end");
        QVERIFY(again.taken);
        QVERIFY(!again.running);
        QVERIFY(!again.named);
        QVERIFY(!again.busy);
        QCOMPARE(again.clock, clockAtEnd);
        // Under the box that tells the end, the window no longer shows its last step.
        QCOMPARE(stepAtEnd, done);
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen.value(0), named);
        QCOMPARE(seen.value(1), kQuit);
        QVERIFY2(seen.value(2).contains(done), qPrintable(seen.join(QLatin1Char('|'))));
        QTRY_VERIFY_WITH_TIMEOUT(f.w.isEnabled(), 60000);
        QCOMPARE(f.ended, 0);
        QVERIFY(!MainHold::of(&f.w)->hasJobs());
        if (importing)
            QCOMPARE(CurrentDB.scalar(QStringLiteral("SELECT Category FROM tblCategory WHERE ClassID = '00'")).toString(),
                     QStringLiteral("文学.ZIP"));
        else
            QVERIFY(QFileInfo::exists(out + QStringLiteral("文学.ZIP")));
    }

    // What the question says of the jobs at work (a job the quit waits for
    // marked "wait:") and of what is unsaved.
    void questionWording_data()
    {
        QTest::addColumn<QStringList>("jobs");
        QTest::addColumn<QStringList>("lost");
        QTest::addColumn<QString>("question");
        const QString capture = QStringLiteral("「保存选项」中捕获的内容");
        QTest::newRow("nothing") << QStringList{} << QStringList{} << kQuit;
        QTest::newRow("two stopped") << QStringList{"导出数据", "批量导入"} << QStringList{}
                                     << QStringLiteral("「导出数据」、「批量导入」正在进行。真要退出吗？退出将停止它们。");
        QTest::newRow("waited") << QStringList{"wait:数据库管理"} << QStringList{}
                                << QStringLiteral("「数据库管理」正在进行。真要退出吗？退出将等待它完成。");
        QTest::newRow("both") << QStringList{"wait:数据库管理", "导出数据"} << QStringList{}
                              << QStringLiteral("「导出数据」、「数据库管理」正在进行。真要退出吗？退出将停止「导出数据」，并等待「数据库管理」完成。");
        QTest::newRow("unsaved") << QStringList{"导出数据"} << QStringList{capture}
                                 << QStringLiteral("「导出数据」正在进行。真要退出吗？退出将停止它。"
                                                   "「保存选项」中捕获的内容尚未保存，退出将丢弃它。");
    }

    void questionWording()
    {
        QFETCH(QStringList, jobs);
        QFETCH(QStringList, lost);
        QFETCH(QString, question);
        QList<MainHold::Job> running;
        for (const QString& job : jobs)
            running << MainHold::Job{job.startsWith("wait:") ? job.mid(5) : job, {}, job.startsWith("wait:")};
        QCOMPARE(ExitQuestion(running, lost), question);
    }

    // 退出 while the capture's save dialog is open: the question says the
    // captured content is not saved and will be dropped.
    void quitWithTheCaptureUnsaved()
    {
        Fixture f;
        frmFloatWindow* fw = floatWindowOf(&f.w);
        QVERIFY(fw && fw->isVisible());
        fw->browserCaption = [] { return QStringLiteral("页 - 浏览器"); };
        QMimeData selection;
        selection.setHtml(QStringLiteral("<p>选中的部分</p>"));
        const QPoint at = fw->Image1->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &selection, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(fw->Image1, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &selection, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(fw->Image1, &drop);
        QTRY_VERIFY_WITH_TIMEOUT(fw->saveDialog() && fw->saveDialog()->isVisible(), 60000);
        const qsizetype asked = f.boxes.seen.size();
        f.closeMain();
        QTRY_COMPARE_WITH_TIMEOUT(f.ended, 1, 60000);
        QCOMPARE(f.boxes.prompts().mid(asked).value(0),
                 QStringLiteral("真要退出吗？「保存选项」中捕获的内容尚未保存，退出将丢弃它。"));
    }

    // The batch import, whose window is another's: once it holds the main
    // window as a job, the quit stops it as it stops the others.
    void quitWhileABatchImportRuns_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("close") << "close";
        QTest::newRow("float") << "float";
    }

    void quitWhileABatchImportRuns()
    {
        QFETCH(QString, way);
        Fixture f;
        const QString docs = f.place.path() + QStringLiteral("/docs");
        for (int i = 0; i < 300; ++i)
            QVERIFY(writeFile(docs + QStringLiteral("/d%1.txt").arg(i, 3, 10, QLatin1Char('0')),
                              QByteArray("Title ") + QByteArray::number(i) + "\nbody"));
        f.selectNode(QStringLiteral("C01"));
        f.w.menus.Data_ImportFiles->trigger();
        frmImportFiles* wiz = f.w.findChild<frmImportFiles*>();
        QVERIFY(wiz);
        clickOn(wiz->cmdNext);
        clickOn(wiz->cmdNext);
        QSignalSpy searched(wiz, &frmImportFiles::searchFinished);
        typeText(wiz->icboDirs, docs);
        QTRY_VERIFY_WITH_TIMEOUT(!searched.isEmpty() && wiz->cmdBrowse->isEnabled(), 60000);
        wiz->lvwList->findChild<QAction*>(QStringLiteral("mnuList_CheckAll"))->trigger();
        clickOn(wiz->cmdNext);
        clickOn(wiz->cmdNext);
        QCOMPARE(wiz->currentStep(), 4);

        QSignalSpy finished(wiz, &frmImportFiles::importFinished);
        quitOnceAJobHolds(f, way, [&] { clickOn(wiz->cmdStart2Import); }, [&] { return !finished.isEmpty(); },
                          QStringLiteral("批量导入"));
    }

    // The database manager's backup, whose window is another's, likewise.
    void quitWhileADatabaseJobRuns_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("close") << "close";
        QTest::newRow("float") << "float";
    }

    void quitWhileADatabaseJobRuns()
    {
        QFETCH(QString, way);
        Fixture f;
        f.w.menus.System_DbManage->trigger();
        frmDbManage* manager = Fixture::shown<frmDbManage>();
        QVERIFY(manager);
        QSignalSpy finished(manager, &frmDbManage::jobFinished);
        // A backup cannot stop halfway: the question says the quit waits for it.
        quitOnceAJobHolds(f, way, [&] { clickOn(manager->cmdBackupDB); }, [&] { return !finished.isEmpty(); },
                          QStringLiteral("数据库管理"), QStringLiteral("退出将等待它完成。"));
        // A stopped backup leaves no part of a copy beside the database.
        for (const QFileInfo& file : sortedEntries(ProjectDatabaseFolder(f.name)))
            QVERIFY2(!file.fileName().contains(QStringLiteral("part")), qPrintable(file.fileName()));
    }

private:
    // Starts a job of another's window with `start`; the quit comes by `way`
    // as soon as the job holds the main window. Skipped where that job ends
    // without holding it as a job.
    void quitOnceAJobHolds(Fixture& f, const QString& way, const std::function<void()>& start,
                           const std::function<bool()>& jobEnded, const QString& kind,
                           const QString& what = QStringLiteral("退出将停止它。"))
    {
        QString job;
        qsizetype asked = -1;
        QTimer watch;
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (!MainHold::of(&f.w)->hasJobs())
                return;
            watch.stop();
            job = MainHold::of(&f.w)->jobNames().join(QLatin1Char(','));
            asked = f.boxes.seen.size();
            f.quit(way);
            f.closeMain();
        });
        watch.start();
        start();
        QTRY_VERIFY_WITH_TIMEOUT(!job.isEmpty() || jobEnded(), 120000);
        if (job.isEmpty())
            QSKIP(qPrintable(kind + QStringLiteral(" does not hold the main window as a job here.")));
        QTRY_COMPARE_WITH_TIMEOUT(f.ended, 1, 120000);
        const QStringList prompts = f.boxes.prompts().mid(asked);
        QCOMPARE(prompts.value(0), QStringLiteral("「%1」正在进行。真要退出吗？%2").arg(job, what));
        QCOMPARE(prompts.filter(kQuit).size(), 1);
        QVERIFY2(prompts.size() >= 2, qPrintable(prompts.join(QLatin1Char('|')))); // its outcome, told
        QCOMPARE(f.staged(), QStringList());
        QVERIFY(!CurrentDB.isOpen());
    }
};

int main(int argc, char** argv)
{
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    TestQuitJobs test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_quitjobs.moc"
