/*
 * A window that exports the records of one catalog node into a package file. The user picks a
 * target folder and, for an incremental export, a date range. cmdExport_Click checks these, counts
 * the records, makes a work folder and runs ExportXMLDB through runBesideJob on a read-only
 * database connection of its own. Meanwhile the job feed drives the log list, the panels and the
 * progress bar. Depending on the outcome, the window either finishes through FinishExport, closes,
 * or returns to its choices to try again.
 */
#include "exchange/frmExportXML.h"

#include "catalog/CategoryCodes.h"
#include "controls/commandbutton/CommandButton.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/TargetPlace.h"
#include "core/UserPlaces.h"
#include "core/util/Browse.h"
#include "exchange/MonthPicker.h"
#include "exchange/PackageExport.h"
#include "platform/Database.h"
#include "platform/FileNames.h"
#include "platform/FileOps.h"
#include "platform/Forms.h"
#include "platform/DesktopOpen.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRadioButton>
#include <QStandardPaths>
#include <QUrl>

namespace vnk {

frmExportXML* frmExportXML::Open(QWidget* mainWindow, const QString& nodeKey, const QString& nodeText)
{
    auto* w = new frmExportXML(mainWindow, nodeKey, nodeText);
    w->showOwned();
    return w;
}

frmExportXML::frmExportXML(QWidget* mainWindow, const QString& nodeKey, const QString& nodeText)
    : ExchangeWindow(mainWindow, 6375, 3390)
    , m_nodeKey(nodeKey)
    , m_nodeText(nodeText)
{
    setObjectName(QStringLiteral("frmExportXML"));
    // Held as callables; cmdBrowseInPath_Click and FinishExport call through these members.
    browseForFolder = BrowseForFolder;
    openFolder = [this](const QString& folder) { OpenOnDesktop(folder, this); };

    // The image is clipped to the window's area.
    Image1->setGeometry(twipsRect(60, 0, 1965, 3465).intersected(QRect(0, 0, width(), height())));

    frame1 = new QFrame(this);
    frame1->setGeometry(twipsRect(2100, 0, 4245, 2895));
    frame1_1 = new QGroupBox(QStringLiteral("导出位置"), frame1);
    frame1_1->setGeometry(twipsRect(30, 180, 4215, 1005));
    InPath = new QLineEdit(frame1_1);
    InPath->setGeometry(twipsRect(90, 285, 3480, 270));
    InPath->setFont(mapFont(QStringLiteral("宋体"), 9));
    InPath->setStyleSheet(QStringLiteral("background: white;"));
    cmdBrowseInPath = addButton(frame1_1, QStringLiteral("···   "), 3660, 285, 465, 285);
    Label2 = new QLabel(QStringLiteral("默认位置：“桌面”"), frame1_1);
    Label2->setGeometry(twipsRect(150, 630, 3915, 255));

    frame1_2 = new QGroupBox(QStringLiteral("导出方式"), frame1);
    frame1_2->setGeometry(twipsRect(30, 1215, 4215, 675));
    Option1 = new QRadioButton(QStringLiteral("导出全部数据"), frame1_2);
    Option1->setGeometry(twipsRect(210, 300, 1635, 285));
    Option1->setChecked(true);
    Option2 = new QRadioButton(QStringLiteral("导出增量数据"), frame1_2);
    Option2->setGeometry(twipsRect(2070, 300, 1785, 285));

    frame1_3 = new QGroupBox(QStringLiteral("时间条件 (yyyy-mm-dd)"), frame1);
    frame1_3->setGeometry(twipsRect(30, 1965, 4215, 765));
    // Shown only while the incremental option is chosen, through the toggled connection below.
    frame1_3->hide();
    const int labelLeft[2] = {150, 2070}, boxLeft[2] = {510, 2400}, boxTop[2] = {330, 315}, boxWidth[2] = {1455, 1485};
    const QString labels[2] = {QStringLiteral("从"), QStringLiteral("到")};
    for (int i = 0; i < 2; ++i) {
        Label1[i] = new QLabel(labels[i], frame1_3);
        Label1[i]->move(twipsToPixels(labelLeft[i]), twipsToPixels(360));
        Text1[i] = new QLineEdit(frame1_3);
        Text1[i]->setGeometry(twipsRect(boxLeft[i], boxTop[i], boxWidth[i], 300));
        // The filter lets a mouse press in either date box open the month picker for that box.
        Text1[i]->installEventFilter(this);
    }
    fraDatePicker = new MonthPicker(frame1);
    fraDatePicker->setBoxes({Text1[0], Text1[1]});

    Frame2 = new QFrame(this);
    Frame2->setGeometry(twipsRect(2100, 30, 4245, 2775));
    Frame2->hide();
    lstLog = new QListWidget(Frame2);
    lstLog->setGeometry(twipsRect(30, 180, 4185, 2535));
    // One line of text a row: the list lays out a hundred thousand rows of a
    // large export without measuring each again whenever a row is added, so
    // the window's thread keeps time to paint (the quit question too).
    lstLog->setUniformItemSizes(true);

    cmdExport = addButton(this, QStringLiteral("确定   "), 4020, 3000, 1005, 330);
    cmdCancel = addButton(this, QStringLiteral("取消   "), 5190, 3000, 1005, 330);
    ProgressBar1->setGeometry(twipsRect(30, 3075, 3615, 180));

    connect(cmdBrowseInPath, &CommandButton::Click, this, &frmExportXML::cmdBrowseInPath_Click);
    connect(cmdExport, &CommandButton::Click, this, &frmExportXML::cmdExport_Click);
    connect(cmdCancel, &CommandButton::Click, this, &QWidget::close);
    // Option1 checked hides the date frame; choosing Option2 unchecks Option1 and shows it.
    connect(Option1, &QRadioButton::toggled, this, [this](bool on) { frame1_3->setVisible(!on); });
    connect(fraDatePicker, &MonthPicker::dateChosen, this, [this](int box, const QString& text) { Text1[box]->setText(text); });
    Form_Load();
}

void frmExportXML::Form_Load()
{
    // The folder the last export went to, else the desktop.
    InPath->setText(ExportFolderToOffer());
    setWindowTitle(QStringLiteral("导出 [") + m_nodeText + QStringLiteral("] 数据。"));
    fraDatePicker->SetPickerDate(QDate::currentDate());
    for (QLineEdit* box : Text1)
        box->setText(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

bool frmExportXML::eventFilter(QObject* watched, QEvent* event)
{
    // The press is passed on, not consumed, so the box still takes focus and the caret.
    if (event->type() == QEvent::MouseButtonPress)
        for (int i = 0; i < 2; ++i)
            if (watched == Text1[i])
                fraDatePicker->openFor(i);
    return ExchangeWindow::eventFilter(watched, event);
}

void frmExportXML::cmdBrowseInPath_Click()
{
    QString folder = browseForFolder(this, QStringLiteral("请选择导出文件的目标位置"));
    // An empty answer from the browser becomes "/", which cmdExport_Click refuses as no target.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    InPath->setText(folder);
}

void frmExportXML::cmdExport_Click()
{
    // A second click while the job runs does nothing.
    if (isRunning())
        return;
    const QString folder = TypedFolder(InPath->text());
    // Empty text or a bare root is refused before anything is checked.
    if (folder.isEmpty() || folder == QLatin1String("/") || folder == QLatin1String("\\")) {
        MsgBox(QStringLiteral("请选择目标位置！"), vbOKOnly, QStringLiteral("Velnomark"), this);
        return;
    }
    // The place and the package's name are judged now, before the job runs.
    const TargetPlace place =
        CheckTargetPlace(folder, QFileInfo(PackagePath(folder, m_nodeText)).fileName(), TargetKind::File);
    if (!place.ok()) {
        MsgBox(place.refusal, vbExclamation, QStringLiteral("Velnomark"), this);
        return;
    }
    // A place that cannot take the package is said now, before the package is written.
    if (const QString problem = FolderWriteProblem(folder); !problem.isEmpty()) {
        MsgBox(problem + QStringLiteral("\n请重新选择目标位置。"), vbExclamation, QStringLiteral("Velnomark"), this);
        return;
    }
    // The folder is kept before the job runs, whatever its outcome.
    KeepExportFolder(folder);
    ExportJob job;
    job.selection.code = codeOfKey(m_nodeKey);
    if (Option2->isChecked()) {
        job.selection.byDate = true;
        QDate days[2];
        for (int i = 0; i < 2; ++i) {
            // Typed text is taken only as a whole date; it is never guessed at.
            const QString text = Text1[i]->text().trimmed();
            days[i] = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
            if (!days[i].isValid()) {
                MsgBox(QStringLiteral("“%1”的日期“%2”不是有效的日期。\n请按 yyyy-mm-dd 的格式输入日期！")
                           .arg(Label1[i]->text(), text),
                       vbOKOnly, QStringLiteral("Velnomark"), this);
                Text1[i]->setFocus();
                Text1[i]->selectAll();
                return;
            }
        }
        // Equal start and end dates are allowed; only a start after the end is refused.
        if (days[0] > days[1]) {
            MsgBox(QStringLiteral("开始日期晚于结束日期，请重新输入！"), vbOKOnly, QStringLiteral("Velnomark"), this);
            Text1[0]->setFocus();
            return;
        }
        job.selection.from = days[0];
        job.selection.to = days[1];
    }
    // Counting first refuses an empty selection before a work folder is made. The count also fills
    // the panel and sets the bar's range.
    const qint64 count = CountExportRecords(CurrentDB, job.selection);
    if (count == 0) {
        MsgBox(QStringLiteral("空记录集，导出任务失败！"), vbOKOnly, QStringLiteral("Velnomark"), this);
        return;
    }
    // This export's own work folder: another running copy's export never
    // writes into it, and it goes when the export ends.
    const auto work = MakeJobFolder(QStringLiteral("export"));
    if (!work->isValid()) {
        MsgBox(QStringLiteral("无法创建工作文件夹：") + SystemReasonText(work->errorString()), vbExclamation, QStringLiteral("Velnomark"), this);
        return;
    }

    setPanel(1, QStringLiteral("Export Selected Category into XMLDB."));
    setPanel(2, QStringLiteral("0/") + QString::number(count));
    setPanel(3, QStringLiteral("0 %"));
    setPanel(4, QStringLiteral("0.00 s"));
    frame1->hide();
    lstLog->clear();
    Frame2->show();
    Frame2->raise();
    cmdExport->setEnabled(false);
    beginJob(QStringLiteral("导出数据"), QStringLiteral("s."), lstLog);
    // The bar takes an int, so counts above INT_MAX are capped.
    ProgressBar1->setRange(0, int(std::min<qint64>(count, INT_MAX)));

    job.attachmentFolder = ProjectAttachmentFolder(SysSettings.LastProject);
    job.workFolder = work->path();
    job.packagePath = place.path;
    JobFeed& feed = this->feed();
    // An empty title adds no log line but still advances the count. Returning false asks the job
    // to stop.
    job.onRecord = [&feed](qint64 number, qint64 total, const QString& title) {
        if (!title.isEmpty())
            feed.line(title);
        feed.step(number, total);
        return !feed.stopRequested();
    };
    job.onZip = [&feed](const QString& message) {
        feed.status(message.trimmed());
        return !feed.stopRequested();
    };
    // The zip phase reports in thousandths: a fraction of 0.25 sets the bar to 250 of 1000.
    job.onZipShare = [&feed](double fraction) { feed.bar(qint64(fraction * 1000), 1000); };
    job.stopped = [&feed] { return feed.stopRequested(); };
    // The job reads the project over a connection of its own.
    ExportResult result;
    const QString database = CurrentDB.path();
    runBesideJob([&] {
        Database db;
        // A connection that fails to open is reported as DocumentFailed, with the database's own
        // error as detail.
        if (!db.open(database, Database::Mode::ReadOnly)) {
            result.status = ExportResult::DocumentFailed;
            result.detail = db.lastError();
            return;
        }
        result = ExportXMLDB(db, job);
    });

    // result is read after runBesideJob returns, so the job has finished by then.
    switch (result.status) {
    case ExportResult::Ok:
        // Success leaves through FinishExport without restoring the choices.
        FinishExport();
        return;
    case ExportResult::Stopped:
        showNothingDone(QStringLiteral("导出作业已停止，没有生成数据交换文件。"), count);
        MsgBox(QStringLiteral("导出作业已停止，没有生成数据交换文件。"), vbInformation, QStringLiteral("Velnomark"), this);
        // A stopped job closes the window rather than offering the choices again.
        Form_Unload();
        return;
    case ExportResult::Empty:
        showNothingDone(QStringLiteral("导出失败，没有生成数据交换文件。"), count);
        MsgBox(QStringLiteral("空记录集，导出任务失败！"), vbOKOnly, QStringLiteral("Velnomark"), this);
        break;
    case ExportResult::DocumentFailed:
    case ExportResult::ZipFailed:
        showNothingDone(QStringLiteral("导出失败，没有生成数据交换文件。"), count);
        MsgBox(QStringLiteral("导出失败，没有生成数据交换文件：\n") + job.packagePath + QStringLiteral("\n") + result.detail,
               vbCritical, QStringLiteral("Velnomark"), this);
        break;
    }
    // Back to the choices, to try again; the panels tell of the failure,
    // not of the last step the job reached.
    jobTold();
    Frame2->hide();
    frame1->show();
    cmdExport->setEnabled(true);
    InPath->setFocus(Qt::OtherFocusReason);
}

void frmExportXML::showLines(const QStringList& lines)
{
    lstLog->addItems(lines);
    // Keeps the newest log line selected at the bottom.
    lstLog->setCurrentRow(lstLog->count() - 1);
}

void frmExportXML::FinishExport()
{
    setWindowTitle(QStringLiteral("相关文件已全部导出 ：）"));
    setPanel(1, QStringLiteral("导出作业完成！"));
    // Ended in the program's quit (or under its question, answered first):
    // told, and no folder is opened.
    const QPointer<frmExportXML> self(this);
    WaitForAloneQuestion();
    if (!self)
        return;
    // During the program's quit, completion is only reported and no folder is offered.
    if (MainHold* hold = MainHold::of(parentWidget()); hold && hold->quitting()) {
        MsgBox(QStringLiteral(" 导出作业完成！"), vbInformation, QStringLiteral("Velnomark"), this);
        Form_Unload();
        return;
    }
    const int answer = MsgBox(QStringLiteral(" 导出作业完成！\r\n\r\n是否打开目标文件夹？"), vbYesNo | vbQuestion,
                              QStringLiteral("Velnomark"), this);
    if (answer == vbYes)
        openFolder(TypedFolder(InPath->text()));
    Form_Unload();
}

} // namespace vnk
