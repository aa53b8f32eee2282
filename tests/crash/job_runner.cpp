// A long write a user can start, run in a process of its own so that a test
// can kill it in the middle. It opens the project as the program does and
// calls what the windows call. Lines on standard output tell the test how
// far it got:
//   ready        the project is open; the job starts on a line "go" on stdin
//   paused       the job stands in its progress report until killed
//   committed N  N documents of a batch import are committed (each kept
//                as an attachment too)
//   box <text>   a message box the job showed (answered with OK)
//   done OK|FAIL the job ended (it was not killed)
// Usage: job_runner <project> move|deltree|emptybin|import <zip>|batch <folder>
//                   |backup|compact|restore <backup name>|export <folder>
//                   |attach <file>[|<file>...] [pause]
// "attach" adds the files to record 20240101000000000 with the attachment
// pane's 添加附件; its pause: 1 in the first file's copy, 2 once the first
// copy is whole, 3 once its row is written (before its rename).
// VELNOMARK_HOME names the data folder. "export" clicks through the export
// window of category 01 into <folder>; with pause 1 it stands still while
// XMLDB.XML goes into the package, with pause 2 the program is ended there
// as its exit routine ends it (every window closed, then the event loop).
// "disk" and "web" publish the project into <folder> through their wizards
// and stand still halfway; "ebook" makes the e-book of category 01 there
// (the test gives it a compiler that waits).
// "import" stands still at record <pause>; at 100000 + n once n of the
// package's files are set beside the project's, at 200000 once the rows
// are committed and before the files take their places, at 300000 once
// the first file it replaces is set aside, before the new one is in.
#include "capture/BatchImport.h"
#include "capture/DocumentText.h"
#include "catalog/CatalogStore.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "core/WorkJournal.h"
#include "core/dbmanager/DbManager.h"
#include "core/tray/ExitRoutine.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "controls/commandbutton/CommandButton.h"
#include "exchange/PackageImport.h"
#include "exchange/JobFeed.h"
#include "exchange/frmExportXML.h"
#include "platform/FileOps.h"
#include "platform/CopyBeside.h"
#include "platform/Forms.h"
#include "publish/frmExportCHM.h"
#include "publish/frmPubDisk.h"
#include "publish/frmPubWeb.h"
#include "records/attachments/AttachmentPane.h"
#include "records/attachments/AttachmentStore.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QToolBar>
#include <QtTest>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>

using namespace vnk;

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Stops the job where it stands until the test kills the process.
[[noreturn]] void standStill()
{
    say(QStringLiteral("paused"));
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    std::_Exit(3); // the test went away without killing: no normal end either
}

// A progress report that stops the job at `pauseAt` percent or later.
std::function<void(int)> pauseAt(int percent)
{
    return [percent](int p) {
        if (p >= percent && p < 100)
            standStill();
    };
}

