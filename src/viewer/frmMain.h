#pragma once
// The viewer's working window: its own title bar, the tool strip with the
// search area, the category tree over the record list on the left, the page
// browser on the right and the status bar. It opens the disk database for
// reading and holds the state the tree, the list, the search, the record
// page and the report share.
#include "common/SearchBox.h"
#include "viewer/DiskDatabase.h"
#include "viewer/ListResult.h"
#include "viewer/PaneLayout.h"
#include "viewer/frmAbout.h"
#include "platform/MainHold.h"
#include "platform/WaitBeside.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QProgressDialog;
class QTimer;
class QLabel;
class QModelIndex;
class QToolBar;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace vnk {
class PrintRun;
class Resizer;
class SingleInstance;
class WebBrowser;
}

namespace vnk::viewer {

class DiskListModel;
class ReportJob;
class StatusPanels;
class TitleBar;
class TitleButton;
class ViewerTree;
class ucGraphicButton;
class frmAbout;

class frmMain : public QWidget {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // ---- controls ------------------------------------------------------------------
    TitleBar* picTitleBar = nullptr;
    QLabel* lblTitleBar = nullptr;
    TitleButton* picMin = nullptr;
    TitleButton* picMax = nullptr;
    TitleButton* picClose = nullptr;
    QWidget* picMenuDivider = nullptr;
    QWidget* Frame1 = nullptr;
    QToolBar* Toolbar = nullptr;
    QToolBar* tbrRecords = nullptr;
    QComboBox* comCat = nullptr;
    QComboBox* txtFields = nullptr;
    SearchBox* txtSearchString = nullptr;
    ucGraphicButton* btnSearch = nullptr;
    ucGraphicButton* btnContract = nullptr;
    ucGraphicButton* btnExpand = nullptr;
    QWidget* pctVerticalSlider = nullptr;
    QWidget* pctVerticalShadow = nullptr;
    QWidget* fraLeft = nullptr;
    QWidget* fraRight = nullptr;
    Resizer* Resizer1 = nullptr;
    ViewerTree* TreeView = nullptr;
    QTreeView* ListView = nullptr;
    WebBrowser* webBrowser = nullptr;
    StatusPanels* StatusBar = nullptr;

    QAction* toolbarAction(const QString& key) const;
    QAction* recordsAction(const QString& key) const;
    QString panelText(int panel) const;   // 1 to 4

    // ---- state -------------------------------------------------------------------------
    QString IniFile;
    QString TempFolder;
    QString DiskTitle;
    QString AppFolder;
    QString SelClassID;
    QString SelRecordID;
    QString SearchText;
    DiskDatabase& dbDisk() { return m_db; }
    const RecordCursor& rsRecords() const { return m_rsRecords; }
    DiskListModel* listModel() const { return m_listModel; }
    const PaneGeometry& paneGeometry() const { return m_panes; }
    frmAbout* aboutBox() const { return m_about; }
    // The report file the report button writes.
    QString reportPath() const { return TempFolder + QStringLiteral("REPORT.HTM"); }
    // A report is being made, or made and its end not yet shown.
    bool reportRunning() const { return m_report != nullptr || m_reportShowing; }
    // Its job is still at work (its end then not yet come).
    bool reportJobRunning() const;
    // A print was started and has not yet ended; its box stands meanwhile.
    bool printRunning() const;
    QWidget* printBox() const;

    // ---- public operations -------------------------------------------------------------
    void ShowWebView();
    void SetControls();
    void holdInstanceLock(std::unique_ptr<SingleInstance> lock);
    // How the program ends once the reader confirmed the quit (tests record it).
    static void setEndViewerHook(std::function<void()> hook);

signals:
    void reportWritten(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // frmMain.cpp: load, database, tool bars, shutdown
    void buildControls();
    void buildFrame1();
    void setKeyboardOrder();
    void Form_Load();
    bool OpenDiskDB();
    void Toolbar_ButtonClick(const QString& key);
    void tbrRecords_ButtonClick(const QString& key);
    // frmMainReport.cpp: the report job beside the window
    void CreateReport();
    void tellReportProgress();
    void reportEnded();
    void showReportEnd();
    // The report's page loading in the browser, the window held meanwhile.
    void showReportPage();
    void reportPageShown();
    // frmMainPrint.cpp: every print asks where, shows that it runs and tells its end
    void PrintPage();
    PrintRun* printRun();
    void printRunEnded(bool ok);
    void ShowAbout();
    void CloseDiskDB();
    void EndViewer();
    void Quit();
    // After the quit was confirmed: ends once the report and the print have.
    void quitWhenIdle();
    // frmMainChrome.cpp: the drawn title bar and the panes' geometry
    void InitSplitter();
    void LayoutPanes();
    void applyPaneGeometry();
    void layoutTitleBar();
    void layoutFrames();
    void picMax_Click();
    void picMin_Click();
    // frmMainList.cpp: tree, list, search
    void FillCategoryTree(ReadFailure* failure);
    // False (with the reason) when the database refused the search; the list then stays.
    bool FillRecordList(QString* error = nullptr);
    // A listing whose read failed: told, and its rows never shown.
    void listingFailed(const ListResult& rows);
    void clearListing();
    void TreeView_NodeClick(QTreeWidgetItem* node);
    void btnExpand_Click();
    void btnContract_Click();
    void ListView_Click();
    void ListView_ColumnClick(int column);
    void btnSearch_Click();
    // Where the page browser shows the disk's start and help page.
    void showHelpPage();

    DiskDatabase m_db;
    bool m_dbOpen = false;
    QStringList m_startMessages;   // told once the window stands
    RecordCursor m_rsRecords;
    DiskListModel* m_listModel = nullptr;
    int m_sortKey = 0;
    int m_sortOrder = 0;   // 0 ascending, 1 descending
    PaneGeometry m_panes;
    bool m_splitterDragging = false;
    bool m_shownOnce = false;
    QPointer<frmAbout> m_about;
    std::unique_ptr<SingleInstance> m_instanceLock;
    QList<QWidget*> m_edgeGrips;
    // The report running beside the window, its box and its clock.
    std::unique_ptr<ReportJob> m_report;
    QPointer<QProgressDialog> m_reportBox;
    QTimer* m_reportTell = nullptr;
    // The window takes no input from the report's start until its end is
    // shown: a click before the progress box opens would otherwise be lost
    // under it, or act on a listing the report no longer reads.
    Hold m_reportHold;
    // The report is a wait: a message raised meanwhile (the page's process
    // lost, say) is said once it has ended, never over its box.
    std::optional<WaitUnderWay> m_reportWait;
    qint64 m_reportStarted = 0;
    bool m_reportShowing = false;   // its page is loading; the pointer says busy
    // The quit was confirmed: the viewer ends once nothing runs any more.
    bool m_quitting = false;
    // 打印 and the print under way (made on the first 打印).
    PrintRun* m_printRun = nullptr;
};

} // namespace vnk::viewer
