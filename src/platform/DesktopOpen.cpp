#include "platform/DesktopOpen.h"

#include "platform/Forms.h"

#include <QDesktopServices>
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

void tellNotOpened(const QString& what, const QString& why, const QString& note, QWidget* owner)
{
    QString text = QStringLiteral("无法打开：") + what + QStringLiteral("\r\n\r\n") + why;
    if (!note.isEmpty())
        text += QStringLiteral("\r\n\r\n") + note;
    MsgBox(text, vbOKOnly | vbExclamation, {}, owner);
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
    // For a file QDesktopServices only logs a missing launcher, and cannot
    // tell when the launcher found no program: the launcher runs here and its
    // exit code counts.
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (launcher.isEmpty()) {
        tellNotOpened(what, QStringLiteral("桌面没有打开文件的程序（xdg-open），请安装 xdg-utils。"), note, owner);
        return false;
    }
    // No parent: a program still open when this one ends is not ended with it.
    auto* process = new QProcess;
    process->setProgram(launcher);
    process->setArguments({target.toLocalFile()});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QPointer<QWidget> parent = owner;
    QObject::connect(process, &QProcess::finished, process, [process, what, note, parent](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status != QProcess::NormalExit)
            return;
        // xdg-open waits for the program it started: a failure minutes later
        // is that program's own, which it has shown itself. Only the
        // launcher's own verdicts mean nothing was opened.
        if (code == kLauncherFoundNoProgram)
            tellNotOpened(what, QStringLiteral("没有可以打开它的程序。"), note, parent);
        else if (code == kLauncherFileMissing)
            tellNotOpened(what, QStringLiteral("文件不存在。"), note, parent);
    });
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        tellNotOpened(what, QStringLiteral("无法启动 xdg-open。"), note, owner);
        return false;
    }
    return true;
}

bool OpenOnDesktop(const QString& path, QWidget* owner, const QString& note)
{
    return OpenOnDesktop(QUrl::fromLocalFile(path), owner, note);
}

} // namespace vnk
