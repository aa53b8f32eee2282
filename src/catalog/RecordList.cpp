/*
 * A QTreeView of records that lists a category, a search or a tag by reading only record IDs at
 * first. RecordListModel then fetches each page's title, date and bookmark through a page reader
 * as rows come into sight. Fill_ListView picks the query from SysSettings.LastNode and the
 * category tree. A column click re-sorts a category listing in the database (its SQL kept in
 * m_listSql) and any other listing in the model. Clicks, keys and menu commands pass through
 * mayLeaveRecord before changing SysSettings.LastItem or SysMode and signalling the editor.
 * Deletions run through runDeleteJob, after which the list trims its rows, RecordTotal and the
 * status count.
 */
#include "catalog/RecordList.h"

#include "catalog/search/SearchQueries.h"

#include "catalog/CatalogStore.h"
#include "catalog/CategoryCodes.h"
#include "catalog/CategoryTree.h"
#include "catalog/DeleteJob.h"
#include "catalog/LabelEdit.h"
#include "catalog/ListQueries.h"
#include "catalog/RecordCommands.h"
#include "catalog/RecordListModel.h"
#include "core/AppPaths.h"
#include "core/commands/CommandRegistry.h"
#include "common/DataDamage.h"
#include "core/RunState.h"
#include "platform/DateText.h"
#include "platform/Forms.h"
#include "platform/SmallIcon.h"
#include "platform/PlainHeader.h"

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QStyle>

