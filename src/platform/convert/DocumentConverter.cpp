#include "platform/convert/DocumentConverter.h"

#include "platform/FileOps.h"
#include "platform/WaitBeside.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace vnk {

namespace {

QMutex g_oneAtATime;
std::atomic<Qt::HANDLE> g_runningThread{nullptr};
QMutex g_processGuard;
QPointer<QProcess> g_process;
std::atomic<bool> g_cancelled{false};

// A conversion over sooner than this shows no box.
constexpr int kStopBoxAfterMs = 400;

QString workRoot() { return privateWorkFolder(QStringLiteral("VelnomarkConvert")); }

// This program's own folder in the work root ("run-<pid>-XXXXXX"), made at
// its first conversion and gone with the program: it holds the office
// profile, which takes a few seconds to build once. LibreOffice lets one
// process use a profile at a time, so a profile of the user's shared by two
// programs would make either wait for the other's conversions. Called under
// g_oneAtATime.
QString programFolder(const QString& root)
{
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder || !folder->isValid() || !QFileInfo(folder->path()).isDir())
        folder = std::make_unique<QTemporaryDir>(
            QDir(root).filePath(QStringLiteral("run-%1-XXXXXX").arg(QCoreApplication::applicationPid())));
    return folder->isValid() ? folder->path() : QString();
}

// Folders left by programs that have ended: their profile ("run-<pid>-…")
// and their conversions' output ("job-<pid>-…").
void removeEndedProgramsFolders(const QString& root)
{
    for (const QFileInfo& entry : sortedEntries(root, QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.isSymLink())
            continue;
        const QStringList parts = entry.fileName().split(QLatin1Char('-'));
        bool number = false;
        const qint64 pid = parts.value(1).toLongLong(&number);
        const bool ours = parts.size() >= 3 && (parts.first() == QLatin1String("job") || parts.first() == QLatin1String("run"));
        if (ours && number && pid > 0 && pid != QCoreApplication::applicationPid()
            && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            removeRecursive(entry.filePath());
    }
}

// Why a conversion ran out of time, and what the user can do about it.
QString timeOutText(const QFileInfo& input, int timeoutMs)
{
    const int seconds = qMax(1, timeoutMs / 1000);
    const QString limit = seconds >= 120 && seconds % 60 == 0 ? QStringLiteral("%1 分钟").arg(seconds / 60)
                                                             : QStringLiteral("%1 秒").arg(seconds);
    const double megabytes = input.size() / (1024.0 * 1024.0);
    QString text = QStringLiteral("文档转换组件没有在规定时间（%1）内完成转换，转换已停止。").arg(limit);
    if (megabytes >= 1.0)
        text += QStringLiteral("\n要转换的内容有 %1 MB，内容越大、图片越多，转换所需的时间越长。").arg(megabytes, 0, 'f', 1);
    text += QStringLiteral("\n可以把内容分成几个较小的部分分别转换；电脑繁忙时，也可以稍后再试。");
    return text;
}

// What failed, by the name the user knows, and why.
QString failureText(const QString& userFile, const QFileInfo& input, const QString& why)
{
    const QString name = userFile.isEmpty() ? input.fileName() : QDir::toNativeSeparators(userFile);
    return QStringLiteral("文档转换失败：") + name + QStringLiteral("\n") + why;
}

// Why a converter that ended wrote nothing: it died, it gave up with an
// error, or it could not read the file (its exit code is 0 then, and it
// says so on its output).
QString whyNoOutput(QProcess& process)
{
    if (process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("文档转换组件意外结束。");
    if (process.exitCode() != 0)
        return QStringLiteral("文档转换组件出错结束（代码 %1）。").arg(process.exitCode());
    QString text = QStringLiteral("文档转换组件无法读取这个文件：文件可能已损坏，或者不是它能转换的格式。");
    const QStringList lines = QString::fromLocal8Bit(process.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines)
        if (line.trimmed().startsWith(QLatin1String("Error"), Qt::CaseInsensitive)) {
            text += QStringLiteral("\n（") + line.trimmed().left(200) + QStringLiteral("）");
            break;
        }
    return text;
}

// soffice starts further processes of its own; they share its process group,
// which is ended as a whole.
void killGroup(QProcess* process)
{
    const qint64 pid = process->processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    process->kill();
}

// The input's extension helps LibreOffice choose its import filter; only a
// short run of letters and digits is kept.
QString inputExtension(const QString& inputFile)
{
    const QString suffix = QFileInfo(inputFile).suffix();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    return plain.match(suffix).hasMatch() ? suffix : QString();
}

bool waitForProcess(QProcess& process, int timeoutMs)
{
    const bool uiThread = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    if (!uiThread)
        return process.waitForFinished(timeoutMs);
    // Keep the window painting. A conversion that takes a while shows a box
    // with 取消; only that box takes clicks and keys meanwhile, so no other
    // command starts in the middle.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    timer.start(timeoutMs);
    if (process.state() == QProcess::NotRunning)
        return !timedOut;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No windows to keep painting or to take a 取消.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        return !timedOut && process.state() == QProcess::NotRunning;
    }
    QWidget* owner = waitBoxOwner();
    BusyWindow busy(owner);
    QProgressDialog box(QStringLiteral("正在转换文档，请稍候……"), QStringLiteral("取消"), 0, 0, owner);
    prepareJobBox(box, QStringLiteral("frmConvertProgress"), kStopBoxAfterMs);
    QObject::connect(&box, &QProgressDialog::canceled, &loop, [&] {
        g_cancelled = true;
        loop.quit();
    });
    InputGate gate({&box});
    loop.exec();
    // Closing the box emits canceled(): a time-out or the end must not read
    // as the user's stop.
    QObject::disconnect(&box, &QProgressDialog::canceled, nullptr, nullptr);
    endJobBox(box);
    return !timedOut && process.state() == QProcess::NotRunning;
}

} // namespace

