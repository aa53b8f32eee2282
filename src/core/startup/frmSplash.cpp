#include "core/startup/frmSplash.h"
#include "common/PrintLeftovers.h"
#include "core/AppPaths.h"
#include "core/RemoveLater.h"
#include "core/startup/RemovalCount.h"

#include "core/RunState.h"
#include "core/SysSettings.h"
#include "common/SingleInstance.h"
#include "core/tray/Tray.h"
#include "platform/FileNames.h"
#include "platform/Forms.h"
#include "platform/WaitBeside.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QProgressDialog>
#include "controls/commandbutton/CommandButton.h"
#include "controls/maxbutton/TMaxButton.h"
#include <QScreen>
#include <QTimer>

#include <array>
#include <atomic>
#include <memory>

#include <exception>

namespace vnk {

namespace {
QPointer<frmSplash> g_current;

QString colorStyle(quint32 number)
{
    return QStringLiteral("color: %1;").arg(colorFromNumber(number).name());
}

const quint32 kStatusGrey = 0x00808080;
const quint32 kRefusalGrey = 0x00404040;
} // namespace

frmSplash::frmSplash(MainWindowHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_hooks(std::move(hooks))
    , m_instanceName(SingleInstance::defaultName())
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(ProgramTitle());
    setFixedSize(twipsToPixels(7455), twipsToPixels(3315));
    setFont(mapFont(QStringLiteral("宋体"), 9));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorFromNumber(0x00E0E0E0));
    setPalette(pal);
    buildControls();
}

frmSplash::~frmSplash() = default;

void frmSplash::buildControls()
{
    lblVelnomark = new QLabel(QStringLiteral("Velnomark"), this);
    lblVelnomark->setGeometry(twipsRect(1080, 225, 5475, 1005));
    lblVelnomark->setAlignment(Qt::AlignCenter);
    QFont big = mapFont(QStringLiteral("Arial Black"), 36);
    big.setWeight(QFont::Black);
    lblVelnomark->setFont(big);
    lblVelnomark->setStyleSheet(colorStyle(0x00A0A0A0));

    lblUserName = new QLabel(QStringLiteral("用户名："), this);
    lblUserName->move(twipsToPixels(1440), twipsToPixels(1350));
    lblUserName->adjustSize();

    const QString boxStyle = QStringLiteral("QLineEdit { background: %1; border: none; }")
                                 .arg(colorFromNumber(0x00EEEEEE).name());
    txtUserName = new QLineEdit(this);
    txtUserName->setGeometry(twipsRect(2430, 1305, 2895, 300));
    txtUserName->setAlignment(Qt::AlignCenter);
    txtUserName->setFrame(false);
    txtUserName->setStyleSheet(boxStyle);

    lblPassword = new QLabel(QStringLiteral("密  码："), this);
    lblPassword->move(twipsToPixels(1440), twipsToPixels(1800));
    lblPassword->adjustSize();

    txtPassword = new QLineEdit(this);
    txtPassword->setGeometry(twipsRect(2430, 1710, 2895, 300));
    txtPassword->setAlignment(Qt::AlignCenter);
    txtPassword->setFrame(false);
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setStyleSheet(boxStyle + QStringLiteral(" QLineEdit { lineedit-password-character: 42; }"));
    // Return in either box presses 确定.
    connect(txtUserName, &QLineEdit::returnPressed, this, &frmSplash::Command1_Click);
    connect(txtPassword, &QLineEdit::returnPressed, this, &frmSplash::Command1_Click);

    Command1 = new CommandButton(this);
    Command1->setCaption(QStringLiteral("确定  "));
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsRect(6030, 1710, 1095, 345));
    connect(Command1, &CommandButton::Click, this, &frmSplash::Command1_Click);

    Command2 = new TMaxButton(this);
    Command2->setCaption(QStringLiteral("×"));
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(twipsRect(6840, 120, 435, 345));
    Command2->setFocusPolicy(Qt::NoFocus);
    connect(Command2, &TMaxButton::Click, this, &frmSplash::Command2_Click);

    lblLoading = new QLabel(QStringLiteral("Loading..."), this);
    lblLoading->setGeometry(twipsToPixels(2430), twipsToPixels(2160), width() - twipsToPixels(2430) - twipsToPixels(285),
                            twipsToPixels(240));
    lblLoading->setAttribute(Qt::WA_TranslucentBackground);
    lblLoading->setTextFormat(Qt::PlainText);
    lblLoading->setStyleSheet(colorStyle(kStatusGrey));

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(twipsRect(315, 2430, 6855, 90));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: #D0D0D0; }"
                                               "QProgressBar::chunk { background: #7A7A7A; }"));

    setTabOrder(txtUserName, txtPassword);
    setTabOrder(txtPassword, Command1);
}

