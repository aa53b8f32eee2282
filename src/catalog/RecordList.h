#pragma once
// The record list (the main window's ListView): the records of the selected
// category, a search or a tag, keyed "ID" + the record's ID, with the
// commands of its popup menu. Showing a record is the record view's job:
// the list asks for it by signals. Rows are read as they come into sight
// (RecordListModel), so a listing of any size shows at once.
#include <QHash>
#include <QPointer>
#include <QTreeView>
#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace vnk {

struct ListFill;
class CommandRegistry;

class CategoryTree;
class RecordListModel;

class RecordList : public QTreeView {
    Q_OBJECT
public:
    explicit RecordList(QWidget* parent = nullptr);

    void setCategoryTree(CategoryTree* tree);
    // Whether the main tool bar's mode button (4, "SwitchMode") is down.
    void setModeButtonQuery(std::function<bool()> isDown);
    // Asked before the record in the editor is left for record `targetId`
    // (0: no record); false keeps it, and the selection goes back to it.
    // `heldRecord` names the record the editor holds (0: none stored, the
    // record last shown counts).
    void setLeaveCheck(std::function<bool(qint64 targetId)> mayLeave, std::function<qint64()> heldRecord = {})
    {
        m_mayLeave = std::move(mayLeave);
        m_heldRecord = std::move(heldRecord);
    }
    // Runs that check (true when none is set); the selection ends on
    // `targetId`'s row when it may leave; when not, on the row of the record
    // the user stays with, or on none when the list does not hold it.
    bool mayLeaveRecord(qint64 targetId);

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
    // Status panel 1 shows `listed` against the project's total.
    void showCount(qint64 listed);
    // Puts a new record's row at the top, selected alone and current
    // (captures, imports, a new record), and counts it in status panel 1
    // (the caller counts it in RecordTotal first); its row (0).
    int insertRecordItem(qint64 id, const QString& title, const QString& timeEdit = {});
    // Empties the list.
    void clear();

    // ---- rows, by record ID and key ("ID" + ID) ------------------------------------
    int rowCount() const;
    qint64 idAt(int row) const;
    QString keyAt(int row) const;
    QString textAt(int row, int column = 0) const; // the title, or the date text
    bool bookmarkedAt(int row) const;
    int rowOfKey(const QString& key) const;        // -1 when not listed
    QModelIndex indexOfRow(int row, int column = 0) const;
    QList<qint64> selectedIds() const;   // first to last
    qint64 selectedId() const;           // the current (selected) row's record, 0 for none
    QString currentKey() const;          // "" for none
    // Selects the row of `key` alone and makes it current; false when not listed.
    bool selectKey(const QString& key);
    // The title of a listed record changed elsewhere (the editor's save).
    void setTitleOf(qint64 id, const QString& title);
    // The row's 更新时间 after a save (TimeEdit as stored).
    void setTimeEditOf(qint64 id, const QString& timeEdit);
    // Starts editing the title in place (a new record's row).
    void editTitle(int row);
    void removeSelectedItems();
    // Removes the rows of these records.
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
    void recordRenamed(qint64 id);       // a title typed into the list was stored

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void listIds(const QString& sql, const QVariantList& params);
    void buildMenu();
    bool afterLabelEdit(const QModelIndex& index, const QString& text);
    int selectedRow() const; // -1 for none
    void setHeaderMark(int column, const QString& text);
    void resetSortMarks();
    QString m_listSql;               // the category listing's query less its order
    QVariantList m_listParams;
    RecordListModel* m_model = nullptr;

    QPointer<CategoryTree> m_tree;
    QPointer<CommandRegistry> m_registry; // the editor's commands, once bound
    std::function<bool()> m_modeButtonDown;
    std::function<bool(qint64)> m_mayLeave;
    std::function<qint64()> m_heldRecord;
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