namespace vnk {

static QIcon makeCatalogIcon(int image)
{
    QStyle* s = QApplication::style();
    // Image number to standard style icon; 13, and any number not listed, fall back to the file
    // icon, which 10 also uses.
    switch (image) {
    case 1: return s->standardIcon(QStyle::SP_FileDialogNewFolder);
    case 2: return s->standardIcon(QStyle::SP_FileDialogNewFolder);
    case 3: return s->standardIcon(QStyle::SP_FileDialogDetailedView);
    case 4: return s->standardIcon(QStyle::SP_DialogDiscardButton);
    case 5: return s->standardIcon(QStyle::SP_DirClosedIcon);
    case 6: return s->standardIcon(QStyle::SP_DirOpenIcon);
    case 7: return s->standardIcon(QStyle::SP_DriveHDIcon);
    case 8: return s->standardIcon(QStyle::SP_DirLinkIcon);
    case 9: return s->standardIcon(QStyle::SP_TrashIcon);
    case 10: return s->standardIcon(QStyle::SP_FileIcon);
    case 11: return s->standardIcon(QStyle::SP_DialogApplyButton);
    case 12: return s->standardIcon(QStyle::SP_ArrowRight);
    case 14: return s->standardIcon(QStyle::SP_ArrowUp);
    case 15: return s->standardIcon(QStyle::SP_ArrowDown);
    default: return s->standardIcon(QStyle::SP_FileIcon);
    }
}

QIcon catalogIcon(int image)
{
    // Each image number's icon is built and reduced to small sizes once, then served from this
    // static cache.
    static QHash<int, QIcon> cache;
    auto it = cache.find(image);
    if (it == cache.end())
        it = cache.insert(image, smallSizesOf(makeCatalogIcon(image)));
    return it.value();
}

namespace {

// Appends the list rows of these records that also meet `condition` (empty,
// or ending in "AND ").
void readPageRows(const QString& condition, const QList<qint64>& ids, QVector<ListItemData>& rows)
{
    // There is one placeholder per ID, so the IDs are bound as parameters; the page reader never
    // calls this with an empty list.
    QStringList marks;
    QVariantList params;
    for (qint64 id : ids) {
        marks << QStringLiteral("?");
        params << id;
    }
    Recordset rs = CurrentDB.query(QStringLiteral("SELECT ID, Title, TimeEdit, BookMark FROM tblMain WHERE ") + condition
                                       + QStringLiteral("ID IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                                   params);
    // Rows are appended in whatever order the query returns them, not in the order of ids.
    for (; !rs.eof(); rs.moveNext())
        rows.push_back({rs.field(0).toLongLong(), rs.field(1).toString(), rs.field(2).toString(),
                        rs.field(3).toLongLong() != 0, ListItemStyle::Record});
}

} // namespace

RecordList::RecordList(QWidget* parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("ListView"));
    m_model = new RecordListModel(this);
    // The model passes the IDs of the rows it needs. Together the two passes below return a row
    // for each ID still in the table; an ID deleted meanwhile gives none.
    m_model->setPageReader([](const QList<qint64>& ids) {
        QVector<ListItemData> rows;
        if (!CurrentDB.isOpen() || ids.isEmpty())
            return rows;
        // The list order's index holds every field a row shows: read there,
        // a row costs no walk past the record's content, whose pages come
        // before its date and bookmark in the table. A record whose bookmark
        // is neither yes nor no is not in that part of the index: the table
        // gives it.
        readPageRows(QStringLiteral("BookMark IN (-1, 0) AND "), ids, rows);
        // Fewer rows than IDs means some records hold another bookmark value or are gone: for
        // example, 50 IDs and 48 rows send the 2 missing IDs through a second pass with no
        // condition.
        if (rows.size() < ids.size()) {
            QSet<qint64> found;
            for (const ListItemData& d : std::as_const(rows))
                found.insert(d.id);
            QList<qint64> rest;
            for (qint64 id : ids)
                if (!found.contains(id))
                    rest << id;
            readPageRows(QString(), rest, rows);
        }
        return rows;
    });
    usePlainHeader(this);
    setModel(m_model);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // With no edit trigger, titles are edited only through editTitle and Rename, which call edit()
    // directly.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    // The delegate writes a typed title into the model only when afterLabelEdit has stored it in
    // the database.
    setItemDelegate(new LabelEditDelegate(
        [this](const QModelIndex& index, const QString& text) { return afterLabelEdit(index, text); }, this));
    connect(header(), &QHeaderView::sectionClicked, this, &RecordList::columnClick);
    connect(this, &QAbstractItemView::clicked, this, [this] { ListView_Click(); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { ListView_DblClick(); });
    // buildMenu fills m_actions, which action() and bindCommands read later.
    buildMenu();
}

void RecordList::setCategoryTree(CategoryTree* tree)
{
    m_tree = tree;
}

void RecordList::setModeButtonQuery(std::function<bool()> isDown)
{
    m_modeButtonDown = std::move(isDown);
}

// ---- rows -----------------------------------------------------------------------------

int RecordList::rowCount() const
{
    return m_model->count();
}

qint64 RecordList::idAt(int row) const
{
    return m_model->idAt(row);
}

QString RecordList::keyAt(int row) const
{
    const qint64 id = idAt(row);
    // An ID of 0 means no record, and then the key is empty.
    return id ? itemKeyOfId(id) : QString();
}

QString RecordList::textAt(int row, int column) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const ListItemData& d = m_model->itemAt(row);
    // Column 0 gives the title; any other column gives the date text.
    return column == 0 ? d.text() : d.dateText();
}

bool RecordList::bookmarkedAt(int row) const
{
    return row >= 0 && row < rowCount() && m_model->itemAt(row).bookmarked;
}

int RecordList::rowOfKey(const QString& key) const
{
    const qint64 id = idOfItemKey(key);
    return id ? m_model->rowOfId(id) : -1;
}

QModelIndex RecordList::indexOfRow(int row, int column) const
{
    return m_model->index(row, column);
}

QList<qint64> RecordList::selectedIds() const
{
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    // selectedRows comes in selection order; sorting returns the IDs top to bottom as listed.
    std::sort(rows.begin(), rows.end());
    QList<qint64> ids;
    ids.reserve(rows.size());
    for (int row : rows)
        ids << idAt(row);
    return ids;
}

int RecordList::selectedRow() const
{
    const QModelIndex current = currentIndex();
    // The current row wins if it is selected; otherwise the topmost selected row is used, and -1
    // when nothing is selected.
    if (current.isValid() && selectionModel()->isRowSelected(current.row(), {}))
        return current.row();
    int first = -1;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}

qint64 RecordList::selectedId() const
{
    return idAt(selectedRow());
}

QString RecordList::currentKey() const
{
    return keyAt(currentIndex().isValid() ? currentIndex().row() : -1);
}

bool RecordList::selectKey(const QString& key)
{
    const int row = rowOfKey(key);
    if (row < 0)
        return false;
    const QModelIndex index = indexOfRow(row);
    // The key's row becomes both the only selected row and the current row.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
    return true;
}

void RecordList::setTitleOf(qint64 id, const QString& title)
{
    m_model->setTitle(m_model->rowOfId(id), title);
}

void RecordList::setTimeEditOf(qint64 id, const QString& timeEdit)
{
    m_model->setTimeEdit(m_model->rowOfId(id), timeEdit);
}

void RecordList::editTitle(int row)
{
    if (row >= 0 && row < rowCount())
        edit(indexOfRow(row));
}

void RecordList::removeItemsOf(const QList<qint64>& ids)
{
    m_model->removeIds(ids);
}

void RecordList::removeSelectedItems()
{
    m_model->removeIds(selectedIds());
}

void RecordList::clear()
{
    // The next listing comes in its own order: no column shows a sort mark.
    resetSortMarks();
    m_model->clear();
    // With m_listSql empty, a later column click sorts the loaded rows instead of re-running an
    // old listing.
    m_listSql.clear();
    m_listParams.clear();
}

int RecordList::insertRecordItem(qint64 id, const QString& title, const QString& timeEdit)
{
    // A new record goes on top, unbookmarked, as the sole selection; the return value is its row,
    // which is always 0.
    m_model->insertTop({id, title, timeEdit, false, ListItemStyle::Record});
    const QModelIndex index = indexOfRow(0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
    showCount(rowCount());
    return 0;
}

// ---- filling -------------------------------------------------------------------------------

void RecordList::searchFill(const QString& text, const QString& field, int scope, int lstNumber)
{
    // This only records the search; Fill_ListView consumes it on this call.
    m_searchPending = true;
    m_searchText = text;
    m_searchField = field;
    m_searchScope = scope;
    Fill_ListView(lstNumber, QString());
}

void RecordList::showFill(const ListFill& fill)
{
    clear();
    m_model->showItems(fill.items);
    showCount(fill.rowCount);
}

void RecordList::showCount(qint64 listed)
{
    emit statusText(1, SumStatusText(listed));
}

void RecordList::resetSortMarks()
{
    setHeaderMark(0, QStringLiteral("标题"));
    setHeaderMark(1, QStringLiteral("更新时间"));
}

void RecordList::Fill_ListView(int lstNumber, const QString& strTag)
{
    clear();
    if (!CurrentDB.isOpen())
        return;
    // A pending search or a tag takes this branch, and a search takes precedence over strTag.
    if (m_searchPending || !strTag.isEmpty()) {
        const ListQuery where = m_searchPending ? SearchWhere(m_searchText, m_searchField, m_searchScope, SysSettings.LastNode)
                                                : TagWhere(strTag);
        // Only a search scoped to something other than all categories passes lstNumber; a tag or
        // an all-categories search passes 0.
        const int limit = m_searchPending && m_searchScope != ScopeAllCategories ? lstNumber : 0;
        // The flag is cleared before any return, so a failed search is not repeated by the next
        // fill.
        m_searchPending = false;
        if (!where.error.isEmpty()) {
            showCount(0);
            MsgBox(where.error, vbExclamation);
            return;
        }
        // A search or a tag reads through every record: off the window's
        // thread, and only the IDs; the rows come when they are in sight.
        IdList found = FindIdsWithProgress(where, limit, window());
        // A failed read shows a count of 0 and reports damage; on either path the search box is
        // asked to clear.
        if (!found.ok()) {
            showCount(0);
            ReportDatabaseDamage(this);
        } else {
            const qint64 listed = static_cast<qint64>(found.ids.size());
            // m_listSql stays empty after clear(), so a column click sorts these rows in the
            // model.
            m_model->showIds(std::move(found.ids));
            // Panel 1 counts the rows the list shows, none included.
            showCount(listed);
            if (listed == 0 && !tmpSearchstring.isEmpty())
                MsgBox(QStringLiteral("无相关记录 ！"), vbInformation, ProgramTitle());
        }
        emit searchTextClearRequested();
        return;
    }
    // Without a tree, SysSettings.LastNode also serves as the selected code.
    const QString selected = m_tree ? m_tree->selectedCode() : SysSettings.LastNode;
    const SqlQuery q = categoryListQuery(SysSettings.LastNode, selected, m_tree && m_tree->excludeSubclass(), lstNumber);
    // The listing query and its parameters are kept so columnClick can wrap them to re-sort in the
    // database.
    m_listSql = q.sql;
    m_listParams = q.params;
    listIds(idsOnly(q.sql), q.params);
    showCount(rowCount());
    // The no-records message appears only when nothing is listed and tmpSearchstring is non-empty.
    if (rowCount() == 0 && !tmpSearchstring.isEmpty())
        MsgBox(QStringLiteral("无相关记录 ！"), vbInformation, ProgramTitle());
    emit searchTextClearRequested();
}

void RecordList::listIds(const QString& sql, const QVariantList& params)
{
    // One query gives the count and the order; the rows' values are read a
    // page at a time as they come into sight.
    CurrentRS = CurrentDB.query(sql, params);
    std::vector<qint64> ids;
    for (; !CurrentRS.eof(); CurrentRS.moveNext())
        ids.push_back(CurrentRS.field(0).toLongLong());
    // The loop cannot tell an empty result from a failed one, so the recordset is checked
    // afterwards; a failure empties the list instead of showing part of it.
    if (!CurrentRS.isOpen() || !CurrentRS.lastError().isEmpty()) {
        m_model->clear();
        ReportDatabaseDamage(this);
        return;
    }
    m_model->showIds(std::move(ids));
}

// ---- events --------------------------------------------------------------------------------------

bool RecordList::mayLeaveRecord(qint64 targetId)
{
    // Without a callback, leaving is always allowed.
    if (!m_mayLeave)
        return true;
    // A targetId of 0, as for a new record, has no row to select afterwards.
    const QString target = targetId ? QStringLiteral("ID%1").arg(targetId) : QString();
    if (!m_mayLeave(targetId)) {
        // The user stays with the record in the editor (a Cancel, a save
        // that failed): the list marks it, and no other row. Another listing
        // (a category chosen meanwhile) may not hold it: then none is marked.
        const qint64 held = m_heldRecord ? m_heldRecord() : 0;
        // The editor's held record comes first, then the LastItem setting.
        const QString stay = held ? QString::number(held) : SysSettings.LastItem.trimmed();
        if (stay.isEmpty() || !selectKey(QStringLiteral("ID") + stay)) {
            selectionModel()->clearSelection();
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
        return false;
    }
    // A save on the way may have put a new record's row first.
    if (!target.isEmpty() && currentKey() != target)
        selectKey(target);
    return true;
}

void RecordList::ListView_Click()
{
    // A right-button press clears m_rightButtonFlag, so a right click opens the menu without
    // showing the record.
    if (!m_rightButtonFlag || rowCount() == 0)
        return;
    const qint64 id = selectedId();
    // A zero ID or a refused leave returns before LastItem changes.
    if (!id || !mayLeaveRecord(id))
        return;
    SysSettings.LastItem = QString::number(id);
    emit attachmentsClearRequested();
    // The mode button's state chooses edit or view; with no query installed, the record opens in
    // view.
    if (m_modeButtonDown && m_modeButtonDown()) {
        SysMode = EditMode::Edit;
        emit editRecordRequested();
    } else {
        SysMode = EditMode::View;
        emit showRecordRequested();
    }
}

void RecordList::ListView_DblClick()
{
    // Into the editor only while there is an editor to go to: without one
    // the double-click changes nothing, as the popup's editor items do.
    if (SysMode == EditMode::View && !(m_registry && m_registry->available(QStringLiteral("mnuListView_Edit"))))
        return;
    // In edit or add mode a double-click releases the mode button and returns to view.
    if (SysMode != EditMode::View) {
        emit modeButtonChanged(false);
        SysMode = EditMode::View;
        emit showRecordRequested();
    } else {
        // From view, the editor opens only if the current record may be left.
        if (!mayLeaveRecord(selectedId()))
            return;
        emit modeButtonChanged(true);
        SysMode = EditMode::Edit;
        emit editRecordRequested();
    }
}

void RecordList::setHeaderMark(int column, const QString& text)
{
    m_model->setHeaderText(column, text);
}

void RecordList::columnClick(int column)
{
    // Only the title and date columns sort.
    if (column < 0 || column > 1)
        return;
    // Clicking the same column again flips the order; a new column keeps the current order, so
    // title descending followed by date gives date descending.
    if (column == m_lastSortedColumn)
        m_sortOrder = m_sortOrder == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
    m_lastSortedColumn = column;
    const QString direction = m_sortOrder == Qt::DescendingOrder ? QStringLiteral(" DESC") : QString();
    if (!m_listSql.isEmpty()) {
        // A category listing sorts in the database: its rows need not be read.
        const QString by = column == 0 ? QStringLiteral("Title") : QStringLiteral("TimeEdit");
        const QString current = currentKey();
        // The listing becomes a subquery so its WHERE and parameters stay untouched; any LIMIT
        // inside still applies first, so a limited listing re-sorts the same rows.
        listIds(QStringLiteral("SELECT ID FROM (") + m_listSql + QStringLiteral(") ORDER BY ") + by + direction, m_listParams);
        // The record that was current is reselected after the IDs are replaced.
        if (!current.isEmpty())
            selectKey(current);
    } else {
        // Search and tag lists have no m_listSql, so their loaded rows are sorted in the model.
        m_model->sortLoaded(column, m_sortOrder);
    }
    // One mark, on the sorted column.
    resetSortMarks();
    const QString caption = column == 0 ? QStringLiteral("标题") : QStringLiteral("更新时间");
    // ▽ marks descending and △ ascending.
    setHeaderMark(column, caption + (m_sortOrder == Qt::DescendingOrder ? QStringLiteral(" ▽") : QStringLiteral(" △")));
}

void RecordList::mousePressEvent(QMouseEvent* event)
{
    m_rightButtonFlag = event->button() != Qt::RightButton;
    // The press point is kept for mouseMoveEvent's drag-distance test.
    m_pressPos = event->position().toPoint();
    QTreeView::mousePressEvent(event);
}

void RecordList::mouseMoveEvent(QMouseEvent* event)
{
    // A drag starts only with the left button alone, a current row, and a move of at least the
    // platform's drag distance; the base class never sees that move.
    if (event->buttons() == Qt::LeftButton && currentIndex().isValid()
        && (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // The drag carries only a marker; the selected items move on a drop.
        auto* mime = new QMimeData;
        mime->setText(QStringLiteral("Lv2Tv"));
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->setPixmap(catalogIcon(10).pixmap(16));
        // exec returns only when the drag ends, by a drop or a cancel.
        drag->exec(Qt::MoveAction);
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void RecordList::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class runs first so the click has updated the selection before the menu opens; an
    // empty list shows no menu.
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton && rowCount() > 0)
        m_popup->popup(event->globalPosition().toPoint());
}

void RecordList::keyPressEvent(QKeyEvent* event)
{
    // The selection moves first, so Up and Down show the record selected
    // after the key. Any other key that moves to another row (End, Home, the
    // page keys, a typed letter) shows that row too: the page never stays on
    // a record the list no longer marks.
    const QModelIndex before = currentIndex();
    QTreeView::keyPressEvent(event);
    // Up and Down always show the record, even when the current row did not change.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
        ListView_Click();
    else if (event->key() == Qt::Key_Delete)
        DeleteSelectedRecords();
    else if (currentIndex().isValid() && currentIndex().row() != before.row())
        ListView_Click();
}

// ---- deletion ----------------------------------------------------------------------------------------

void RecordList::DeleteSelectedRecords()
{
    // Nothing is selected, prompted or run without rows and an open database.
    if (rowCount() == 0 || !CurrentDB.isOpen())
        return;
    const QList<qint64> ids = selectedIds();
    if (ids.isEmpty())
        return;
    if (MsgBox(QStringLiteral(" 真的要删除所选记录吗？ "), vbYesNo | vbExclamation, ProgramTitle()) != vbYes)
        return;
    // The folder and the IDs are captured by value because the job runs on its own thread and
    // connection.
    const QString folder = ProjectAttachmentFolder(SysSettings.LastProject);
    const DeleteResult r = runDeleteJob(this, QStringLiteral("正在删除记录，请稍候……"),
                                        [ids, folder](Database& db, const DeleteControl& control) {
                                            return deleteRecords(db, ids, folder, control);
                                        });
    // A job stopped by 取消 changed no row, so the list is left as it is.
    if (r.stopped)
        return;
    if (!r.ok) {
        MsgBox(QStringLiteral("删除记录失败：") + r.error, vbExclamation);
        return;
    }
    // Only purged records leave RecordTotal, since those moved to the bin still exist; both kinds
    // leave this list.
    RecordTotal -= r.purged.size();
    removeItemsOf(r.movedToBin + r.purged);
    // When the recycle bin is selected, the list is read again; elsewhere the rows are removed and
    // recounted.
    if (m_tree && m_tree->selectedKey() == kRecycleKey)
        Fill_ListView(0, QString());
    else
        showCount(rowCount());
    // After a deletion no record is remembered as the last one.
    SysSettings.LastItem.clear();
    emit deletedPageRequested();
}

void RecordList::EmptyRecycleBin()
{
    if (!CurrentDB.isOpen())
        return;
    // An empty bin returns before the prompt.
    if (!CurrentDB.scalar(QStringLiteral("SELECT 1 FROM tblMain WHERE ClassID = ? LIMIT 1"), {kRecycleCode}).isValid())
        return;
    if (MsgBox(QStringLiteral("此操作不可恢复，确定继续？ "), vbYesNo | vbExclamation, QStringLiteral("ZephSys")) != vbYes)
        return;
    const QString folder = ProjectAttachmentFolder(SysSettings.LastProject);
    const DeleteResult r = runDeleteJob(this, QStringLiteral("正在清空回收站，请稍候……"),
                                        [folder](Database& db, const DeleteControl& control) {
                                            return emptyRecycleBin(db, folder, control);
                                        });
    if (r.stopped)
        return;
    if (!r.ok) {
        MsgBox(QStringLiteral("清空回收站失败：") + r.error, vbExclamation);
        return;
    }
    RecordTotal -= r.purged.size();
    // LastItem is cleared only when it named a purged record.
    if (r.purged.contains(SysSettings.LastItem.toLongLong()))
        SysSettings.LastItem.clear();
    Fill_ListView(0, QString());
    emit deletedPageRequested();
}

// ---- commands -----------------------------------------------------------------------------------------

QAction* RecordList::action(const QString& name) const
{
    // An unknown name gives nullptr.
    return m_actions.value(name, nullptr);
}

void RecordList::buildMenu()
{
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("mnuListView"));
    // Every action is registered in m_actions under its object name; a null slot leaves the action
    // unconnected.
    const auto add = [this](QMenu* menu, const char* name, const char* caption, void (RecordList::*slot)()) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        m_actions.insert(a->objectName(), a);
        if (slot)
            connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The record editor answers the items without a slot here, through the
    // command registry (see bindCommands).
    add(m_popup, "mnuListView_AddNew", "新建(&N)", nullptr);
    add(m_popup, "mnuListView_Edit", "编辑(&E)", nullptr);
    add(m_popup, "mnuListView_SelectAll", "全选(&A)", &RecordList::SelectAllItems);
    add(m_popup, "mnuListView_Delete", "删除(&D)", &RecordList::DeleteSelectedRecords);
    add(m_popup, "mnuListView_Rename", "重命名(&R)", &RecordList::Rename);
    QMenu* saveAs = m_popup->addMenu(QStringLiteral("另存为(&S)..."));
    saveAs->menuAction()->setObjectName(QStringLiteral("mnuListView_SaveAs"));
    add(saveAs, "mnuListView_SaveAs_Htm", "另存为网页", nullptr);
    add(saveAs, "mnuListView_SaveAs_Doc", "另存为文档", nullptr);
    add(m_popup, "mnuListView_BookmarkAdd", "设置书签(&B)", &RecordList::BookmarkAdd);
    add(m_popup, "mnuListView_BookmarkRemove", "取消书签", &RecordList::BookmarkRemove);
    add(m_popup, "mnuListView_InsertInnerLink", "插入内部链接(&W)", nullptr);
    // Properties is hidden but still reachable through action().
    add(m_popup, "mnuListView_Properties", "属性...", &RecordList::Properties)->setVisible(false);
}

QStringList RecordList::editorCommandKeys()
{
    // These keys are the items added without a slot, which the registry binds.
    return {QStringLiteral("mnuListView_AddNew"), QStringLiteral("mnuListView_Edit"),
            QStringLiteral("mnuListView_SaveAs_Htm"), QStringLiteral("mnuListView_SaveAs_Doc"),
            QStringLiteral("mnuListView_InsertInnerLink")};
}

void RecordList::bindCommands(CommandRegistry& registry)
{
    // The registry is kept for ListView_DblClick's availability check.
    m_registry = &registry;
    // Each key names an action that buildMenu created in the constructor.
    for (const QString& key : editorCommandKeys())
        registry.bind(action(key));
}

void RecordList::AddNew()
{
    // A target of 0 asks to leave the current record for a new one.
    if (!mayLeaveRecord(0))
        return;
    SysMode = EditMode::AddNew;
    emit newRecordRequested();
}

void RecordList::Edit()
{
    const qint64 id = selectedId();
    if (!id || !mayLeaveRecord(id))
        return;
    // The mode button, LastItem and SysMode are set before the editor is asked to open.
    emit modeButtonChanged(true);
    SysSettings.LastItem = QString::number(id);
    SysMode = EditMode::Edit;
    emit editRecordRequested();
}

void RecordList::SelectAllItems()
{
    selectAll();
}

void RecordList::Rename()
{
    const int row = selectedRow();
    // edit() opens the editor directly, despite NoEditTriggers.
    if (row >= 0)
        edit(indexOfRow(row));
}

bool RecordList::afterLabelEdit(const QModelIndex& index, const QString& text)
{
    // Returning false leaves the old text in place.
    if (rowCount() == 0 || !index.isValid())
        return false;
    // A title blank after trimming is refused with a message, before any database call.
    if (isBlankTitle(text)) {
        MsgBox(QStringLiteral("标题不能为空！"), vbOKOnly);
        return false;
    }
    const qint64 id = idAt(index.row());
    // A failed write, or an ID no longer in the table, keeps the old text without a message.
    if (!renameRecord(CurrentDB, id, text))
        return false;
    emit recordRenamed(id);
    return true;
}

void RecordList::SaveAsHtm()
{
    if (const qint64 id = selectedId()) {
        SysSettings.LastItem = QString::number(id);
        // The record is shown first, so the save request acts on the record now displayed.
        emit showRecordRequested();
        emit saveAsHtmRequested();
    }
}

void RecordList::SaveAsDoc()
{
    if (const qint64 id = selectedId()) {
        SysSettings.LastItem = QString::number(id);
        emit showRecordRequested();
        emit saveAsDocRequested();
    }
}

void RecordList::BookmarkAdd()
{
    const int row = selectedRow();
    // The model is updated only when the UPDATE changed a row.
    if (row >= 0 && setBookmark(CurrentDB, idAt(row), true))
        m_model->setBookmarked(row, true);
}

void RecordList::BookmarkRemove()
{
    const int row = selectedRow();
    if (row >= 0 && setBookmark(CurrentDB, idAt(row), false))
        m_model->setBookmarked(row, false);
}

void RecordList::InsertInnerLink()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // A link can only be inserted in edit or add mode.
    if (SysMode == EditMode::View) {
        MsgBox(QStringLiteral(" 请切换到编辑状态执行此操作。"), vbInformation, QStringLiteral("V.N.K. 2"));
        return;
    }
    // The key comes from the database, while the title is the row's text as shown in the list.
    const QString key = recordIDKey(CurrentDB, idAt(row));
    emit editorScriptRequested(insertHtmlScript(innerLinkHtml(key, textAt(row))));
}

void RecordList::Properties()
{
    if (rowCount() == 0)
        return;
    const qint64 id = selectedId();
    if (!id)
        return;
    // An ID with no row shows an empty box.
    MsgBox(recordPropertiesText(CurrentDB, id), vbOKOnly);
}

} // namespace vnk