void frmSplash::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    // The rules under the two boxes.
    p.setPen(colorFromNumber(0x00A0A0A0));
    const int x1 = twipsToPixels(2430);
    const int x2 = twipsToPixels(5310);
    p.drawLine(x1, twipsToPixels(1620), x2, twipsToPixels(1620));
    p.drawLine(x1, twipsToPixels(2025), x2, twipsToPixels(2025));
    // The notice and the subtitle near the bottom.
    p.setPen(colorFromNumber(0x00808080));
    QFont small = font();
    p.setFont(small);
    p.drawText(QRect(twipsToPixels(315), twipsToPixels(2640), twipsToPixels(6855), twipsToPixels(240)),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("个人知识库 · 收集、整理、检索与发布"));
    p.drawText(QRect(twipsToPixels(315), twipsToPixels(2940), twipsToPixels(6855), twipsToPixels(240)),
               Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("V.N.K 2"));
}

void frmSplash::placeOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect s = screen->geometry();
    move(s.left() + (s.width() - width()) / 2, s.top() + (s.height() - height()) / 2 - twipsToPixels(200));
}

void frmSplash::setProgress(int value)
{
    ProgressBar1->setValue(qBound(0, value, 100));
    emit progressSet(value);
}

void frmSplash::setStatusText(const QString& text)
{
    lblLoading->setText(text);
    // The main window's load runs without returning to the event loop: paint now.
    if (lblLoading->isVisible())
        lblLoading->repaint();
    emit statusTextSet(text);
}

frmSplash::StartupResult frmSplash::startUp()
{
    placeOnScreen();
    show();
    raise();
    // The caret in 用户名 takes the keys at once.
    activateWindow();
    Command1->hide();
    setProgress(0);

    // The user's data folder is made on the first start; the lock lives in it.
    if (!MakeDataFolder()) {
        m_state = Closed;
        hide();
        MsgBox(QStringLiteral("无法创建数据文件夹 %1，程序无法运行。").arg(QDir::toNativeSeparators(DataFolder())),
               vbCritical);
        return Ended;
    }
    // A second instance ends here, before it reads any settings.
    m_instance = new SingleInstance(m_instanceName, SingleInstance::defaultLockFile(), QCoreApplication::instance());
    if (!m_instance->acquire()) {
        m_state = Closed;
        hide();
        return AnotherInstance;
    }
    // A data folder that cannot be written keeps nothing of this run: said
    // now, once, rather than at the first thing that fails to save.
    if (const QString problem = FolderWriteProblem(DataFolder()); !problem.isEmpty()) {
        MsgBox(QStringLiteral("数据文件夹无法写入：%1\n%2\n\n程序可以打开和查看已有的项目，但不能新建项目，也不能保存修改和设置。")
                   .arg(QDir::toNativeSeparators(DataFolder()), problem.section(QLatin1Char('\n'), 1)),
               vbExclamation, {}, this);
        SetConfigUnsavedSaid(true);
    }
    // Only this copy uses the data folder now: work folders found there were
    // left by a copy that was killed, and so were the hidden files of its
    // print to a file.
    removeLeftovers();
    setPrintNotesFolder(QDir(DataFolder()).filePath(QStringLiteral(".prints")));
    removePrintLeftovers(printNotesFolder());

    DoEvents();
    if (m_endRequested)
        return Ended;
    setProgress(10);
    setStatusText(QStringLiteral("loading system information..."));

    SetDefaultConfig();
    ReadConfig();
    if (const QString refusal = ConfigFileRefusal(); !refusal.isEmpty()) {
        MsgBox(refusal + QStringLiteral("\n程序使用默认设置，也不会写入该文件。"), vbExclamation, {}, this);
        SetConfigUnsavedSaid(true);
    }
    if (const QString damage = ConfigFileDamage(); !damage.isEmpty())
        MsgBox(damage, vbExclamation, {}, this);
    // The login decides from what was read now, not from the file later.
    m_gate = LoginGateFromSettings();
    if (!m_gate.asksPassword())
        txtPassword->setEnabled(false);
    setProgress(20);

    SysSettings.UserName = InitialUserName(SysSettings.UserName);
    txtUserName->setText(SysSettings.UserName);
    txtUserName->setFocus();
    setProgress(30);
    DoEvents();
    if (m_endRequested)
        return Ended;

    if (m_hooks.loadMainWindow) {
        // A failing load ends at its failing step; the start-up still reaches the login.
        try {
            QPointer<frmSplash> self(this);
            m_hooks.loadMainWindow({[self](int value) {
                                        if (self && self->isVisible())
                                            self->setProgress(value);
                                    },
                                    [self](const QString& text) {
                                        if (self)
                                            self->setStatusText(text);
                                    }});
        } catch (const std::exception& e) {
            qWarning("The main window's load stopped: %s", e.what());
        }
    }
    if (m_endRequested)
        return Ended;

    setProgress(80);
    setStatusText(QStringLiteral("loading dialog control..."));
    // Nothing to install into a system folder on this platform.

    Command1->show();
    setProgress(100);
    setStatusText(QString());
    ShowRemovalCount(lblLoading);
    m_state = WaitingForLogin;
    return Ready;
}

