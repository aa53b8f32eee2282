#include "exchange/frmImportXML.h"

#include "catalog/CategoryCodes.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "controls/commandbutton/CommandButton.h"
#include "core/AppPaths.h"
#include "core/RecordTotal.h"
#include "core/RunState.h"
#include "core/util/FileMan.h"
#include "exchange/PackageImport.h"
#include "exchange/Unzip.h"
#include "platform/Database.h"
#include "platform/FileNames.h"
#include "platform/FileOps.h"
#include "platform/Forms.h"
#include "platform/FileDialogs.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>

namespace vnk {

frmImportXML* frmImportXML::Open(QWidget* mainWindow, CategoryTree* tree, RecordList* list)
{
    auto* w = new frmImportXML(mainWindow, tree, list);
    w->showOwned();
    return w;
}

frmImportXML::frmImportXML(QWidget* mainWindow, CategoryTree* tree, RecordList* list)
    : ExchangeWindow(mainWindow, 6390, 3450)
    , m_tree(tree)
    , m_list(list)
{
    setObjectName(QStringLiteral("frmImportXML"));
    browseZipFile = [](QWidget* owner) {
        // One package at a time: a list of several would name no file.
        return ChooseFileToOpen(owner, QStringLiteral("打开"), QStringLiteral("VNK 数据包 (*.zip *.ZIP *.Zip)"));
    };

    Image1->setGeometry(twipsRect(45, 45, 1965, 3465).intersected(QRect(0, 0, width(), height())));
    frame1 = new QGroupBox(QStringLiteral("文件位置："), this);
    frame1->setGeometry(twipsRect(2055, 60, 4335, 2895));
    InPath = new QLineEdit(frame1);
    InPath->setGeometry(twipsRect(105, 330, 3495, 270));
    InPath->setStyleSheet(QStringLiteral("background: white;"));
    cmdBrowseInPath = addButton(frame1, QStringLiteral("···   "), 3660, 330, 465, 285);

    Frame2 = new QFrame(this);
    Frame2->setGeometry(twipsRect(2070, 0, 4335, 2985));
    Frame2->hide();
    txtMessage = new QPlainTextEdit(Frame2);
    txtMessage->setGeometry(twipsRect(105, 135, 4110, 2760));
    txtMessage->setReadOnly(true);
    txtMessage->setStyleSheet(QStringLiteral("background: %1;").arg(colorFromNumber(0x00E0E0E0).name()));
    txtMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    cmdImport = addButton(this, QStringLiteral("确定   "), 4110, 3120, 1005, 330);
    cmdCancel = addButton(this, QStringLiteral("取消   "), 5265, 3120, 1005, 330);
    ProgressBar1->setGeometry(twipsRect(30, 3195, 3615, 180));

    connect(cmdBrowseInPath, &CommandButton::Click, this, &frmImportXML::BrowseZipFile);
    connect(cmdImport, &CommandButton::Click, this, &frmImportXML::cmdImport_Click);
    connect(cmdCancel, &CommandButton::Click, this, &QWidget::close);
    connect(InPath, &QLineEdit::textChanged, this, [this] { cmdImport->setEnabled(true); });
    Form_Load();
}

void frmImportXML::Form_Load()
{
    setWindowTitle(QStringLiteral("导入 VNK 数据交换文件…"));
    cmdImport->setEnabled(false);
    setPanel(1, QStringLiteral("Import VNK Data..."));
    setPanel(2, QStringLiteral("0/0"));
    setPanel(3, QStringLiteral("0 %"));
    setPanel(4, QStringLiteral("0.00s"));
}

void frmImportXML::BrowseZipFile()
{
    const QString path = browseZipFile(this);
    if (!path.isEmpty())
        InPath->setText(path);
}

void frmImportXML::showLines(const QStringList& lines)
{
    txtMessage->moveCursor(QTextCursor::End);
    txtMessage->insertPlainText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    txtMessage->moveCursor(QTextCursor::End);
}

void frmImportXML::cmdImport_Click()
{
    if (isRunning())
        return;
    const QString path = InPath->text().trimmed();
    if (!path.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)) {
        MsgBox(QStringLiteral("请选择扩展名为 ZIP 的数据交换文件！"), vbOKOnly, QStringLiteral("Velnomark"), this);
        return;
    }
    // This import's own work folder, gone when the import ends.
    const auto work = MakeJobFolder(QStringLiteral("import"));
    if (!work->isValid()) {
        MsgBox(QStringLiteral("无法创建工作文件夹：") + SystemReasonText(work->errorString()), vbExclamation, QStringLiteral("Velnomark"), this);
        return;
    }
    frame1->hide();
    Frame2->show();
    txtMessage->clear();
    cmdImport->setEnabled(false);
    cmdBrowseInPath->setEnabled(false);
    beginJob(QStringLiteral("导入数据"), QStringLiteral("s"), txtMessage);

