#pragma once
#include <QDialog>
#include <QPointer>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace vnk {

class DbJobRunner;
struct JobResult;

// " Database Management": backup, restore, compaction and repair of the open
// project's database. Modeless beside the main window. The jobs close every
// database and run on a thread of their own with a progress bar, so both
// windows keep painting; closing the window opens the project again
// (Load_DB). It cannot close while a job runs.
class frmDbManage : public QDialog {
    Q_OBJECT
public:
    explicit frmDbManage(QWidget* mainWindow = nullptr);
    // The window of `mainWindow`, brought to the front, or a new one shown.
    static frmDbManage* showFor(QWidget* mainWindow);

    QTabWidget* tabstrp = nullptr;
    QWidget* picTabContainer[3] = {};
    QLabel* lblDB[3] = {};        // 0 backup, 2 compaction (1 unused)
    QLabel* Label1[3] = {};
    QListWidget* File1 = nullptr; // the backups
    QPushButton* cmdBackupDB = nullptr;
    QPushButton* cmdRestoreDB = nullptr;
    QPushButton* cmdCompactDB = nullptr;
    QPushButton* cmdRepairDB = nullptr;
    QPushButton* CmdTabClose = nullptr;
    QProgressBar* prgJob = nullptr;

    void cmdBackupDB_Click();
    void cmdRestoreDB_Click();
    void cmdCompactDB_Click();
    void cmdRepairDB_Click();
    bool isBusy() const;

signals:
    // A job closed every database: the main window's database commands wait.
    void databaseClosed();
    // The window closed and Load_DB ran; `ok` is false when it failed.
    void databaseReopened(bool ok);
    // A job ended (after its messages were answered).
    void jobFinished(bool ok);

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    enum class Job { None, Backup, BackupAsIs, Restore, Compact, Repair };
    void reopen();
    void startJob(Job job, const QString& backupName = {});
    void jobDone(const JobResult& result, bool damaged);
    void setBusy(bool busy);
    QLabel* labelOf(Job job) const;
    DbJobRunner* m_runner = nullptr;
    Job m_job = Job::None;
    bool m_closedDatabase = false;
    bool m_reopened = false;
    QPointer<QWidget> m_mainWindow;
};

} // namespace vnk
