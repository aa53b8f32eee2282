#include "app/mainwindow/frmMain.h"

#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/UserPlaces.h"
#include "core/SysSettings.h"
#include "core/commands/CommandRegistry.h"
#include "catalog/RecordList.h"
#include "catalog/search/SearchBar.h"
#include "catalog/search/SearchPage.h"
#include "app/mainwindow/ProjectListPane.h"
#include "core/about/frmAbout.h"
#include "core/startup/frmSplash.h"
#include "core/tray/ExitRoutine.h"
#include "platform/CloseLater.h"
#include "platform/MainHold.h"
#include "core/tray/SystrayMenu.h"
#include "core/tray/Tray.h"
#include "platform/DropRules.h"
#include "platform/FileOps.h"
#include "platform/Forms.h"
#include "platform/HeapRules.h"
#include "platform/IdleRelease.h"
#include "platform/browser/WebBrowser.h"
#include "records/RecordPane.h"
#include "records/tools/EditorTools.h"
#include "records/tools/ViewExtras.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QToolBar>
#include <QTreeWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vnk {

static QRect toPixels(const TwipRect& r)
{
    return QRect(twipsToPixels(r.left), twipsToPixels(r.top), std::max(0, twipsToPixels(r.width)),
                 std::max(0, twipsToPixels(r.height)));
}

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    // What other programs drag in is taken as a copy, by every widget.
    TakeOutsideDropsAsCopies();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(ProgramTitle());
    // A close while a box or a wait holds the window is asked after it.
    CloseLater::watch(this);
    // What a burst of clicks took (the pages of the records and listings
    // read) goes back while the user reads the page.
    new IdleRelease([this] { releaseMemory(); }, kIdleReleaseMs, this);
    resize(twipsToPixels(14205), twipsToPixels(8580));
    commands = new CommandRegistry(this);
    addresses = new AddressRouter(this);
    menus.build(menuBar(), this);
    buildPanes();
    mnuSystray = new SystrayMenu(this,
                                 {[this](bool show) {
                                      commands->run(show ? QStringLiteral("FloatWindow.Show")
                                                         : QStringLiteral("FloatWindow.Hide"));
                                      menus.mnuFloatWindowSwitcher->setChecked(show);
                                  },
                                  [this] { Form_Unload(); }, {}},
                                 this);
    registerCommands();
    registerAddresses();
    bindCommands();

    connect(projectPane, &ProjectListPane::htmlPageRequested, this,
            [this](const QString& html) { ShowHtmlPage(html, PageKind::ProjectInfo); });
    connect(fraSearch, &SearchBar::writeViewPage, this,
            [this](const QString& html) { ShowHtmlPage(html, PageKind::Home); });
    // Opening a project counts its records: panel 1 keeps the total as its
    // tag and shows it until a listing shows its own count.
    connect(&RunStateNotifier::instance(), &RunStateNotifier::recordTotalChanged, this, [this](qint64 total) {
        StatusBar->setTag(1, total);
        StatusBar->setText(1, QStringLiteral("Sum: %1").arg(total));
    });
    connect(ListView, &RecordList::deletedPageRequested, this, &frmMain::ShowDeletedPage);
    // The record pane forgets the old database's records itself; the window
    // lets go of its category and shows the home page until the new
    // project's tree and list are filled.
    connect(&RunStateNotifier::instance(), &RunStateNotifier::projectReloaded, this, [this] {
        // The title names the project open now: after a failed open, the
        // one open again, or none.
        setWindowTitle(CurrentDB.isOpen() ? ProjectCaption(SysSettings.LastProject) : ProgramTitle());
        resetSearchScope();
        Help_Home_Click();
    });
}

void frmMain::resetSearchScope()
{
    fraSearch->resetScope();
}

frmMain::~frmMain() = default;

