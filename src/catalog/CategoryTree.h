#pragma once
// The category tree of the open project (the main window's TreeView): the
// root "C", the transfer category "D", the recycle bin "E" and one node
// "C" + ClassID per category. It edits the categories, takes records and
// categories dropped on it and keeps SysSettings.LastNode in step.
#include "catalog/CatalogStore.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

class QAction;
class QMenu;
class QToolBar;

namespace vnk {

class CommandRegistry;
class RecordList;

class CategoryTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit CategoryTree(QWidget* parent = nullptr);

    void setRecordList(RecordList* list);
    RecordList* recordList() const;

    // ---- nodes -----------------------------------------------------------------
    static QString keyOf(const QTreeWidgetItem* node);
    QTreeWidgetItem* nodeByKey(const QString& key) const;
    QString selectedKey() const;
    // The selected node's key less its first character ("" for the root).
    QString selectedCode() const;
    // 1-based place of a node in the order the nodes were added.
    int nodeIndex(const QTreeWidgetItem* node) const;
    // Selects a node without a node click; false when no node has the key.
    bool selectKey(const QString& key, bool scrollIntoView = true);
    // The node whose records the list shows ("" before the first listing).
    QString listedKey() const { return m_listedKey; }
    // Selects the node of `key` and lists its records, as a click on it
    // does once the editor is settled; false when no node has the key.
    bool listNode(const QString& key);

    // ---- the tree ----------------------------------------------------------------
    // Rebuilds the tree from tblCategory of CurrentDB; the root ends selected
    // and expanded. LastNode and the record list are not touched.
    void Fill_TreeCategories();
    // The lowest free code below (mode -1) or beside (mode 0) the node `key`
    // (the selected node when no node has that key); "" for "D", "E" and a
    // full level.
    QString GetNewClassID(const QString& key, int mode);
    // The node click: LastNode, the search scope, status panel 5, the list.
    // Does nothing while the last press was the right button.
    void Treeview_NodeClick();

    // ---- editing -----------------------------------------------------------------
    void AddCategory();
    void AddSubcategory();
    void DeleteCategory();
    void RenameCategory(); // starts the label edit of the selected node
    void ExpandAll();
    void CollapseAll();
    // The tool bar tbrCommands ("Add_Cat", "Add_SubCat", "Ren_Cat", "Del_Cat",
    // "AllowDrag", "Contract", "Expand"); the main window places it.
    QToolBar* commandBar();
    void commandButtonClick(const QString& key);

    // "仅显示当前分类条目": checked, a category lists only its own records.
    bool excludeSubclass() const;
    void setExcludeSubclass(bool on);
    void toggleExcludeSubclass(); // flips the mark and refills the list

    // Resets the selected category's page or content template to the default.
    void resetTemplate(TemplateKind kind);

    // ---- the popup -------------------------------------------------------------
    QMenu* popupMenu() const { return m_popup; }
    // What a right-button release does before it shows the popup: LastNode,
    // status panel 5, the items' enabled states.
    void preparePopup();
    QAction* action(const QString& name) const; // by its menu item name
    // The popup's import and export items run and show through the command
    // registry under their own names.
    void bindCommands(CommandRegistry& registry);

    // ---- drag and drop ---------------------------------------------------------
    // Refiles the record list's selected records under `target`.
    void dropRecordsOn(QTreeWidgetItem* target);
    // Moves the category `source` with its subtree below `target`.
    void moveCategoryNode(QTreeWidgetItem* source, QTreeWidgetItem* target);

signals:
    void statusText(int panel, const QString& text);
    // The search bar's scope box: item 0 this text, item 1 "所有分类".
    void searchScopeChanged(const QString& nodeText);
    void pieChartRequested();           // root clicked while viewing
    void excludeSubclassChanged(bool on);

protected:
    // A node reached with the keys is chosen as a click chooses it.
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& key, const QString& text, const QIcon& icon);
    void forgetSubtree(QTreeWidgetItem* node);
    void rekeySubtree(QTreeWidgetItem* node, const QString& oldCode, const QString& newCode);
    void addCategoryWith(int mode, const QString& title, const QString& preset, const QString& buttonKey,
                         const QString& fullText, const QString& fullTitle);
    bool afterLabelEdit(QTreeWidgetItem* node, const QString& text);
    void runNodeClick();
    // The chosen node listed, after the question about the record being edited.
    void chooseNode();
    void setDropHighlight(QTreeWidgetItem* node);
    void autoScrollRule(int y);
    void autoScrollTick();
    void buildMenus();
    bool isRecordDrag(const QMimeData* mime) const;
    QTreeWidgetItem* categoryDragSource(const QMimeData* mime) const;

    QPointer<RecordList> m_list;
    QString m_listedKey; // the node whose records the list shows
    QHash<QString, QTreeWidgetItem*> m_nodes;
    int m_addCounter = 0;
    QMenu* m_popup = nullptr;
    QToolBar* m_commandBar = nullptr;
    QHash<QString, QAction*> m_actions;

    QTimer m_timer1;          // auto-scroll during a drag
    int m_scrollDirection = 0;
    QPoint m_lastDragPos;
    QElapsedTimer m_pressTime;
    bool m_categoryDrag = false;
    QTreeWidgetItem* m_dragSource = nullptr;
    QTreeWidgetItem* m_dropTarget = nullptr;
    QTreeWidgetItem* m_dropHighlight = nullptr;
};

} // namespace vnk
