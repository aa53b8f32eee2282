#pragma once
// The report page of the listed records: a title, the number of records, a
// character total and one table row per record, written as REPORT.HTM.
#include "viewer/DiskDatabase.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace vnk::viewer {

QString ReportTemplate();

// The report's rows stand in parts of this many rows each (see ReportTemplate.htm).
inline constexpr qint64 kReportPartRows = 500;

// "yy-M-d" of a stored time; only the two dashes when it is empty.
QString reportDateText(const QString& stored);

// The characters of a record's text (UTF-8), its markup, character
// references and white space left out; counted as UTF-16 units, as the
// text is shown.
qint64 textLength(QByteArrayView html);

struct ReportInput {
    QString title;      // the selected category's name, "" for every record
    QString diskTitle;  // the category of records outside the tree
    bool encode = false;   // give the page as the file's bytes only (a long page is not held twice)
};

// Told now and then how far the report is (done of total steps); false stops it.
using ReportProgress = std::function<bool(qint64 done, qint64 total)>;

struct ReportResult {
    QString page;          // "" when nothing is to be written (or with `encode`)
    QByteArray file;       // with `encode`: the page as written (GBK, CR LF, a last line end); "" for none
    qint64 lastId = 0;     // the last listed record's ID
    ReadFailure failure;   // a read that failed: no page
    bool cancelled = false;
};

// The characters of the listed records' texts (textLength summed), read in
// one query; `goOn` is asked after each record, false stops the count.
struct CharacterCount {
    qint64 characters = 0;
    ReadFailure failure;
    bool stopped = false;
};
CharacterCount countCharacters(Database& db, ListResult& rows, const std::function<bool()>& goOn = {});

// Builds the page over the listed rows in their order, reading the listing,
// the records' text and the category names in one query each, whatever the
// number of rows. Titles and names are written as text. No page when a row
// names no record, a read fails or the progress says stop.
// `characters`, when given, counts the texts in place of this connection.
ReportResult buildReport(Database& db, ListResult& rows, const ReportInput& input,
                         const ReportProgress& progress = {}, const std::function<CharacterCount()>& characters = {});

// A report built and written as REPORT.HTM on a thread of its own, over a
// read-only connection of its own to the disk's file: the window keeps
// answering meanwhile, and a stop is heeded within a few hundred rows.
class ReportJob {
public:
    struct Outcome {
        ReportResult report;
        bool written = false;
        QString writeError;   // why the page could not be written
    };

    ReportJob(QString databasePath, Database::Mode mode, ListQuery listing, ReportInput input, QString target);
    ~ReportJob();   // stops the thread and waits for it

    // Its finished() signal tells the end; start() runs it.
    QThread* thread() const { return m_thread.get(); }
    void start();
    void stop() { m_stop = true; }
    int percent() const { return m_percent; }
    // Read once the thread has finished.
    const Outcome& outcome() const { return m_outcome; }
    // Run on the job's thread before it reads anything (tests hold it there).
    static void setStartHook(std::function<void()> hook);

private:
    void run();

    QString m_databasePath;
    Database::Mode m_mode;
    ListQuery m_listing;
    ReportInput m_input;
    QString m_target;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_percent{0};
    Outcome m_outcome;
    std::unique_ptr<QThread> m_thread;
};

} // namespace vnk::viewer