void frmSplash::removeLeftovers()
{
    // Only what must be settled before a project opens is waited for (the
    // files a killed import staged for an attachment folder), with a count
    // of those files, read from the work a few times a second.
    // The rest (an e-book's pages, a publication's staging, the old copies
    // a package replaced) can be a great many files: they go beside the
    // window while the user logs in and works.
    auto progress = std::make_shared<std::array<std::atomic_int, 2>>();
    auto found = std::make_shared<WorkLeftovers>();
    QProgressDialog box(QStringLiteral("正在处理上次未正常结束的作业，请稍候……"), QString(), 0, 0, this);
    prepareJobBox(box, QStringLiteral("frmLeftovers"), kJobBoxAfterMs);
    withoutStopButton(box);
    const auto tell = [&box, progress] {
        const int total = (*progress)[1];
        if (total > 0)
            setJobBoxText(box, QStringLiteral("正在处理上次未正常结束的作业（已处理 %1 / %2 个文件），请稍候……")
                                   .arg(int((*progress)[0]))
                                   .arg(total));
    };
    QTimer count;
    connect(&count, &QTimer::timeout, &box, tell);
    count.start(kStopPollMs);
    BusyWindow busy(this);
    runBeside([found, progress] {
        *found = SettleWorkLeftovers([progress](int done, int total) {
            (*progress)[0] = done;
            (*progress)[1] = total;
        });
    });
    count.stop();
    tell(); // the count as it ended
    endJobBox(box);
    RemoveLater(found->later);
    // A cut batch import is told once: its note is gone now.
    for (const QString& text : std::as_const(found->told))
        MsgBox(text, vbInformation, {}, this);
}

void frmSplash::showRefusal(const QString& message)
{
    lblLoading->setStyleSheet(colorStyle(kRefusalGrey));
    lblLoading->setText(message);
}

void frmSplash::Command1_Click()
{
    if (m_state != WaitingForLogin)
        return;
    const LoginResult result = CheckLogin(txtUserName->text(), txtPassword->text(), m_gate);
    if (result.outcome == LoginResult::BlankUserName) {
        showRefusal(result.message);
        return;
    }
    if (result.outcome == LoginResult::WrongPassword) {
        showRefusal(result.message);
        txtPassword->clear();
        return;
    }
    SysSettings.UserName = result.userName;
    CurrentPassword = result.currentPassword;
    txtPassword->clear(); // the typed password leaves the window with it

    if (isOn(SysSettings.ShowFloatWindow)) {
        if (m_hooks.setFloatButton)
            m_hooks.setFloatButton(true);
        if (m_hooks.showFloatWindow)
            m_hooks.showFloatWindow();
    }
    if (m_hooks.showMainWindow)
        m_hooks.showMainWindow();

    m_state = LoggedIn;
    hide();
    emit loggedIn();

    QWidget* window = m_hooks.mainWindow ? m_hooks.mainWindow() : nullptr;
    QMenu* menu = m_hooks.trayMenu ? m_hooks.trayMenu() : nullptr;
    if (window) {
        TrayAdd(window, menu);
        TraySetTip(QStringLiteral("V.N.K 2"));
    }
    close();
    deleteLater();
}

void frmSplash::Command2_Click()
{
    m_endRequested = true;
    const bool loopRunning = m_state == WaitingForLogin;
    m_state = Closed;
    hide();
    // During the start-up sequence startUp() sees the request and returns Ended.
    if (loopRunning) {
        if (m_hooks.endProgram)
            m_hooks.endProgram();
        else
            QCoreApplication::exit(0);
    }
}

void frmSplash::closeEvent(QCloseEvent* event)
{
    // Closed by the window manager before the login: the same as Command2.
    if (m_state == Loading || m_state == WaitingForLogin)
        Command2_Click();
    event->accept();
}

} // namespace vnk
