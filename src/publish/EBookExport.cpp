#include "publish/EBookExport.h"

#include "core/AppPaths.h"
#include "core/StagingLeftovers.h"
#include "core/util/XcopyFile.h"
#include "platform/FileNames.h"
#include "platform/FileOps.h"
#include "platform/WaitBeside.h"
#include "publish/ChmIndexEncoding.h"
#include "publish/EBookTexts.h"
#include "publish/PublishSpace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace vnk {

namespace {
QString g_compilerOverride;
bool g_compilerOverridden = false;
int g_searchPageLimit = 0;
} // namespace

int FullTextSearchPageLimit()
{
    return g_searchPageLimit > 0 ? g_searchPageLimit : 20000;
}

void setFullTextSearchPageLimit(int pages)
{
    g_searchPageLimit = qMax(0, pages);
}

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
    : QObject(parent), m_source(source), m_destination(destinationFile), m_projectFolder(source.workFolder)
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
        killCompiler();
        m_process->waitForFinished(5000);
    }
    if (m_running)
        removeWorkFiles(false);
}

void EBookExport::start()
{
    if (m_running)
        return;
    m_running = true;
    m_stop = false;
    m_pages = 0;
    m_result = Result();
    m_fullTextSearch = true;
    // A folder of this job's own in the work area, where a start after a
    // kill finds it by its name; another job (or another running copy) on
    // the same project never meets these work files. An older copy's work
    // folder in the project goes first.
    RemoveEBookLeftovers(m_projectFolder);
    m_workFolder = MakeJobFolder(QStringLiteral("ebook"));
    m_workFolder->setAutoRemove(false); // removed by removeWorkFiles, which leaves the linked pictures alone
    if (!m_workFolder->isValid()) {
        m_result.message = QStringLiteral("无法创建电子书的工作文件夹：") + SystemReasonText(m_workFolder->errorString());
        m_workFolder.reset();
        QTimer::singleShot(0, this, [this] { finish(m_result); });
        return;
    }
    m_source.workFolder = m_workFolder->path();
    // The pages name their pictures "./Attachment/...", as in the project folder.
    QFile::link(findCaseInsensitive(m_projectFolder, QStringLiteral("Attachment")),
                QDir(m_source.workFolder).filePath(QStringLiteral("Attachment")));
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
        killCompiler(); // afterCompiler follows and sees the stop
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
    // The compiler's indexer crashes on a book without a word it takes in.
    if (m_written.searchablePages == 0) {
        m_result.logNote = QStringLiteral("电子书没有全文搜索：书中没有可供搜索的词（全文搜索只收由拉丁字母和数字组成的词）。");
    } else if (m_written.pages > FullTextSearchPageLimit()) {
        m_result.notice = QStringLiteral("电子书没有全文搜索：书中有 %1 页，超过 %2 页的电子书不编全文搜索索引"
                                         "（编索引的时间随页数的平方增长）。请用目录或索引查找，或按分类导出。")
                              .arg(m_written.pages)
                              .arg(FullTextSearchPageLimit());
    }
    if ((!m_result.notice.isEmpty() || !m_result.logNote.isEmpty()) && !setFullTextSearch(false)) {
        finish(m_result);
        return;
    }
    startCompiler();
}

// The project file written again for a compile with or without the search.
bool EBookExport::setFullTextSearch(bool on)
{
    m_fullTextSearch = on;
    QFile file(QDir(m_source.workFolder).filePath(kEBookProjectFile));
    const QByteArray bytes = EBookProjectBytes(m_source.node.text, on, m_written.sharedFiles);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush())
        return true;
    m_result.message = QStringLiteral("无法写入文件 %1：%2").arg(file.fileName(), SystemReasonText(file.errorString()));
    return false;
}

void EBookExport::startCompiler(bool again)
{
    const QString program = ChmCompilerProgram();
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        m_result.message = QStringLiteral("找不到电子书编译程序 chmcmd，电子书没有生成。\n请安装软件包 fp-utils 后再试。");
        finish(m_result);
        return;
    }
    if (!again)
        emit compileStarted();
    m_clock.restart();
    m_output.clear();
    m_pendingLine.clear();
    m_compiledLines = 0;
    m_namedFiles = 0;
    m_bookWriting = false;
    m_sinceReport.invalidate();
    m_workBytes = m_written.bytes;
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setWorkingDirectory(m_source.workFolder); // the compiler resolves every name against it
    m_process->setProgram(program);
    // The compiler reads the index in its locale's encoding: under C, or a
    // locale that is not generated, every non-ASCII byte became "?".
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), ChmIndexLocale());
    environment.insert(QStringLiteral("LANG"), ChmIndexLocale());
    m_process->setProcessEnvironment(environment);
    // A group of its own, stopped whole: a process it started keeps the
    // output pipe open, and reading the pipe after its end would wait for
    // that process.
    // It dies with the program too: killed, the program would leave it
    // writing on into a work folder the next start removes.
    const pid_t programPid = ::getpid();
    m_process->setChildProcessModifier([programPid] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != programPid) // the program died before the line above
            ::_exit(1);
    });
    // At this level the compiler names each file as it takes it in.
    m_process->setArguments({QStringLiteral("--verbosity"), QStringLiteral("5"),
                             QDir(m_source.workFolder).filePath(kEBookProjectFile)});
    connect(m_process, &QProcess::readyRead, this, [this] { compilerOutput(m_process->readAll()); });
    connect(m_process, &QProcess::finished, this, [this] { afterCompiler(false); });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            afterCompiler(false);
    });
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        m_process->disconnect(this);
        killCompiler();
        m_process->waitForFinished(5000);
        afterCompiler(true);
    });
    m_timeout->start(m_timeoutMs);
    // The compiler names the files only while it looks them over; while it
    // writes the book it says nothing, but reads each file again.
    m_readPoll = new QTimer(this);
    m_readPoll->setInterval(500);
    connect(m_readPoll, &QTimer::timeout, this, &EBookExport::reportCompile);
    m_readPoll->start();
    m_process->start();
}