QString DocumentConverter::program()
{
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString DocumentConverter::missingMessage()
{
    return QStringLiteral(" 文档转换组件没有正确安装！");
}

void DocumentConverter::cancel()
{
    g_cancelled = true;
    QMutexLocker lock(&g_processGuard);
    if (g_process)
        killGroup(g_process);
}

DocumentConverter::Result DocumentConverter::convert(const QString& inputFile, const QString& format,
                                                     const QString& extension, int timeoutMs,
                                                     const QString& inputFilter, const QString& userFile)
{
    Result result;
    const QString soffice = program();
    if (soffice.isEmpty()) {
        result.missing = true;
        result.error = missingMessage();
        return result;
    }
    const QFileInfo input(inputFile);
    if (!input.isFile()) {
        result.error = QStringLiteral("找不到要转换的文件：") + inputFile;
        return result;
    }
    // A conversion asked for from inside another one's wait on the same
    // thread could never run: it is refused instead of waiting forever.
    if (g_runningThread.load() == QThread::currentThreadId()) {
        result.error = QStringLiteral("另一个文档正在转换，请稍后再试。");
        return result;
    }
    QMutexLocker oneAtATime(&g_oneAtATime);
    g_runningThread = QThread::currentThreadId();
    g_cancelled = false;
    struct Release {
        ~Release() { g_runningThread = nullptr; }
    } release;

    const QString root = workRoot();
    removeEndedProgramsFolders(root);
    const QString own = programFolder(root);
    if (own.isEmpty()) {
        result.error = QStringLiteral("无法创建转换工作文件夹：") + root;
        return result;
    }
    // This conversion's own folder: it goes when the caller lets go of the
    // result, whatever other conversions run meanwhile.
    result.folder = std::make_shared<QTemporaryDir>(
        QDir(root).filePath(QStringLiteral("job-%1-XXXXXX").arg(QCoreApplication::applicationPid())));
    if (!result.folder->isValid()) {
        result.error = QStringLiteral("无法创建转换工作文件夹：") + root;
        return result;
    }
    const QString job = result.folder->path();
    const QString inDir = QDir(job).filePath(QStringLiteral("in"));
    const QString outDir = QDir(job).filePath(QStringLiteral("out"));
    if (!QDir().mkpath(inDir) || !QDir().mkpath(outDir)) {
        result.error = QStringLiteral("无法创建转换工作文件夹：") + job;
        return result;
    }
    // A copy under a plain name: nothing in the user's file name can be read
    // as an option, and the output's name is known in advance.
    const QString ext = inputExtension(inputFile);
    const QString copy = QDir(inDir).filePath(ext.isEmpty() ? QStringLiteral("source") : QStringLiteral("source.") + ext);
    if (!QFile::copy(input.absoluteFilePath(), copy)) {
        result.error = QStringLiteral("无法读取要转换的文件：") + inputFile;
        return result;
    }
    const QString expected = QDir(outDir).filePath(QStringLiteral("source.") + extension);

    QProcess process;
    process.setProgram(soffice);
    QStringList arguments{QStringLiteral("-env:UserInstallation=")
                              + QUrl::fromLocalFile(QDir(own).filePath(QStringLiteral("profile"))).toString(),
                          QStringLiteral("--headless"), QStringLiteral("--invisible"), QStringLiteral("--nologo"),
                          QStringLiteral("--norestore"), QStringLiteral("--nolockcheck")};
    if (!inputFilter.isEmpty())
        arguments << QStringLiteral("--infilter=") + inputFilter;
    arguments << QStringLiteral("--convert-to") << format << QStringLiteral("--outdir") << outDir << copy;
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier([] { ::setsid(); });
    {
        QMutexLocker lock(&g_processGuard);
        g_process = &process;
    }
    process.start();
    const bool finished = process.waitForStarted(30000) && waitForProcess(process, timeoutMs);
    {
        QMutexLocker lock(&g_processGuard);
        g_process = nullptr;
    }
    // A stop from elsewhere (the quit, a job's 取消) may end the converter
    // before its wait sees it: still the user's stop, never a failure.
    if (!finished && process.error() == QProcess::FailedToStart) {
        result.error = failureText(userFile, input, QStringLiteral("无法启动文档转换组件：") + soffice);
        return result;
    }
    if (!finished || g_cancelled) {
        killGroup(&process);
        process.waitForFinished(5000);
        result.cancelled = g_cancelled;
        result.timedOut = !g_cancelled;
        result.error = g_cancelled ? QStringLiteral("文档转换已取消。")
                                   : failureText(userFile, input, timeOutText(input, timeoutMs));
        return result;
    }
    // Its exit code says nothing: the output file is the only proof.
    if (!QFileInfo(expected).isFile()) {
        result.error = failureText(userFile, input, whyNoOutput(process));
        return result;
    }
    result.ok = true;
    result.outputFile = expected;
    return result;
}

} // namespace vnk
