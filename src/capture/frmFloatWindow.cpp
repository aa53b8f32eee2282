#include "capture/frmFloatWindow.h"

#include "capture/CaptureText.h"
#include "capture/DropPayload.h"
#include "capture/TopBrowserWindow.h"
#include "capture/frmSaveOptions.h"
#include "catalog/keywords/KeywordExtractor.h"
#include "controls/common/WindowDrag.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "platform/DatabaseHeld.h"
#include "platform/DropRules.h"
#include "platform/Forms.h"
#include "platform/MainHold.h"
#include "records/html/ResourceLocaliser.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace vnk {

namespace {
// How long a drop waits for the project's database to come free: a moment
// of the program's own jobs, not another program's hold.
constexpr int kHeldProbeMs = 300;

// The window's picture: an in-tray with an arrow on a blue ground.
QPixmap dropPicture()
{
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 48);
    g.setColorAt(0, QColor(0x3A, 0x7B, 0xD5));
    g.setColorAt(1, QColor(0x1E, 0x3C, 0x7D));
    p.setBrush(g);
    p.setPen(QPen(QColor(0x12, 0x2A, 0x5C), 1.5));
    p.drawRoundedRect(QRectF(1, 1, 46, 46), 8, 8);
    QPainterPath tray;
    tray.moveTo(10, 28);
    tray.lineTo(10, 38);
    tray.lineTo(38, 38);
    tray.lineTo(38, 28);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tray);
    p.drawLine(QPointF(24, 9), QPointF(24, 29));
    p.drawLine(QPointF(17, 22), QPointF(24, 29));
    p.drawLine(QPointF(31, 22), QPointF(24, 29));
    return pm;
}

} // namespace

frmFloatWindow::frmFloatWindow(const CaptureHost& host)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_host(host)
{
    setObjectName(QStringLiteral("frmFloatWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ProgramTitle());
    setFixedSize(twipsToPixels(690), twipsToPixels(630));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorFromNumber(0x80000005)); // the system window colour
    setPalette(pal);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(dropPicture());
    Image1->setScaledContents(true);
    Image1->setToolTip(QStringLiteral("将网页内容、文字或文件拖放到这里保存"));
    Image1->installEventFilter(this);
    // Installed after this window's own filter, so it sees the mouse first.
    new WindowDrag(this, {Image1});

    mnuBrowser = new QMenu(this);
    mnuBrowser->setObjectName(QStringLiteral("mnuBrowser"));
    mnuBrowser_HideMe = mnuBrowser->addAction(QStringLiteral("隐藏浮窗"));
    mnuBrowser_HideMe->setObjectName(QStringLiteral("mnuBrowser_HideMe"));
    mnuBrowser_Unload = mnuBrowser->addAction(QStringLiteral("退出系统"));
    mnuBrowser_Unload->setObjectName(QStringLiteral("mnuBrowser_Unload"));
    connect(mnuBrowser_HideMe, &QAction::triggered, this, &frmFloatWindow::mnuBrowser_HideMe_Click);
    connect(mnuBrowser_Unload, &QAction::triggered, this, [this] {
        if (m_host.exitProgram)
            m_host.exitProgram();
    });

    browserCaption = TopBrowserWindowCaption;
}

frmFloatWindow::~frmFloatWindow()
{
    // The dialog belongs to this window; closing it gives the main window back.
    if (m_dialog)
        m_dialog->close();
    forgetPictureCopies();
}

frmSaveOptions* frmFloatWindow::saveDialog() const
{
    return m_dialog;
}

void frmFloatWindow::Form_Load()
{
    hide();
    Image1->setGeometry(rect());
    if (m_host.mainWindow) {
        const QRect main = m_host.mainWindow->frameGeometry();
        move(main.left() + twipsToPixels(10500), main.top());
    }
    // The window stays above the others; a window system without
    // transparency leaves it opaque.
    setWindowOpacity(180.0 / 255.0);
    show();
    Image1->setAcceptDrops(true);
}

void frmFloatWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Image1->setGeometry(rect());
}

