#include "publish/EBookExport.h"

#include "core/util/XcopyFile.h"
#include "publish/EBookTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace vnk {

namespace {
QString g_compilerOverride;
bool g_compilerOverridden = false;
} // namespace

QString ChmCompilerProgram()
{
    if (g_compilerOverridden)
        return g_compilerOverride;
    return QStandardPaths::findExecutable(QStringLiteral("chmcmd"));
}

void setChmCompilerProgram(const QString& program)
{
    g_compilerOverridden = !program.isEmpty();
    g_compilerOverride = program;
}

EBookExport::EBookExport(const EBookSource& source, const QString& destinationFile, QObject* parent)
    : QObject(parent), m_source(source), m_destination(destinationFile)
{
}

EBookExport::~EBookExport()
{
    m_stop = true;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    if (m_running)
        removeWorkFiles();
}

void EBookExport::start()
{
    if (m_running)
        return;
    m_running = true;
    m_stop = false;
    m_pages = 0;
    m_result = Result();
    // A book left by an earlier run must not pass for this one's.
    QFile::remove(QDir(m_source.workFolder).filePath(kEBookCompiledFile));
    m_clock.start();
    m_thread = QThread::create([this] {
        m_written = EBookWriter::write(
            m_source, [this](const QString& line) { emit pageWritten(++m_pages, line); }, &m_stop);
    });
    connect(m_thread, &QThread::finished, this, &EBookExport::afterWriting);
    m_thread->start();
}

void EBookExport::stop()
{
    if (!m_running)
        return;
    m_stop = true;
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->kill(); // afterCompiler follows and sees the stop
}

void EBookExport::afterWriting()
{
    m_thread->wait();
    m_thread->deleteLater();
    m_thread = nullptr;
    m_result.writeMs = m_clock.elapsed();
    m_result.pages = m_written.pages;
    if (m_stop || m_written.stopped) {
        m_result.stopped = true;
        m_result.message = QStringLiteral("电子书制作已停止。");
        finish(m_result);
        return;
    }
    if (!m_written.ok) {
        m_result.message = m_written.error;
        finish(m_result);
        return;
    }
    startCompiler();
}

void EBookExport::startCompiler()
{
    const QString program = ChmCompilerProgram();
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        m_result.message = QStringLiteral("找不到电子书编译程序 chmcmd，电子书没有生成。\n请安装软件包 fp-utils 后再试。");
        finish(m_result);
        return;
    }
    emit compileStarted();
    m_clock.restart();
    m_output.clear();
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setWorkingDirectory(m_source.workFolder); // the compiler resolves every name against it
    m_process->setProgram(program);
    m_process->setArguments({QDir(m_source.workFolder).filePath(kEBookProjectFile)});
    connect(m_process, &QProcess::readyRead, this, [this] {
        m_output += m_process->readAll();
        if (m_output.size() > 4000)
            m_output = m_output.right(4000);
    });
    connect(m_process, &QProcess::finished, this, [this] { afterCompiler(false); });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            afterCompiler(false);
    });
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(5000);
        afterCompiler(true);
    });
    m_timeout->start(m_timeoutMs);
    m_process->start();
}

void EBookExport::afterCompiler(bool timedOut)
{
    if (!m_process)
        return;
    m_result.compileMs = m_clock.elapsed();
    const bool failedToStart = m_process->error() == QProcess::FailedToStart;
    m_process->disconnect(this);
    m_process->deleteLater();
    m_process = nullptr;
    m_timeout->stop();
    m_timeout->deleteLater();
    m_timeout = nullptr;

    const QString compiled = QDir(m_source.workFolder).filePath(kEBookCompiledFile);
    if (m_stop) {
        m_result.stopped = true;
        m_result.message = QStringLiteral("电子书制作已停止。");
    } else if (failedToStart) {
        m_result.message = QStringLiteral("无法启动电子书编译程序：") + ChmCompilerProgram();
    } else if (timedOut) {
        m_result.message = QStringLiteral("电子书编译程序在限定时间内没有结束，已被停止；电子书没有生成。");
    } else if (!QFileInfo(compiled).isFile() || QFileInfo(compiled).size() == 0) {
        // The compiler's exit code says nothing: only the file counts.
        m_result.message = QStringLiteral("电子书编译失败，没有生成电子书。\n编译程序的输出：\n")
            + QString::fromLocal8Bit(m_output).trimmed().right(1500);
    } else {
        QString error;
        if (XcopyFile(compiled, m_destination, {}, &error)) {
            m_result.ok = true;
        } else {
            m_result.message = QStringLiteral("电子书已编译，但无法保存到 %1：\n%2").arg(m_destination, error);
        }
    }
    finish(m_result);
}

void EBookExport::finish(Result result)
{
    removeWorkFiles();
    m_running = false;
    emit finished(result);
}

void EBookExport::removeWorkFiles()
{
    const QDir folder(m_source.workFolder);
    for (const QString& name : m_written.files)
        QFile::remove(folder.filePath(name)); // a file that will not go is left; the job is over either way
    QFile::remove(folder.filePath(kEBookCompiledFile));
    m_written.files.clear();
}

} // namespace vnk
