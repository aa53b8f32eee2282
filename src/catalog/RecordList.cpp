#include "catalog/RecordList.h"

#include "catalog/search/SearchQueries.h"

#include "catalog/CatalogStore.h"
#include "catalog/CategoryCodes.h"
#include "catalog/CategoryTree.h"
#include "catalog/LabelEdit.h"
#include "catalog/ListQueries.h"
#include "catalog/RecordCommands.h"
#include "core/AppPaths.h"
#include "core/commands/CommandRegistry.h"
#include "core/DataDamage.h"
#include "core/RunState.h"
#include "platform/DateText.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QStyle>

namespace vnk {

namespace {
constexpr int kKeyRole = Qt::UserRole;
const QColor kBookmarkColor = colorFromNumber(0xFF0000); // blue
} // namespace

static QIcon makeCatalogIcon(int image)
{
    QStyle* s = QApplication::style();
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
    static QHash<int, QIcon> cache;
    auto it = cache.find(image);
    if (it == cache.end())
        it = cache.insert(image, makeCatalogIcon(image));
    return it.value();
}

RecordList::RecordList(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("ListView"));
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("标题"), QStringLiteral("更新时间")});
    for (int c = 0; c < 2; ++c)
        headerItem()->setData(c, kKeyRole, headerItem()->text(c)); // the header's tag: its caption
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    setItemDelegate(new LabelEditDelegate(
        [this](const QModelIndex& index, const QString& text) { return afterLabelEdit(itemFromIndex(index), text); }, this));
    connect(header(), &QHeaderView::sectionClicked, this, &RecordList::columnClick);
    connect(this, &QTreeWidget::itemClicked, this, [this] { ListView_Click(); });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this] { ListView_DblClick(); });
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

// ---- items -----------------------------------------------------------------------------

QString RecordList::keyOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kKeyRole).toString() : QString();
}

QTreeWidgetItem* RecordList::itemByKey(const QString& key) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (keyOf(topLevelItem(i)) == key)
            return topLevelItem(i);
    return nullptr;
}

QList<qint64> RecordList::selectedIds() const
{
    QList<qint64> ids;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected())
            if (const qint64 id = idOfItemKey(keyOf(topLevelItem(i))))
                ids << id;
    return ids;
}

