/*
 * Builds the five-page web publication wizard on the shared wizard frame and turns its fields into
 * a web job. The constructor lays out the pages, then fills in the project name, the welcome line
 * and the location, and loads the skin list; the list's selection drives the preview picture. The
 * finish button checks the database name and the per-page count, works out the room the pages
 * need, and hands a WebJob to runJob. While a job runs, jobRunning disables the cancel button and
 * holds a wait cursor, which the destructor gives back if the window is destroyed first.
 */
#include "publish/frmPubWeb.h"

#include "publish/PublishSpace.h"

#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/TargetPlace.h"
#include "core/util/StrConvert.h"
#include "platform/Forms.h"
#include "platform/Gbk.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace vnk {

frmPubWeb* frmPubWeb::Open(QWidget* mainWindow)
{
    return openOver<frmPubWeb>(mainWindow);
}

// Five page titles, one for each page buildPages fills.
frmPubWeb::frmPubWeb(QWidget* mainWindow)
    : frmPubWizard(mainWindow, WizardStyle{{QStringLiteral("开始"), QStringLiteral("发布位置"), QStringLiteral("风格设置"),
                                            QStringLiteral("附加信息设置"), QStringLiteral("完成")},
                                           3900, QStringLiteral("网络数据库发布向导 - "), 150, QStringLiteral("生成网络数据库"), true,
                                           QStringLiteral("网络版发布")})
{
    setObjectName(QStringLiteral("frmPubWeb"));
    buildPages();

    // The rest of the load.
    txtProjectName->setText(SysSettings.LastProject);
    // lblWelcome is plain text, so the project name is shown exactly as it is stored.
    lblWelcome->setText(QStringLiteral("点击 下一步 发布项目：") + SysSettings.LastProject);
    lblStatus[1]->clear();
    txtLocation->setText(DefaultPublicationLocation());
    // Index 0 is "YES" in both boxes, so downloads and text copying start out allowed.
    comAllowDownload->setCurrentIndex(0);
    comAllowCopyText->setCurrentIndex(0);
    // Must run after buildPages, which creates lstSkinScheme. Its setCurrentRow raises
    // currentRowChanged, which is already connected, so the first skin's preview shows at once.
    Load_SkinScheme();
    connect(cmdFinish, &QPushButton::clicked, this, &frmPubWeb::cmdFinish_Click);
}

// The wait cursor is an application-wide override; without this, a window destroyed during a job
// would leave the cursor set.
frmPubWeb::~frmPubWeb()
{
    if (m_hourglass)
        QApplication::restoreOverrideCursor();
}