    ImportJob job;
    job.packagePath = path;
    job.attachmentFolder = ProjectAttachmentFolder(SysSettings.LastProject);
    job.workFolder = work->path() + QStringLiteral("/package");
    job.containerCode = NewCategoryID.toString();
    job.containerName = StripPath(path);
    JobFeed& feed = this->feed();
    job.onUnzip = [&feed](qint64 done, qint64 total) {
        feed.bar(total > 0 ? done * 1000 / total : 0, 1000);
        return !feed.stopRequested();
    };
    job.stopped = [&feed] { return feed.stopRequested(); };
    // Reading and checking a large document takes a while before the first
    // record can be counted: its bytes drive the bar meanwhile.
    job.onRead = [&feed](qint64 done, qint64 total, qint64 items) {
        if (done == 0 && items == 0)
            feed.line(QStringLiteral("正在读取并检查 XMLDB.XML……"));
        feed.bar(total > 0 ? std::min<qint64>(done, total) * 1000 / total : 0, 1000);
        feed.status(QStringLiteral("正在读取并检查 XMLDB.XML：已检查 %1 条记录").arg(items));
    };
    job.onFiles = [&feed](qint64 done, qint64 total, bool committed) {
        feed.status(committed ? QStringLiteral("正在放入附件文件……")
                              : QStringLiteral("正在放入附件文件 %1/%2").arg(done).arg(total));
    };
    job.onCount = [&feed](qint64 n) {
        if (n == 0)
            return; // categories only: nothing to count
        feed.bar(0, n);
        feed.title(QStringLiteral("Total ") + QString::number(n) + QStringLiteral(" Records."));
        feed.line(QStringLiteral("共找到 ") + QString::number(n) + QStringLiteral(" 条记录。"));
    };
    job.onItem = [&feed](qint64 i, qint64 n, const QString& title) {
        feed.line(title.toUpper());
        feed.status(QStringLiteral("Importing file NO. %1 of %2").arg(i).arg(n));
        feed.step(i, n);
        return !feed.stopRequested();
    };
    // The password box belongs to the window's thread; the job waits for it.
    job.passwordPrompt = [this](QString& password) {
        bool given = false;
        QMetaObject::invokeMethod(this, [&] { given = AskUnzipPassword(password); }, Qt::BlockingQueuedConnection);
        return given;
    };
    // The rows go in over a connection of the job's own. The window's own
    // keeps no read open meanwhile: the lists it last read are read through,
    // and an open read would hold the job's commit back.
    CurrentRS.close();
    CategoryRS.close();
    ImportResult result;
    const QString database = CurrentDB.path();
    runBesideJob([&] {
        Database db;
        // A package of records the project has changes thousands of its
        // pages: their journal goes out in large writes.
        if (!db.open(database, Database::Mode::ReadWrite, Database::JournalWrites::Gathered)) {
            result.status = ImportResult::DatabaseFailed;
            result.message = QStringLiteral("无法打开项目数据库，没有导入任何内容。\n") + db.lastError();
            return;
        }
        result = ImportPackage(db, job);
    });

    if (result.ok()) {
        RunImport(job.containerCode, result.filesNotMoved);
        return;
    }
    if (result.status == ImportResult::Stopped) {
        showNothingDone(QStringLiteral("导入作业已停止。"), 0);
        MsgBox(result.message, vbInformation, QStringLiteral("Velnomark"), this);
        Form_Unload();
        return;
    }
    // Nothing was changed: back to the path, to choose another package,
    // with the caption and panels of a window that has imported nothing.
    showNothingDone(QStringLiteral("没有导入任何内容。"), 0);
    MsgBox(result.message, vbExclamation, QStringLiteral("Velnomark"), this);
    jobTold();
    ProgressBar1->hide();
    Frame2->hide();
    frame1->show();
    Form_Load();
    cmdImport->setEnabled(true);
    cmdBrowseInPath->setEnabled(true);
    InPath->setFocus(Qt::OtherFocusReason);
}

void frmImportXML::RunImport(const QString& containerCode, const QStringList& filesNotMoved)
{
    // The rows went in over the job's own connection: the total shown with
    // every listing is read again.
    RecountRecords();
    if (m_tree)
        m_tree->Fill_TreeCategories();
    setWindowTitle(QStringLiteral("列表文件已全部导入 ：）"));
    // Every row and file is in: the last step no longer stands in panel 1.
    setPanel(1, QStringLiteral("导入作业完成！"));
    QString done = QStringLiteral("导入作业完成！");
    if (!filesNotMoved.isEmpty())
        done += QStringLiteral("\n\n有 %1 个文件未能放入附件文件夹：\n").arg(filesNotMoved.size())
            + filesNotMoved.mid(0, 10).join(QLatin1Char('\n'));
    MsgBox(done, vbInformation, QStringLiteral("Velnomark"), this);
    QPointer<CategoryTree> tree = m_tree;
    QPointer<RecordList> list = m_list;
    Form_Unload();
    if (tree) {
        tree->setFocus();
        tree->selectKey(kRootKey + containerCode);
    }
    if (list)
        list->Fill_ListView(0, QString());
}

} // namespace vnk
