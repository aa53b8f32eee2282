#pragma once
// "导出 [...] 为 CHM 电子书。": asks for a destination folder and makes the
// selected category (or the whole project) into a compiled e-book there.
#include "platform/MainHold.h"
#include "publish/EBookExport.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTimer;

namespace vnk {

class CategoryTree;
class CommandButton;

class frmExportCHM : public QDialog {
    Q_OBJECT
public:
    // Opens the window for the tree's selected node, modeless, and holds
    // the main window until it closes. The main window's command has made
    // its checks before (no project, transfer category, recycle bin, no
    // record at all); nullptr when nothing opened.
    static frmExportCHM* Open(QWidget* mainWindow, CategoryTree* tree);

    frmExportCHM(QWidget* mainWindow, const EBookNode& node);
    ~frmExportCHM() override;

    QLabel* Image1 = nullptr;
    QGroupBox* fraDestination = nullptr;
    QLineEdit* InPath = nullptr;
    CommandButton* cmdBrowseInPath = nullptr;
    QPlainTextEdit* txtMessage = nullptr;
    CommandButton* cmdExport = nullptr;
    CommandButton* cmdCancel = nullptr;
    QWidget* StatusBar = nullptr;
    QLabel* Panels[4] = {};
    QProgressBar* ProgressBar1 = nullptr;

    int TotalRecords() const { return m_total; }
    bool isExporting() const { return m_export && m_export->isRunning(); }

    // The desktop's folder dialog and the shell's open; tests replace them.
    std::function<QString(QWidget* owner, const QString& prompt)> browseForFolder;
    std::function<void(const QString& file)> openFile;
    // The built-in record page template (string resource 101).
    QString builtInTemplate;

    void cmdBrowseInPath_Click();
    void cmdExport_Click();

signals:
    // The job ended: the book is at `file` when `ok`.
    void exportFinished(bool ok, const QString& file);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Build_EBook();
    void pageProgress(int pages, const QString& logLine);
    void showPages();
    void compileProgress(int named, int total, bool writing, double fraction);
    // The step the job is at, on the bar (which lies over the first panel).
    void showStep(const QString& text);
    void showElapsed();
    void log(const QString& text);
    // No job ran, or the one that ran did not end: the bar and the panels
    // go back to the start, the first one says `step`.
    void showNoProgress(const QString& step);
    // A job refused before it began: said in the window and in a message.
    void showRefused(const QString& why);
    // Panels 2 to 4 as wide as their texts need (at least as designed), the
    // first panel and the bar over it taking the rest.
    void fitPanels();
    void jobFinished(const EBookExport::Result& result);

    QPointer<QWidget> m_mainWindow;
    EBookNode m_node;
    qint64 m_total = 0;
    QString m_destination;
    QPointer<EBookExport> m_export;
    QElapsedTimer m_clock;
    QTimer* m_elapsedTicker = nullptr;
    QTimer* m_logFlush = nullptr;
    QString m_pendingLog; // page lines not shown yet
    int m_pagesDone = 0;
    // Taken while the job runs, given back once its end has been told.
    Hold m_jobHold;
    bool m_closeWhenStopped = false;
    bool m_stopping = false;      // 取消 was pressed; the job is ending
    bool m_writingLogged = false;
};

} // namespace vnk
