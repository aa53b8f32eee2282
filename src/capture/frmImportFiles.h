#pragma once
// The batch import wizard "导入文件": five steps — the target in the
// category tree, the file types, the folder and the files found in it, the
// import options, and the import of the ticked files with its progress. The
// main window stays disabled while it is open and gets its tree back, with
// the imported category, when it closes.
#include "capture/CaptureHost.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace vnk {

class BatchImporter;
class CategoryPicker;
class CommandButton;

class frmImportFiles : public QWidget {
    Q_OBJECT
public:
    // Opens the wizard owned by the main window, which stays disabled
    // until the wizard closes.
    static frmImportFiles* Open(const CaptureHost& host);
    ~frmImportFiles() override;

    // Step panel.
    QWidget* picMenu = nullptr;
    QLabel* Label1[5] = {};
    QLabel* shpStart[5] = {};
    // Pages.
    QWidget* picStart[5] = {};
    QLabel* Label3 = nullptr;
    QLabel* Label8 = nullptr;
    CategoryPicker* TreeView = nullptr;
    QListWidget* List1 = nullptr;
    QLineEdit* icboDirs = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QCheckBox* chkSubs = nullptr;
    QTreeWidget* lvwList = nullptr;
    QLabel* lblHint = nullptr;
    QPushButton* cmdCancelSearch = nullptr;
    QComboBox* cboSearch = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QRadioButton* Option3 = nullptr;
    QCheckBox* Check1 = nullptr;
    QPushButton* cmdStart2Import = nullptr;
    QLabel* lblFileName = nullptr;
    QLabel* lblPerc = nullptr;
    QLabel* lblInfo = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QProgressBar* ProgressBar2 = nullptr;
    // Bottom row.
    CommandButton* cmdBack = nullptr;
    CommandButton* cmdNext = nullptr;
    CommandButton* cmdCancel = nullptr;

    // The step shown (0 to 4) and the category code the import files under.
    int currentStep() const { return m_step; }
    QString importPrefix() const { return m_prefix; }

    // The folder dialog of the browse button; tests replace it.
    std::function<QString(QWidget* owner)> browseFolder;

    void ShowImportPage(int n);
    void MarkImportStep(int n);
    void SearchFiles();
    void StartImport();

signals:
    // A search has listed its files (none when it was stopped).
    void searchFinished(int files);
    // A document was imported: n of total.
    void fileImported(int n, int total);
    // The import has ended, done or stopped.
    void importFinished(int imported);
    // The wizard has closed and given the main window back.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit frmImportFiles(const CaptureHost& host);
    void buildStepPanel();
    void buildPages();
    void buildFilePage(QWidget* page);
    void Form_Load();
    void Treeview_NodeClick();
    void cmdNext_Click();
    void cmdBack_Click();
    void cmdBrowse_Click();
    void cmdStart2Import_Click();
    void SearchSingleFolder();
    void SearchFolderTree();
    void FillFileList(const QStringList& paths);
    // The hint bar under the list: a path on its one line, cut in the middle
    // when long; a sentence whole, the bar growing up into the list for it.
    void showHint(const QString& text, bool path);
    void setAllTicks(bool ticked);
    // The import runs on from event to event: a document read beside the
    // window, then written; no wait of it sits on the window's thread.
    void ImportSelectedDoc2DB(const QString& rootFolder);
    void importNext();
    void watchDocument();
    void documentPrepared(const QString& path);
    void writePending();
    void finishImport();
    void refreshMainList(const BatchImporter& importer);
    void reportFailures(const BatchImporter& importer, int failed, const QStringList& notImported);

    CaptureHost m_host;
    int m_step = 0;
    QString m_prefix;
    QString m_mainKeyAtOpen;
    // Search.
    QTimer m_typing; // a search starts once the folder text rests
    bool m_searching = false;
    bool m_searchStop = false;
    bool m_searchAgain = false;
    // Import.
    bool m_importing = false;
    bool m_stop = false;
    bool m_closeWhenDone = false;
    bool m_quitAsked = false; // the program's quit stopped the import: its outcome goes into words
    bool m_closed = false;
    int m_imported = 0;
    int m_countedIn = 0; // imported records counted in RecordTotal
    QString m_importedPrefix;
    QElapsedTimer m_started;
    QElapsedTimer m_sinceListRefresh;
    struct Work;
    struct ImportRun;
    std::unique_ptr<ImportRun> m_run;
};

} // namespace vnk