void EBookExport::afterCompiler(bool timedOut)
{
    if (!m_process)
        return;
    m_result.compileMs += m_clock.elapsed();
    const bool failedToStart = m_process->error() == QProcess::FailedToStart;
    m_process->disconnect(this);
    m_process->deleteLater();
    m_process = nullptr;
    m_timeout->stop();
    m_timeout->deleteLater();
    m_timeout = nullptr;
    m_readPoll->stop();
    m_readPoll->deleteLater();
    m_readPoll = nullptr;

    const QString compiled = QDir(m_source.workFolder).filePath(kEBookCompiledFile);
    if (m_stop) {
        m_result.stopped = true;
        m_result.message = QStringLiteral("电子书制作已停止。");
    } else if (failedToStart) {
        m_result.message = QStringLiteral("无法启动电子书编译程序：") + ChmCompilerProgram();
    } else if (timedOut) {
        m_result.message = QStringLiteral("电子书编译程序在限定时间内没有结束，已被停止；电子书没有生成。");
    } else if ((!QFileInfo(compiled).isFile() || QFileInfo(compiled).size() == 0) && m_fullTextSearch) {
        // Its indexer is what fails on pages it cannot read: a book without
        // the search rather than no book.
        if (setFullTextSearch(false)) {
            m_result.notice = QStringLiteral("电子书没有全文搜索：编译程序在编全文搜索索引时出错，"
                                             "电子书已在不带全文搜索的情况下重新编译。");
            QFile::remove(compiled);
            emit compileRestarted(m_result.notice);
            startCompiler(true);
            return;
        }
    } else if (!QFileInfo(compiled).isFile() || QFileInfo(compiled).size() == 0) {
        // The compiler's exit code says nothing: only the file counts.
        m_result.message = QStringLiteral("电子书编译失败，没有生成电子书。\n编译程序的输出：\n")
            + QString::fromLocal8Bit(m_output).trimmed().right(1500);
    } else {
        QString error;
        if (placeBook(compiled, &error)) {
            m_result.ok = true;
        } else {
            m_result.message = QStringLiteral("电子书已编译，但无法保存到 %1：\n%2").arg(m_destination, error);
        }
    }
    finish(m_result);
}

void EBookExport::compilerOutput(const QByteArray& bytes)
{
    m_output += bytes;
    if (m_output.size() > 4000)
        m_output = m_output.right(4000);
    m_pendingLine += bytes;
    qsizetype end;
    while ((end = m_pendingLine.indexOf('\n')) >= 0) {
        const QByteArray line = m_pendingLine.left(end);
        m_pendingLine.remove(0, end + 1);
        if (line.contains("Scanning file ")) {
            ++m_compiledLines;
            ++m_namedFiles;
        } else if (line.contains(" url: ")) {
            ++m_compiledLines;
        } else if (line.contains("Writing CHM")) {
            m_bookWriting = true;
        }
    }
    // The compiler names a file at a time: told at most ten times a second
    // (the poll tells the rest), the window does not redraw for each name.
    if (!m_sinceReport.isValid() || m_sinceReport.elapsed() >= 100)
        reportCompile();
}

void EBookExport::killCompiler()
{
    const qint64 pid = m_process->processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    m_process->kill();
}

// The files the compiler is through: each page is named three times (read,
// found in the contents, found in the index); while the book is written,
// the bytes read twice over (looked over, then packed) stand for them.
void EBookExport::reportCompile()
{
    if (!m_process || m_process->state() != QProcess::Running)
        return;
    m_sinceReport.start();
    const int total = m_written.pages + 1;
    double fraction = m_compiledLines / 3.0 / total * 0.05;
    QFile io(QStringLiteral("/proc/%1/io").arg(m_process->processId()));
    if (m_workBytes > 0 && io.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : io.readAll().split('\n'))
            if (line.startsWith("rchar:"))
                fraction = qMax(fraction, line.mid(6).trimmed().toDouble() / (2.0 * double(m_workBytes)));
    }
    emit compileProgress(qMin(m_namedFiles, total), total, m_bookWriting, qMin(fraction, 0.99));
}

// Into a hidden file beside the book, then renamed over it: the book's name
// never holds a part of a book.
bool EBookExport::placeBook(const QString& compiled, QString* error)
{
    const QFileInfo target(m_destination);
    const QString part = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::rename(compiled, part) && !XcopyFile(compiled, part, {}, error)) {
        QFile::remove(part);
        // Named as the user knows the book, not by its hidden work name.
        *error = DiskFullText(error->replace(part, m_destination), target.absolutePath());
        return false;
    }
    if (!replaceFile(part, m_destination, error)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

void EBookExport::finish(Result result)
{
    removeWorkFiles(true);
    m_running = false;
    emit finished(result);
}

void EBookExport::removeWorkFiles(bool beside)
{
    m_written.files.clear();
    if (!m_workFolder)
        return;
    const QString folder = m_workFolder->path();
    m_workFolder.reset();
    const auto remove = [folder] {
        // The link first, as a link: the project's pictures stay where they are.
        QFile::remove(QDir(folder).filePath(QStringLiteral("Attachment")));
        removeRecursive(folder);
    };
    // A large book leaves a page file for each of thousands of records.
    if (beside)
        runBeside(remove);
    else
        remove();
}

} // namespace vnk
