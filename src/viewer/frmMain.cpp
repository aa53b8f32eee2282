#include "viewer/frmMain.h"

#include "controls/common/WindowDrag.h"
#include "controls/resizer/Resizer.h"
#include "common/DataDamage.h"
#include "common/PrintRun.h"
#include "common/SavePage.h"
#include "common/SingleInstance.h"
#include "platform/CloseLater.h"
#include "platform/DropRules.h"
#include "platform/FileOps.h"
#include "platform/Forms.h"
#include "platform/Gbk.h"
#include "platform/MainHold.h"
#include "platform/OwnedWindow.h"
#include "platform/RegularFile.h"
#include "platform/StandingQuestion.h"
#include "platform/browser/WebBrowser.h"
#include "viewer/DiskFolder.h"
#include "viewer/DiskListModel.h"
#include "viewer/DiskReport.h"
#include "viewer/GraphicButton.h"
#include "viewer/TitleBar.h"
#include "viewer/ViewerWidgets.h"
#include "viewer/frmAbout.h"
#include "viewer/frmSplash.h"
#include "platform/PlainHeader.h"
#include "platform/SmallIcon.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QWindow>

namespace vnk::viewer {

namespace {

std::function<void()>& endViewerHook()
{
    static std::function<void()> hook = [] { QCoreApplication::exit(0); };
    return hook;
}

QIcon standardIcon(QStyle::StandardPixmap which)
{
    return smallSizesOf(QApplication::style()->standardIcon(which));
}

// A tool bar button a keyboard reaches: by Tab, and by its shortcut, which
// its tip names.
QAction* keyedAction(QToolBar* bar, const QString& key, const QIcon& icon, const QString& caption, const QString& tip,
                     const QKeySequence& shortcut = {})
{
    QAction* a = bar->addAction(icon, caption);
    a->setObjectName(key);
    a->setData(key);
    a->setShortcut(shortcut);
    a->setToolTip(shortcut.isEmpty() ? tip
                                     : tip + QStringLiteral(" (") + shortcut.toString(QKeySequence::NativeText)
                                           + QStringLiteral(")"));
    if (QWidget* button = bar->widgetForAction(a))
        button->setFocusPolicy(Qt::TabFocus);
    return a;
}

} // namespace

void frmMain::setEndViewerHook(std::function<void()> hook)
{
    endViewerHook() = hook ? std::move(hook) : [] { QCoreApplication::exit(0); };
}

frmMain::frmMain(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    // What other programs drag in is taken as a copy, by every widget.
    TakeOutsideDropsAsCopies();
    setObjectName(QStringLiteral("frmMain"));
    // A close while a box or a wait holds the window is asked after it.
    CloseLater::watch(this);
    // The window's own caption; the drawn title bar shows the disk's title.
    setWindowTitle(QStringLiteral("Zeph_DisK1.0"));
    setWindowIcon(QIcon(viewerIcon()));
    // An ordinary caption's client area plus the caption it loses.
    resize(twipsToPixels(11865), twipsToPixels(9000));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    buildControls();
    Form_Load();
}

frmMain::~frmMain()
{
    if (m_reportShowing)
        QApplication::restoreOverrideCursor();
    // Listings drop their temporary tables while the database is still open.
    m_listModel->setRows({});
    m_rsRecords = {};
    m_db.close();
}

QAction* frmMain::toolbarAction(const QString& key) const
{
    return Toolbar->findChild<QAction*>(key);
}

QAction* frmMain::recordsAction(const QString& key) const
{
    return tbrRecords->findChild<QAction*>(key);
}

QString frmMain::panelText(int panel) const
{
    return StatusBar->panelText(panel);
}

void frmMain::holdInstanceLock(std::unique_ptr<SingleInstance> lock)
{
    m_instanceLock = std::move(lock);
}

// ---- controls ----------------------------------------------------------------------------

void frmMain::buildControls()
{
    buildFrame1();

    fraLeft = new QFrame(this);
    fraLeft->setObjectName(QStringLiteral("fraLeft"));
    static_cast<QFrame*>(fraLeft)->setFrameShape(QFrame::Box);
    fraLeft->installEventFilter(this);
    Resizer1 = new Resizer(fraLeft, ResizerBuild::Viewer);
    Resizer1->setObjectName(QStringLiteral("Resizer1"));
    Resizer1->setOrientation(0);
    Resizer1->setBorderStyle(0);
    Resizer1->setBackColor(0x80000005u);
    Resizer1->setAppearance(0);
    Resizer1->move(1, 1);
    TreeView = new ViewerTree(Resizer1);
    TreeView->setIconSize(QSize(16, 16));
    auto* list = new RecordListView(Resizer1);
    ListView = list;
    usePlainHeader(ListView);
    m_listModel = new DiskListModel(this);
    ListView->setModel(m_listModel);
    ListView->setRootIsDecorated(false);
    ListView->setUniformRowHeights(true);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->header()->setSectionsClickable(true);
    ListView->header()->setSortIndicatorShown(false);
    ListView->header()->resizeSection(0, 150);
    connect(ListView, &QTreeView::clicked, this, [this] { ListView_Click(); });
    connect(list, &RecordListView::selectionKeyMoved, this, [this] { ListView_Click(); });
    connect(ListView->header(), &QHeaderView::sectionClicked, this, &frmMain::ListView_ColumnClick);
    connect(m_listModel, &DiskListModel::readFailed, this, [this](const std::shared_ptr<ListResult>& rows) { listingFailed(*rows); });
    connect(TreeView, &ViewerTree::NodeClick, this, &frmMain::TreeView_NodeClick);

    fraRight = new QFrame(this);
    fraRight->setObjectName(QStringLiteral("fraRight"));
    static_cast<QFrame*>(fraRight)->setFrameShape(QFrame::Box);
    fraRight->installEventFilter(this);
    webBrowser = new WebBrowser(fraRight);
    webBrowser->setObjectName(QStringLiteral("WebBrowser"));

    pctVerticalSlider = new SliderBar(this);
    auto* slider = static_cast<SliderBar*>(pctVerticalSlider);
    pctVerticalShadow = new QWidget(this);
    pctVerticalShadow->setObjectName(QStringLiteral("pctVerticalShadow"));
    pctVerticalShadow->setAutoFillBackground(true);
    QPalette shadow = pctVerticalShadow->palette();
    shadow.setColor(QPalette::Window, colorFromNumber(0x80000010u));
    pctVerticalShadow->setPalette(shadow);
    pctVerticalShadow->hide();
    connect(slider, &SliderBar::MouseDown, this, [this](int) { m_splitterDragging = true; });
    connect(slider, &SliderBar::MouseMove, this, [this](int x) {
        if (!m_splitterDragging)
            return;
        // Only the shadow follows the pointer; the panes move on release.
        m_panes.shadow.left = m_panes.slider.left + x;
        pctVerticalShadow->move(twipsToPixels(m_panes.shadow.left), pctVerticalShadow->y());
        pctVerticalShadow->show();
        pctVerticalShadow->raise();
    });
    connect(slider, &SliderBar::MouseUp, this, [this](int) {
        m_splitterDragging = false;
        pctVerticalShadow->hide();
        LayoutPanes();
    });

    btnContract = new ucGraphicButton(this);
    btnContract->setObjectName(QStringLiteral("btnContract"));
    btnContract->move(twipsToPixels(2220), twipsToPixels(900));
    btnContract->setToolTip(QStringLiteral("收缩"));
    connect(btnContract, &ucGraphicButton::Click, this, &frmMain::btnContract_Click);
    btnExpand = new ucGraphicButton(this);
    btnExpand->setObjectName(QStringLiteral("btnExpand"));
    btnExpand->move(twipsToPixels(2640), twipsToPixels(900));
    btnExpand->setToolTip(QStringLiteral("展开"));
    connect(btnExpand, &ucGraphicButton::Click, this, &frmMain::btnExpand_Click);

    StatusBar = new StatusPanels(this);
    StatusBar->setFixedHeight(twipsToPixels(270));

    picMenuDivider = new QWidget(this);
    picMenuDivider->setObjectName(QStringLiteral("picMenuDivider"));
    picMenuDivider->setAutoFillBackground(true);
    QPalette divider = picMenuDivider->palette();
    divider.setColor(QPalette::Window, colorFromNumber(0xC0C0C0));
    picMenuDivider->setPalette(divider);

    picTitleBar = new TitleBar(this);
    lblTitleBar = picTitleBar->lblTitleBar;
    picMin = picTitleBar->picMin;
    picMax = picTitleBar->picMax;
    picClose = picTitleBar->picClose;
    connect(picTitleBar, &TitleBar::resized, this, &frmMain::layoutTitleBar);
    // The bar and the title move the window; a double click maximises or restores it.
    new WindowDrag(this, {picTitleBar});
    connect(picTitleBar, &TitleBar::doubleClicked, this, &frmMain::picMax_Click);
    connect(picClose, &TitleButton::clicked, this, &QWidget::close);
    connect(picMax, &TitleButton::clicked, this, &frmMain::picMax_Click);
    connect(picMin, &TitleButton::clicked, this, &frmMain::picMin_Click);

    // The title bar's buttons keep their whole face: no grip lies over them.
    for (Qt::Edges e : {Qt::Edges(Qt::LeftEdge), Qt::Edges(Qt::RightEdge), Qt::Edges(Qt::TopEdge),
                        Qt::Edges(Qt::BottomEdge), Qt::TopEdge | Qt::LeftEdge, Qt::BottomEdge | Qt::LeftEdge,
                        Qt::BottomEdge | Qt::RightEdge})
        m_edgeGrips << new EdgeGrip(e, this);
    setKeyboardOrder();
}

void frmMain::setKeyboardOrder()
{
    // Tab goes from the tree and the list to the page, then along the tool
    // bars to the search area, as the eye reads the window.
    QList<QWidget*> order{TreeView, ListView, webBrowser};
    for (QToolBar* bar : {Toolbar, tbrRecords})
        for (QAction* a : bar->actions())
            if (QWidget* button = bar->widgetForAction(a))
                order << button;
    order << txtFields << txtSearchString;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void frmMain::buildFrame1()
{
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setAutoFillBackground(true);

    Toolbar = new QToolBar(Frame1);
    Toolbar->setObjectName(QStringLiteral("Toolbar"));
    Toolbar->setIconSize(QSize(16, 16));
    Toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    keyedAction(Toolbar, QStringLiteral("WebView"), standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("页面"),
                QStringLiteral("显示当前"), QKeySequence(Qt::Key_F5));
    keyedAction(Toolbar, QStringLiteral("CreateReoprt"), standardIcon(QStyle::SP_FileDialogDetailedView),
                QStringLiteral("报表"), QStringLiteral("创建报表"), QKeySequence(Qt::CTRL | Qt::Key_R));
    keyedAction(Toolbar, QStringLiteral("SaveWeb"), standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("保存"),
                QStringLiteral("保存当前页"), QKeySequence(Qt::CTRL | Qt::Key_S));
    keyedAction(Toolbar, QStringLiteral("Print"), standardIcon(QStyle::SP_ComputerIcon), QStringLiteral("打印"),
                QStringLiteral("打印当前"), QKeySequence(Qt::CTRL | Qt::Key_P));
    keyedAction(Toolbar, QStringLiteral("Help"), standardIcon(QStyle::SP_DialogHelpButton), QStringLiteral("帮助"),
                QStringLiteral("帮助"), QKeySequence(Qt::Key_F1));
    keyedAction(Toolbar, QStringLiteral("About"), standardIcon(QStyle::SP_MessageBoxInformation), QStringLiteral("关于"),
                QStringLiteral("关于..."));
    connect(Toolbar, &QToolBar::actionTriggered, this, [this](QAction* a) { Toolbar_ButtonClick(a->data().toString()); });

    tbrRecords = new QToolBar(Frame1);
    tbrRecords->setObjectName(QStringLiteral("tbrRecords"));
    tbrRecords->setIconSize(QSize(16, 16));
    tbrRecords->setToolButtonStyle(Qt::ToolButtonIconOnly);
    keyedAction(tbrRecords, QStringLiteral("First"), standardIcon(QStyle::SP_MediaSkipBackward), QString(),
                QStringLiteral("首记录"), QKeySequence(Qt::ALT | Qt::Key_Home));
    keyedAction(tbrRecords, QStringLiteral("Previous"), standardIcon(QStyle::SP_MediaSeekBackward), QString(),
                QStringLiteral("上一记录"), QKeySequence(Qt::ALT | Qt::Key_PageUp));
    keyedAction(tbrRecords, QStringLiteral("Next"), standardIcon(QStyle::SP_MediaSeekForward), QString(),
                QStringLiteral("下一记录"), QKeySequence(Qt::ALT | Qt::Key_PageDown));
    keyedAction(tbrRecords, QStringLiteral("Last"), standardIcon(QStyle::SP_MediaSkipForward), QString(),
                QStringLiteral("尾记录"), QKeySequence(Qt::ALT | Qt::Key_End));
    connect(tbrRecords, &QToolBar::actionTriggered, this,
            [this](QAction* a) { tbrRecords_ButtonClick(a->data().toString()); });

    comCat = new QComboBox(Frame1);
    comCat->setObjectName(QStringLiteral("comCat"));
    comCat->setEditable(true);
    comCat->setEditText(QStringLiteral("所有类别"));
    comCat->setEnabled(false);
    txtFields = new QComboBox(Frame1);
    txtFields->setObjectName(QStringLiteral("txtFields"));
    txtFields->addItem(QStringLiteral("标题"), 0);
    txtFields->addItem(QStringLiteral("正文"), 1);
    txtFields->addItem(QStringLiteral("所有字段"), 2);
    txtFields->setCurrentIndex(-1);
    txtSearchString = new SearchBox(Frame1);
    txtSearchString->setObjectName(QStringLiteral("txtSearchString"));
    txtSearchString->setToolTip(QStringLiteral(" [多关键词全文检索]"));
    // These characters would change what the search expression means: dropped without a word.
    txtSearchString->setRefusedCharacters(QStringLiteral("'[]|"));
    connect(txtSearchString, &SearchBox::searchRequested, this, &frmMain::btnSearch_Click);
    btnSearch = new ucGraphicButton(Frame1);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setToolTip(QStringLiteral("检索"));
    btnSearch->move(twipsToPixels(11250), twipsToPixels(225));
    connect(btnSearch, &ucGraphicButton::Click, this, &frmMain::btnSearch_Click);

    // Left to right: the two tool bars, then the search area ending at the
    // search button.
    const int top = twipsToPixels(120);
    Toolbar->adjustSize();
    Toolbar->move(2, top);
    tbrRecords->adjustSize();
    tbrRecords->move(Toolbar->geometry().right() + 4, top);
    const int searchRight = btnSearch->x() - 4;
    txtSearchString->setGeometry(searchRight - 110, top + 2, 110, 22);
    txtFields->setGeometry(txtSearchString->x() - 4 - 58, top + 2, 58, 22);
    const int catLeft = tbrRecords->geometry().right() + 6;
    comCat->setGeometry(catLeft, top + 2, std::max(40, txtFields->x() - 4 - catLeft), 22);
}

// ---- load ----------------------------------------------------------------------------------

void frmMain::Form_Load()
{
    SetControls();
    InitSplitter();
    LayoutPanes();

    IniFile = iniFilePath();
    TempFolder = DirTemp();
    if (iniFileDamaged(IniFile))
        m_startMessages << iniDamageMessage(IniFile);
    if (QFileInfo(IniFile).isFile()) {
        DiskTitle = GetFromINI(QStringLiteral("sysinfo"), QStringLiteral("DatabaseName"), IniFile);
        lblTitleBar->setText(DiskTitle);
    } else {
        setWindowTitle(QStringLiteral("Zeph_DB 1.0"));
        lblTitleBar->setText(QStringLiteral("Zeph_DB 1.0"));
    }
    m_dbOpen = OpenDiskDB();
    // The search field and the start page come up whether or not the
    // database opened: the disk's help still serves the reader.
    txtFields->setCurrentIndex(0);
    AppFolder = diskFolder();
    while (AppFolder.size() > 1 && AppFolder.endsWith(QLatin1Char('/')))
        AppFolder.chop(1);
    showHelpPage();
}

void frmMain::showHelpPage()
{
    webBrowser->navigate(QUrl::fromLocalFile(resolveCaseInsensitive(AppFolder, QStringLiteral("HELP/HELP.HTM"))));
}

bool frmMain::OpenDiskDB()
{
    const QString path = diskFile(QStringLiteral("Database/database.mdb"));
    QString error;
    // Opening a pipe would wait for a writer for good; a folder would fail in
    // the engine's own English words.
    if (QFileInfo::exists(path) && !isRegularFile(path)) {
        m_startMessages << QStringLiteral("无法打开光盘数据库：\n%1\n\n它不是普通文件（可能是文件夹、管道或设备），光盘已损坏。")
                               .arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (!m_db.open(path, &error)) {
        m_startMessages << QStringLiteral("无法打开光盘数据库：\n%1\n\n%2").arg(QDir::toNativeSeparators(path), error);
        return false;
    }
    m_rsRecords = RecordCursor(m_db.wholeTable(), 0);
    m_rsRecords.moveLast();
    ReadFailure failure;
    StatusBar->setPanelText(1, QStringLiteral("DB Items: ") + QString::number(m_db.recordCount(&failure)));
    FillCategoryTree(&failure);
    if (failure.failed)
        m_startMessages << ReadFailureMessage(failure.error, failure.damaged, DamagedData::Disk);
    return true;
}

void frmMain::paintEvent(QPaintEvent*)
{
    // The window's own background, seen in the gaps between its panes.
    QPainter(this).fillRect(rect(), Qt::black);
}

void frmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The keys start in the tree: an arrow moves through the categories,
    // never the field box's choice.
    TreeView->setFocus(Qt::OtherFocusReason);
    // Told once the window stands, not behind the start-up window.
    if (!m_startMessages.isEmpty())
        QTimer::singleShot(0, this, [this] {
            for (const QString& message : std::as_const(m_startMessages))
                MsgBox(message, vbExclamation, QStringLiteral("Zeph_DB"), this);
        });
}

// ---- tool bars -------------------------------------------------------------------------------

void frmMain::Toolbar_ButtonClick(const QString& key)
{
    if (key == QLatin1String("WebView"))
        ShowWebView();
    else if (key == QLatin1String("CreateReoprt"))
        CreateReport();
    else if (key == QLatin1String("SaveWeb"))
        saveShownPage(webBrowser, this, {AppFolder});
    else if (key == QLatin1String("Print"))
        PrintPage();
    else if (key == QLatin1String("Help"))
        showHelpPage();
    else if (key == QLatin1String("About"))
        ShowAbout();
}

void frmMain::ShowAbout()
{
    if (m_about)
        return;
    // A window of its own, kept above the main window, which it holds
    // while it is shown.
    m_about = new frmAbout();
    ShowOverOwner(m_about, this);
    m_about->setFocus();
}

void frmMain::tbrRecords_ButtonClick(const QString& key)
{
    if (key == QLatin1String("First"))
        m_rsRecords.moveFirst();
    else if (key == QLatin1String("Previous"))
        m_rsRecords.movePrevious();
    else if (key == QLatin1String("Next"))
        m_rsRecords.moveNext();
    else if (key == QLatin1String("Last"))
        m_rsRecords.moveLast();
    if (const qint64 id = m_rsRecords.currentId())
        SelRecordID = QString::number(id);
    ShowWebView();
}

// ---- shutdown --------------------------------------------------------------------------------

void frmMain::closeEvent(QCloseEvent* event)
{
    // Already on its way out: it ends once the report and the print have ended.
    if (m_quitting) {
        event->ignore();
        return;
    }
    // A close from the window system while this one asks is kept for after
    // it, never taken as this one done.
    const CloseLater::Closing closing(this);
    // A running report goes on while the question stands; its end waits for the answer.
    const QPointer<frmMain> self(this);
    // A print under way is named: the viewer waits for its end. A print that
    // ends or fails while the question is open makes it untrue: it is asked
    // again as things stand.
    const auto question = [self] {
        if (!self)
            return QString();
        return self->printRunning() ? QStringLiteral("正在打印，退出将等打印结束。\n真要退出吗？")
                                    : QStringLiteral("真要退出吗？");
    };
    const auto ask = [this](const QString& text) {
        return MsgBox(text, vbQuestion | vbYesNo, QStringLiteral("Zeph_DisK 1.0"), this);
    };
    const auto changed = [this](QObject* context, std::function<void()> recheck) {
        connect(MainHold::of(this), &MainHold::jobsChanged, context, std::move(recheck));
    };
    const int answer = AskWhileStanding(question, ask, changed, vbNo);
    if (!self)
        return;
    if (answer != vbYes) {
        event->ignore();
        return;
    }
    if (reportJobRunning() || printRunning()) {
        // The report is stopped first; a print is waited for (its box's 取消
        // stops it): the page under it lives until it has ended. The viewer
        // ends after both.
        m_quitting = true;
        if (reportJobRunning())
            m_report->stop();
        if (printRunning()) {
            m_printRun->setQuitting();
        } else {
            hide();
        }
        event->ignore();
        return;
    }
    m_report.reset();
    event->accept();
    Quit();
}

void frmMain::quitWhenIdle()
{
    if (reportJobRunning() || printRunning())
        return;
    m_report.reset();
    Quit();
}

void frmMain::Quit()
{
    if (std::exchange(m_reportShowing, false))
        QApplication::restoreOverrideCursor();
    CloseDiskDB();
    EndViewer();
    hide();
    endViewerHook()();
}

void frmMain::CloseDiskDB()
{
    m_listModel->setRows({});
    m_rsRecords = {};
    m_db.close();
    m_dbOpen = false;
}

void frmMain::EndViewer()
{
    // Every other window of the viewer goes first: the About box, and the
    // start-up window when it was never clicked away.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && (qobject_cast<frmAbout*>(w) || qobject_cast<frmSplash*>(w)))
            w->close();
}

} // namespace vnk::viewer
