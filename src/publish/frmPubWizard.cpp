/*
 * Builds the frame both publication wizards share and runs their job. The constructor lays out the
 * step panel, one page per step, the navigation buttons and the last page's job controls, all
 * sized in twips. The bold step label is the only record of the current step: currentStep reads it
 * back, and Mark_WizardStep writes it. A job runs in this order: preparePublicationFolder makes
 * the target name and a staging folder, closeDatabases runs when needed, then runJob starts it.
 * jobFinished, showJobEnd and Finish_Job then tell the user how it ended, and unload runs once at
 * the end. m_questions, m_pendingEnd and m_closeWhenStopped keep the wizard's own message boxes, a
 * job that is ending and a close request from getting in each other's way.
 */
#include "publish/frmPubWizard.h"

#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/StagingLeftovers.h"
#include "core/TargetPlace.h"
#include "core/WorkJournal.h"
#include "core/util/Browse.h"
#include "core/util/FileMan.h"
#include "core/util/StrConvert.h"
#include "platform/FileNames.h"
#include "platform/FileOps.h"
#include "platform/Forms.h"
#include "publish/PublishContacts.h"
#include "publish/PublishSpace.h"
#include "publish/PublishStaging.h"
#include "platform/OwnedWindow.h"
#include "platform/DesktopOpen.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace vnk {

// Title prefix for Back and for step-label clicks; Next uses the style's nextPrefix instead.
const QString frmPubWizard::kOtherPrefix = QStringLiteral("VevI Publish Wizard - ");

namespace {

// The page rectangle in twips. The step panel spans x 150 to 2325, so the pages start just to its
// right at 2400.
constexpr int kPageLeft = 2400;
constexpr int kPageTop = 150;
constexpr int kPageWidth = 4815;
constexpr int kPageHeight = 3855;
// Markers are 255 twips wide, so one starting at 353 has its middle at 353 + 127 = 480, the x of
// the connecting line.
constexpr int kMarkerX = 353;   // the connecting line runs through x 480
constexpr int kLabelX = 750;
// Step i's marker and label share the top 330 + i * 600; step 2, for example, sits at 1530.
constexpr int kFirstStepY = 330;
constexpr int kStepSpacing = 600;
const QColor kMarkerOn(0x00, 0xFF, 0x00);
const QColor kMarkerOff(0xC0, 0xC0, 0xC0);

// Fills a plain frame through its palette's Window role. autoFillBackground is what makes the
// palette colour paint. `place` is in pixels, so callers pass twipsRect values.
QFrame* colourBox(QWidget* parent, const QColor& colour, const QRect& place)
{
    auto* box = new QFrame(parent);
    box->setAutoFillBackground(true);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, colour);
    box->setPalette(pal);
    box->setGeometry(place);
    return box;
}

// Recolours a box made by colourBox; Mark_WizardStep uses it to switch markers between on and off.
void setFill(QFrame* box, const QColor& colour)
{
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, colour);
    box->setPalette(pal);
}

} // namespace

QString DefaultPublicationLocation()
{
    // Made here so that the proposed place is one the check accepts; a
    // failure shows when the place is checked.
    QDir().mkpath(ProgramTempFolder());
    return ProgramTempFolder() + QLatin1Char('/');
}

// The checks run in order: a plain folder name, then the length (with kStagingNameReserve), then
// CheckTargetPlace. The first refusal ends the call. Leading and trailing blanks are dropped
// before the extension is added, so the name " Tour " becomes "Tour" followed by the extension.
QString MakePublicationFolder(const QString& location, const QString& name, const QString& extension, QString* error)
{
    // Each refusal returns through here: `error` is written only when a pointer was given, and the
    // result is empty.
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return QString();
    };
    // When TypedFolder finds no folder in `location`, the default TEMP place is used; that place
    // is created when it is missing.
    const QString base = TypedFolder(location).isEmpty() ? DefaultPublicationLocation() : location;
    // Blanks around a title are no part of a folder's name.
    const QString folderName = TrimBlanks(name) + extension;
    if (!isPlainName(folderName))
        return fail(QStringLiteral("“%1”不能用作文件夹名称，请修改。").arg(name));
    if (const QString tooLong = NameTooLongText(folderName, kStagingNameReserve); !tooLong.isEmpty())
        return fail(tooLong);
    const TargetPlace place = CheckTargetPlace(base, folderName, TargetKind::Folder);
    if (!place.ok())
        return fail(place.refusal);
    return place.path + QLatin1Char('/');
}

