#pragma once
// The template manager: the project's page and content templates in a list,
// the chosen one in the template editor page, and its assignment to the
// category selected in the main window's tree.
#include "catalog/templates/HostedEditorPage.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QStatusBar;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace vnk {

class AddressRouter;
class CategoryTree;
class Resizer;

class frmTemplate : public QWidget {
    Q_OBJECT
public:
    // `tree` is the main window's category tree; `closed` runs when the
    // window goes (the main window shows its record again).
    frmTemplate(CategoryTree* tree, QWidget* owner, std::function<void()> closed = {});
    ~frmTemplate() override;
    // Opens the window with the owner disabled until it closes.
    static frmTemplate* open(CategoryTree* tree, QWidget* owner, std::function<void()> closed = {});

    void Fill_TemplateList();
    void ShowTemplate();
    void NewTemplate(int mode);
    void SaveTemplate();
    void DeleteTemplate();
    void ApplyTemplate();
    void SwitchTemplateList();
    void ListView_ColumnClick(int column);

    QString CurrentID;
    QToolBar* Toolbar1 = nullptr;
    QToolButton* newButton = nullptr;
    Resizer* Resizer1 = nullptr;
    QTreeWidget* ListView = nullptr;
    vnk::WebBrowser* WebBrowser = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QAction* action(const QString& key) const;
    HostedEditorPage& editorPage() { return m_page; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<CategoryTree> m_tree;
    std::function<void()> m_closed;
    HostedEditorPage m_page;
    AddressRouter* m_router = nullptr;
    bool m_listPlaced = false;
    int m_lastSortColumn = 0;
    Qt::SortOrder m_order = Qt::AscendingOrder;
};

} // namespace vnk