void frmMain::buildPanes()
{
    client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    // Created back to front, so that the later ones lie on top.
    fraLeft = new QWidget(client);
    fraLeft->setObjectName(QStringLiteral("fraLeft"));
    pctVerticalSlider = new SliderBar(Qt::Vertical, client);
    fraRight = new QWidget(client);
    fraRight->setObjectName(QStringLiteral("fraRight"));
    picSwitcher[1] = new QLabel(client);
    fraBottom = new QWidget(client);
    fraBottom->setObjectName(QStringLiteral("fraBottom"));
    pctHorizontalShadow = new QWidget(client);
    pctHorizontalSlider = new SliderBar(Qt::Horizontal, client);
    StatusBar = new MainStatusBar(client);
    picSwitcher[0] = new QLabel(client);
    fraSearch = new SearchBar(client);
    pctVerticalShadow = new QWidget(client);
    fraToolbar = new QWidget(client);
    fraToolbar->setObjectName(QStringLiteral("fraToolbar"));

    // The tool bar and search frames lie over the left pane's tab strip when
    // that pane is hidden: they paint their whole area.
    for (QWidget* frame : {static_cast<QWidget*>(fraSearch), fraToolbar})
        frame->setAutoFillBackground(true);
    for (QWidget* shadow : {pctVerticalShadow, pctHorizontalShadow}) {
        shadow->setAutoFillBackground(true);
        QPalette pal = shadow->palette();
        pal.setColor(QPalette::Window, colorFromNumber(0xC0C0C0));
        shadow->setPalette(pal);
        shadow->hide();
    }
    for (int i = 0; i < 2; ++i) {
        picSwitcher[i]->setCursor(Qt::PointingHandCursor);
        picSwitcher[i]->setText(i == 0 ? QStringLiteral("›") : QStringLiteral("‹"));
        picSwitcher[i]->setAlignment(Qt::AlignCenter);
        picSwitcher[i]->setToolTip(i == 0 ? QStringLiteral("显示左栏") : QStringLiteral("隐藏左栏"));
        picSwitcher[i]->setStyleSheet(QStringLiteral("QLabel { background: #d8d8d8; color: #555; border-radius: 2px; }"));
        picSwitcher[i]->installEventFilter(this);
    }
    picSwitcher[0]->hide();

    Toolbar = new MainToolbar(fraToolbar);
    tbrMarker = new HighlighterBar(fraToolbar);

    buildLeftPane();
    buildBrowsers();

    buildViewExtras();

    connect(pctVerticalSlider, &SliderBar::MouseDown, this, [this] { m_layout.VerticalBarDown(); });
    connect(pctVerticalSlider, &SliderBar::MouseMove, this, [this](int x, int) {
        m_layout.VerticalBarMove(x);
        pctVerticalShadow->setVisible(m_layout.verticalShadowVisible);
        pctVerticalShadow->setGeometry(toPixels(m_layout.pctVerticalShadow));
        pctVerticalShadow->raise();
    });
    connect(pctVerticalSlider, &SliderBar::MouseUp, this, [this] {
        m_layout.VerticalBarUp();
        placeWidgets();
    });
    connect(pctHorizontalSlider, &SliderBar::MouseDown, this, [this] { m_layout.HorizontalBarDown(); });
    connect(pctHorizontalSlider, &SliderBar::MouseMove, this, [this](int, int y) {
        m_layout.HorizontalBarMove(y);
        pctHorizontalShadow->setVisible(m_layout.horizontalShadowVisible);
        pctHorizontalShadow->setGeometry(toPixels(m_layout.pctHorizontalShadow));
        pctHorizontalShadow->raise();
    });
    connect(pctHorizontalSlider, &SliderBar::MouseUp, this, [this] {
        m_layout.HorizontalBarUp();
        placeWidgets();
    });
}

