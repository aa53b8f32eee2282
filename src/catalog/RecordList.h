#pragma once
// The record list (the main window's ListView): the records of the selected
// category, a search or a tag, keyed "ID" + the record's ID, with the
// commands of its popup menu. Showing a record is the record view's job:
// the list asks for it by signals.
#include <QHash>
#include <QPointer>
#include <QTreeWidget>
#include <functional>

class QAction;
class QMenu;

namespace vnk {

struct ListFill;
class CommandRegistry;

class CategoryTree;

class RecordList : public QTreeWidget {
    Q_OBJECT
public:
    explicit RecordList(QWidget* parent = nullptr);

    void setCategoryTree(CategoryTree* tree);
    // Whether the main tool bar's mode button (4, "SwitchMode") is down.
    void setModeButtonQuery(std::function<bool()> isDown);

    // ---- filling -------------------------------------------------------------------
    // Lists the current category (LastNode), or the tag when strTag is not
    // empty, or the search that searchFill asked for. lstNumber >= 1 limits
    // category listings and a search within a category.
    void Fill_ListView(int lstNumber = 0, const QString& strTag = {});
    // A search for `text` in `field` (a column name); scope 1 is "所有分类",
    // else the current category with its sub-categories. Only this makes a
    // fill a search.
    void searchFill(const QString& text, const QString& field, int scope, int lstNumber = 0);
    // Shows the rows of a page search or a bookmark listing as they are.
    void showFill(const ListFill& fill);
    // Puts a new record's item at the top, selected alone (captures, imports,
    // a new record).
    QTreeWidgetItem* insertRecordItem(qint64 id, const QString& title, const QString& timeEdit = {});

    // ---- items -----------------------------------------------------------------------
    static QString keyOf(const QTreeWidgetItem* item);
    QTreeWidgetItem* itemByKey(const QString& key) const;
    QList<qint64> selectedIds() const;   // first to last
    qint64 selectedId() const;           // the current (selected) item's record, 0 for none
    void removeSelectedItems();
    // Removes the items of these records, in one pass.
    void removeItemsOf(const QList<qint64>& ids);

    // The right-button flag: false while the last press on the list or the
    // tree was the right button; clicks do nothing then.
    bool rightButtonFlag() const { return m_rightButtonFlag; }
    void setRightButtonFlag(bool flag) { m_rightButtonFlag = flag; }

    // ---- events and commands --------------------------------------------------------
    void ListView_Click();
    void ListView_DblClick();
    void DeleteSelectedRecords();
    void EmptyRecycleBin();
    void AddNew();
    void Edit();
    void SelectAllItems();
    void Rename();
    void SaveAsHtm();
    void SaveAsDoc();
    void BookmarkAdd();
    void BookmarkRemove();
    void InsertInnerLink();
    void Properties();
    void columnClick(int column);

    QMenu* popupMenu() const { return m_popup; }
    QAction* action(const QString& name) const;
    // The popup's items that the record editor answers: they run and show
    // through the command registry under their own names.
    static QStringList editorCommandKeys();
    void bindCommands(CommandRegistry& registry);

signals:
    void statusText(int panel, const QString& text);
    void showRecordRequested();          // ShowWebView of LastItem
    void editRecordRequested();          // ShowRecord of LastItem
    void newRecordRequested();           // ShowNewRecord
    void modeButtonChanged(bool down);   // press or raise the mode button
    void attachmentsClearRequested();    // empty lvAttachment
    void deletedPageRequested();         // ShowDeletedPage
    void saveAsHtmRequested();           // File_Saveas_Htm_Click
    void saveAsDocRequested();           // File_Saveas_Doc_Click
    void editorScriptRequested(const QString& script); // run in the editor page
    void searchTextClearRequested();     // every fill empties the search box

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillFrom(const QString& sql, const QVariantList& params);
    void buildMenu();
    bool afterLabelEdit(QTreeWidgetItem* item, const QString& text);
    void setBookmarkLook(QTreeWidgetItem* item, bool on);
    QTreeWidgetItem* selectedItem() const;

    QPointer<CategoryTree> m_tree;
    QPointer<CommandRegistry> m_registry; // the editor's commands, once bound
    std::function<bool()> m_modeButtonDown;
    bool m_rightButtonFlag = false;
    bool m_searchPending = false;
    QString m_searchText;
    QString m_searchField;
    int m_searchScope = 0;
    int m_lastSortedColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QMenu* m_popup = nullptr;
    QHash<QString, QAction*> m_actions;
    QPoint m_pressPos;
};

// Icons of the tree and the list (images 5 to 11 of the image list).
QIcon catalogIcon(int image);

} // namespace vnk
