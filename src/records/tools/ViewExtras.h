#pragma once
#include "records/attachments/AttachmentPane.h"

#include <QObject>
#include <QStringList>
#include <functional>

class QThread;
class QWidget;

namespace vnk {

class CategoryTree;
class CommandRegistry;
class EditorTools;
class RecordList;
class SavePageAs;
class WebBrowser;

// What the main window gives the record view's extras.
struct ViewExtrasShell {
    QWidget* window = nullptr;      // the main window
    QWidget* paneParent = nullptr;  // the strip below the record view (fraBottom)
    WebBrowser* view = nullptr;     // the record view
    WebBrowser* editor = nullptr;   // the editor page
    CategoryTree* tree = nullptr;
    RecordList* list = nullptr;
    // Writes a page of the program into the view as the pie chart.
    std::function<void(const QString& html)> showPieChartPage;
    // Releases the mode button and brings the view in front of the editor.
    std::function<void()> showViewPane;
    // The stored names of the shown record's pictures (the hidden lstImages).
    std::function<QStringList()> shownPictures;
    // The floating window's switch (button 9) and the window itself.
    std::function<bool()> floatButtonDown;
    std::function<void(bool visible)> setFloatWindowVisible;
    AttachmentPaneHost paneHost;
};

// The attachment pane, the pie chart, saving the page, the picture viewer and
// the Tool menu's tools, with their commands for the main window's registry.
class ViewExtras : public QObject {
    Q_OBJECT
public:
    explicit ViewExtras(const ViewExtrasShell& shell, QObject* parent = nullptr);
    ~ViewExtras() override;

    // Registers every command these parts answer under its key: the File
    // menu's save items, View_PieChart, the Tool menu, the page menu's save,
    // picture and attachment items, status panel 8, the record list's save
    // items (standing on the record page's View_Web), and the attachment
    // pane's buttons and popup items. `projectOpen` guards those that need
    // an open project.
    void registerCommands(CommandRegistry& registry, const std::function<bool()>& projectOpen);

    // After a click on the root: the chart's counts are read beside the
    // window on a connection of their own, and the page follows unless
    // another page was shown meanwhile.
    void ShowPieChart();
    // True while the counts of a chart asked for are still being read.
    bool pieChartPending() const { return !m_pieReaders.isEmpty(); }
    void View_PieChart_Click();
    // The picture command ("查看图片", status panel 8).
    void ShowPictureViewer();
    // The title of the record list's selected item ("" without one).
    QString selectedTitle() const;

    AttachmentPane* pane = nullptr;
    EditorTools* tools = nullptr;
    SavePageAs* saver = nullptr;

private:
    ViewExtrasShell m_shell;
    QList<QThread*> m_pieReaders;
    quint64 m_pieTicket = 0;
};

} // namespace vnk