void frmMain::buildViewExtras()
{
    ViewExtrasShell shell;
    shell.window = this;
    shell.paneParent = fraBottom;
    shell.view = WebBrowser1;
    shell.editor = WebBrowser2;
    shell.tree = TreeView;
    shell.list = ListView;
    shell.showPieChartPage = [this](const QString& html) { ShowHtmlPage(html, PageKind::PieChart); };
    shell.showViewPane = [this] {
        Toolbar->setValue(4, 0);
        bringToFront(WebBrowser1);
    };
    shell.shownPictures = [this] { return recordPane->lstImages(); };
    shell.floatButtonDown = [this] { return Toolbar->value(9) == 1; };
    shell.setFloatWindowVisible = [this](bool visible) {
        commands->run(visible ? QStringLiteral("FloatWindow.Show") : QStringLiteral("FloatWindow.Hide"));
    };
    shell.paneHost.attachButtonDown = [this] { return Toolbar->value(8) == 1; };
    shell.paneHost.paneClosed = [this] { return m_layout.AttachPaneClosed(); };
    shell.paneHost.closePane = [this](bool showLeftHandle) {
        readWindowSize();
        m_layout.CloseAttachPane(showLeftHandle);
        placeWidgets();
    };
    shell.paneHost.openPane = [this] { SwitchAttachPane(1); };
    shell.paneHost.showCount = [this](const QString& count) { StatusBar->setText(7, count); };
    viewExtras = new ViewExtras(shell, this);
    viewExtras->tools->beforeBodyRewrite = [this] { recordPane->leaveSourceView(); };
    attachmentPane = viewExtras->pane;
    lvAttachment = attachmentPane->lvAttachment;
    tbrAttachment = attachmentPane->tbrAttachment;
    // The record pane lists each shown record's attachments; a new record's
    // first save stores the files listed while it was being written.
    connect(recordPane, &RecordPane::attachmentListRequested, attachmentPane, &AttachmentPane::Fill_AttachmentList);
    connect(recordPane, &RecordPane::attachmentsClearRequested, attachmentPane, &AttachmentPane::Clear);
    connect(recordPane, &RecordPane::newRecordSaved, this, [this](const QString& idKey) {
        QString error;
        if (!attachmentPane->StorePendingAttachments(idKey, &error))
            MsgBox(QStringLiteral("附件没有全部保存：") + error, vbExclamation);
    });
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == picSwitcher[0])
            SwitchLeftFrame(0);
        else if (watched == picSwitcher[1])
            SwitchLeftFrame(1);
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::readWindowSize()
{
    const QSize c = client->size();
    m_layout.clientWidth = pixelsToTwips(c.width());
    m_layout.clientHeight = pixelsToTwips(c.height());
    const QRect frame = frameGeometry();
    m_layout.outerWidth = pixelsToTwips(frame.width());
    m_layout.outerHeight = pixelsToTwips(frame.height());
}

void frmMain::placeWidgets()
{
    const MainLayout& l = m_layout;
    fraLeft->setGeometry(toPixels(l.fraLeft));
    fraRight->setGeometry(toPixels(l.fraRight));
    fraBottom->setGeometry(toPixels(l.fraBottom));
    fraSearch->setGeometry(toPixels(l.fraSearch));
    fraSearch->setVisible(l.searchBarVisible);
    fraToolbar->setGeometry(toPixels(l.fraToolbar));
    pctVerticalSlider->setGeometry(toPixels(l.pctVerticalSlider));
    pctHorizontalSlider->setGeometry(toPixels(l.pctHorizontalSlider));
    pctVerticalShadow->setGeometry(toPixels(l.pctVerticalShadow));
    pctHorizontalShadow->setGeometry(toPixels(l.pctHorizontalShadow));
    pctVerticalShadow->setVisible(l.verticalShadowVisible);
    pctHorizontalShadow->setVisible(l.horizontalShadowVisible);
    for (int i = 0; i < 2; ++i) {
        picSwitcher[i]->setGeometry(toPixels(l.picSwitcher[i]));
        picSwitcher[i]->setVisible(l.picSwitcherVisible[i]);
    }
    StatusBar->setGeometry(0, client->height() - twipsToPixels(l.statusBarHeight), client->width(),
                           twipsToPixels(l.statusBarHeight));
    attachmentPane->setGeometry(0, 0, fraBottom->width(), fraBottom->height());
    // The tool bar frame: the main tool bar, the marker tool bar beside it.
    Toolbar->setGeometry(twipsToPixels(30), twipsToPixels(150), Toolbar->sizeHint().width(), twipsToPixels(330) + 2);
    tbrMarker->setGeometry(Toolbar->geometry().right() + 4, twipsToPixels(120), tbrMarker->sizeHint().width(),
                           twipsToPixels(330));
    placeLeftPaneContents();
    placeBrowsers();
    menus.mnuLeftFrameSwitcher->setChecked(l.leftFrameChecked);
    menus.mnuAttachPaneSwitcher->setChecked(l.attachPaneChecked);
}


