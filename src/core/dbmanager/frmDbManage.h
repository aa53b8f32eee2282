#pragma once
#include "platform/MainHold.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace vnk {

class DbJobRunner;
struct JobResult;

// " Database Management": backup, restore, compaction and repair of the open
// project's database. Modeless beside the main window. A job first asks the
// save question of the record being edited, then closes every database and
// runs on a thread of their own with a progress bar, so both windows keep
// painting; the main window is held from the close until the job has opened
// the project again (Load_DB) and told its outcome. The window cannot close
// while a job runs.
class frmDbManage : public QDialog {
    Q_OBJECT
public:
    explicit frmDbManage(QWidget* mainWindow = nullptr);
    // The window of `mainWindow`, brought to the front, or a new one shown.
    // `mayCloseProject` asks about unsaved work before a job closes the
    // project (false: the job does not start).
    static frmDbManage* showFor(QWidget* mainWindow, std::function<bool()> mayCloseProject = {});
    void setMayCloseProject(std::function<bool()> ask) { m_mayCloseProject = std::move(ask); }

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
    // A job closed every database: the main window is held until it reopens.
    void databaseClosed();
    // A job ended and Load_DB ran; `ok` is false when it failed.
    void databaseReopened(bool ok);
    // A job ended (after its messages were answered and the project reopened).
    void jobFinished(bool ok);

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    bool event(QEvent* event) override;

private:
    enum class Job { None, Backup, BackupAsIs, Restore, Compact, Repair };
    bool reopen();
    void fillBackupList(bool withCount);
    void refreshBackupList();
    bool mayStartJob();
    void startJob(Job job, const QString& backupName = {});
    void jobDone(const JobResult& result, bool damaged);
    void restoreDone(const JobResult& result);
    void endJob(bool ok, Job job);
    void setBusy(bool busy);
    QLabel* labelOf(Job job) const;
    DbJobRunner* m_runner = nullptr;
    Job m_job = Job::None;
    QString m_restoreName; // the backup a restore puts back
    // From the close of the project's database until the job's end was told.
    bool m_inJob = false;
    // A job closed the project's database; it is not open again yet.
    bool m_databaseClosed = false;
    // The save question of a job is being asked.
    bool m_asking = false;
    bool m_quitWaits = false; // the program's quit waits for the job: its outcome goes into words
    // The reopen after the last job failed: closing the window tries again.
    bool m_reopenFailed = false;
    Hold m_jobHold;
    std::function<bool()> m_mayCloseProject;
    QPointer<QWidget> m_mainWindow;
};

} // namespace vnk