// The dialog has no parent, so it is a top-level window beside the main window. The main window is
// kept only through a QPointer and can therefore vanish safely. Setup ends on step 0.
frmPubWizard::frmPubWizard(QWidget* mainWindow, const WizardStyle& style)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_style(style)
    , m_mainWindow(mainWindow)
{
    // Closing leads to deletion. The destructor still calls unload, which does nothing if
    // closeEvent already called it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFont(mapFont(QStringLiteral("Tahoma"), 8.25));
    setFixedSize(twipsToPixels(7350), twipsToPixels(4560));

    picMenu = colourBox(this, QColor(0x00, 0x00, 0x40), twipsRect(150, 150, 2175, style.panelHeight));
    picMenu->setObjectName(QStringLiteral("picMenu"));
    // At least one step is needed: the job controls go on picStart.last().
    const int steps = int(style.steps.size());
    // 127 is half the 255-high marker, so these are the middles of the first and last markers.
    // With 4 steps they are 457 and 330 + 1800 + 127 = 2257, which gives an 1800-twip line.
    const int firstMiddle = kFirstStepY + 127;
    const int lastMiddle = kFirstStepY + (steps - 1) * kStepSpacing + 127;
    // Decoration: the line joining the markers and the two short strokes.
    colourBox(picMenu, QColor(0xE0, 0xE0, 0xE0), twipsRect(480, firstMiddle, 15, lastMiddle - firstMiddle));
    colourBox(picMenu, kMarkerOff, twipsRect(150, firstMiddle, 330, 15));
    colourBox(picMenu, kMarkerOff, twipsRect(150, lastMiddle, 330, 15));
    // Step 0 starts green and bold, so currentStep reports 0 before stepLabelClick(0) runs.
    for (int i = 0; i < steps; ++i) {
        QFrame* marker = colourBox(picMenu, i == 0 ? kMarkerOn : kMarkerOff,
                                   twipsRect(kMarkerX, kFirstStepY + i * kStepSpacing, 255, 255));
        marker->setObjectName(QStringLiteral("shpStart%1").arg(i));
        shpStart << marker;
        auto* label = new QLabel(style.steps.at(i), picMenu);
        label->setObjectName(QStringLiteral("Label1_%1").arg(i));
        label->setStyleSheet(QStringLiteral("QLabel { color: white; background: transparent; }"));
        label->setGeometry(twipsRect(kLabelX, kFirstStepY + i * kStepSpacing, 1350, 255));
        label->setCursor(Qt::PointingHandCursor);
        QFont f = font();
        f.setBold(i == 0);
        label->setFont(f);
        // Lets eventFilter turn a left click on this label into a jump to its step.
        label->installEventFilter(this);
        Label1 << label;

        // Every page gets the same rectangle under the dialog; Show_WizardPage decides which one
        // shows.
        auto* pageWidget = new QWidget(this);
        pageWidget->setObjectName(QStringLiteral("picStart%1").arg(i));
        pageWidget->setGeometry(twipsRect(kPageLeft, kPageTop, kPageWidth, kPageHeight));
        picStart << pageWidget;
    }

    cmdBack = new QPushButton(QStringLiteral("< 上一步"), this);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdBack->setGeometry(twipsRect(3720, 4120, 1095, 350));
    cmdBack->setEnabled(false);
    cmdNext = new QPushButton(QStringLiteral("下一步 >"), this);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    cmdNext->setGeometry(twipsRect(4920, 4120, 1095, 350));
    cmdCancel = new QPushButton(QStringLiteral("退出"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(twipsRect(6120, 4110, 1095, 350));
    // With autoDefault off, none of these becomes the default button when it takes focus, so Enter
    // does not press Back, Next or 退出.
    for (QPushButton* b : {cmdBack, cmdNext, cmdCancel})
        b->setAutoDefault(false);

    // The last page's job controls; each wizard puts its own texts above them.
    QWidget* last = picStart.last();
    // lblStatus[0] always exists. lblStatus[1] exists only with fileStatusLine, so every use of it
    // checks for null.
    lblStatus[0] = new QLabel(QStringLiteral("Publish selected project."), last);
    lblStatus[0]->setObjectName(QStringLiteral("lblStatus0"));
    lblStatus[0]->setTextFormat(Qt::PlainText);
    lblStatus[0]->setGeometry(twipsRect(0, 2250, kPageWidth, 255));
    // With a file line, the two lines stack left-aligned at 2250 and 2505. Without one, the single
    // line is centred.
    if (style.fileStatusLine) {
        lblStatus[0]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        lblStatus[1] = new QLabel(last);
        lblStatus[1]->setObjectName(QStringLiteral("lblStatus1"));
        lblStatus[1]->setTextFormat(Qt::PlainText);
        lblStatus[1]->setGeometry(twipsRect(0, 2505, kPageWidth, 255));
    } else {
        lblStatus[0]->setAlignment(Qt::AlignCenter);
    }
    auto* progressBox = new QFrame(last);
    progressBox->setFrameShape(QFrame::StyledPanel);
    progressBox->setGeometry(twipsRect(0, 2790, kPageWidth, 330));
    ProgressBar1 = new QProgressBar(progressBox);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The job's progressChanged values go straight to setValue, so they are read against this
    // 0–100 range.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setGeometry(twipsRect(30, 30, kPageWidth - 60, 270));
    auto* hint = new QLabel(QStringLiteral("点击按钮，完成发布作业==>"), last);
    hint->setGeometry(twipsRect(0, 3330, 2900, 350));
    cmdFinish = new QPushButton(style.finishCaption, last);
    cmdFinish->setObjectName(QStringLiteral("cmdFinish"));
    cmdFinish->setGeometry(twipsRect(2950, 3300, 1800, 400));
    cmdFinish->setAutoDefault(false);

    // Default hooks to the desktop; code that replaces them changes only these two calls.
    browseForFolder = [](QWidget* owner, const QString& prompt) { return BrowseForFolder(owner, prompt); };
    openFolder = [this](const QString& folder) { OpenOnDesktop(folder, this); };

    connect(cmdNext, &QPushButton::clicked, this, &frmPubWizard::cmdNext_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmPubWizard::cmdBack_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmPubWizard::cmdCancel_Click);
    // The job drives the step text, the bar and the file line. Its finished signal leads to
    // jobFinished.
    connect(&m_job, &PublishJob::stepStarted, this, [this](const QString& text) { lblStatus[0]->setText(text); });
    connect(&m_job, &PublishJob::progressChanged, ProgressBar1, &QProgressBar::setValue);
    connect(&m_job, &PublishJob::fileText, this, [this](const QString& text) {
        if (lblStatus[1])
            lblStatus[1]->setText(text);
    });
    connect(&m_job, &PublishJob::finished, this, &frmPubWizard::jobFinished);

    // Centres on the primary screen. On a screen 1920 wide with a 490-pixel dialog, the left edge
    // lands at (1920 − 490) / 2 = 715.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
    // Shows page 0, sets the title, disables Back, and leaves Next enabled unless there is only
    // one step.
    stepLabelClick(0);
}

// Word wrap turns on only above 400 twips of height. That makes addFinishTexts' 700-high note wrap
// and top-aligned, while its 300-high line stays one vertically centred line.
QLabel* frmPubWizard::addLabel(QWidget* page, const QString& text, const QRect& place, bool bold)
{
    auto* label = new QLabel(text, page);
    label->setGeometry(place);
    label->setWordWrap(place.height() > twipsToPixels(400));
    label->setAlignment(Qt::AlignLeft | (label->wordWrap() ? Qt::AlignTop : Qt::AlignVCenter));
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}

QLineEdit* frmPubWizard::addLineEdit(QWidget* page, const QString& name, const QRect& place)
{
    auto* edit = new QLineEdit(page);
    edit->setObjectName(name);
    edit->setGeometry(place);
    return edit;
}

// `rows` is taken by value, so the six standard rows are appended without touching the caller's
// list. Each edit is stored through row.field into its member. Rows repeat every rowHeight, with
// boxes 45 twips shorter to leave a gap. With top 0, rowHeight 400 and no rows of the wizard's
// own, "备注：" lands at y 2400 and the memo is 3855 − 2400 = 1455 high.
void frmPubWizard::addAboutFields(QWidget* page, QList<FieldRow> rows, int top, int rowHeight)
{
    rows << FieldRow{QStringLiteral("制作人："), QStringLiteral("txtAboutCreator"), &txtAboutCreator}
         << FieldRow{QStringLiteral("制作单位："), QStringLiteral("txtAboutUnit"), &txtAboutUnit}
         << FieldRow{QStringLiteral("联系电话："), QStringLiteral("txtAboutTel"), &txtAboutTel}
         << FieldRow{QStringLiteral("电子邮件："), QStringLiteral("txtAboutEmail"), &txtAboutEmail}
         << FieldRow{QStringLiteral("网站地址："), QStringLiteral("txtAboutHomepage"), &txtAboutHomepage}
         << FieldRow{QStringLiteral("版权信息："), QStringLiteral("txtAboutCopyright"), &txtAboutCopyright};
    int y = top;
    for (const FieldRow& row : rows) {
        addLabel(page, row.caption, twipsRect(0, y, 1050, rowHeight - 45));
        *row.field = addLineEdit(page, row.name, twipsRect(1100, y, 3715, rowHeight - 45));
        y += rowHeight;
    }
    addLabel(page, QStringLiteral("备注："), twipsRect(0, y, 1050, rowHeight - 45));
    txtAboutMemo = new QPlainTextEdit(page);
    txtAboutMemo->setObjectName(QStringLiteral("txtAboutMemo"));
    txtAboutMemo->setGeometry(twipsRect(1100, y, 3715, kPageHeight - y));
    txtAboutMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtAboutMemo->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #E0E0E0; }"));
    // CRLF pairs become single newlines before the text goes into the memo box.
    txtAboutMemo->setPlainText(QString(DefaultAboutMemo()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void frmPubWizard::addFinishTexts(QWidget* page, const QString& done)
{
    addLabel(page, QStringLiteral("完成 ！"), twipsRect(0, 0, kPageWidth, 255), true);
    addLabel(page, done, twipsRect(0, 330, kPageWidth, 300));
    addLabel(page,
             QStringLiteral("如需改动前面提供的信息，单击 “上一步”，更改相应内容；如需包含关联文档，请点击下面的复选框。"),
             twipsRect(0, 700, kPageWidth, 700));
    chkIncludeFiles = new QCheckBox(QStringLiteral("发布时包含关联文档"), page);
    chkIncludeFiles->setObjectName(QStringLiteral("chkIncludeFiles"));
    chkIncludeFiles->setGeometry(twipsRect(0, 1500, kPageWidth, 300));
    // Linked documents are included unless the user clears the box.
    chkIncludeFiles->setChecked(true);
}

frmPubWizard::~frmPubWizard()
{
    // Guarded by m_unloaded, so a close that already unloaded does not reopen the project or emit
    // wizardClosed twice.
    unload();
}

int frmPubWizard::currentStep() const
{
    // Returns 0 when no label is bold.
    for (int i = 0; i < Label1.size(); ++i)
        if (Label1.at(i)->font().bold())
            return i;
    return 0;
}

void frmPubWizard::Show_WizardPage(int n)
{
    for (int i = 0; i < picStart.size(); ++i) {
        QWidget* p = picStart.at(i);
        if (i == n) {
            // Only the last page can sit at a different top, taken from the style's lastPageTop.
            const int top = i == lastStep() ? m_style.lastPageTop : kPageTop;
            p->move(twipsToPixels(kPageLeft), twipsToPixels(top));
            p->show();
        } else {
            // Below the visible area, and out of the focus chain.
            p->move(twipsToPixels(kPageLeft), twipsToPixels(9000));
            p->hide();
        }
    }
}

// The bold label and the green marker must move together: currentStep reads the bold font back as
// the current step.
void frmPubWizard::Mark_WizardStep(int n)
{
    for (int i = 0; i < Label1.size(); ++i) {
        QFont f = Label1.at(i)->font();
        f.setBold(i == n);
        Label1.at(i)->setFont(f);
        setFill(shpStart.at(i), i == n ? kMarkerOn : kMarkerOff);
    }
}

void frmPubWizard::goToStep(int n, const QString& prefix)
{
    Show_WizardPage(n);
    Mark_WizardStep(n);
    setWindowTitle(prefix + Label1.at(n)->text());
}

// The page being left (n − 1) is checked before anything moves. Reaching the last step disables
// Next.
void frmPubWizard::cmdNext_Click()
{
    const int n = currentStep() + 1;
    if (n > lastStep())
        return;
    if (const QString refusal = stepRefusal(n - 1); !refusal.isEmpty()) {
        // Said on the page where it can be mended, before any work.
        ask(refusal, vbExclamation);
        return;
    }
    goToStep(n, m_style.nextPrefix);
    if (n == lastStep())
        cmdNext->setEnabled(false);
    cmdBack->setEnabled(true);
}

void frmPubWizard::cmdBack_Click()
{
    // Back checks no refusal: any earlier page can be revisited.
    const int n = currentStep() - 1;
    if (n < 0)
        return;
    goToStep(n, kOtherPrefix);
    if (n == 0)
        cmdBack->setEnabled(false);
    cmdNext->setEnabled(true);
}

void frmPubWizard::stepLabelClick(int n)
{
    goToStep(n, kOtherPrefix);
    cmdBack->setEnabled(n != 0);
    cmdNext->setEnabled(n != lastStep());
}

bool frmPubWizard::eventFilter(QObject* watched, QEvent* event)
{
    // qobject_cast gives null for anything that is not a QLabel, and indexOf then returns −1, so
    // only step labels are consumed.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const int n = int(Label1.indexOf(qobject_cast<QLabel*>(watched)));
        if (n >= 0) {
            stepLabelClick(n);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// m_questions counts the wizard's own open boxes. closeEvent refuses to close while it is above
// zero, and jobFinished keeps the job's end for later.
int frmPubWizard::ask(const QString& prompt, int style, const QString& title)
{
    ++m_questions;
    const int answer = MsgBox(prompt, style, title, this);
    --m_questions;
    return answer;
}

void frmPubWizard::cmdCancel_Click()
{
    const bool yes = ask(QStringLiteral("退出发布？"), vbYesNo | vbQuestion, QStringLiteral("VevI Wizard")) == vbYes;
    // Checked before the answer is used: if the job ended while the box was open, the answer no
    // longer applies.
    if (m_pendingEnd) {
        // The job ended while the question was open: its end answers instead.
        showPendingEnd();
        return;
    }
    if (!yes)
        return;
    // A running job is only asked to stop. showJobEnd closes the wizard later because
    // m_closeWhenStopped is set.
    if (m_job.isRunning()) {
        // The main window waits until the job has stopped and the wizard goes.
        m_closeWhenStopped = true;
        m_job.stop();
        return;
    }
    close();
}

// QDialog::reject is never called, so Esc never hides the dialog directly.
void frmPubWizard::reject()
{
    // Esc presses "退出", as long as it can be pressed.
    if (cmdCancel->isEnabled())
        cmdCancel_Click();
}

void frmPubWizard::closeEvent(QCloseEvent* event)
{
    if (m_questions > 0) {
        // Never deleted under its own message box.
        event->ignore();
        return;
    }
    if (m_job.isRunning()) {
        // Closing in the middle of the job stops it; the folder is not claimed as done.
        event->ignore();
        // The close was already confirmed (by 退出 or by the program's exit), so the job is asked to
        // stop again without a question.
        if (m_closeWhenStopped) {
            m_job.stop();
            return;
        }
        const bool yes = ask(QStringLiteral("退出发布？"), vbYesNo | vbQuestion, QStringLiteral("VevI Wizard")) == vbYes;
        if (m_pendingEnd) {
            // Shown once this close is over (a close from inside it would be refused).
            QTimer::singleShot(0, this, &frmPubWizard::showPendingEnd);
            return;
        }
        // Rechecked after the question, because the job may have ended while the box was open.
        if (yes && m_job.isRunning()) {
            m_closeWhenStopped = true;
            m_job.stop();
        }
        return;
    }
    unload();
    event->accept();
}

// Reopens the project when one is named and either this wizard closed the databases or none is
// open. A failure is reported, and the main window is still freed and reactivated. wizardClosed
// says whether the reopen succeeded.
void frmPubWizard::unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    bool reopened = false;
    if (!SysSettings.LastProject.isEmpty() && (m_closedDatabases || !CurrentDB.isOpen())) {
        reopened = Load_DB();
        if (!reopened)
            MsgBox(QStringLiteral("无法打开项目数据库：") + LoadDbError(), vbCritical);
    }
    m_jobHold.release();
    if (m_mainWindow) {
        m_mainWindow->activateWindow();
        m_mainWindow->setFocus();
    }
    emit wizardClosed(reopened);
}

// A cancelled dialog clears the field instead of keeping the old text. For example, "/home/x"
// becomes "/home/x/", and a path that already ends in "/" is kept as it is.
void frmPubWizard::browseLocation(QLineEdit* location)
{
    const QString chosen = CutAtNul(browseForFolder(this, QStringLiteral("请选择导出文件的目标位置")));
    if (chosen.isEmpty()) {
        location->clear();
        return;
    }
    location->setText(chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/'));
}

bool frmPubWizard::projectIsOpen()
{
    return !SysSettings.LastProject.isEmpty();
}

void frmPubWizard::showOverMainWindow()
{
    ShowOverOwner(this, m_mainWindow.data());
}

// Each failure resets the job display through showRefused, shows one message and returns empty.
// The checks run in order: missing files, folder name, room, leftovers, staging folder, journal. A
// journal that cannot be written takes its staging folder with it, so a refusal leaves no staging
// folder behind.
QString frmPubWizard::preparePublicationFolder(const QStringList& missing, const QString& location,
                                               const QString& name, const QString& extension, qint64 bytes)
{
    if (!missing.isEmpty()) {
        showRefused();
        MsgBox(QStringLiteral("无法发布，找不到以下文件：\n") + missing.join(QLatin1Char('\n')), vbCritical, {}, this);
        return {};
    }
    QString error;
    const QString target = MakePublicationFolder(location, name, extension, &error);
    if (!target.isEmpty()) {
        // An unwritable or full place is said now, before minutes of copying.
        error = CheckRoomToWrite(QFileInfo(QDir::cleanPath(target)).absolutePath(), bytes);
        if (error.isEmpty()) {
            // What an earlier publication here left when its program was killed.
            RemovePublicationLeftovers(target);
            m_stagingFolder = MakeStagingFolder(target, &error);
        }
        if (!m_stagingFolder.isEmpty()) {
            // Written before the job writes a file: a kill finds it.
            m_stagingNote = WorkJournal::forStagingFolder(m_stagingFolder);
            if (!m_stagingNote->isValid()) {
                error = QStringLiteral("无法记下发布的工作文件夹：") + m_stagingNote->errorString();
                m_stagingNote.reset();
                removeRecursive(m_stagingFolder);
                m_stagingFolder.clear();
            }
        }
    }
    // The message comes from whichever step failed last: naming, room, staging or journal.
    if (target.isEmpty() || m_stagingFolder.isEmpty()) {
        showRefused();
        MsgBox(error, vbExclamation, {}, this);
        return {};
    }
    return target;
}

void frmPubWizard::showRefused()
{
    // What an earlier run showed is over: the window tells of this one.
    ProgressBar1->setValue(0);
    lblStatus[0]->setText(QStringLiteral("发布没有开始。"));
    if (lblStatus[1])
        lblStatus[1]->clear();
}

// The flag makes unload reopen the project even if CurrentDB reports itself open again.
void frmPubWizard::closeDatabases()
{
    CloseAllDB();
    m_closedDatabases = true;
    emit databaseClosed();
}

// The target is kept for the end messages and for opening the folder. The hold gives the main
// window stopForExit as its way to end the job. Buttons are locked before the job starts.
void frmPubWizard::runJob(const QString& targetFolder, const QList<PublishStep>& steps)
{
    m_targetFolder = targetFolder;
    m_jobHold = Hold(m_mainWindow, MainHold::Job{m_style.jobName, [this] { stopForExit(); }}, this);
    jobRunning(true);
    m_job.start(steps);
}

// The base locks only the job button; overrides lock more.
void frmPubWizard::jobRunning(bool running)
{
    cmdFinish->setEnabled(!running);
}

// The staging path in the error text is replaced with the target path. A failure removes the
// staging folder; the journal entry goes either way. If a question of the wizard's own is open,
// the end is kept for later instead of being shown.
void frmPubWizard::jobFinished(bool ok, bool stopped, const QString& jobError)
{
    jobRunning(false);
    // The job wrote under the hidden work name; the user knows the place by
    // the name they gave it.
    QString error = jobError;
    if (!m_stagingFolder.isEmpty())
        error.replace(QDir::cleanPath(m_stagingFolder), QDir::cleanPath(m_targetFolder));
    // Its end is told next: a quit waits for that, but no longer names the job.
    m_jobHold.setJobEnded();
    if (!ok) {
        // What the job wrote goes; the target stays as it was before.
        removeRecursive(m_stagingFolder);
        m_stagingFolder.clear();
    }
    // Moved into place or removed: nothing is left for a start to remove.
    m_stagingNote.reset();
    const JobEnd end{ok, stopped, error};
    if (m_questions > 0) {
        // A question of ours is open ("退出发布？"): the job it was about is
        // over, so it goes, and the end is shown once its box has closed.
        m_pendingEnd = end;
        // Rejecting the boxes lets each ask() return. Its caller then shows the kept end:
        // cmdCancel_Click directly, closeEvent through a zero timer.
        for (QMessageBox* box : findChildren<QMessageBox*>())
            if (box->isVisible())
                box->reject();
        return;
    }
    showJobEnd(end);
}

void frmPubWizard::showPendingEnd()
{
    // Does nothing while nothing is kept or while another question is still open.
    if (!m_pendingEnd || m_questions > 0)
        return;
    const JobEnd end = *m_pendingEnd;
    m_pendingEnd.reset();
    showJobEnd(end);
}

// A stop or a failure resets the display, shows one message, and then either closes (if a close
// was asked for) or frees the main window for another try. Success goes on to Finish_Job.
void frmPubWizard::showJobEnd(const JobEnd& end)
{
    if (end.stopped || !end.ok) {
        // The bar and the file line of the run that did not end are no measure of anything.
        ProgressBar1->setValue(0);
        if (lblStatus[1])
            lblStatus[1]->clear();
        if (end.stopped) {
            lblStatus[0]->setText(QStringLiteral("发布已停止。"));
            ask(QStringLiteral("发布已停止，没有留下未完成的内容：\n") + m_targetFolder, vbInformation);
        } else {
            lblStatus[0]->setText(QStringLiteral("发布未完成。"));
            ask(end.error + QStringLiteral("\n\n发布失败，没有留下未完成的内容：\n") + m_targetFolder, vbCritical);
        }
        emit jobEnded(false);
        if (m_closeWhenStopped)
            close();
        else
            m_jobHold.release(); // told; the wizard stays for another try
        return;
    }
    // On success the staging folder is no longer tracked, so nothing later removes it.
    m_stagingFolder.clear();
    lblStatus[0]->setText(QStringLiteral("Job Finished!"));
    if (lblStatus[1])
        lblStatus[1]->clear();
    emit jobEnded(true);
    Finish_Job();
}

// If the job has already ended, its end is being told, and showJobEnd or Finish_Job closes the
// wizard after that because of the flag.
void frmPubWizard::stopForExit()
{
    m_closeWhenStopped = true;
    if (m_job.isRunning())
        m_job.stop();
    // Else the job has ended and its end is being told: the wizard goes after.
}

void frmPubWizard::Finish_Job()
{
    // Clears any wait cursor set on the wizard.
    unsetCursor();
    // Ended in the program's quit (or under its question, answered first):
    // told, and no folder is opened.
    const QPointer<frmPubWizard> self(this);
    WaitForAloneQuestion();
    if (!self)
        return;
    // During the program's quit, the user is told and no folder is opened.
    if (MainHold* hold = MainHold::of(m_mainWindow); hold && hold->quitting()) {
        ask(QStringLiteral(" 发布作业完成！"), vbInformation, QStringLiteral("Zeph_DB"));
        close();
        return;
    }
    const int answer = ask(QStringLiteral(" 发布作业完成！是否打开目标文件夹？"), vbYesNo | vbQuestion, QStringLiteral("Zeph_DB"));
    if (answer == vbYes)
        openFolder(m_targetFolder);
    close();
}

} // namespace vnk