void frmPubWeb::buildPages()
{
    // 0: welcome
    addLabel(page(0), QStringLiteral("欢迎使用 VNK 网络发布向导 ！"), twipsRect(0, 200, 4815, 300), true);
    addLabel(page(0), QStringLiteral("本向导用于设定网页发布位置、网页风格与版权信息等内容， 为网络数据库发布提供个性化设置的接口。"),
             twipsRect(0, 700, 4815, 900));
    lblWelcome = addLabel(page(0), QString(), twipsRect(0, 3200, 4815, 300));
    lblWelcome->setObjectName(QStringLiteral("lblWelcome"));
    lblWelcome->setTextFormat(Qt::PlainText);

    // 1: location
    fraTarget = new QGroupBox(QStringLiteral("发布位置"), page(1));
    fraTarget->setObjectName(QStringLiteral("fraTarget"));
    fraTarget->setGeometry(twipsRect(0, 300, 4815, 1200));
    {
        QFont f = fraTarget->font();
        f.setBold(true);
        fraTarget->setFont(f);
    }
    txtLocation = addLineEdit(fraTarget, QStringLiteral("txtLocation"), twipsRect(150, 400, 3400, 300));
    cmdBrowseTarget = new QPushButton(QStringLiteral("浏览目录"), fraTarget);
    cmdBrowseTarget->setObjectName(QStringLiteral("cmdBrowseTarget"));
    cmdBrowseTarget->setGeometry(twipsRect(3640, 380, 1050, 340));
    cmdBrowseTarget->setAutoDefault(false);
    // The frame's bold font passes down to its children; these two go back to normal weight, so
    // only the frame's caption is bold.
    for (QWidget* w : {static_cast<QWidget*>(txtLocation), static_cast<QWidget*>(cmdBrowseTarget)}) {
        QFont f = w->font();
        f.setBold(false);
        w->setFont(f);
    }
    connect(cmdBrowseTarget, &QPushButton::clicked, this, [this] { browseLocation(txtLocation); });

    // 2: style
    auto* styleFrame = new QGroupBox(QStringLiteral("网页风格设置"), page(2));
    styleFrame->setGeometry(twipsRect(0, 0, 4815, 3855));
    Image1 = new QLabel(styleFrame);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(twipsRect(210, 240, 4395, 2220));
    Image1->setFrameShape(QFrame::Box);
    // Stretches each skin preview to the box, whatever the image size.
    Image1->setScaledContents(true);
    addLabel(styleFrame, QStringLiteral("网页风格"), twipsRect(210, 2520, 1400, 255));
    lstSkinScheme = new QListWidget(styleFrame);
    lstSkinScheme->setObjectName(QStringLiteral("lstSkinScheme"));
    lstSkinScheme->setGeometry(twipsRect(210, 2790, 1400, 950));
    addLabel(styleFrame, QStringLiteral("每页显示条目数"), twipsRect(1750, 2520, 1500, 285));
    txtMaxPerPage = addLineEdit(styleFrame, QStringLiteral("txtMaxPerPage"), twipsRect(3300, 2520, 1300, 285));
    addLabel(styleFrame, QStringLiteral("是否允许下载原文件"), twipsRect(1750, 2900, 1500, 300));
    comAllowDownload = new QComboBox(styleFrame);
    comAllowDownload->setObjectName(QStringLiteral("comAllowDownload"));
    comAllowDownload->setGeometry(twipsRect(3300, 2900, 1300, 300));
    addLabel(styleFrame, QStringLiteral("是否允许复制正文"), twipsRect(1750, 3280, 1500, 300));
    comAllowCopyText = new QComboBox(styleFrame);
    comAllowCopyText->setObjectName(QStringLiteral("comAllowCopyText"));
    comAllowCopyText->setGeometry(twipsRect(3300, 3280, 1300, 300));
    // Both boxes get the same two items, and cmdFinish_Click reads index 0 as allowed.
    for (QComboBox* box : {comAllowDownload, comAllowCopyText})
        box->addItems({QStringLiteral("YES"), QStringLiteral("NO")});
    txtMaxPerPage->setText(QStringLiteral("20"));
    connect(lstSkinScheme, &QListWidget::currentRowChanged, this, &frmPubWeb::skinClick);
    // An empty field raises no warning, so it can be cleared before a number is typed. A message
    // box opens on every keystroke that leaves a non-number.
    connect(txtMaxPerPage, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Only a warning while typing; the job refuses what is not a whole number.
        if (!text.isEmpty() && !parseMaxPerPage(text, nullptr))
            MsgBox(QStringLiteral("请输入数字"), vbExclamation, {}, this);
    });

    // 3: the publisher's texts
    addLabel(page(3), QStringLiteral("设置数据库相关信息"), twipsRect(0, 0, 4815, 255), true);
    // The extra row puts the database name field ahead of the frame's About fields and stores it
    // in txtProjectName.
    addAboutFields(page(3), {{QStringLiteral("数据库名称："), QStringLiteral("txtProjectName"), &txtProjectName}}, 300, 330);
    txtAboutCreator->setText(QStringLiteral("Velnomark 2.0"));

    // 4: finish
    addFinishTexts(page(4), QStringLiteral("发布向导已根据提供的信息完成网络数据库配置。"));
}

// The list is cleared before it is filled, so a reload does not duplicate entries; selecting row 0
// runs skinClick.
void frmPubWeb::Load_SkinScheme()
{
    const QStringList skins = WebSkins();
    if (skins.isEmpty())
        return; // no skin is selected; the job says so
    lstSkinScheme->clear();
    lstSkinScheme->addItems(skins);
    lstSkinScheme->setCurrentRow(0);
}