void frmMain::ApplyLayout()
{
    readWindowSize();
    m_layout.ApplyLayout();
    placeWidgets();
}

void frmMain::AlignSplitters()
{
    m_layout.AlignSplitters();
    placeWidgets();
}

void frmMain::Form_Resize()
{
    if (isMinimized())
        return;
    LastState = isMaximized() ? 2 : 0;
    readWindowSize();
    m_layout.WindowResized(Toolbar->value(8) == 1);
    placeWidgets();
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if (isMinimized()) {
        // Minimised, the program holds little.
        releaseMemory();
        // Minimised, the window lives on as the tray icon; without a tray it
        // stays on the task bar, where it can be reached.
        if (TrayAvailable())
            QTimer::singleShot(0, this, &QWidget::hide);
        return;
    }
    LastState = isMaximized() ? 2 : 0;
    // What the user made of the shown window comes back at the next start.
    const bool maximised = (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMaximized) != 0;
    if (isVisible() && maximised != isMaximized())
        WriteMainWindowMaximised(isMaximized());
}

void frmMain::releaseMemory()
{
    // The database's cached pages and the heap's free memory go back to the
    // system; the next read takes its pages from the system's file cache.
    if (CurrentDB.isOpen())
        CurrentDB.releaseCache();
    trimHeap();
}

void frmMain::SwitchLeftFrame(int flag)
{
    readWindowSize();
    m_layout.SwitchLeftFrame(flag);
    placeWidgets();
}

void frmMain::SwitchSearchBar(int)
{
    m_layout.SwitchSearchBar();
    placeWidgets();
    if (m_layout.searchBarVisible)
        fraSearch->txtSearchString->setFocus(Qt::OtherFocusReason);
}

void frmMain::SwitchAttachPane(int flag)
{
    readWindowSize();
    m_layout.SwitchAttachPane(flag);
    placeWidgets();
}



void frmMain::Form_Load(const LoadProgress& progress)
{
    auto step = [&](int value, const QString& text) {
        if (progress.setProgress && value >= 0)
            progress.setProgress(value);
        if (progress.setStatusText)
            progress.setStatusText(text);
    };
    // A missing word dictionary leaves the program whole; keyword extraction
    // is then unavailable.
    OpenWordLibDB();
    step(-1, QStringLiteral("loading system framework..."));
    LastState = isMinimized() ? 0 : (isMaximized() ? 2 : 0);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - QPoint(width() / 2, height() / 2));
        // Maximised on a small screen, and as the user last left it.
        if (pixelsToTwips(frameGeometry().height()) + 2000 > pixelsToTwips(screen->geometry().height())
            || ReadMainWindowMaximised())
            setWindowState(windowState() | Qt::WindowMaximized);
    }
    SysMode = EditMode::View;
    step(30, QStringLiteral("Setting system default values..."));
    step(40, QStringLiteral("loading web editor..."));
    Help_Home_Click();
    recordPane->loadEditorPage();
    step(70, QStringLiteral("Setting user defined configuration..."));
    readWindowSize();
    resetSearchScope();
    fraSearch->comFields->setCurrentIndex(0);
    if (!isOn(SysSettings.ShowSearchBar)) {
        m_layout.searchBarVisible = false;
        m_layout.fraRight.top = 390;
        m_layout.fraRight.height += 380;
        Toolbar->setValue(7, 0);
    } else {
        m_layout.searchBarVisible = true;
        m_layout.fraRight.top = 765;
        Toolbar->setValue(7, 1);
    }
    if (!isOn(SysSettings.ShowAttachPane)) {
        Toolbar->setValue(8, 0);
        SwitchAttachPane(0);
    } else {
        Toolbar->setValue(8, 1);
        SwitchAttachPane(1);
    }
    step(80, QStringLiteral("Loading Projects..."));
    projectPane->Load_Projects();
    step(90, QStringLiteral("Loading Current Project..."));
    Load_Project();
}