QTreeWidgetItem* RecordList::selectedItem() const
{
    QTreeWidgetItem* item = currentItem();
    if (item && item->isSelected())
        return item;
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

qint64 RecordList::selectedId() const
{
    return idOfItemKey(keyOf(selectedItem()));
}

void RecordList::removeItemsOf(const QList<qint64>& ids)
{
    // One pass over the list, whatever the number of records: a lookup per
    // record would scan the list once for each.
    const QSet<qint64> gone(ids.begin(), ids.end());
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        if (gone.contains(idOfItemKey(keyOf(topLevelItem(i)))))
            delete takeTopLevelItem(i);
}

void RecordList::removeSelectedItems()
{
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        if (topLevelItem(i)->isSelected())
            delete takeTopLevelItem(i);
}

namespace {
// One record's item. Its key, tool tip, icon and colour follow from the ID
// and the bookmark flag instead of being stored per item: long lists fill
// several times faster.
class RecordItem : public QTreeWidgetItem {
public:
    RecordItem(qint64 id, const QString& title, const QString& time, bool bookmark, QString toolTip = {},
               bool plainToolTip = true)
        : QTreeWidgetItem(QStringList{title, time}, QTreeWidgetItem::UserType), m_id(id), m_bookmark(bookmark),
          m_toolTip(std::move(toolTip)), m_plainToolTip(plainToolTip)
    {
        setFlags(flags() | Qt::ItemIsEditable);
    }
    QVariant data(int column, int role) const override
    {
        switch (role) {
        case kKeyRole: return column == 0 ? QVariant(itemKeyOfId(m_id)) : QVariant();
        case Qt::ToolTipRole:
            if (column != 0)
                return QVariant();
            return m_plainToolTip ? QVariant(text(0)) : (m_toolTip.isEmpty() ? QVariant() : QVariant(m_toolTip));
        case Qt::DecorationRole: return column == 0 ? QVariant(catalogIcon(m_bookmark ? 11 : 10)) : QVariant();
        case Qt::ForegroundRole: return m_bookmark ? QVariant(QBrush(kBookmarkColor)) : QVariant();
        default: return QTreeWidgetItem::data(column, role);
        }
    }
    void setBookmark(bool on)
    {
        m_bookmark = on;
        emitDataChanged();
    }

private:
    qint64 m_id;
    bool m_bookmark;
    QString m_toolTip;
    bool m_plainToolTip;
};
} // namespace

void RecordList::setBookmarkLook(QTreeWidgetItem* item, bool on)
{
    if (item->type() == QTreeWidgetItem::UserType)
        static_cast<RecordItem*>(item)->setBookmark(on);
}

QTreeWidgetItem* RecordList::insertRecordItem(qint64 id, const QString& title, const QString& timeEdit)
{
    auto* item = new RecordItem(id, title, listDateText(timeEdit), false);
    insertTopLevelItem(0, item);
    clearSelection();
    setCurrentItem(item);
    item->setSelected(true);
    return item;
}

// ---- filling -------------------------------------------------------------------------------

void RecordList::searchFill(const QString& text, const QString& field, int scope, int lstNumber)
{
    m_searchPending = true;
    m_searchText = text;
    m_searchField = field;
    m_searchScope = scope;
    Fill_ListView(lstNumber, QString());
}

void RecordList::showFill(const ListFill& fill)
{
    clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(fill.items.size());
    for (const ListItemData& d : fill.items)
        items << new RecordItem(d.id, d.text(), d.dateText(), d.bookmarked, d.toolTip(), false);
    addTopLevelItems(items);
}

void RecordList::Fill_ListView(int lstNumber, const QString& strTag)
{
    clear();
    if (!CurrentDB.isOpen())
        return;
    SqlQuery q;
    if (m_searchPending || !strTag.isEmpty()) {
        const ListQuery lq = m_searchPending
                                 ? SearchListQuery(m_searchText, m_searchField, m_searchScope, SysSettings.LastNode, lstNumber)
                                 : TagListQuery(strTag);
        m_searchPending = false;
        if (!lq.error.isEmpty()) {
            MsgBox(lq.error, vbExclamation);
            return;
        }
        // A search or a tag reads through every record: off the window's thread.
        const ListFill fill = RunListQueryWithProgress(lq, ListItemStyle::Record, window());
        if (!fill.ok()) {
            ReportDatabaseDamage(this);
        } else {
            showFill(fill);
            if (fill.rowCount > 0)
                emit statusText(1, SumStatusText(fill.rowCount));
            else if (!tmpSearchstring.isEmpty())
                MsgBox(QStringLiteral("无相关记录 ！"), vbInformation, ProgramTitle());
        }
        emit searchTextClearRequested();
        return;
    } else {
        const QString selected = m_tree ? m_tree->selectedCode() : SysSettings.LastNode;
        q = categoryListQuery(SysSettings.LastNode, selected, m_tree && m_tree->excludeSubclass(), lstNumber);
    }
    fillFrom(q.sql, q.params);
    emit searchTextClearRequested();
}

void RecordList::fillFrom(const QString& sql, const QVariantList& params)
{
    CurrentRS = CurrentDB.query(sql, params);
    if (!CurrentRS.isOpen()) {
        MsgBox(QStringLiteral("无法列出记录：") + CurrentRS.lastError(), vbExclamation);
        return;
    }
    const int idCol = CurrentRS.fieldIndex(QStringLiteral("ID"));
    const int titleCol = CurrentRS.fieldIndex(QStringLiteral("Title"));
    const int timeCol = CurrentRS.fieldIndex(QStringLiteral("TimeEdit"));
    const int markCol = CurrentRS.fieldIndex(QStringLiteral("BookMark"));
    QList<QTreeWidgetItem*> items;
    for (; !CurrentRS.eof(); CurrentRS.moveNext())
        items << new RecordItem(CurrentRS.field(idCol).toLongLong(), CurrentRS.field(titleCol).toString(),
                                listDateText(CurrentRS.field(timeCol).toString()), CurrentRS.field(markCol).toInt() != 0);
    // The recordset stays at its end: moving back to the first row would run
    // the whole sorted query a second time, and no one reads it after a fill.
    addTopLevelItems(items);
    if (!CurrentRS.lastError().isEmpty()) {
        ReportDatabaseDamage(this);
        return;
    }
    if (!items.isEmpty())
        emit statusText(1, SumStatusText(items.size()));
    else if (!tmpSearchstring.isEmpty())
        MsgBox(QStringLiteral("无相关记录 ！"), vbInformation, ProgramTitle());
}

// ---- events --------------------------------------------------------------------------------------

void RecordList::ListView_Click()
{
    if (!m_rightButtonFlag || topLevelItemCount() == 0)
        return;
    const qint64 id = selectedId();
    if (!id)
        return;
    SysSettings.LastItem = QString::number(id);
    emit attachmentsClearRequested();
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
    if (SysMode != EditMode::View) {
        emit modeButtonChanged(false);
        SysMode = EditMode::View;
        emit showRecordRequested();
    } else {
        emit modeButtonChanged(true);
        SysMode = EditMode::Edit;
        emit editRecordRequested();
    }
}

void RecordList::columnClick(int column)
{
    if (column == m_lastSortedColumn)
        m_sortOrder = m_sortOrder == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
    sortItems(column, m_sortOrder);
    m_lastSortedColumn = column;
    const QString caption = headerItem()->data(column, kKeyRole).toString();
    headerItem()->setText(column, caption + (m_sortOrder == Qt::DescendingOrder ? QStringLiteral(" ▽") : QStringLiteral(" △")));
}

void RecordList::mousePressEvent(QMouseEvent* event)
{
    m_rightButtonFlag = event->button() != Qt::RightButton;
    m_pressPos = event->position().toPoint();
    QTreeWidget::mousePressEvent(event);
}

void RecordList::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::LeftButton && currentItem()
        && (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // The drag carries only a marker; the selected items move on a drop.
        auto* mime = new QMimeData;
        mime->setText(QStringLiteral("Lv2Tv"));
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->setPixmap(catalogIcon(10).pixmap(16));
        drag->exec(Qt::MoveAction);
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void RecordList::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton && topLevelItemCount() > 0)
        m_popup->popup(event->globalPosition().toPoint());
}

