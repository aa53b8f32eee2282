#pragma once
// The e-book job: the work files written on a job thread into a folder of
// the job's own inside the project folder, the outside compiler run there,
// the compiled book put in its place whole (never a part of it under the
// book's name) and the work folder removed, whatever the outcome.
#include "publish/EBookWriter.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <memory>

class QProcess;
class QTemporaryDir;
class QThread;
class QTimer;

namespace vnk {

// The e-book compiler: "chmcmd" from the search path unless another program
// was set (tests use a missing or a stand-in program).
QString ChmCompilerProgram();
void setChmCompilerProgram(const QString& program); // empty: the default again

// Books of more pages than this are made without full-text search: the
// compiler's indexer takes time that grows with the square of the pages a
// common word stands on (an hour and more for 100,000 records).
int FullTextSearchPageLimit();
void setFullTextSearchPageLimit(int pages); // 0: the default (20,000) again

// What the book's hidden part name adds to the book's name: "." and ".part".
constexpr int kBookPartNameReserve = 6;

class EBookExport : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool ok = false;
        bool stopped = false;
        QString message;     // why it failed; empty on success
        QString notice;      // on success: what the book lacks, and why
        QString logNote;     // on success: the same, where nothing a reader could find is lost
        int pages = 0;
        qint64 writeMs = 0;  // writing the work files
        qint64 compileMs = 0; // the compiler's run
    };

    // `source.workFolder` is the project folder: the job makes its own work
    // folder in the work area, with a link to the project's Attachment
    // folder, through which the pages reach their pictures.
    EBookExport(const EBookSource& source, const QString& destinationFile, QObject* parent = nullptr);
    ~EBookExport() override;

    void start();
    // Stops the writing or the compiler; finished() follows with `stopped`.
    void stop();
    bool isRunning() const { return m_running; }
    // How long the compiler may run before it is stopped.
    void setCompileTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

signals:
    void pageWritten(int pages, const QString& logLine);
    void compileStarted();
    // The compile failed and runs again without the search, for `why`.
    void compileRestarted(const QString& why);
    // The compiler has named `named` of the book's `total` files; `writing`
    // once it writes the book; `fraction` (0 to 1) of its whole run.
    void compileProgress(int named, int total, bool writing, double fraction);
    void finished(const vnk::EBookExport::Result& result);

private:
    void afterWriting();
    void startCompiler(bool again = false);
    bool setFullTextSearch(bool on);
    void afterCompiler(bool timedOut);
    void finish(Result result);
    // Beside the window, waited for in an event loop of its own; or here
    // (where no event loop may run).
    void removeWorkFiles(bool beside);
    void compilerOutput(const QByteArray& bytes);
    void reportCompile();
    bool placeBook(const QString& compiled, QString* error);

    EBookSource m_source;
    QString m_destination;
    QThread* m_thread = nullptr;
    QProcess* m_process = nullptr;
    QTimer* m_timeout = nullptr;
    QByteArray m_output;
    QByteArray m_pendingLine;
    int m_compiledLines = 0; // files named in its output: read, in the contents, in the index
    int m_namedFiles = 0;    // files it read
    bool m_bookWriting = false;
    bool m_fullTextSearch = true; // the compile under way builds the search index
    void killCompiler();
    qint64 m_workBytes = 0;
    QTimer* m_readPoll = nullptr;
    QString m_projectFolder;
    std::unique_ptr<QTemporaryDir> m_workFolder;
    std::atomic_bool m_stop{false};
    std::atomic_int m_pages{0};
    EBookWriteResult m_written;
    QElapsedTimer m_clock;
    QElapsedTimer m_sinceReport; // since the compiler's progress was last told
    Result m_result;
    bool m_running = false;
    int m_timeoutMs = 30 * 60 * 1000;
};

} // namespace vnk
