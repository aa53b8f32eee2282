#include "core/dbmanager/frmDbManage.h"

#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/dbmanager/DbManager.h"
#include "platform/Forms.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vnk {

namespace {
QLabel* boxLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFrameShape(QFrame::Box);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(twipsToPixels(600));
    return label;
}

QWidget* page(QWidget* top, QLabel* note, QPushButton* button)
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    if (top)
        layout->addWidget(top, 1);
    layout->addWidget(note);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(button);
    layout->addLayout(row);
    return w;
}
} // namespace

frmDbManage* frmDbManage::showFor(QWidget* mainWindow)
{
    if (auto* open = mainWindow ? mainWindow->findChild<frmDbManage*>(QString(), Qt::FindDirectChildrenOnly) : nullptr) {
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* w = new frmDbManage(mainWindow);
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
    setFixedSize(twipsToPixels(5400), twipsToPixels(4800));

    tabstrp = new QTabWidget(this);
    lblDB[0] = boxLabel(this);
    lblDB[2] = boxLabel(this);
    for (QLabel*& l : Label1) {
        l = new QLabel(this);
        l->setWordWrap(true);
    }
    File1 = new QListWidget(this);
    cmdBackupDB = new QPushButton(QStringLiteral("备份数据库"), this);
    cmdRestoreDB = new QPushButton(QStringLiteral("恢复数据库"), this);
    cmdCompactDB = new QPushButton(QStringLiteral("压缩数据库"), this);
    picTabContainer[0] = page(lblDB[0], Label1[0], cmdBackupDB);
    picTabContainer[1] = page(File1, Label1[1], cmdRestoreDB);
    picTabContainer[2] = page(lblDB[2], Label1[2], cmdCompactDB);
    tabstrp->addTab(picTabContainer[0], QStringLiteral("备份"));
    tabstrp->addTab(picTabContainer[1], QStringLiteral("恢复"));
    tabstrp->addTab(picTabContainer[2], QStringLiteral("压缩"));
    tabstrp->tabBar()->setTabData(0, QStringLiteral("TsDataBackup"));
    tabstrp->tabBar()->setTabData(1, QStringLiteral("TsDataRestore"));
    tabstrp->tabBar()->setTabData(2, QStringLiteral("TsDataCompact"));

    CmdTabClose = new QPushButton(QStringLiteral("退 出"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(CmdTabClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabstrp, 1);
    layout->addLayout(bottom);

    Label1[0]->setText(QStringLiteral("以日期命名备份当前数据库"));
    Label1[2]->setText(QStringLiteral("压缩与修复当前数据库"));
    if (databaseJobsAvailable()) {
        File1->addItems(listBackups(DBPath));
        Label1[1]->setText(QStringLiteral("找到 ") + QString::number(File1->count())
                           + QStringLiteral(" 个备份，请选择要恢复的数据库。"));
    } else {
        // Without an open project there is no database to work on.
        for (QLabel* l : Label1)
            l->setText(QStringLiteral("当前没有打开的项目，无法管理数据库。"));
        cmdBackupDB->setEnabled(false);
        cmdRestoreDB->setEnabled(false);
        cmdCompactDB->setEnabled(false);
    }
    tabstrp->setCurrentIndex(0);

    connect(cmdBackupDB, &QPushButton::clicked, this, &frmDbManage::cmdBackupDB_Click);
    connect(cmdRestoreDB, &QPushButton::clicked, this, &frmDbManage::cmdRestoreDB_Click);
    connect(cmdCompactDB, &QPushButton::clicked, this, &frmDbManage::cmdCompactDB_Click);
    connect(File1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Label1[1]->setText(item->text()); });
    connect(CmdTabClose, &QPushButton::clicked, this, &QDialog::accept);
}

void frmDbManage::cmdBackupDB_Click()
{
    if (!databaseJobsAvailable())
        return;
    lblDB[0]->setText(QStringLiteral("database.mdb"));
    lblDB[0]->repaint();
    Hourglass wait;
    m_closedDatabase = true;
    emit databaseClosed();
    const JobResult result = BackupDatabase(DBPath);
    if (result) {
        lblDB[0]->setText(QStringLiteral("Database/") + result.message);
        Label1[0]->setText(QStringLiteral("数据库备份作业已完成"));
    } else {
        Label1[0]->setText(result.message);
        MsgBox(result.message, result.icon, {}, this);
    }
}

void frmDbManage::cmdRestoreDB_Click()
{
    if (!databaseJobsAvailable())
        return;
    QListWidgetItem* item = File1->currentItem();
    if (!item || !item->isSelected())
        return;
    const QString backup = item->text();
    if (MsgBox(QStringLiteral("恢复将以备份 ") + backup + QStringLiteral(" 替换当前数据库 database.mdb，是否继续？"),
               vbQuestion | vbYesNo | vbDefaultButton2, {}, this)
        != vbYes)
        return;
    Hourglass wait;
    m_closedDatabase = true;
    emit databaseClosed();
    const JobResult result = RestoreDatabase(DBPath, backup);
    Label1[1]->setText(result.message);
    if (!result)
        MsgBox(result.message, result.icon, {}, this);
}

void frmDbManage::cmdCompactDB_Click()
{
    if (!databaseJobsAvailable())
        return;
    lblDB[2]->setText(QStringLiteral("database.mdb"));
    lblDB[2]->repaint();
    Hourglass wait;
    m_closedDatabase = true;
    emit databaseClosed();
    const JobResult result = CompactDatabase(DBPath);
    Label1[2]->setText(result.message);
    if (!result)
        MsgBox(result.message, result.icon, {}, this);
}

void frmDbManage::reopen()
{
    if (m_reopened)
        return;
    m_reopened = true;
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
    bool ok = true;
    if (!SysSettings.LastProject.isEmpty() && (m_closedDatabase || !CurrentDB.isOpen())) {
        ok = Load_DB();
        if (!ok)
            MsgBox(QStringLiteral("无法打开项目数据库：") + LoadDbError(), vbCritical, {}, this);
    }
    emit databaseReopened(ok);
    if (m_mainWindow)
        m_mainWindow->activateWindow();
}

void frmDbManage::closeEvent(QCloseEvent* event)
{
    reopen();
    QDialog::closeEvent(event);
}

void frmDbManage::done(int result)
{
    reopen();
    QDialog::done(result);
}

} // namespace vnk