void frmMain::Load_Project()
{
    const QString projects = ProjectsFolder();
    if (!SysSettings.LastProject.isEmpty() && !QFileInfo(ProjectFolder(SysSettings.LastProject)).isDir())
        SysSettings.LastProject.clear();
    if (SysSettings.LastProject.isEmpty()) {
        // The last folder by name becomes the project.
        const QFileInfoList folders = sortedEntries(projects, QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QFileInfo& f : folders)
            if (!f.isSymLink() && isValidProjectName(f.fileName()))
                SysSettings.LastProject = f.fileName();
    }
    if (SysSettings.LastProject.isEmpty()) {
        ctlTabs1_TabClick(1, 2);
        return;
    }
    DBPath = DatabaseFolderWithSlash(SysSettings.LastProject);
    CheckHitsField();
    if (!Load_DB()) {
        MsgBox(QStringLiteral("无法打开项目数据库：") + LoadDbError(), vbExclamation);
        return;
    }
    setWindowTitle(ProjectCaption(SysSettings.LastProject));
    restoreLastPosition();
    emit projectOpened();
}

bool frmMain::Form_Unload()
{
    // A close, 退出系统 or the tray's exit that comes while the program is
    // already ending (asking, or waiting for its jobs) is not asked again.
    if (m_quit != QuitState::None)
        return m_quit == QuitState::Ended;
    // A close from the window system while this one asks or saves comes
    // after it, never taken as this one done.
    const CloseLater::Closing closing(this);
    // A long paste on its way into the editor lands (or is stopped) first:
    // the close is asked after it, the question then knowing what it brought.
    if (recordPane && recordPane->pasteUnderWay()) {
        CloseLater::note(this);
        return false;
    }
    // What the editor holds unsaved is asked about before the end itself.
    // A second close meanwhile (during that question, or the save it
    // starts) is not asked on its own: the end would close the database
    // under the save.
    m_quit = QuitState::Asking;
    if (recordPane && !recordPane->confirmLeaveRecord()) {
        // Unless an end that asks nobody (SIGTERM) came meanwhile.
        if (m_quit == QuitState::Asking)
            m_quit = QuitState::None;
        return false;
    }
    return followExit(RunExitRoutine(this, m_endProgram));
}

void frmMain::endUnattended()
{
    if (m_endingUnattended)
        return;
    m_endingUnattended = true;
    AnswerBoxesUnattended();
    // While the editor's page still answers.
    if (recordPane) {
        const QString kept = recordPane->keepUnsavedEdit();
        if (!kept.isEmpty())
            qWarning("The editor's unsaved changes were kept in %s", qPrintable(kept));
    }
    // Already waiting for its jobs after a 是: that exit goes on.
    if (m_quit == QuitState::Waiting || m_quit == QuitState::Ended)
        return;
    m_quit = QuitState::Asking;
    followExit(RunExitRoutineUnasked(this, m_endProgram));
}

bool frmMain::followExit(ExitStep step)
{
    switch (step) {
    case ExitStep::Refused:
        m_quit = QuitState::None;
        return false;
    case ExitStep::Waiting:
        m_quit = QuitState::Waiting;
        // The routine ends the program once the jobs have ended.
        connect(MainHold::of(this), &MainHold::jobsChanged, this, [this] {
            if (!MainHold::of(this)->hasJobs())
                m_quit = QuitState::Ended;
        });
        return true;
    case ExitStep::Ended:
        break;
    }
    m_quit = QuitState::Ended;
    return true;
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // The window stays until the exit routine has run: the jobs' ends are
    // said over it.
    if (m_quit == QuitState::Ended || (m_quit == QuitState::None && Form_Unload() && m_quit == QuitState::Ended)) {
        event->accept();
        return;
    }
    event->ignore();
}

} // namespace vnk
