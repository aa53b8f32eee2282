#include "core/dbmanager/frmDbManage.h"

#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/dbmanager/DbManager.h"
#include "core/dbmanager/ProjectWriters.h"
#include "platform/Forms.h"

#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vnk {

namespace {
QLabel* boxLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFrameShape(QFrame::Box);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(twipsToPixels(600));
    return label;
}

QWidget* page(QWidget* top, QLabel* note, QPushButton* button, QPushButton* second = nullptr)
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    if (top)
        layout->addWidget(top, 1);
    // Room for a job's report of several lines: the report and the box
    // above it share the page.
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    note->setMinimumHeight(note->fontMetrics().lineSpacing() * 4 + 4);
    layout->addWidget(note, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    if (second)
        row->addWidget(second);
    row->addWidget(button);
    layout->addLayout(row);
    return w;
}
} // namespace

frmDbManage* frmDbManage::showFor(QWidget* mainWindow, std::function<bool()> mayCloseProject)
{
    const QList<frmDbManage*> managers =
        mainWindow ? mainWindow->findChildren<frmDbManage*>(QString(), Qt::FindDirectChildrenOnly) : QList<frmDbManage*>();
    for (frmDbManage* open : managers) {
        // A closed one is on its way out: it is not shown again.
        if (!open->isVisible())
            continue;
        open->setMayCloseProject(mayCloseProject);
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* w = new frmDbManage(mainWindow);
    w->setMayCloseProject(std::move(mayCloseProject));
    w->show();
    return w;
}

frmDbManage::frmDbManage(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("frmDbManage"));
    setWindowTitle(QStringLiteral(" Database Management"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(twipsToPixels(5400), twipsToPixels(5100));

    tabstrp = new QTabWidget(this);
    lblDB[0] = boxLabel(this);
    lblDB[2] = boxLabel(this);
    for (QLabel*& l : Label1) {
        l = new QLabel(this);
        l->setTextFormat(Qt::PlainText); // file names and reports come from the disk
        l->setWordWrap(true);
    }
    File1 = new QListWidget(this);
    cmdBackupDB = new QPushButton(QStringLiteral("备份数据库"), this);
    cmdRestoreDB = new QPushButton(QStringLiteral("恢复数据库"), this);
    cmdCompactDB = new QPushButton(QStringLiteral("压缩数据库"), this);
    cmdRepairDB = new QPushButton(QStringLiteral("修复数据库"), this);
    cmdRepairDB->setObjectName(QStringLiteral("cmdRepairDB"));
    picTabContainer[0] = page(lblDB[0], Label1[0], cmdBackupDB);
    picTabContainer[1] = page(File1, Label1[1], cmdRestoreDB);
    picTabContainer[2] = page(lblDB[2], Label1[2], cmdCompactDB, cmdRepairDB);
    tabstrp->addTab(picTabContainer[0], QStringLiteral("备份"));
    tabstrp->addTab(picTabContainer[1], QStringLiteral("恢复"));
    tabstrp->addTab(picTabContainer[2], QStringLiteral("压缩"));
    tabstrp->tabBar()->setTabData(0, QStringLiteral("TsDataBackup"));
    tabstrp->tabBar()->setTabData(1, QStringLiteral("TsDataRestore"));
    tabstrp->tabBar()->setTabData(2, QStringLiteral("TsDataCompact"));

    prgJob = new QProgressBar(this);
    prgJob->setRange(0, 100);
    prgJob->setVisible(false);
    CmdTabClose = new QPushButton(QStringLiteral("退 出"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(prgJob, 1);
    bottom->addStretch(0);
    bottom->addWidget(CmdTabClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabstrp, 1);
    layout->addLayout(bottom);

    Label1[0]->setText(QStringLiteral("以日期命名备份当前数据库"));
    Label1[2]->setText(QStringLiteral("压缩与修复当前数据库"));
    if (databaseJobsAvailable()) {
        fillBackupList(true);
    } else {
        // Without an open project there is no database to work on.
        for (QLabel* l : Label1)
            l->setText(QStringLiteral("当前没有打开的项目，无法管理数据库。"));
        cmdBackupDB->setEnabled(false);
        cmdRestoreDB->setEnabled(false);
        cmdCompactDB->setEnabled(false);
        cmdRepairDB->setEnabled(false);
    }
    tabstrp->setCurrentIndex(0);

    m_runner = new DbJobRunner(this);
    connect(m_runner, &DbJobRunner::progress, prgJob, &QProgressBar::setValue);
    connect(m_runner, &DbJobRunner::finished, this, &frmDbManage::jobDone);

    connect(cmdBackupDB, &QPushButton::clicked, this, &frmDbManage::cmdBackupDB_Click);
    connect(cmdRestoreDB, &QPushButton::clicked, this, &frmDbManage::cmdRestoreDB_Click);
    connect(cmdCompactDB, &QPushButton::clicked, this, &frmDbManage::cmdCompactDB_Click);
    connect(cmdRepairDB, &QPushButton::clicked, this, &frmDbManage::cmdRepairDB_Click);
    // The folder may have changed behind the window (a backup copied in or
    // removed by another program): the list is read again whenever the user
    // comes back to it.
    connect(tabstrp, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            refreshBackupList();
    });
    connect(File1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Label1[1]->setText(item->text()); });
    connect(CmdTabClose, &QPushButton::clicked, this, &QDialog::accept);
}

bool frmDbManage::isBusy() const
{
    return m_runner->isRunning() || m_inJob || m_asking;
}

// The backups as the folder holds them now: a backup made in this window is
// offered for a restore at once.
void frmDbManage::fillBackupList(bool withCount)
{
    File1->clear();
    File1->addItems(listBackups(DBPath));
    if (withCount)
        Label1[1]->setText(QStringLiteral("找到 ") + QString::number(File1->count())
                       + QStringLiteral(" 个备份，请选择要恢复的数据库。"));
}

// The list as the folder holds it now, read again only when it differs: the
// selected backup stays selected while it is there, and the count is told
// again when the list changed.
void frmDbManage::refreshBackupList()
{
    if (isBusy() || !databaseJobsAvailable())
        return;
    const QStringList now = listBackups(DBPath);
    QStringList shown;
    for (int i = 0; i < File1->count(); ++i)
        shown << File1->item(i)->text();
    if (now == shown)
        return;
    const QListWidgetItem* current = File1->currentItem();
    const QString selected = current && current->isSelected() ? current->text() : QString();
    fillBackupList(true);
    if (selected.isEmpty())
        return;
    if (QListWidgetItem* again = File1->findItems(selected, Qt::MatchExactly).value(0)) {
        File1->setCurrentItem(again);
        Label1[1]->setText(selected);
        return;
    }
    // The chosen one went: the page says so where the choice was shown.
    Label1[1]->setText(QStringLiteral("备份文件 ") + selected + QStringLiteral(" 已不在数据库文件夹中（可能已被移走或删除）。\n")
                       + Label1[1]->text());
}

// A job reloads the project when it ends: what the editor holds unsaved is
// asked about before the database closes, and a window that writes into the
// project is closed first. Another job holding the main
// window may be using the database: the manager waits for it.
bool frmDbManage::mayStartJob()
{
    // A window that writes into the project would find its database closed.
    if (const QStringList writers = ShownProjectWriters(); !writers.isEmpty()) {
        MsgBox(QStringLiteral("“") + writers.join(QStringLiteral("”、“"))
                   + QStringLiteral("”窗口正在使用项目数据库，请先关闭后再管理数据库。"),
               vbExclamation, {}, this);
        return false;
    }
    if (m_mainWindow) {
        const QStringList others = MainHold::of(m_mainWindow)->jobNames();
        if (!others.isEmpty()) {
            MsgBox(QStringLiteral("“") + others.join(QStringLiteral("”、“"))
                       + QStringLiteral("”正在进行，请在其完成后再管理数据库。"),
                   vbExclamation, {}, this);
            return false;
        }
    }
    if (!m_mayCloseProject)
        return true;
    const QPointer<frmDbManage> self(this);
    m_asking = true;
    const bool go = m_mayCloseProject();
    if (!self)
        return false;
    m_asking = false;
    return go;
}

QLabel* frmDbManage::labelOf(Job job) const
{
    switch (job) {
    case Job::Restore: return Label1[1];
    case Job::Compact:
    case Job::Repair: return Label1[2];
    default: return Label1[0];
    }
}

void frmDbManage::setBusy(bool busy)
{
    const bool available = databaseJobsAvailable();
    for (QPushButton* b : {cmdBackupDB, cmdRestoreDB, cmdCompactDB, cmdRepairDB})
        b->setEnabled(!busy && available);
    CmdTabClose->setEnabled(!busy);
    prgJob->setValue(0);
    prgJob->setVisible(busy);
}

void frmDbManage::startJob(Job job, const QString& backupName)
{
    if (m_runner->isRunning() || m_asking)
        return;
    // A job chained to the end of another (the copy or repair of a damaged
    // database) finds the database closed and the main window held already.
    if (m_inJob && !databaseJobsAvailable()) {
        endJob(false, job);
        return;
    }
    if (!m_inJob) {
        if (!databaseJobsAvailable() || !mayStartJob() || m_runner->isRunning() || !databaseJobsAvailable())
            return;
        m_inJob = true;
        m_databaseClosed = true;
        // A job of the database cannot be stopped halfway: the program's
        // quit waits for it, and hears its outcome.
        m_jobHold = Hold(m_mainWindow,
                         MainHold::Job{QStringLiteral("数据库管理"),
                                       [self = QPointer<frmDbManage>(this)] {
                                           if (self)
                                               self->m_quitWaits = true;
                                       },
                                       true},
                         this);
    }
    m_jobHold.setJobEnded(false);
    // Every database of the window's thread closes before a file is touched;
    // the job opens its own connection on its own thread.
    emit databaseClosed();
    CloseAllDB();
    m_job = job;
    m_restoreName = backupName;
    setBusy(true);
    const QString folder = DBPath;
    // The page's box names the file the job works on.
    if (job != Job::Restore)
        (labelOf(job) == Label1[0] ? lblDB[0] : lblDB[2])->setText(QStringLiteral("database.mdb"));
    std::function<JobResult(FileJob&)> body;
    switch (job) {
    case Job::Backup: body = [folder](FileJob& j) { return BackupDatabase(folder, j); }; break;
    case Job::BackupAsIs: body = [folder](FileJob& j) { return BackupAsIs(folder, j); }; break;
    case Job::Restore: body = [folder, backupName](FileJob& j) { return RestoreDatabase(folder, backupName, j); }; break;
    case Job::Compact: body = [folder](FileJob& j) { return CompactDatabase(folder, j); }; break;
    case Job::Repair: body = [folder](FileJob& j) { return RepairDatabase(folder, j); }; break;
    case Job::None: endJob(false, job); return;
    }
    labelOf(job)->setText(QStringLiteral("正在处理，请稍候……"));
    m_runner->start(folder, std::move(body));
}

void frmDbManage::jobDone(const JobResult& result, bool damaged)
{
    // Its outcome is told next: the quit waits for that, but no longer
    // names the job as running.
    m_jobHold.setJobEnded();
    const Job job = m_job;
    m_job = Job::None;
    prgJob->setVisible(false);
    QLabel* label = labelOf(job);
    if (result && job == Job::Restore) {
        restoreDone(result);
        return;
    }
    if (result) {
        switch (job) {
        case Job::Backup:
        case Job::BackupAsIs:
            lblDB[0]->setText(QStringLiteral("Database/") + result.message);
            Label1[0]->setText(QStringLiteral("数据库备份作业已完成"));
            break;
        default: label->setText(result.message); break;
        }
        endJob(true, job);
        return;
    }
    label->setText(result.message);
    // A damaged database cannot be compacted: what is left can still be
    // saved, as it is or rebuilt.
    QString offer;
    Job next = Job::None;
    if (damaged && job == Job::Backup) {
        offer = QStringLiteral("数据库已损坏，无法压缩后备份。是否将数据库文件按原样复制为备份 ")
                + asIsBackupFileName(QDate::currentDate()) + QStringLiteral("？");
        next = Job::BackupAsIs;
    } else if (damaged && job == Job::Compact) {
        offer = QStringLiteral("数据库已损坏，无法压缩。是否修复数据库？\n修复将读出损坏文件中仍可读取的全部数据，"
                               "建立新的数据库；损坏的原文件保留在数据库文件夹中。");
        next = Job::Repair;
    }
    const QPointer<frmDbManage> self(this);
    if (next != Job::None) {
        const int answer = MsgBox(result.message + QStringLiteral("\n\n") + offer, vbQuestion | vbYesNo, {}, this);
        if (!self)
            return;
        if (answer == vbYes) {
            startJob(next);
            return;
        }
    } else {
        // Told before the project opens again: what the open says of the
        // file (a damage, a question) comes after the failure it follows.
        // The main window stays held until the project is open.
        MsgBox(result.message, result.icon, {}, this);
        if (!self)
            return;
    }
    endJob(false, job);
}

// A restored database counts as restored once the project opens on it;
// otherwise the database it replaced is put back and opened again, and the
// user hears which backup could not be opened and why.
void frmDbManage::restoreDone(const JobResult& result)
{
    const QPointer<frmDbManage> self(this);
    m_databaseClosed = false;
    const bool opened = !SysSettings.LastProject.isEmpty() && Load_DB();
    if (opened && FinishRestore(DBPath, true)) {
        m_reopenFailed = false;
        emit databaseReopened(true);
        if (!self)
            return;
        Label1[1]->setText(result.message);
        endJob(true, Job::Restore);
        return;
    }
    QString why = LoadDbError();
    why.replace(QDir::toNativeSeparators(QDir(DBPath).filePath(QStringLiteral("database.mdb"))),
                QStringLiteral("备份 ") + m_restoreName);
    QString putBack;
    const bool back = FinishRestore(DBPath, false, &putBack);
    const QString message = QStringLiteral("恢复失败：备份 ") + m_restoreName + QStringLiteral(" 无法作为项目数据库打开（")
                            + why + QStringLiteral("）。")
                            + (back ? QStringLiteral("当前数据库未作改动。")
                                    : QStringLiteral("原数据库无法放回（") + putBack + QStringLiteral("）。"));
    m_databaseClosed = true;
    reopen();
    if (!self)
        return;
    Label1[1]->setText(message);
    MsgBox(message, vbCritical, {}, this);
    if (!self)
        return;
    endJob(false, Job::Restore);
}

// The project is opened again and the job's outcome was told: the main
// window goes back to the user.
void frmDbManage::endJob(bool ok, Job job)
{
    if (m_databaseClosed) {
        const QPointer<frmDbManage> self(this);
        reopen();
        if (!self)
            return;
    }
    // A restore's report stays where the count of backups was.
    fillBackupList(job != Job::Restore);
    // A failure was told in a box already; a success only on the page,
    // which goes with the program.
    if (m_quitWaits && ok && job != Job::None) {
        m_quitWaits = false;
        const QPointer<frmDbManage> self(this);
        MsgBox(labelOf(job)->text(), vbInformation, {}, this);
        if (!self)
            return;
    }
    m_quitWaits = false;
    m_inJob = false;
    setBusy(false);
    m_jobHold.release();
    emit jobFinished(ok);
}

void frmDbManage::cmdBackupDB_Click()
{
    startJob(Job::Backup);
}

void frmDbManage::cmdRestoreDB_Click()
{
    if (isBusy() || !databaseJobsAvailable())
        return;
    QListWidgetItem* item = File1->currentItem();
    if (!item || !item->isSelected())
        return;
    const QString backup = item->text();
    // The backup chosen may have gone since the list was read: the user
    // hears so, and the list shows what is there.
    const auto gone = [this, &backup] {
        if (listBackups(DBPath).contains(backup))
            return false;
        const QPointer<frmDbManage> self(this);
        MsgBox(missingBackupText(backup), vbExclamation, {}, this);
        if (self)
            refreshBackupList();
        return true;
    };
    if (gone())
        return;
    const QPointer<frmDbManage> self(this);
    const int answer = MsgBox(QStringLiteral("恢复将以备份 ") + backup + QStringLiteral(" 替换当前数据库 database.mdb，是否继续？"),
                              vbQuestion | vbYesNo | vbDefaultButton2, {}, this);
    if (!self || answer != vbYes || isBusy() || gone())
        return;
    startJob(Job::Restore, backup);
}

void frmDbManage::cmdCompactDB_Click()
{
    startJob(Job::Compact);
}

void frmDbManage::cmdRepairDB_Click()
{
    if (isBusy() || !databaseJobsAvailable())
        return;
    if (MsgBox(QStringLiteral("修复将读出数据库中仍可读取的全部数据，建立新的数据库 database.mdb；"
                              "原文件保留在数据库文件夹中。是否继续？"),
               vbQuestion | vbYesNo | vbDefaultButton2, {}, this)
        != vbYes)
        return;
    startJob(Job::Repair);
}

// Opens the project's database again after a job, once; says so when it
// cannot. The pages then show the database as it is now.
bool frmDbManage::reopen()
{
    if (!m_databaseClosed && !m_reopenFailed)
        return true;
    m_databaseClosed = false;
    bool ok = true;
    if (!SysSettings.LastProject.isEmpty()) {
        const QPointer<frmDbManage> self(this);
        ok = Load_DB();
        if (!ok)
            MsgBox(QStringLiteral("无法打开项目数据库：") + LoadDbError(), vbCritical, {}, this);
        if (!self)
            return false;
    }
    m_reopenFailed = !ok;
    emit databaseReopened(ok);
    return ok;
}

bool frmDbManage::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        refreshBackupList();
    return QDialog::event(event);
}

void frmDbManage::closeEvent(QCloseEvent* event)
{
    // A job is never cut off: the window waits for it.
    if (isBusy()) {
        event->ignore();
        return;
    }
    // Tried once more at the close, not again at every close step.
    if (m_reopenFailed) {
        reopen();
        m_reopenFailed = false;
    }
    if (m_mainWindow)
        m_mainWindow->activateWindow();
    QDialog::closeEvent(event);
}

void frmDbManage::done(int result)
{
    if (isBusy())
        return;
    // Tried once more at the close, not again at every close step.
    if (m_reopenFailed) {
        reopen();
        m_reopenFailed = false;
    }
    if (m_mainWindow)
        m_mainWindow->activateWindow();
    QDialog::done(result);
    if (testAttribute(Qt::WA_DeleteOnClose))
        deleteLater();
}

} // namespace vnk