// currentItem is null while the list has no current row, for instance right after clear().
void frmPubWeb::skinClick()
{
    const QListWidgetItem* item = lstSkinScheme->currentItem();
    if (!item)
        return;
    const QString preview = WebSkinPreview(item->text());
    if (preview.isEmpty())
        return; // the preview keeps what it showed
    Image1->setPixmap(QPixmap(preview));
}

QString frmPubWeb::stepRefusal(int step) const
{
    // The name comes on a later page: here the folder alone is checked, and
    // the whole place again by the job button.
    if (step != 1 || TypedFolder(txtLocation->text()).isEmpty())
        return {};
    return TargetFolderRefusal(txtLocation->text());
}

// Checks run in order: a running job, then the database name, then the per-page count, then the
// place and the room. Each refusal returns before anything starts.
void frmPubWeb::cmdFinish_Click()
{
    if (isPublishing())
        return;
    if (TrimBlanks(txtProjectName->text()).isEmpty()) {
        showRefused();
        MsgBox(QStringLiteral("请输入数据库名称（Disk Title）！"), vbOKOnly, {}, this);
        return;
    }
    int maxPerPage = 0;
    // maxPerPage gets its value only when parseMaxPerPage accepts the text.
    if (!parseMaxPerPage(txtMaxPerPage->text(), &maxPerPage)) {
        showRefused();
        MsgBox(QStringLiteral("每页显示条目数必须是 1 到 10000 之间的整数，请修改。"), vbExclamation, {}, this);
        return;
    }
    // With no current item, as when no skins were found, the skin name is empty and is passed on
    // as it is.
    const QString skin = lstSkinScheme->currentItem() ? lstSkinScheme->currentItem()->text() : QString();
    // The folder is named from txtProjectName with ".WEB". The room is the project's share plus
    // the size of the web folder.
    const QString target =
        preparePublicationFolder(WebJobMissingFiles(SysSettings.LastProject, skin), txtLocation->text(),
                                 txtProjectName->text(), QStringLiteral(".WEB"),
                                 PublicationBytes(SysSettings.LastProject, chkIncludeFiles->isChecked())
                                     + FolderBytes(PublishWebFolder())); // the pages and skins go too
    if (target.isEmpty())
        return;
    WebJob job;
    job.targetFolder = target;
    job.writeFolder = stagingFolder();
    job.project = SysSettings.LastProject;
    job.skin = skin;
    job.includeFiles = chkIncludeFiles->isChecked();
    // Closing the databases is left to the job through this callback, so a refused click leaves
    // them open.
    job.closeDatabases = [this] { closeDatabases(); };
    WebSettings& s = job.settings;
    s.projectName = SysSettings.LastProject;
    s.maxPerPage = maxPerPage;
    // Index 0 is "YES", so it maps to true.
    s.allowDownload = comAllowDownload->currentIndex() == 0;
    s.allowCopyText = comAllowCopyText->currentIndex() == 0;
    s.aboutCreator = txtAboutCreator->text();
    s.aboutUnit = txtAboutUnit->text();
    s.aboutTel = txtAboutTel->text();
    s.aboutEmail = txtAboutEmail->text();
    s.aboutHomepage = txtAboutHomepage->text();
    s.aboutCopyright = txtAboutCopyright->text();
    // The box gives LF alone; the file keeps the CR LF lines a memo is typed with.
    s.aboutMemo = toCrLf(txtAboutMemo->toPlainText());
    // The year is taken at the moment the button is clicked.
    s.year = QDate::currentDate().year();
    runJob(target, WebPublishSteps(job));
}

// The frame's handling runs first, and cancel is disabled while a job runs. QApplication keeps
// override cursors on a stack. The flag makes sure the cursor is pushed once and popped once, even
// if the same state is reported twice.
void frmPubWeb::jobRunning(bool running)
{
    frmPubWizard::jobRunning(running);
    cmdCancel->setEnabled(!running);
    if (running && !m_hourglass) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_hourglass = true;
    } else if (!running && m_hourglass) {
        QApplication::restoreOverrideCursor();
        m_hourglass = false;
    }
}

} // namespace vnk
