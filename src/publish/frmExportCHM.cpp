#include "publish/frmExportCHM.h"

#include "catalog/CategoryCodes.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "controls/commandbutton/CommandButton.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/Templates.h"
#include "core/TargetPlace.h"
#include "core/UserPlaces.h"
#include "core/util/Browse.h"
#include "platform/FileNames.h"
#include "platform/FileOps.h"
#include "platform/Forms.h"
#include "publish/PublishSpace.h"
#include "platform/OwnedWindow.h"
#include "platform/DesktopOpen.h"

#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWindow>

namespace vnk {

namespace {

// Used only when the program carries no record page template of its own:
// a page with the record's title and content, so no page comes out empty.
const char* const kFallbackPageTemplate =
    "<html><head><title>$Title$</title></head><body><h2>$Title$</h2><div>$Content$</div></body></html>";

// The picture down the window's left side: a book on a blue ground.
QPixmap sidePicture(QSize size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, 0, size.height());
    ground.setColorAt(0, QColor(0x1f, 0x3c, 0x88));
    ground.setColorAt(1, QColor(0x6a, 0x9f, 0xd8));
    p.fillRect(pixmap.rect(), ground);
    const QRectF book(size.width() * 0.22, size.height() * 0.28, size.width() * 0.56, size.height() * 0.3);
    p.setPen(QPen(QColor(0x10, 0x20, 0x50), 2));
    p.setBrush(QColor(0xf3, 0xf3, 0xf3));
    p.drawRoundedRect(book, 4, 4);
    p.setBrush(QColor(0xc8, 0x3a, 0x2a));
    p.drawRect(QRectF(book.left(), book.top(), book.width() * 0.16, book.height()));
    p.setPen(QColor(0x1f, 0x3c, 0x88));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(qMax(10, size.width() / 6));
    p.setFont(f);
    p.drawText(book.adjusted(book.width() * 0.16, 0, 0, 0), Qt::AlignCenter, QStringLiteral("CHM"));
    p.setPen(Qt::white);
    f.setPixelSize(qMax(9, size.width() / 10));
    p.setFont(f);
    p.drawText(QRectF(0, book.bottom() + 12, size.width(), 40), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("E-Book"));
    return pixmap;
}

CommandButton* button(QWidget* parent, const QString& caption, const QRect& place)
{
    auto* b = new CommandButton(parent);
    b->setCaption(caption);
    b->setGeometry(place);
    return b;
}

// The status panels' designed widths, in twips.
constexpr int kPanelWidths[4] = {3570, 1050, 750, 1020};

} // namespace

frmExportCHM* frmExportCHM::Open(QWidget* mainWindow, CategoryTree* tree)
{
    if (SysSettings.LastProject.isEmpty() || !tree || !tree->currentItem())
        return nullptr;
    const QString key = tree->selectedKey();
    if (key == kTransferKey || key == kRecycleKey)
        return nullptr;
    auto* window = new frmExportCHM(mainWindow, EBookNodeFromTree(tree->currentItem()));
    ShowOverOwner(window, mainWindow);
    return window;
}