void RecordList::keyPressEvent(QKeyEvent* event)
{
    // The selection moves first, so Up and Down show the record selected
    // after the key.
    QTreeWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
        ListView_Click();
    else if (event->key() == Qt::Key_Delete)
        DeleteSelectedRecords();
}

// ---- deletion ----------------------------------------------------------------------------------------

void RecordList::DeleteSelectedRecords()
{
    if (topLevelItemCount() == 0 || !CurrentDB.isOpen())
        return;
    const QList<qint64> ids = selectedIds();
    if (ids.isEmpty())
        return;
    if (MsgBox(QStringLiteral(" 真的要删除所选记录吗？ "), vbYesNo | vbExclamation, ProgramTitle()) != vbYes)
        return;
    const DeleteResult r = deleteRecords(CurrentDB, ids, ProjectAttachmentFolder(SysSettings.LastProject));
    if (!r.ok) {
        MsgBox(QStringLiteral("删除记录失败：") + CurrentDB.lastError(), vbExclamation);
        return;
    }
    RecordTotal -= r.purged.size();
    removeItemsOf(r.movedToBin + r.purged);
    if (m_tree && m_tree->selectedKey() == kRecycleKey)
        Fill_ListView(0, QString());
    SysSettings.LastItem.clear();
    emit deletedPageRequested();
}

