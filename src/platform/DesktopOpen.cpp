#include "platform/DesktopOpen.h"

#include "platform/Forms.h"
#include "platform/WaitBeside.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

namespace vnk {

namespace {

// xdg-open's exit codes for "no program opens it" and "no such file".
constexpr int kLauncherFoundNoProgram = 3;
constexpr int kLauncherFileMissing = 2;
// The launcher is waited for this long with the window held; a verdict
// after it is told beside the window.
constexpr int kLauncherVerdictMs = 4000;

void tellNotOpened(const QString& what, const QString& why, const QString& note, QWidget* owner)
{
    QString text = QStringLiteral("无法打开：") + what + QStringLiteral("\r\n\r\n") + why;
    if (!note.isEmpty())
        text += QStringLiteral("\r\n\r\n") + note;
    MsgBox(text, vbOKOnly | vbExclamation, {}, owner);
}

// The launcher's exit code in words: "" when it opened the file (or the
// program it started ended with an error of its own, which it shows).
QString verdictText(int code)
{
    if (code == kLauncherFoundNoProgram)
        return QStringLiteral("没有可以打开它的程序。");
    if (code == kLauncherFileMissing)
        return QStringLiteral("文件不存在。");
    return {};
}

} // namespace

bool OpenOnDesktop(const QUrl& target, QWidget* owner, const QString& note)
{
    const QString what = target.isLocalFile() ? target.toLocalFile() : target.toDisplayString();
    if (!target.isLocalFile()) {
        // A web or mail address goes to the desktop's browser or mail program
        // (or to a handler the program set for its scheme).
        if (QDesktopServices::openUrl(target))
            return true;
        tellNotOpened(what, QStringLiteral("桌面没有打开它的程序（xdg-open），请安装 xdg-utils。"), note, owner);
        return false;
    }
    const QPointer<QWidget> asker(owner);
    const QString why = OpenOnDesktopOrWhy(target.toLocalFile(), owner, [what, note, asker](const QString& lateWhy) {
        tellNotOpened(what, lateWhy, note, waitBoxOwner(asker));
    });
    if (why.isEmpty())
        return true;
    tellNotOpened(what, why, note, owner);
    return false;
}

QString OpenOnDesktopOrWhy(const QString& path, QWidget* owner, const std::function<void(const QString&)>& late)
{
    // For a file QDesktopServices only logs a missing launcher, and cannot
    // tell when the launcher found no program: the launcher runs here and its
    // exit code counts.
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (launcher.isEmpty())
        return QStringLiteral("桌面没有打开文件的程序（xdg-open），请安装 xdg-utils。");
    // No parent: a program still open when this one ends is not ended with it.
    auto* process = new QProcess;
    process->setProgram(launcher);
    process->setArguments({path});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return QStringLiteral("无法启动 xdg-open。");
    }
    QEventLoop loop;
    QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kLauncherVerdictMs, &loop, &QEventLoop::quit);
    int verdict = -1;
    QObject::connect(process, &QProcess::finished, &loop, [&verdict](int code, QProcess::ExitStatus status) {
        verdict = status == QProcess::NormalExit ? code : 0;
    });
    {
        owner = waitBoxOwner(owner);
        BusyWindow busy(owner);
        QProgressDialog box(QStringLiteral("正在打开，请稍候……"), QString(), 0, 0, owner);
        prepareJobBox(box, QStringLiteral("frmOpenProgress"), kJobBoxAfterMs);
        withoutStopButton(box);
        InputGate gate({&box});
        loop.exec();
        endJobBox(box);
    }
    QObject::disconnect(process, &QProcess::finished, &loop, nullptr);
    if (verdict == -1) {
        // Still deciding (a loaded machine), or waiting for the program it
        // started: its own verdict is heard whenever it comes, beside the
        // window, and a failure is told then.
        QObject::connect(process, &QProcess::finished, qApp, [late](int code, QProcess::ExitStatus status) {
            const QString why = status == QProcess::NormalExit ? verdictText(code) : QString();
            if (!why.isEmpty() && late)
                afterWaits(qApp, [late, why] { late(why); });
        });
        return {};
    }
    return verdictText(verdict);
}

bool OpenOnDesktop(const QString& path, QWidget* owner, const QString& note)
{
    return OpenOnDesktop(QUrl::fromLocalFile(path), owner, note);
}

} // namespace vnk