bool runJob(const QStringList& args)
{
    const QString op = args.value(2);
    const QString arg = args.value(3);
    const int pause = args.value(4, QStringLiteral("-1")).toInt();
    if (op == QLatin1String("export")) {
        // As a user does it: the window of category 01, the folder typed,
        // a click on its button.
        QWidget main;
        auto* tree = new CategoryTree(&main);
        auto* list = new RecordList(&main);
        tree->setRecordList(list);
        list->setCategoryTree(tree);
        main.show();
        tree->Fill_TreeCategories();
        if (pause == 1 || pause == 2)
            setJobStatusHook([pause, &main](const QString& status) {
                if (!status.contains(QStringLiteral("XMLDB.XML")))
                    return;
                say(QStringLiteral("zipping"));
                if (pause == 1)
                    standStill();
                // The program ends while the job writes its last member; the
                // job goes on until it hears the stop.
                std::atomic<bool> ended{false};
                QMetaObject::invokeMethod(qApp, [&] {
                    UnloadAllForms(&main, {});
                    ended = true;
                });
                while (!ended)
                    QThread::msleep(10);
            });
        QPointer<frmExportXML> window = frmExportXML::Open(&main, QStringLiteral("C01"), QStringLiteral("分类"));
        window->InPath->setFocus();
        window->InPath->selectAll();
        QTest::keyClicks(window->InPath, arg + QLatin1Char('/'));
        // The export runs and ends (with its message box) inside the click.
        QTest::mouseClick(window->cmdExport, Qt::LeftButton, {}, window->cmdExport->rect().center());
        return true;
    }
    if (op == QLatin1String("disk") || op == QLatin1String("web")) {
        QWidget main;
        main.show();
        frmPubWizard* wizard = op == QLatin1String("disk") ? static_cast<frmPubWizard*>(frmPubDisk::Open(&main))
                                                           : static_cast<frmPubWizard*>(frmPubWeb::Open(&main));
        wizard->txtLocation->setText(arg + QLatin1Char('/'));
        QObject::connect(wizard->ProgressBar1, &QProgressBar::valueChanged, [](int value) {
            if (value >= 50 && value < 99)
                standStill();
        });
        wizard->stepLabelClick(wizard->lastStep());
        QTest::mouseClick(wizard->cmdFinish, Qt::LeftButton);
        QPointer<frmPubWizard> alive = wizard;
        while (alive && alive->isPublishing())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return true;
    }
    if (op == QLatin1String("ebook")) {
        QWidget main;
        auto* tree = new CategoryTree(&main);
        main.show();
        tree->Fill_TreeCategories();
        tree->selectKey(QStringLiteral("C01"));
        QPointer<frmExportCHM> window = frmExportCHM::Open(&main, tree);
        window->InPath->setText(arg + QLatin1Char('/'));
        QTest::mouseClick(window->cmdExport, Qt::LeftButton, {}, window->cmdExport->rect().center());
        while (window && window->isExporting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return true;
    }
    if (op == QLatin1String("attach")) {
        if (pause == 1)
            setCopyBesideStepHook([] { standStill(); });
        else if (pause == 2 || pause == 3)
            setAttachmentStoreHook([pause](StoreStep step) {
                if (step == (pause == 2 ? StoreStep::Copied : StoreStep::RowWritten))
                    standStill();
            });
        QWidget main;
        auto* pane = new AttachmentPane(&main);
        pane->chooseFiles = [arg] { return arg.split(QLatin1Char('|')); };
        main.resize(800, 200);
        main.show();
        SysSettings.LastItem = CurrentDB.scalar(QStringLiteral("SELECT ID FROM tblMain WHERE IDKey = '20240101000000000'")).toString();
        SysMode = EditMode::View;
        QAction* add = pane->tbrAttachment->findChild<QAction*>(QStringLiteral("AttatchFile"));
        QTest::mouseClick(pane->tbrAttachment->widgetForAction(add), Qt::LeftButton);
        return pane->pendingCount() == 0;
    }
    if (op == QLatin1String("move")) {
        // The drop of category 01 on category 02, as the tree does it.
        const QString target = QStringLiteral("0201");
        return checkCategoryMove(CurrentDB, QStringLiteral("01"), target) == MoveCheck::Ok
               && moveCategorySubtree(CurrentDB, QStringLiteral("01"), target);
    }
    if (op == QLatin1String("deltree"))
        return deleteCategorySubtree(CurrentDB, QStringLiteral("01"));
    if (op == QLatin1String("emptybin"))
        return emptyRecycleBin(CurrentDB, ProjectAttachmentFolder(SysSettings.LastProject)).ok;
    if (op == QLatin1String("import")) {
        const auto work = MakeJobFolder(QStringLiteral("import"));
        ImportJob job;
        job.packagePath = arg;
        job.attachmentFolder = ProjectAttachmentFolder(SysSettings.LastProject);
        job.workFolder = work->path() + QStringLiteral("/package");
        job.containerCode = QStringLiteral("03");
        job.containerName = QStringLiteral("包");
        job.onItem = [pause](qint64 number, qint64, const QString&) {
            if (pause >= 0 && pause < 100000 && number >= pause)
                standStill();
            return true;
        };
        job.onFiles = [pause](qint64 done, qint64, bool committed) {
            if ((committed && pause == 200000) || (!committed && pause >= 100000 && pause < 200000 && done >= pause - 100000))
                standStill();
        };
        if (pause == 300000)
            setMoveStagedHook([](const QString&) { standStill(); });
        return ImportPackage(CurrentDB, job).ok();
    }
    if (op == QLatin1String("batch")) {
        BatchImportOptions options;
        options.prefix = QStringLiteral("04");
        options.rootFolder = arg;
        options.userName = QStringLiteral("writer");
        options.attachmentFolder = ProjectAttachmentFolder(SysSettings.LastProject);
        BatchImporter importer(CurrentDB, options);
        if (!importer.prepareCategory())
            return false;
        importer.commit();
        int n = 0;
        // [pause] = document number * 10 + step: the job stands still at
        // that step of that document (or the first after it).
        if (pause >= 0)
            importer.stepHook = [&n, pause](BatchImporter::Step step) {
                if (n >= pause / 10 && int(step) == pause % 10)
                    standStill();
            };
        for (const QFileInfo& file : sortedEntries(arg, QDir::Files)) {
            if (!importer.importDocument(file.filePath(), ReadDocumentText(file.filePath())))
                return false;
            if (++n % 20 == 0) {
                importer.commit();
                say(QStringLiteral("committed %1").arg(n));
            }
        }
        importer.commit();
        return true;
    }
    // The database manager's jobs run with the project's connections closed.
    CloseAllDB();
    FileJob job;
    if (pause >= 0)
        job.progress = pauseAt(pause);
    const QString folder = DBPath;
    if (op == QLatin1String("backup"))
        return BackupDatabase(folder, job).ok;
    if (op == QLatin1String("compact"))
        return CompactDatabase(folder, job).ok;
    if (op == QLatin1String("restore"))
        return RestoreDatabase(folder, arg, job).ok;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    setMsgBoxHandler([](const MsgBoxRequest& request) {
        say(QStringLiteral("box ") + QString(request.prompt).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        return int(vbOK);
    });
    SetDefaultConfig();
    SysSettings.LastProject = args.value(1);
    DBPath = DatabaseFolderWithSlash(SysSettings.LastProject);
    if (!Load_DB()) {
        say(QStringLiteral("refused ") + LoadDbError());
        return 2;
    }
    say(QStringLiteral("ready"));
    std::string line;
    if (!std::getline(std::cin, line))
        return 2;
    say(runJob(args) ? QStringLiteral("done OK") : QStringLiteral("done FAIL"));
    return 0;
}