void RecordList::EmptyRecycleBin()
{
    if (!CurrentDB.isOpen())
        return;
    if (!CurrentDB.scalar(QStringLiteral("SELECT 1 FROM tblMain WHERE ClassID = ? LIMIT 1"), {kRecycleCode}).isValid())
        return;
    if (MsgBox(QStringLiteral("此操作不可恢复，确定继续？ "), vbYesNo | vbExclamation, QStringLiteral("ZephSys")) != vbYes)
        return;
    const DeleteResult r = emptyRecycleBin(CurrentDB, ProjectAttachmentFolder(SysSettings.LastProject));
    if (!r.ok) {
        MsgBox(QStringLiteral("清空回收站失败：") + CurrentDB.lastError(), vbExclamation);
        return;
    }
    RecordTotal -= r.purged.size();
    if (r.purged.contains(SysSettings.LastItem.toLongLong()))
        SysSettings.LastItem.clear();
    Fill_ListView(0, QString());
    emit deletedPageRequested();
}

// ---- commands -----------------------------------------------------------------------------------------

QAction* RecordList::action(const QString& name) const
{
    return m_actions.value(name, nullptr);
}

void RecordList::buildMenu()
{
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("mnuListView"));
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
    add(m_popup, "mnuListView_Properties", "属性...", &RecordList::Properties)->setVisible(false);
}

QStringList RecordList::editorCommandKeys()
{
    return {QStringLiteral("mnuListView_AddNew"), QStringLiteral("mnuListView_Edit"),
            QStringLiteral("mnuListView_SaveAs_Htm"), QStringLiteral("mnuListView_SaveAs_Doc"),
            QStringLiteral("mnuListView_InsertInnerLink")};
}

void RecordList::bindCommands(CommandRegistry& registry)
{
    m_registry = &registry;
    for (const QString& key : editorCommandKeys())
        registry.bind(action(key));
}

void RecordList::AddNew()
{
    SysMode = EditMode::AddNew;
    emit newRecordRequested();
}

void RecordList::Edit()
{
    const qint64 id = selectedId();
    if (!id)
        return;
    emit modeButtonChanged(true);
    SysSettings.LastItem = QString::number(id);
    SysMode = EditMode::Edit;
    emit editRecordRequested();
}

void RecordList::SelectAllItems()
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        topLevelItem(i)->setSelected(true);
}

void RecordList::Rename()
{
    if (QTreeWidgetItem* item = selectedItem())
        editItem(item, 0);
}

bool RecordList::afterLabelEdit(QTreeWidgetItem* item, const QString& text)
{
    if (topLevelItemCount() == 0 || !item)
        return false;
    if (isBlankTitle(text)) {
        MsgBox(QStringLiteral("标题不能为空！"), vbOKOnly);
        return false;
    }
    if (!renameRecord(CurrentDB, idOfItemKey(keyOf(item)), text))
        return false;
    return true;
}

void RecordList::SaveAsHtm()
{
    if (const qint64 id = selectedId()) {
        SysSettings.LastItem = QString::number(id);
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
    QTreeWidgetItem* item = selectedItem();
    if (item && setBookmark(CurrentDB, idOfItemKey(keyOf(item)), true))
        setBookmarkLook(item, true);
}

void RecordList::BookmarkRemove()
{
    QTreeWidgetItem* item = selectedItem();
    if (item && setBookmark(CurrentDB, idOfItemKey(keyOf(item)), false))
        setBookmarkLook(item, false);
}

void RecordList::InsertInnerLink()
{
    QTreeWidgetItem* item = selectedItem();
    if (!item)
        return;
    if (SysMode == EditMode::View) {
        MsgBox(QStringLiteral(" 请切换到编辑状态执行此操作。"), vbInformation, QStringLiteral("V.N.K. 2"));
        return;
    }
    const QString key = recordIDKey(CurrentDB, idOfItemKey(keyOf(item)));
    emit editorScriptRequested(insertHtmlScript(innerLinkHtml(key, item->text(0))));
}

void RecordList::Properties()
{
    if (topLevelItemCount() == 0)
        return;
    const qint64 id = selectedId();
    if (!id)
        return;
    MsgBox(recordPropertiesText(CurrentDB, id), vbOKOnly);
}

} // namespace vnk