frmExportCHM::frmExportCHM(QWidget* mainWindow, const EBookNode& node)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_mainWindow(mainWindow)
    , m_node(node)
{
    setObjectName(QStringLiteral("frmExportCHM"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFont(mapFont(QStringLiteral("Arial"), 9));
    setFixedSize(twipsToPixels(6390), twipsToPixels(4305));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(twipsRect(90, 0, 1965, 3465));
    Image1->setPixmap(sidePicture(Image1->size()));

    fraDestination = new QGroupBox(QStringLiteral("文件位置"), this);
    fraDestination->setGeometry(twipsRect(2070, 45, 4275, 645));
    InPath = new QLineEdit(fraDestination);
    InPath->setObjectName(QStringLiteral("InPath"));
    InPath->setGeometry(twipsRect(90, 255, 3510, 270));
    InPath->setFont(mapFont(QStringLiteral("宋体"), 9));
    InPath->setStyleSheet(QStringLiteral("QLineEdit { background: white; }"));
    cmdBrowseInPath = button(fraDestination, QStringLiteral("···   "), twipsRect(3690, 260, 465, 285));
    cmdBrowseInPath->setObjectName(QStringLiteral("cmdBrowseInPath"));

    auto* frame1 = new QGroupBox(this);
    frame1->setGeometry(twipsRect(2070, 720, 4245, 2715));
    txtMessage = new QPlainTextEdit(frame1);
    txtMessage->setObjectName(QStringLiteral("txtMessage"));
    txtMessage->setGeometry(twipsRect(90, 135, 4050, 2475));
    txtMessage->setReadOnly(true);
    txtMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtMessage->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #E0E0E0; }"));

    cmdExport = button(this, QStringLiteral("确定   "), twipsRect(4005, 3555, 1005, 330));
    cmdExport->setObjectName(QStringLiteral("cmdExport"));
    cmdCancel = button(this, QStringLiteral("取消   "), twipsRect(5220, 3555, 1005, 330));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    StatusBar = new QWidget(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setGeometry(twipsRect(0, 4050, 6390, 255));
    int left = 0;
    for (int i = 0; i < 4; ++i) {
        Panels[i] = new QLabel(StatusBar);
        Panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        Panels[i]->setFrameShape(QFrame::Panel);
        Panels[i]->setFrameShadow(QFrame::Sunken);
        Panels[i]->setTextFormat(Qt::PlainText);
        Panels[i]->setGeometry(twipsRect(left, 0, kPanelWidths[i], 255));
        left += kPanelWidths[i];
    }
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // Over the first panel, whose text it shows once the compile runs.
    ProgressBar1->setGeometry(twipsRect(0, 4050, 3570, 255));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    browseForFolder = [](QWidget* owner, const QString& prompt) { return BrowseForFolder(owner, prompt); };
    openFile = [this](const QString& file) { OpenOnDesktop(file, this); };
    builtInTemplate = LoadTemplate(QStringLiteral("RecordPageTemplate.htm"));
    if (builtInTemplate.isEmpty())
        builtInTemplate = QString::fromUtf8(kFallbackPageTemplate);

    connect(cmdBrowseInPath, &CommandButton::Click, this, &frmExportCHM::cmdBrowseInPath_Click);
    connect(cmdExport, &CommandButton::Click, this, &frmExportCHM::cmdExport_Click);
    connect(cmdCancel, &CommandButton::Click, this, &QDialog::close);
    m_elapsedTicker = new QTimer(this);
    m_elapsedTicker->setInterval(500);
    connect(m_elapsedTicker, &QTimer::timeout, this, &frmExportCHM::showElapsed);
    m_logFlush = new QTimer(this);
    m_logFlush->setSingleShot(true);
    m_logFlush->setInterval(100);
    connect(m_logFlush, &QTimer::timeout, this, &frmExportCHM::showPages);

    // ---- load ----
    // The folder the last export went to, else the desktop.
    InPath->setText(ExportFolderToOffer());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.left() + (area.width() - width()) / 2,
             area.top() + (area.height() - height()) / 2 - twipsToPixels(500));
    }
    setWindowTitle(QStringLiteral("导出 [") + m_node.text + QStringLiteral("] 为 CHM 电子书。"));
    if (CurrentDB.isOpen())
        m_total = EBookRecordCount(CurrentDB, m_node.key);
    if (m_total == 0) {
        MsgBox(QStringLiteral("空记录集，导出任务失败！"), vbOKOnly, {}, this);
        return;
    }
    ProgressBar1->setRange(0, int(qMin<qint64>(m_total + 10, INT_MAX)));
    ProgressBar1->setValue(0);
    Panels[0]->setText(QStringLiteral("Export Selected Category into CHM File."));
    Panels[1]->setText(QStringLiteral("0/") + QString::number(m_total));
    Panels[2]->setText(QStringLiteral("0 %"));
    Panels[3]->setText(QStringLiteral("0.00 s"));
}

frmExportCHM::~frmExportCHM()
{
    delete m_export; // stops a job still running and removes its work files
    m_jobHold.release();
    if (m_mainWindow)
        m_mainWindow->activateWindow();
}

void frmExportCHM::cmdBrowseInPath_Click()
{
    const QString chosen = browseForFolder(this, QStringLiteral("请选择导出文件的目标位置"));
    if (chosen.isEmpty()) {
        InPath->clear(); // which the export refuses
        return;
    }
    InPath->setText(chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/'));
}

void frmExportCHM::cmdExport_Click()
{
    const QString inPath = TypedFolder(InPath->text());
    if (inPath.isEmpty() || inPath == QLatin1String("\\") || inPath == QLatin1String("/")) {
        MsgBox(QStringLiteral("请选择目标位置！"), vbOKOnly, {}, this);
        return;
    }
    if (m_total == 0 || isExporting())
        return;
    const QString fileName = m_node.text + QStringLiteral(".CHM");
    if (!isPlainName(fileName)) {
        showRefused(QStringLiteral("“%1”不能用作文件名，请先给分类改名。").arg(m_node.text));
        return;
    }
    // The book is first written beside itself as ".<name>.part".
    if (const QString tooLong = NameTooLongText(fileName, kBookPartNameReserve); !tooLong.isEmpty()) {
        showRefused(tooLong + QStringLiteral("\n请先给分类改名。"));
        return;
    }
    // The book goes into the folder typed, under the category's name; the
    // place is judged now, not after the compile.
    const TargetPlace place = CheckTargetPlace(inPath, fileName, TargetKind::File);
    if (!place.ok()) {
        showRefused(place.refusal);
        return;
    }
    const QFileInfo target(place.path);
    // A target that cannot take the book is found now, not after the
    // compile. Every text of the pages is in the database: a bound from its
    // size costs nothing; the records' own sizes are summed only when that
    // bound does not fit.
    const qint64 bound = 3 * QFileInfo(ProjectDatabaseFile(SysSettings.LastProject)).size() + m_total * 2048;
    qint64 workBytes = -1;
    for (const QString& folder : {target.absolutePath(), ProjectFolder(SysSettings.LastProject)}) {
        QString problem = CheckRoomToWrite(folder, bound);
        if (!problem.isEmpty() && CurrentDB.isOpen()) {
            if (workBytes < 0)
                workBytes = EBookWorkBytes(CurrentDB, m_node.key);
            problem = CheckRoomToWrite(folder, workBytes);
        }
        if (!problem.isEmpty()) {
            showRefused(problem);
            return;
        }
    }
    m_destination = target.absoluteFilePath();
    KeepExportFolder(target.absolutePath());
    ProgressBar1->show();
    m_clock.start();
    setCursor(Qt::WaitCursor);
    Build_EBook();
}

void frmExportCHM::Build_EBook()
{
    txtMessage->raise();
    cmdExport->setEnabled(false);
    EBookSource source;
    source.workFolder = ProjectFolder(SysSettings.LastProject);
    source.databaseFile = ProjectDatabaseFile(SysSettings.LastProject);
    source.node = m_node;
    source.builtInTemplate = builtInTemplate;
    source.titlePage = LoadTemplate(QStringLiteral("WelcomePageTemplate.htm"));
    m_export = new EBookExport(source, m_destination, this);
    // The program's exit stops the job as 取消 does; the window goes once
    // it has said how the job ended.
    m_jobHold = Hold(m_mainWindow, MainHold::Job{QStringLiteral("导出电子书"), [this] {
                         if (isExporting())
                             close();
                         else
                             m_closeWhenStopped = true; // its end is being told
                     }},
                     this);
    connect(m_export, &EBookExport::pageWritten, this, &frmExportCHM::pageProgress);
    connect(m_export, &EBookExport::compileStarted, this, [this] {
        showPages();
        log(QStringLiteral(" [VNK] 正在编译网页文件...\r\n"));
        showStep(QStringLiteral("正在编译网页文件..."));
        m_elapsedTicker->start();
    });
    connect(m_export, &EBookExport::compileRestarted, this, [this](const QString& why) {
        log(QStringLiteral(" [VNK] ") + why + QStringLiteral("\r\n"));
        m_writingLogged = false;
    });
    connect(m_export, &EBookExport::compileProgress, this, &frmExportCHM::compileProgress);
    connect(m_export, &EBookExport::finished, this, &frmExportCHM::jobFinished);
    m_export->start();
}

// Pages come faster than a text box takes lines one by one: they are
// gathered and shown a few times a second.
void frmExportCHM::pageProgress(int pages, const QString& logLine)
{
    m_pendingLog += logLine;
    m_pagesDone = pages;
    if (!m_logFlush->isActive())
        m_logFlush->start();
}

void frmExportCHM::showPages()
{
    m_logFlush->stop();
    if (m_pendingLog.isEmpty())
        return;
    log(m_pendingLog);
    m_pendingLog.clear();
    const int pages = m_pagesDone;
    ProgressBar1->setValue(qMin(pages, ProgressBar1->maximum()));
    Panels[1]->setText(QString::number(pages) + QLatin1Char('/') + QString::number(m_total));
    Panels[2]->setText(QString::number(qint64(pages) * 100 / qMax<qint64>(m_total, 1)) + QLatin1Char('%'));
    showElapsed();
}

// The files the compiler has named, counted against the book's, then the
// book being written; the bar follows the whole run and the time runs on
// between the compiler's reports.
void frmExportCHM::compileProgress(int named, int total, bool writing, double fraction)
{
    if (m_stopping)
        return; // a report sent before the stop
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(int(fraction * 1000));
    if (writing && !m_writingLogged) {
        m_writingLogged = true;
        log(QStringLiteral(" [VNK] 正在写入电子书...\r\n"));
    }
    // The compiler's files (the pages and the title page) are counted in the
    // step; the counter panel keeps counting records, as it started.
    showStep(writing ? QStringLiteral("正在写入电子书...")
                     : QStringLiteral("正在编译网页文件：%1/%2").arg(named).arg(total));
    Panels[2]->setText(QString::number(int(fraction * 100)) + QLatin1Char('%'));
    showElapsed();
}

void frmExportCHM::showStep(const QString& text)
{
    Panels[0]->setText(text);
    ProgressBar1->setFormat(QString(text).replace(QLatin1Char('%'), QStringLiteral("%%")));
    ProgressBar1->setTextVisible(true);
}

void frmExportCHM::showElapsed()
{
    if (m_stopping)
        return; // the time of a run that is over
    Panels[3]->setText(QString::number(m_clock.elapsed() / 1000.0, 'f', 2) + QStringLiteral("s."));
    fitPanels();
}

void frmExportCHM::fitPanels()
{
    int widths[4];
    int rest = StatusBar->width();
    for (int i = 3; i >= 1; --i) {
        const QLabel* p = Panels[i];
        const int needed = p->fontMetrics().horizontalAdvance(p->text()) + 2 * p->frameWidth() + 6;
        widths[i] = qMax(twipsToPixels(kPanelWidths[i]), needed);
        rest -= widths[i];
    }
    widths[0] = qMax(rest, twipsToPixels(1000));
    int left = 0;
    for (int i = 0; i < 4; ++i) {
        Panels[i]->setGeometry(left, 0, widths[i], StatusBar->height());
        left += widths[i];
    }
    ProgressBar1->setGeometry(StatusBar->x(), StatusBar->y(), widths[0], StatusBar->height());
}

void frmExportCHM::showNoProgress(const QString& step)
{
    ProgressBar1->setRange(0, int(qMin<qint64>(m_total + 10, INT_MAX)));
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    Panels[0]->setText(step);
    Panels[1]->setText(QStringLiteral("0/") + QString::number(m_total));
    Panels[2]->setText(QStringLiteral("0 %"));
    fitPanels();
}

void frmExportCHM::showRefused(const QString& why)
{
    showNoProgress(QStringLiteral("没有开始制作电子书。"));
    MsgBox(why, vbExclamation, {}, this);
}

void frmExportCHM::log(const QString& text)
{
    QString plain = text;
    plain.remove(QLatin1Char('\r'));
    txtMessage->moveCursor(QTextCursor::End);
    txtMessage->insertPlainText(plain);
    txtMessage->moveCursor(QTextCursor::End);
    txtMessage->ensureCursorVisible();
}

void frmExportCHM::jobFinished(const EBookExport::Result& result)
{
    showPages();
    unsetCursor();
    m_elapsedTicker->stop();
    m_export->deleteLater();
    m_stopping = false;
    m_writingLogged = false;
    if (!result.ok) {
        // Said in words either way; the book's place holds no part of a book.
        if (result.stopped) {
            showNoProgress(QStringLiteral("已停止，没有生成电子书。"));
            MsgBox(QStringLiteral("电子书制作已停止，没有生成电子书。"), vbInformation, QStringLiteral("Velnomark"), this);
        } else {
            showNoProgress(QStringLiteral("电子书没有生成。"));
            log(result.message + QLatin1Char('\n'));
            MsgBox(result.message, vbCritical, {}, this);
        }
        cmdExport->setEnabled(true);
        emit exportFinished(false, QString());
        if (m_closeWhenStopped) {
            m_closeWhenStopped = false;
            close();
        }
        m_jobHold.release(); // told; the window may stay for another try
        return;
    }
    ProgressBar1->setValue(ProgressBar1->maximum());
    Panels[2]->setText(QStringLiteral("100%"));
    showStep(QStringLiteral("电子书制作完成。"));
    setWindowTitle(QStringLiteral("相关文件已全部导出 ：）"));
    // What the book lacks is said with its end, in the box and in the log.
    QString done = QStringLiteral("电子书制作完成！");
    if (!result.logNote.isEmpty())
        log(QStringLiteral(" [VNK] ") + result.logNote + QLatin1Char('\n'));
    if (!result.notice.isEmpty()) {
        log(QStringLiteral(" [VNK] ") + result.notice + QLatin1Char('\n'));
        done += QStringLiteral("\n\n") + result.notice;
    }
    MsgBox(done, vbInformation, QStringLiteral("Velnomark"), this);
    emit exportFinished(true, m_destination);
    openFile(m_destination);
    close();
    m_jobHold.release();
}

void frmExportCHM::closeEvent(QCloseEvent* event)
{
    // A running job is stopped first; its work files go with it.
    if (isExporting()) {
        m_closeWhenStopped = true;
        if (!m_stopping) {
            // Said at once: removing a large book's work files takes a while,
            // and the time no longer counts a compile.
            m_stopping = true;
            m_elapsedTicker->stop();
            showStep(QStringLiteral("正在停止……"));
            log(QStringLiteral(" [VNK] 正在停止……\r\n"));
        }
        m_export->stop();
        event->ignore();
        return;
    }
    event->accept();
}

void frmExportCHM::reject()
{
    close();
}

} // namespace vnk
