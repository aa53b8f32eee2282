#include "capture/frmImportFiles.h"

#include "capture/BatchImport.h"
#include "capture/CategoryPicker.h"
#include "catalog/CategoryCodes.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "controls/commandbutton/CommandButton.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/util/Browse.h"
#include "platform/Database.h"
#include "platform/Forms.h"
#include "platform/MainHold.h"
#include "platform/WaitBeside.h"
#include "platform/convert/DocumentConverter.h"
#include "platform/OwnedWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTreeWidget>

#include <atomic>
#include <memory>
#include <mutex>

namespace vnk {

namespace {

const QStringList kStepLabels = {QStringLiteral("开始"), QStringLiteral("选择文件类型"), QStringLiteral("选择文件夹"),
                                 QStringLiteral("导入选项"), QStringLiteral("完成")};
constexpr quint32 kStepOn = 0x0000FF00;
constexpr quint32 kStepOff = 0x00C0C0C0;
constexpr quint32 kHintBar = 0x00D0FFFF;
// The main record list is refilled at most this often while the import runs.
constexpr int kListRefreshMs = 500;
// Documents written in one go at most.
constexpr int kWriteGroup = 100;
// A message names at most this many files; the rest are counted.
constexpr int kNamedAtMost = 10;

QLabel* hintBar(QWidget* parent, const QString& text, const QRect& place)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(place);
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, colorFromNumber(kHintBar));
    pal.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(pal);
    return l;
}

} // namespace

frmImportFiles* frmImportFiles::Open(const CaptureHost& host)
{
    auto* w = new frmImportFiles(host);
    if (host.mainWindow) {
        const QRect owner = host.mainWindow->frameGeometry();
        w->move(owner.center() - QPoint(w->width() / 2, w->height() / 2));
    }
    ShowOverOwner(w, host.mainWindow);
    return w;
}