bool frmFloatWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Image1)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* e = static_cast<QDragEnterEvent*>(event);
        // Refused here, where the user still holds the drag, with the reason
        // beside the pointer: refused at the drop, the source would have
        // been told it was taken.
        if (const QString why = refusalOf(e->mimeData()); !why.isEmpty()) {
            refuseDrop(e);
            SayAtPointer(why, Image1->mapToGlobal(e->position().toPoint()));
            return true;
        }
        if (acceptAsCopy(e))
            dragOver(e->mimeData());
        return true;
    }
    case QEvent::DragMove:
        acceptAsCopy(static_cast<QDragMoveEvent*>(event));
        return true;
    case QEvent::DragLeave:
        backToIdle();
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        // What changed since the drag came in (the database taken meanwhile)
        // is said as well, and nothing is taken.
        if (const QString why = refusalOf(e->mimeData()); !why.isEmpty()) {
            refuseDrop(e);
            backToIdle();
            SayAtPointer(why, Image1->mapToGlobal(e->position().toPoint()));
            return true;
        }
        if (acceptAsCopy(e))
            dropped(e->mimeData());
        return true;
    }
    case QEvent::MouseButtonPress: {
        // The left button drags the window (WindowDrag takes it first).
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::RightButton)
            mnuBrowser->popup(e->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return true;
    case QEvent::MouseButtonDblClick: {
        if (QWidget* main = m_host.mainWindow) {
            if (main->isMinimized()) {
                main->showNormal();
                main->activateWindow();
            } else {
                main->showMinimized();
            }
        }
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

QString frmFloatWindow::refusalOf(const QMimeData* data) const
{
    // Nothing can be saved while the project's database is closed: no
    // project is open, or a job (a database manager's, a publication's)
    // has closed it, and then that job is named. A job that leaves the
    // database open (a batch import) leaves the capture free.
    if (m_host.projectOpen && !m_host.projectOpen()) {
        if (m_host.mainWindow) {
            if (const QStringList jobs = MainHold::of(m_host.mainWindow)->jobNames(); !jobs.isEmpty())
                return QStringLiteral("「%1」正在进行，请等它完成后再拖放。").arg(jobs.first());
        }
        return QStringLiteral("没有打开的项目，拖放的内容无法保存。");
    }
    // Another program holding the database (a backup tool, a database
    // browser) would leave the dialog waiting on every read, then save
    // nowhere the user chose: said now, while it lasts.
    if (CurrentDB.isOpen() && DatabaseHeldElsewhere(CurrentDB, kHeldProbeMs))
        return QStringLiteral("项目数据库正被另一个程序占用，请等它用完后再拖放。");
    if (const QStringList unreadable = DroppedLocalFiles(data).unreadableNames; !unreadable.isEmpty())
        return UnreadableNamesText(unreadable);
    return {};
}

void frmFloatWindow::dragOver(const QMimeData* data)
{
    const DragOffer offer = OfferOf(data);
    if (offer.plainText)
        strTitle1 = DraggedTextTitle(data->text());
    // Dropped files offer their addresses as text: the title is the file's name.
    if (const QString fileTitle = DroppedFileTitle(data); !fileTitle.isEmpty())
        strTitle1 = fileTitle;
    if (offer.unicodeText && !offer.metafile) {
        GetBrowserTitleAndUrl(data);                // a selection out of a browser
    } else if (offer.plainText && offer.metafile) {
        strTitle = strTitle1;                       // text out of a word processor
        strSource.clear();
    } else if (offer.fileList) {
        GetBrowserTitleAndUrl(data);
    }
}

void frmFloatWindow::GetBrowserTitleAndUrl(const QMimeData* data)
{
    const QString caption = browserCaption ? browserCaption() : QString();
    // Without a browser window the title comes with a dragged link, or from
    // the dragged text itself.
    strTitle2 = caption.isEmpty() ? LinkTitleOf(data) : CaptionTitle(caption);
    strTitle = strTitle2.isEmpty() ? strTitle1 : strTitle2;
    strSource = SourceAddressOf(data);
}

void frmFloatWindow::dropped(const QMimeData* data)
{
    const DroppedContent content = ContentOfDrop(data, PendingPicturesFolder());
    strContent = content.html;
    if (!content.isEmpty()) {
        forgetPictureCopies();
        m_pictureCopies = content.pictureCopies;
        openSaveDialog(content.html, content.text);
    }
    backToIdle();
}

void frmFloatWindow::backToIdle()
{
    strTitle.clear();
    strSource.clear();
    strContent.clear();
}

void frmFloatWindow::openSaveDialog(const QString& html, const QString& text)
{
    const bool fresh = !m_dialog;
    if (fresh) {
        m_dialog = new frmSaveOptions(this);
        // A closed dialog is gone for the next capture, which loads a new one.
        connect(m_dialog, &frmSaveOptions::unloaded, this, [this] {
            m_dialog = nullptr;
            forgetPictureCopies();
        });
        m_dialog->Form_Load();
    }
    m_dialog->txtSource->setText(strSource);
    m_dialog->txtTitle->setText(strTitle);
    m_dialog->txtKeywords->setText(ExtractKeywords(strTitle));
    m_dialog->txtContent->setPlainText(html);
    m_dialog->txtContentText->setPlainText(text);
    const bool recordOpen = !SysSettings.LastItem.isEmpty();
    m_dialog->Check1->setVisible(recordOpen);
    m_dialog->Combo1->setVisible(recordOpen);
    // The tree is read before the dialog shows: a new dialog whose tree
    // cannot be read is not shown with an empty one; an open one keeps its.
    if (const QString why = m_dialog->Fill_TreeCategories(); !why.isEmpty() && fresh) {
        m_dialog->close();
        SayAtPointer(QStringLiteral("无法读取项目的分类：") + why, Image1->mapToGlobal(Image1->rect().center()));
        return;
    }
    m_dialog->showOwned();
    emit captured();
}

void frmFloatWindow::forgetPictureCopies()
{
    for (const QString& copy : std::as_const(m_pictureCopies))
        QFile::remove(copy);
    m_pictureCopies.clear();
}

void frmFloatWindow::mnuBrowser_HideMe_Click()
{
    hide();
    if (m_host.floatWindowHidden)
        m_host.floatWindowHidden();
}

} // namespace vnk
