#pragma once
#include <QDialog>
#include <QPointer>

class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace vnk {

// " Database Management": backup, restore and compaction of the open
// project's database. Modeless beside the main window. The jobs close every
// database; closing the window opens the project again (Load_DB).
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
    QPushButton* CmdTabClose = nullptr;

    void cmdBackupDB_Click();
    void cmdRestoreDB_Click();
    void cmdCompactDB_Click();

signals:
    // A job closed every database: the main window's database commands wait.
    void databaseClosed();
    // The window closed and Load_DB ran; `ok` is false when it failed.
    void databaseReopened(bool ok);

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void reopen();
    bool m_closedDatabase = false;
    bool m_reopened = false;
    QPointer<QWidget> m_mainWindow;
};

} // namespace vnk