frmImportFiles::frmImportFiles(const CaptureHost& host)
    : QWidget(host.mainWindow, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                                   | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_host(host)
{
    setObjectName(QStringLiteral("frmImportFiles"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(mapFont(QStringLiteral("宋体"), 9));
    setFixedSize(twipsToPixels(7215), twipsToPixels(4635));
    browseFolder = [](QWidget* owner) { return BrowseForFolder(owner, QStringLiteral("选定开始进行搜索的文件夹。")); };
    buildStepPanel();
    buildPages();

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(twipsRect(0, 4110, 7215, 30));
    auto button = [this](const QString& name, const QString& caption, int left) {
        auto* b = new CommandButton(this);
        b->setObjectName(name);
        b->setCaption(caption);
        b->setGeometry(twipsRect(left, 4200, 1155, 345));
        return b;
    };
    cmdBack = button(QStringLiteral("cmdBack"), QStringLiteral("< 上一步"), 3480);
    cmdNext = button(QStringLiteral("cmdNext"), QStringLiteral("下一步 >"), 4695);
    cmdCancel = button(QStringLiteral("cmdCancel"), QStringLiteral("取消"), 5970);
    cmdBack->setEnabled(false);
    connect(cmdNext, &CommandButton::Click, this, &frmImportFiles::cmdNext_Click);
    connect(cmdBack, &CommandButton::Click, this, &frmImportFiles::cmdBack_Click);
    connect(cmdCancel, &CommandButton::Click, this, &QWidget::close);
    Form_Load();
}

void frmImportFiles::buildStepPanel()
{
    picMenu = new QWidget(this);
    picMenu->setObjectName(QStringLiteral("picMenu"));
    picMenu->setGeometry(twipsRect(0, 0, 2175, 4000));
    picMenu->setAutoFillBackground(true);
    QPalette pal = picMenu->palette();
    pal.setColor(QPalette::Window, colorFromNumber(0x00400000));
    picMenu->setPalette(pal);
    // The thin line that joins the markers.
    auto* joint = new QFrame(picMenu);
    joint->setGeometry(twipsRect(322, 600, 15, 2800));
    joint->setStyleSheet(QStringLiteral("background: #808080;"));
    for (int i = 0; i < 5; ++i) {
        const int top = 450 + i * 700;
        shpStart[i] = new QLabel(picMenu);
        shpStart[i]->setObjectName(QStringLiteral("shpStart%1").arg(i));
        shpStart[i]->setGeometry(twipsRect(200, top, 255, 255));
        Label1[i] = new QLabel(kStepLabels[i], picMenu);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        Label1[i]->setGeometry(twipsRect(600, top - 15, 1500, 300));
        QPalette lp = Label1[i]->palette();
        lp.setColor(QPalette::WindowText, Qt::white);
        Label1[i]->setPalette(lp);
    }
}

void frmImportFiles::buildPages()
{
    for (int i = 0; i < 5; ++i) {
        picStart[i] = new QWidget(this);
        picStart[i]->setObjectName(QStringLiteral("picStart%1").arg(i));
        picStart[i]->setGeometry(twipsRect(2200, 0, 5000, 4000));
        picStart[i]->setVisible(i == 0);
    }

    // Step 0: the target.
    QWidget* p = picStart[0];
    Label3 = new QLabel(QStringLiteral("欢迎使用 VNK 导入文件向导 ！"), p);
    QFont bold = font();
    bold.setBold(true);
    Label3->setFont(bold);
    Label3->setGeometry(twipsRect(120, 150, 4800, 300));
    Label8 = new QLabel(p);
    Label8->setObjectName(QStringLiteral("Label8"));
    Label8->setTextFormat(Qt::PlainText);
    Label8->setGeometry(twipsRect(120, 510, 4800, 300));
    TreeView = new CategoryPicker(p);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setGeometry(twipsRect(120, 870, 4800, 2640));
    connect(TreeView, &CategoryPicker::NodeClick, this, &frmImportFiles::Treeview_NodeClick);
    hintBar(p, QStringLiteral(" 选择目标节点，点击 下一步 继续。"), twipsRect(120, 3600, 4800, 300));

    // Step 1: the file types.
    auto* types = new QGroupBox(QStringLiteral("选择文件类型"), picStart[1]);
    types->setGeometry(twipsRect(120, 150, 4800, 3700));
    auto* typesText = new QLabel(QStringLiteral("选择需要导入的文件类型。"), types);
    typesText->setGeometry(twipsRect(200, 330, 4400, 300));
    List1 = new QListWidget(types);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(twipsRect(200, 720, 4400, 1500));
    for (const QString& text : {QStringLiteral("WORD 文件(*.doc)"), QStringLiteral("HTML 文件(*.htm;*.html)"),
                                QStringLiteral("RTF 文件(*.rtf)"), QStringLiteral("TXT (*.txt)")}) {
        auto* row = new QListWidgetItem(text, List1);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(Qt::Unchecked);
    }

    // Step 2: the folder and the files found.
    buildFilePage(picStart[2]);

    // Step 3: the options.
    auto* options = new QGroupBox(QStringLiteral("导入设置"), picStart[3]);
    options->setGeometry(twipsRect(120, 150, 4800, 3700));
    Option1 = new QRadioButton(QStringLiteral("使用文件默认标题作为文章标题"), options);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option1->setGeometry(twipsRect(240, 450, 4400, 300));
    Option2 = new QRadioButton(QStringLiteral("使用首行有效文字作为文章标题"), options);
    Option2->setObjectName(QStringLiteral("Option2"));
    Option2->setGeometry(twipsRect(240, 870, 4400, 300));
    Option3 = new QRadioButton(QStringLiteral("使用文件名作为文章标题"), options);
    Option3->setObjectName(QStringLiteral("Option3"));
    Option3->setGeometry(twipsRect(240, 1290, 4400, 300));
    Option1->setChecked(true);
    Check1 = new QCheckBox(QStringLiteral("导入文章同时将文件作为附件保存"), options);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setGeometry(twipsRect(240, 1950, 4400, 300));
    Check1->setChecked(true);

    // Step 4: the import.
    auto* done = new QGroupBox(QStringLiteral("完成"), picStart[4]);
    done->setGeometry(twipsRect(120, 150, 4800, 3300));
    cmdStart2Import = new QPushButton(QStringLiteral("开始导入"), done);
    cmdStart2Import->setObjectName(QStringLiteral("cmdStart2Import"));
    cmdStart2Import->setGeometry(twipsRect(240, 360, 1500, 375));
    connect(cmdStart2Import, &QPushButton::clicked, this, &frmImportFiles::cmdStart2Import_Click);
    lblFileName = new QLabel(done);
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    lblFileName->setTextFormat(Qt::PlainText);
    lblFileName->setGeometry(twipsRect(240, 960, 4400, 300));
    ProgressBar1 = new QProgressBar(done);
    ProgressBar1->setGeometry(twipsRect(240, 1320, 4400, 240));
    ProgressBar1->setTextVisible(false);
    ProgressBar2 = new QProgressBar(done);
    ProgressBar2->setGeometry(twipsRect(240, 1680, 4400, 240));
    ProgressBar2->setTextVisible(false);
    lblPerc = new QLabel(done);
    lblPerc->setObjectName(QStringLiteral("lblPerc"));
    lblPerc->setGeometry(twipsRect(240, 2040, 4400, 300));
    lblInfo = new QLabel(done);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setTextFormat(Qt::PlainText);
    lblInfo->setGeometry(twipsRect(240, 2400, 4400, 600));
    lblInfo->setWordWrap(true);
    for (QProgressBar* bar : {ProgressBar1, ProgressBar2})
        bar->setRange(0, 100);
    hintBar(picStart[4], QStringLiteral("点击 开始导入 导入文件。"), twipsRect(120, 3600, 4800, 300));
}

void frmImportFiles::Form_Load()
{
    TreeView->fill(false);
    const QString mainKey = m_host.tree ? m_host.tree->selectedKey() : QString();
    m_mainKeyAtOpen = mainKey;
    QString code = mainKey;
    code.remove(QLatin1Char('C'));
    if (code.size() < 2 || SysSettings.LastNode.isEmpty() || !TreeView->selectKey(mainKey, true))
        TreeView->selectKey(kRootKey);
    m_prefix = TreeView->newChildCode(TreeView->selectedKey());

    setWindowTitle(QStringLiteral("导入文件"));
    lblFileName->hide();
    lblPerc->hide();
    lblInfo->hide();
    ProgressBar1->setValue(0);
    ProgressBar2->setValue(0);
    const QTreeWidgetItem* mainNode = m_host.tree ? m_host.tree->currentItem() : nullptr;
    Label8->setText(QStringLiteral("目标位置：") + (mainNode ? mainNode->text(0) : QString()));
    for (int i = 0; i < List1->count(); ++i)
        List1->item(i)->setCheckState(Qt::Checked);
    MarkImportStep(0);
}

void frmImportFiles::Treeview_NodeClick()
{
    m_prefix = TreeView->newChildCode(TreeView->selectedKey());
    Label8->setText(QStringLiteral("目标位置：") + TreeView->selectedText() + QStringLiteral(" (idprefix: ") + m_prefix
                    + QStringLiteral(" )"));
}

void frmImportFiles::ShowImportPage(int n)
{
    for (int i = 0; i < 5; ++i)
        picStart[i]->setVisible(i == n);
}

void frmImportFiles::MarkImportStep(int n)
{
    m_step = n;
    for (int i = 0; i < 5; ++i) {
        QFont f = Label1[i]->font();
        f.setBold(i == n);
        Label1[i]->setFont(f);
        shpStart[i]->setStyleSheet(QStringLiteral("background: %1; border: 1px solid #202020;")
                                       .arg(colorFromNumber(i == n ? kStepOn : kStepOff).name()));
    }
}

void frmImportFiles::cmdNext_Click()
{
    const int n = std::min(m_step + 1, 4);
    ShowImportPage(n);
    MarkImportStep(n);
    setWindowTitle(QStringLiteral("文件导入向导 - ") + kStepLabels[n]);
    cmdBack->setEnabled(true);
    // The files page goes on once a search has listed files (those of an
    // earlier search count as well).
    if (n == 2)
        cmdNext->setEnabled(lvwList->topLevelItemCount() > 0);
    if (n == 4) {
        cmdNext->setEnabled(false);
        cmdBack->setEnabled(false);
    }
}

void frmImportFiles::cmdBack_Click()
{
    const int n = std::max(m_step - 1, 0);
    ShowImportPage(n);
    MarkImportStep(n);
    setWindowTitle(QStringLiteral("导入文件 - ") + kStepLabels[n]);
    if (n == 0)
        cmdBack->setEnabled(false);
    cmdNext->setEnabled(true);
}

void frmImportFiles::cmdStart2Import_Click()
{
    if (lvwList->topLevelItemCount() == 0) {
        MsgBox(QStringLiteral("没有选择任何文件，请点击“浏览”重新搜索文件"), vbCritical + vbOKOnly,
               QStringLiteral("Velnomark"), this);
        return;
    }
    cmdStart2Import->setEnabled(false);
    StartImport();
}

void frmImportFiles::StartImport()
{
    cmdBack->setEnabled(false);
    cmdNext->setEnabled(false);
    cmdBrowse->setEnabled(false);
    lblFileName->show();
    lblPerc->show();
    lblInfo->show();
    lblFileName->setText(QStringLiteral("正在准备导入文件，请稍候..."));
    m_imported = 0;
    m_started.start();
    m_stop = false;
    ImportSelectedDoc2DB(icboDirs->text());
    if (!m_importing)
        ProgressBar2->setValue(100);
}

// One document read beside the window: reading, converting and the copy
// kept as the attachment run on a thread of their own. A stop ends the copy
// at its next share; a document still being read ends unseen on its
// thread, which then removes its own copy.
struct frmImportFiles::Work {
    std::mutex lock;
    PreparedDocument prepared;
    bool finished = false;
    bool abandoned = false;
    std::atomic<bool> stop{false};
    std::atomic<qint64> done{0}, size{0};

    // Leaves the document: its copy goes, now or when its thread ends.
    void abandon()
    {
        std::lock_guard guard(lock);
        stop = true;
        abandoned = true;
        if (finished && !prepared.partPath.isEmpty())
            QFile::remove(prepared.partPath);
    }
};

// The running import. It owns its connection to the project it started on
// and its hold on the main window; the window's thread never waits inside
// it, so a stop asked from anywhere (the quit included) is answered by the
// job's own end.
struct frmImportFiles::ImportRun {
    explicit ImportRun(const BatchImportOptions& options) : importer(db, options) {}
    Database db;
    BatchImporter importer;
    Hold job;
    int rows = 0;
    int total = 0;
    int next = 0; // the row looked at next
    int failed = 0;
    QStringList notImported;
    bool converterMissing = false;
    // Documents read, written in groups, each in one go with its commit: no
    // write of the job stays open while the window answers, so a record
    // saved meanwhile (the floating window's) never waits on the job's lock.
    struct Pending {
        QString path;
        PreparedDocument prepared;
    };
    QList<Pending> pending;
    std::shared_ptr<Work> work; // the document being read
    QTimer watch;               // its copy's progress, and a stop
};

frmImportFiles::~frmImportFiles()
{
    if (m_run && m_run->work)
        m_run->work->abandon();
}

void frmImportFiles::ImportSelectedDoc2DB(const QString& rootFolder)
{
    const int rows = lvwList->topLevelItemCount();
    if (rows == 0)
        return;
    int total = 0;
    for (int i = 0; i < rows; ++i) {
        if (lvwList->topLevelItem(i)->checkState(0) == Qt::Checked)
            ++total;
    }
    if (total == 0) {
        MsgBox(QStringLiteral("请选择需要添加的文件！"), vbOKOnly, QStringLiteral("Velnomark"), this);
        close();
        return;
    }
    BatchImportOptions options;
    options.prefix = m_prefix;
    options.rootFolder = rootFolder;
    options.titleSource = Option3->isChecked() ? TitleSource::FileName
        : Option2->isChecked()                 ? TitleSource::FirstLine
                                               : TitleSource::DocumentTitle;
    options.keepAsAttachment = Check1->isChecked();
    options.userName = SysSettings.UserName;
    // The job writes into the project open at its start, rows and files,
    // through a connection of its own: whatever the window opens meanwhile.
    options.attachmentFolder = ProjectAttachmentFolder(SysSettings.LastProject);
    auto run = std::make_unique<ImportRun>(options);
    QString why;
    if (!CurrentDB.isOpen() || !run->db.open(CurrentDB.path()) || !run->importer.prepareCategory(&why)) {
        if (why.isEmpty())
            why = run->db.lastError();
        // No code is left below the chosen node (or no project is open):
        // back to the first page to choose another.
        MsgBox(QStringLiteral("无法在所选位置建立导入分类，请选择其他目标节点。\r\n") + why, vbExclamation,
               QStringLiteral("Velnomark"), this);
        cmdStart2Import->setEnabled(true);
        cmdBack->setEnabled(true);
        cmdBrowse->setEnabled(true);
        return;
    }
    // The program waits for the job: its quit and a project switch name it,
    // and a stop is what 取消 does.
    run->job = Hold(m_host.mainWindow,
                    MainHold::Job{QStringLiteral("批量导入"), [self = QPointer<frmImportFiles>(this)] {
                                      if (!self)
                                          return;
                                      self->m_quitAsked = true;
                                      self->close();
                                  }},
                    this);
    run->rows = rows;
    run->total = total;
    run->watch.setInterval(kStopPollMs);
    connect(&run->watch, &QTimer::timeout, this, &frmImportFiles::watchDocument);
    m_run = std::move(run);
    m_importing = true;
    m_importedPrefix = m_prefix;
    m_sinceListRefresh.start();
    m_countedIn = 0;
    importNext();
}

void frmImportFiles::importNext()
{
    ImportRun& run = *m_run;
    while (!m_stop && run.next < run.rows) {
        QTreeWidgetItem* row = lvwList->topLevelItem(run.next++);
        if (!row || row->checkState(0) != Qt::Checked)
            continue;
        const QString name = row->text(0);
        const QString path = row->text(1) + name;
        lblFileName->setText(name);
        ProgressBar1->setValue(0);
        if (run.converterMissing && needsConverter(path)) {
            ++run.failed;
            run.notImported << QDir::toNativeSeparators(path) + QStringLiteral("：") + DocumentConverter::missingMessage();
            continue;
        }
        // The bar shows that it works, and how far a large copy is.
        ProgressBar1->setRange(0, 0);
        auto work = std::make_shared<Work>();
        run.work = work;
        const BatchImportOptions& options = run.importer.options();
        QThread* thread = QThread::create([work, path, titles = options.titleSource, folder = options.attachmentFolder,
                                           storedName = run.importer.reserveStoredName(path)] {
            PreparedDocument prepared = PrepareDocument(
                path, titles, folder, storedName, [work] { return work->stop.load(); },
                [work](qint64 done, qint64 size) {
                    work->done = done;
                    work->size = size;
                });
            std::lock_guard lock(work->lock);
            work->finished = true;
            if (work->abandoned && !prepared.partPath.isEmpty())
                QFile::remove(prepared.partPath);
            else
                work->prepared = std::move(prepared);
        });
        // Work left behind by a stop ends on its own, and its thread goes then.
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        connect(thread, &QThread::finished, this, [this, work, path] {
            if (m_run && m_run->work == work)
                documentPrepared(path);
        });
        run.watch.start();
        thread->start();
        return;
    }
    finishImport();
}

void frmImportFiles::watchDocument()
{
    if (!m_run || !m_run->work)
        return;
    const std::shared_ptr<Work>& work = m_run->work;
    if (work->size > 0) {
        ProgressBar1->setRange(0, 100);
        ProgressBar1->setValue(int(work->done * 100 / work->size));
    }
    if (m_stop) {
        m_run->watch.stop();
        ProgressBar1->setRange(0, 100);
        work->abandon();
        m_run->work.reset();
        finishImport();
    }
}

void frmImportFiles::documentPrepared(const QString& path)
{
    ImportRun& run = *m_run;
    run.watch.stop();
    ProgressBar1->setRange(0, 100);
    const std::shared_ptr<Work> work = std::move(run.work);
    if (m_stop) {
        work->abandon();
        finishImport();
        return;
    }
    PreparedDocument& prepared = work->prepared;
    const DocumentText& doc = prepared.doc;
    if (!doc.ok) {
        // Nothing of another document is ever filed under this one.
        ++run.failed;
        run.notImported << QDir::toNativeSeparators(path) + QStringLiteral("：") + doc.error;
        if (doc.converterMissing) {
            run.converterMissing = true;
            MsgBox(DocumentConverter::missingMessage(), vbExclamation, QStringLiteral("Velnomark"), this);
        }
        importNext();
        return;
    }
    run.pending.append({path, std::move(prepared)});
    const int percent = int(double(m_imported + 1) / run.total * 100);
    if (ProgressBar2->value() < 100)
        ProgressBar2->setValue(percent);
    lblPerc->setText(QString::number(percent) + QLatin1Char('%'));
    ++m_imported;
    lblInfo->setText(QStringLiteral("Total ") + QString::number(m_imported) + QLatin1Char('/') + QString::number(run.total)
                     + QStringLiteral(" Files, ") + QString::number(m_started.elapsed() / 1000.0, 'f', 2)
                     + QStringLiteral(" Seconds."));
    ProgressBar1->setValue(100);
    if (m_sinceListRefresh.elapsed() >= kListRefreshMs || run.pending.size() >= kWriteGroup)
        writePending();
    emit fileImported(m_imported, run.total);
    importNext();
}

void frmImportFiles::writePending()
{
    ImportRun& run = *m_run;
    for (ImportRun::Pending& p : run.pending) {
        QString reason;
        if (run.importer.importPrepared(p.path, p.prepared, &reason) <= 0) {
            ++run.failed;
            --m_imported;
            run.notImported << QDir::toNativeSeparators(p.path) + QStringLiteral("：") + reason;
        }
    }
    run.pending.clear();
    run.importer.commit();
    refreshMainList(run.importer);
}

void frmImportFiles::finishImport()
{
    writePending();
    m_run->db.close();
    m_importing = false;
    ProgressBar2->setValue(100);
    reportFailures(m_run->importer, m_run->failed, m_run->notImported);
    // Stopped by 取消: where the records kept are, so that the user can go
    // on from them or remove them.
    if (m_stop && !m_quitAsked && m_imported < m_run->total) {
        if (const QString kept = m_run->importer.keptText(); !kept.isEmpty())
            MsgBox(kept, vbInformation, QStringLiteral("Velnomark"), this);
    }
    // Stopped for the program's end, the window goes at once: the outcome
    // is said in words before it does.
    if (m_quitAsked)
        MsgBox(m_imported >= m_run->total
                   ? QStringLiteral("批量导入已完成：导入了 %1 个文件。").arg(m_imported)
                   : QStringLiteral("批量导入已停止：导入了 %1 个文件，其余 %2 个没有导入。")
                         .arg(m_imported)
                         .arg(m_run->total - m_imported),
               vbInformation, QStringLiteral("Velnomark"), this);
    // The outcome is told: the program need not wait for the job any more.
    const std::unique_ptr<ImportRun> ended = std::move(m_run);
    ended->job.release();
    emit importFinished(m_imported);
    if (m_closeWhenDone)
        close();
}

void frmImportFiles::refreshMainList(const BatchImporter& importer)
{
    // The records committed so far count in the project's total at once.
    const int committed = m_imported - importer.lostInCommit();
    RecordTotal += committed - m_countedIn;
    m_countedIn = committed;
    m_sinceListRefresh.restart();
    if (m_host.list)
        m_host.list->Fill_ListView(0, QString());
}

void frmImportFiles::reportFailures(const BatchImporter& importer, int failed, const QStringList& notImported)
{
    // Records of a group that could not be committed are not in the project;
    // they are named with the others, with the commit's reason.
    QStringList unwritten = notImported;
    if (const int lost = importer.lostInCommit(); lost > 0) {
        m_imported -= lost;
        failed += lost;
        unwritten << importer.lostDocuments();
    }
    const QStringList& withoutFile = importer.recordsWithoutFile();
    QString info = lblInfo->text();
    if (failed > 0)
        info += QStringLiteral("\r\n") + QString::number(failed) + QStringLiteral(" 个文件未能导入。");
    if (!withoutFile.isEmpty())
        info += QStringLiteral("\r\n") + QString::number(withoutFile.size()) + QStringLiteral(" 篇文章导入时未能保存附件。");
    lblInfo->setText(info);
    if (unwritten.isEmpty() && withoutFile.isEmpty() && failed == 0)
        return;
    // Named, not only counted: the user can mend them and import those again.
    const auto named = [](const QString& heading, const QStringList& lines) {
        if (lines.isEmpty())
            return QString();
        const QStringList shown = lines.mid(0, kNamedAtMost);
        return heading + QStringLiteral("\r\n") + shown.join(QStringLiteral("\r\n"))
               + (lines.size() > shown.size() ? QStringLiteral("\r\n……（共 %1 个）").arg(lines.size()) : QString())
               + QStringLiteral("\r\n\r\n");
    };
    QString text = named(QStringLiteral("以下文章已导入，但文件未能作为附件保存："), withoutFile)
                   + named(QStringLiteral("以下文件未能导入："), unwritten);
    if (unwritten.size() < failed)
        text += QStringLiteral("另有 %1 篇文章未能写入数据库。").arg(failed - unwritten.size());
    MsgBox(text.trimmed(), vbExclamation, QStringLiteral("Velnomark"), this);
}

void frmImportFiles::closeEvent(QCloseEvent* event)
{
    m_stop = true;
    m_searchStop = true;
    if (m_importing || m_searching) {
        // The running job ends at its next step; the window goes after it.
        if (m_importing)
            DocumentConverter::cancel();
        m_closeWhenDone = true;
        event->ignore();
        return;
    }
    if (m_closed) {
        event->accept();
        return;
    }
    m_closed = true;
    if (m_host.tree) {
        m_host.tree->Fill_TreeCategories();
        if (m_imported > 0) {
            // The imported category is shown with its records.
            SysSettings.LastNode = m_importedPrefix;
            m_host.tree->selectKey(kRootKey + m_importedPrefix);
            if (m_host.list)
                m_host.list->Fill_ListView(0, QString());
        } else {
            m_host.tree->selectKey(m_mainKeyAtOpen);
        }
    }
    emit unloaded();
    event->accept();
}

} // namespace vnk
