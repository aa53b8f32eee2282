/*
 * Shows a project's categories under a root node, beside a transfer node and a recycle-bin node,
 * and drives category edits, record and category drags and the tree's popup menu. Each node holds
 * its key and an add-order index, and m_nodes maps keys to nodes, so any deletion or code change
 * must also update that map through forgetSubtree or rekeySubtree. Selection changes pass through
 * chooseNode and runNodeClick, which set LastNode and refill the linked RecordList. Deletes and
 * moves first write the database through runRewriteJob; the nodes change only when it reports
 * success.
 */
#include "catalog/CategoryTree.h"
#include "core/AppPaths.h"

#include "catalog/CategoryCodes.h"
#include "catalog/DeleteJob.h"
#include "catalog/LabelEdit.h"
#include "catalog/RecordList.h"
#include "common/DataDamage.h"
#include "core/RunState.h"
#include "core/commands/CommandRegistry.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QToolBar>

#include <algorithm>
#include <type_traits>

namespace vnk {

namespace {
constexpr int kKeyRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;
const QString kCategoryMime = QStringLiteral("application/x-velnomark-category");
// A record drag is recognised only by this exact text in its mime data.
const QString kRecordDragMarker = QStringLiteral("Lv2Tv");
// Height of the band at the top and bottom of the viewport, in twips, where a drag starts
// auto-scrolling.
constexpr int kEdgeTwips = 200;

bool isCategoryNode(const QString& key)
{
    // "C" alone is the root, so a category key needs at least one more character; "D" and "E" fail
    // the prefix test.
    return key.size() > 1 && key.startsWith(QLatin1Char('C'));
}
} // namespace

CategoryTree::CategoryTree(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("TreeView"));
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true); // the node under the pointer is underlined (hot tracking)
    setAutoScroll(false);   // our own 200 ms auto-scroll during drags
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    // Each finished label edit is passed to afterLabelEdit together with the item it belongs to.
    setItemDelegate(new LabelEditDelegate(
        [this](const QModelIndex& index, const QString& text) { return afterLabelEdit(itemFromIndex(index), text); }, this));
    // While a drag stays in an edge band, this timer scrolls one step per tick.
    m_timer1.setInterval(200);
    connect(&m_timer1, &QTimer::timeout, this, &CategoryTree::autoScrollTick);
    // A click goes through Treeview_NodeClick, which skips listing after a right-button press.
    connect(this, &QTreeWidget::itemClicked, this, [this] { Treeview_NodeClick(); });
    buildMenus();
}

RecordList* CategoryTree::recordList() const
{
    return m_list;
}

void CategoryTree::setRecordList(RecordList* list)
{
    m_list = list;
}

// ---- nodes ---------------------------------------------------------------------------

QString CategoryTree::keyOf(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kKeyRole).toString() : QString();
}

QTreeWidgetItem* CategoryTree::nodeByKey(const QString& key) const
{
    return m_nodes.value(key, nullptr);
}

QString CategoryTree::selectedKey() const
{
    return keyOf(currentItem());
}

QString CategoryTree::selectedCode() const
{
    // Drops the leading letter, so the root, "D" and "E" all give ""; codeOfKey gives "98" and
    // "99" for the last two instead.
    return selectedKey().mid(1);
}

int CategoryTree::nodeIndex(const QTreeWidgetItem* node) const
{
    // A null node gives 0; real nodes are numbered from 1 in the order they were added since the
    // last fill.
    return node ? node->data(0, kIndexRole).toInt() : 0;
}

bool CategoryTree::selectKey(const QString& key, bool scrollIntoView)
{
    QTreeWidgetItem* node = nodeByKey(key);
    if (!node)
        return false;
    setCurrentItem(node);
    if (scrollIntoView)
        scrollToItem(node);
    return true;
}

QTreeWidgetItem* CategoryTree::addNode(QTreeWidgetItem* parent, const QString& key, const QString& text, const QIcon& icon)
{
    auto* node = new QTreeWidgetItem(QStringList{text});
    node->setData(0, kKeyRole, key);
    // The counter restarts at each fill: the root gets 1, "D" 2, "E" 3, and categories follow in
    // row order.
    node->setData(0, kIndexRole, ++m_addCounter);
    node->setIcon(0, icon);
    node->setToolTip(0, plainToolTip(text));
    // Editable so that RenameCategory can open an editor on the label.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    // A key added twice points at the later node.
    m_nodes.insert(key, node);
    return node;
}

// Clears the map entries and every drag pointer for the node and its descendants; the caller must
// run it before deleting the item, or those pointers would dangle.
void CategoryTree::forgetSubtree(QTreeWidgetItem* node)
{
    m_nodes.remove(keyOf(node));
    if (node == m_dragSource)
        m_dragSource = nullptr;
    if (node == m_dropTarget)
        m_dropTarget = nullptr;
    if (node == m_dropHighlight)
        m_dropHighlight = nullptr;
    for (int i = 0; i < node->childCount(); ++i)
        forgetSubtree(node->child(i));
}

// ---- the tree --------------------------------------------------------------------------

void CategoryTree::Fill_TreeCategories()
{
    // Clearing deletes every item, so the timer and the drag pointers are reset first.
    m_timer1.stop();
    m_dragSource = m_dropTarget = m_dropHighlight = nullptr;
    m_categoryDrag = false;
    clear();
    m_nodes.clear();
    m_addCounter = 0;
    QTreeWidgetItem* root = addNode(nullptr, kRootKey, SysSettings.LastProject, catalogIcon(7));
    addNode(nullptr, kTransferKey, QStringLiteral("中转站"), catalogIcon(8));
    addNode(nullptr, kRecycleKey, QStringLiteral("回收站"), catalogIcon(9));
    setCurrentItem(root);
    root->setExpanded(true);
    if (!CurrentDB.isOpen())
        return;

    CategoryRS = CurrentDB.query(QStringLiteral("SELECT ClassID, Category FROM tblCategory"));
    // A read that ended in an error is said, never shown as the whole tree.
    QString readError;
    bool damaged = false;
    // The rows come with parents first, so each parent lookup below finds a node already added.
    const QList<CategoryRow> rows = categoryRowsInTreeOrder(CategoryRS, &readError, &damaged);
    const QIcon closed = catalogIcon(5);
    const QIcon open = catalogIcon(6);
    // The folder shows the open picture while its node is selected.
    QIcon folder = closed;
    folder.addPixmap(open.pixmap(16), QIcon::Selected);
    for (const CategoryRow& row : rows) {
        // A row that cannot become a node is skipped without a message.
        if (!isCategoryCode(row.code) || m_nodes.contains(kRootKey + row.code))
            continue;
        // A top-level code's parent code is "", whose key is the root "C"; a row whose parent is
        // missing is dropped.
        QTreeWidgetItem* parent = nodeByKey(kRootKey + parentCode(row.code));
        if (!parent)
            continue;
        addNode(parent, kRootKey + row.code, row.name, folder);
    }
    if (!readError.isEmpty())
        ReportReadFailure(readError, damaged, this);
}

QString CategoryTree::GetNewClassID(const QString& key, int mode)
{
    // An unknown key falls back to the current node.
    QTreeWidgetItem* node = nodeByKey(key);
    if (!node)
        node = currentItem();
    if (!node)
        return {};
    const QString nodeKey = keyOf(node);
    QStringList children, siblings;
    // Keys less their "C" give the codes newClassId compares.
    for (int i = 0; i < node->childCount(); ++i)
        children << keyOf(node->child(i)).mid(1);
    if (QTreeWidgetItem* parent = node->parent()) {
        for (int i = 0; i < parent->childCount(); ++i)
            siblings << keyOf(parent->child(i)).mid(1);
    } else {
        // The root has no siblings that are categories: a sibling of it is a
        // new top-level category.
        siblings = children;
    }
    return newClassId(nodeKey, mode, children, siblings);
}

void CategoryTree::Treeview_NodeClick()
{
    if (m_list && !m_list->rightButtonFlag())
        return; // a right press selects a node without listing it
    chooseNode();
}

void CategoryTree::keyPressEvent(QKeyEvent* event)
{
    // Otherwise the tree would mark one category while the list and the
    // search bar's scope box still stood for the one clicked before.
    QTreeWidgetItem* before = currentItem();
    QTreeWidget::keyPressEvent(event);
    // Lists only when the key actually moved the selection.
    if (currentItem() && currentItem() != before)
        chooseNode();
}

void CategoryTree::chooseNode()
{
    // Another category leaves the record in the editor: asked with the node
    // it was written under still selected (a new record saved on the way
    // goes there), and put back when the user stays.
    QTreeWidgetItem* target = currentItem();
    QTreeWidgetItem* listed = m_listedKey.isEmpty() ? nullptr : nodeByKey(m_listedKey);
    // Without a listed node, or when the same node is chosen again, no question is asked.
    if (m_list && target && listed && target != listed) {
        setCurrentItem(listed);
        if (!m_list->mayLeaveRecord(0))
            return;
        setCurrentItem(target);
    }
    runNodeClick();
}

bool CategoryTree::listNode(const QString& key)
{
    if (!selectKey(key))
        return false;
    runNodeClick();
    return true;
}

void CategoryTree::runNodeClick()
{
    QTreeWidgetItem* node = currentItem();
    if (!node)
        return;
    const QString key = keyOf(node);
    // Remembered so chooseNode can restore this node if the user declines to leave the record.
    m_listedKey = key;
    SysSettings.LastNode = codeOfKey(key);
    emit searchScopeChanged(node->text(0));
    // Example: "ClassName: Books( C01 | 4 )" for the first category added after the three fixed
    // nodes.
    emit statusText(5, QStringLiteral("ClassName: %1( %2 | %3 )").arg(node->text(0), key).arg(nodeIndex(node)));
    tmpSearchstring.clear();
    if (m_list)
        m_list->Fill_ListView(0, QString());
    // The pie chart is asked for only at the root in View mode.
    if (SysMode == EditMode::View && key == kRootKey)
        emit pieChartRequested();
}

// ---- editing ------------------------------------------------------------------------------

void CategoryTree::AddCategory()
{
    const QString key = selectedKey();
    // A sibling of the root is a top-level category, which is its child, so this becomes a
    // subcategory add.
    if (key == kRootKey) {
        AddSubcategory();
        return;
    }
    addCategoryWith(0, QStringLiteral("新建分类"), QStringLiteral("新建分类"), QStringLiteral("Add_Cat"),
                    QStringLiteral("Category added exceeds # 100"), QStringLiteral("Add Category"));
}

void CategoryTree::AddSubcategory()
{
    addCategoryWith(-1, QStringLiteral("新建子类"), QStringLiteral("新建子类"), QStringLiteral("Add_SubCat"),
                    QStringLiteral("Subcategory added exceeds # 100"), QStringLiteral("Add Subcategory"));
}

void CategoryTree::addCategoryWith(int mode, const QString& title, const QString& preset, const QString& buttonKey,
                                   const QString& fullText, const QString& fullTitle)
{
    if (topLevelItemCount() == 0 || !CurrentDB.isOpen())
        return;
    const QString key = selectedKey();
    if (key == kTransferKey || key == kRecycleKey) {
        MsgBox(key == kTransferKey ? QStringLiteral("未知分类下不可创建新的分类") : QStringLiteral("回收站中不可创建新的分类"),
               vbInformation, QStringLiteral("新建分类"));
        return;
    }
    QString answer = preset;
    const bool ok = InputBox(QStringLiteral("请输入分类名称 (max. 50) :"), title, answer);
    // An apostrophe reopens the same command through its button key, so the prompt starts again
    // with the preset text.
    if (ok && answer.contains(QLatin1Char('\''))) {
        MsgBox(QStringLiteral("字符  [']  不可用"), vbInformation, title);
        commandButtonClick(buttonKey);
        return;
    }
    // Cancel passes "", and a name empty after trimming stops the add.
    const QString name = newCategoryName(ok ? answer : QString());
    if (name.isEmpty())
        return;
    const QString code = GetNewClassID(key, mode);
    // "" means a full level; longer than 202 means the parent was already at the limit (202 + 2 =
    // 204).
    if (code.isEmpty() || code.size() > kMaxClassIdLength) {
        MsgBox(QStringLiteral("Maximum exceeded: \r\n\r\n") + fullText, vbExclamation, fullTitle);
        return;
    }
    if (!addCategoryRow(CurrentDB, code, name)) {
        MsgBox(QStringLiteral("无法保存新的分类：") + CurrentDB.lastError(), vbExclamation, title);
        return;
    }
    // The whole tree is rebuilt and the new node is found again by its key.
    Fill_TreeCategories();
    selectKey(kRootKey + code);
    SysSettings.LastNode = code;
    // The new category is empty, and the status bar says so and names it.
    emit statusText(5, QStringLiteral("ClassName: ") + name);
    if (m_list) {
        // The new category has no records, so the list is emptied instead of queried.
        m_list->clear();
        m_list->showCount(0);
    }
}

void CategoryTree::RenameCategory()
{
    if (QTreeWidgetItem* node = currentItem())
        editItem(node, 0);
}

bool CategoryTree::afterLabelEdit(QTreeWidgetItem* node, const QString& text)
{
    const QString key = keyOf(node);
    // The root shows the project name; an edited root label lasts only until the next fill.
    if (key == kRootKey)
        return true; // shown until the next fill, never stored
    if (key == kTransferKey || key == kRecycleKey) {
        MsgBox(QStringLiteral("系统目录，不可重命名！"), vbInformation, QStringLiteral("分类重命名"));
        return false;
    }
    if (text.contains(QLatin1Char('\''))) {
        MsgBox(QStringLiteral("字符  [']  不可用"), vbInformation, QStringLiteral("分类重命名"));
        return false;
    }
    if (text.trimmed().isEmpty()) {
        MsgBox(QStringLiteral("类别名称不能为空！"), vbOKOnly);
        return false;
    }
    // Stored exactly as typed, without trimming or the 50-character cut of new names; the result
    // is not checked.
    renameCategoryRow(CurrentDB, codeOfKey(key), text);
    if (node == currentItem())
        emit statusText(5, QStringLiteral("ClassName: ") + text);
    return true;
}

void CategoryTree::DeleteCategory()
{
    if (topLevelItemCount() == 0 || !CurrentDB.isOpen())
        return;
    // With no category rows nothing happens, even for the root.
    if (CurrentDB.scalar(QStringLiteral("SELECT count(*) FROM tblCategory")).toLongLong() == 0)
        return;
    QTreeWidgetItem* node = currentItem();
    const QString key = keyOf(node);
    // keyOf already copes with a null node, so the key can be taken before this check.
    if (!node)
        return;
    if (key == kTransferKey || key == kRecycleKey) {
        MsgBox(QStringLiteral("系统目录，不可删除！"), vbInformation, QStringLiteral("删除分类"));
        return;
    }
    const bool root = key == kRootKey;
    // Both questions default to No.
    const int answer = root ? MsgBox(QStringLiteral("此操作将清空数据库内所有记录 ！确认？"), vbYesNo | vbExclamation | vbDefaultButton2,
                                     QStringLiteral("清空数据库"))
                            : MsgBox(QStringLiteral("所有下级分类及相关记录将被清除，确认？"), vbYesNo | vbExclamation | vbDefaultButton2,
                                     QStringLiteral("删除分类"));
    if (answer != vbYes)
        return;
    // Every record of the subtree is written again: beside the window.
    const DeleteResult done = runRewriteJob(this, QStringLiteral("正在删除分类，请稍候……"),
                                            [code = key.mid(1)](Database& db) { return deleteCategorySubtree(db, code); });
    // A stopped job changed nothing, so the tree is left as it is.
    if (done.stopped)
        return;
    if (!done.ok) {
        MsgBox(QStringLiteral("删除分类失败：") + done.error, vbExclamation, QStringLiteral("删除分类"));
        return;
    }
    // The root stays (it stands for the project); a category goes with its
    // subtree. Then its parent is selected and listed.
    QTreeWidgetItem* parent = root ? node : node->parent();
    if (root) {
        // Each child is unmapped before deletion; removing child 0 again and again empties the
        // root.
        while (node->childCount() > 0) {
            QTreeWidgetItem* child = node->child(0);
            forgetSubtree(child);
            delete child;
        }
    } else {
        forgetSubtree(node);
        delete node;
    }
    setCurrentItem(parent);
    runNodeClick();
}

void CategoryTree::ExpandAll()
{
    // Painting is held off while every node expands.
    setUpdatesEnabled(false);
    expandAll();
    if (currentItem())
        scrollToItem(currentItem());
    setUpdatesEnabled(true);
}

void CategoryTree::CollapseAll()
{
    collapseAll();
    // The root is reopened so the top-level categories stay visible.
    if (QTreeWidgetItem* root = nodeByKey(kRootKey)) {
        root->setExpanded(true);
        scrollToItem(root);
    }
}

QToolBar* CategoryTree::commandBar()
{
    // Built once; later calls return the same bar.
    if (m_commandBar)
        return m_commandBar;
    m_commandBar = new QToolBar;
    m_commandBar->setObjectName(QStringLiteral("tbrCommands"));
    // Each entry gives the command key, the tooltip and the image index.
    const struct { const char* key; const char* tip; int image; } buttons[] = {
        {"Add_Cat", "新建根节点", 1}, {"Add_SubCat", "新建子节点", 2}, {"Ren_Cat", "节点重命名", 3},
        {"Del_Cat", "删除节点", 4}, {"AllowDrag", "分类重组", 12}, {"Contract", "收缩", 14}, {"Expand", "展开", 15},
    };
    for (const auto& b : buttons) {
        const QString key = QString::fromLatin1(b.key);
        QAction* a = m_commandBar->addAction(catalogIcon(b.image), QString::fromUtf8(b.tip));
        a->setObjectName(key);
        a->setToolTip(QString::fromUtf8(b.tip));
        connect(a, &QAction::triggered, this, [this, key] { commandButtonClick(key); });
    }
    return m_commandBar;
}

void CategoryTree::commandButtonClick(const QString& key)
{
    if (topLevelItemCount() == 0)
        return;
    if (key == QLatin1String("Add_Cat"))
        AddCategory();
    else if (key == QLatin1String("Add_SubCat"))
        AddSubcategory();
    else if (key == QLatin1String("Ren_Cat"))
        RenameCategory();
    else if (key == QLatin1String("Del_Cat"))
        DeleteCategory();
    else if (key == QLatin1String("Contract"))
        CollapseAll();
    else if (key == QLatin1String("Expand"))
        ExpandAll();
    // "AllowDrag": moving categories needs no switch.
}

bool CategoryTree::excludeSubclass() const
{
    // The action exists from construction, since the constructor builds the menus.
    return action(QStringLiteral("mnuTreeView_excludeSubclass"))->isChecked();
}

void CategoryTree::setExcludeSubclass(bool on)
{
    // setChecked does not fire triggered, so the list is not refilled here; the signal is emitted
    // even when the mark did not change.
    action(QStringLiteral("mnuTreeView_excludeSubclass"))->setChecked(on);
    emit excludeSubclassChanged(on);
}

void CategoryTree::toggleExcludeSubclass()
{
    // trigger flips the mark and runs the menu slot, which also refills the list.
    action(QStringLiteral("mnuTreeView_excludeSubclass"))->trigger();
}

void CategoryTree::resetTemplate(TemplateKind kind)
{
    QTreeWidgetItem* node = currentItem();
    const QString key = keyOf(node);
    if (!node || !isCategoryNode(key))
        return; // the root, "D" and "E" have no row
    setCategoryTemplate(CurrentDB, key.mid(1), kind, QString());
    node->setIcon(0, catalogIcon(5));
    MsgBox(templateAppliedText(kind, QStringLiteral("默认模板"), node->text(0)), vbOKOnly);
}

// ---- the popup -------------------------------------------------------------------------------

QAction* CategoryTree::action(const QString& name) const
{
    return m_actions.value(name, nullptr);
}

void CategoryTree::buildMenus()
{
    m_popup = new QMenu(QStringLiteral("PopUp TreeView"), this);
    m_popup->setObjectName(QStringLiteral("mnuTreeView"));
    // Each action is filed in m_actions by its object name; a nullptr slot leaves it unconnected
    // for the command registry.
    const auto add = [this](QMenu* menu, const char* name, const char* caption, auto slot) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        m_actions.insert(a->objectName(), a);
        // Chosen at compile time, so nullptr never reaches connect.
        if constexpr (!std::is_same_v<decltype(slot), std::nullptr_t>)
            connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(m_popup, "mnuTreeview_AddSubcat", "添加一个子类...", [this] { AddSubcategory(); });
    add(m_popup, "mnuTreeview_AddCat", "添加同级类别...", [this] { AddCategory(); });
    add(m_popup, "mnuTreeview_RenCat", "重命名当前分类...", [this] { RenameCategory(); });
    add(m_popup, "mnuTreeview_DelCat", "删除当前类别", [this] { DeleteCategory(); });
    add(m_popup, "mnuTreeview_DumpTrashbin", "清空回收站", [this] {
        if (m_list)
            m_list->EmptyRecycleBin();
    })->setEnabled(false);
    m_popup->addSeparator();
    add(m_popup, "mnuTreeview_Expand", "展开全部分类", [this] { ExpandAll(); });
    add(m_popup, "mnuTreeview_Contract", "收缩全部分类", [this] { CollapseAll(); });
    m_popup->addSeparator();
    // Unchecked as the main window's load leaves it: a category lists its
    // sub-categories' records too.
    QAction* exclude = add(m_popup, "mnuTreeView_excludeSubclass", "仅显示当前分类条目", [this] {
        // The menu has flipped the mark already.
        emit excludeSubclassChanged(excludeSubclass());
        if (m_list)
            m_list->Fill_ListView(0, QString());
    });
    exclude->setCheckable(true);
    m_popup->addSeparator();
    QMenu* frame = m_popup->addMenu(QStringLiteral("应用框架模板"));
    frame->menuAction()->setObjectName(QStringLiteral("mnuTreeView_TmpFrame"));
    add(frame, "mnuTreeView_TmpFrameList", "默认模板", [this] { resetTemplate(TemplateKind::Page); });
    QMenu* content = m_popup->addMenu(QStringLiteral("应用内容模板"));
    content->menuAction()->setObjectName(QStringLiteral("mnuTreeView_TmpContent"));
    add(content, "mnuTreeView_TmpContentList", "默认模板", [this] { resetTemplate(TemplateKind::Content); });
    m_popup->addSeparator();
    // The imports and exports answer these through the command registry.
    add(m_popup, "mnuTreeView_ImportFiles", "导入文件...", nullptr);
    add(m_popup, "mnuTreeView_ImportData", "导入数据...", nullptr);
    add(m_popup, "mnuTreeView_ExportData", "导出数据...", nullptr);
    m_popup->addSeparator();
    add(m_popup, "mnuTreeView_ExportCHM", "导出电子书...", nullptr);
}

void CategoryTree::bindCommands(CommandRegistry& registry)
{
    // These four actions have no slot of their own and get their handlers from the registry.
    for (const char* name : {"mnuTreeView_ImportFiles", "mnuTreeView_ImportData", "mnuTreeView_ExportData",
                             "mnuTreeView_ExportCHM"})
        registry.bind(action(QString::fromLatin1(name)));
}

void CategoryTree::preparePopup()
{
    QTreeWidgetItem* node = currentItem();
    if (!node)
        return;
    const QString key = keyOf(node);
    // LastNode keeps to its codes: "98" and "99" for the two record-only nodes.
    SysSettings.LastNode = codeOfKey(key);
    emit statusText(5, QStringLiteral("ClassName: ") + node->text(0));
    const bool category = isCategoryNode(key);
    // Subcategories can go under the root or a category; siblings only beside a category.
    action(QStringLiteral("mnuTreeview_AddSubcat"))->setEnabled(key == kRootKey || category);
    action(QStringLiteral("mnuTreeview_AddCat"))->setEnabled(category);
    // For the root the rename item keeps whatever state it had before: enabled as built, or as the
    // last popup left it.
    if (key != kRootKey)
        action(QStringLiteral("mnuTreeview_RenCat"))->setEnabled(category);
    action(QStringLiteral("mnuTreeview_DelCat"))->setEnabled(category);
    action(QStringLiteral("mnuTreeview_DumpTrashbin"))->setEnabled(key == kRecycleKey);
}

// ---- mouse -------------------------------------------------------------------------------------

void CategoryTree::mousePressEvent(QMouseEvent* event)
{
    // Starts the 300 ms hold that mouseMoveEvent requires before a category drag.
    m_pressTime.start();
    if (m_list)
        m_list->setRightButtonFlag(event->button() != Qt::RightButton);
    QTreeWidget::mousePressEvent(event);
    // A press on empty space keeps the previous drag source.
    if (QTreeWidgetItem* node = itemAt(event->position().toPoint())) {
        setCurrentItem(node);
        m_dragSource = node;
    }
    setDropHighlight(nullptr);
}

void CategoryTree::mouseMoveEvent(QMouseEvent* event)
{
    const QString key = selectedKey();
    // A drag starts only from a category node, held longer than 300 ms, with the left button alone
    // down.
    if (topLevelItemCount() > 0 && isCategoryNode(key) && m_pressTime.isValid() && m_pressTime.elapsed() > 300
        && event->buttons() == Qt::LeftButton && m_dragSource) {
        m_categoryDrag = true;
        auto* mime = new QMimeData;
        // The key travels with the drag so categoryDragSource can check it against m_dragSource.
        mime->setData(kCategoryMime, keyOf(m_dragSource).toUtf8());
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->setPixmap(m_dragSource->icon(0).pixmap(16));
        // Invalidated so the same press cannot start a second drag.
        m_pressTime.invalidate();
        drag->exec(Qt::MoveAction);
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void CategoryTree::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    m_timer1.stop();
    // The popup opens on the right-button release, after the press has made the node current.
    if (event->button() == Qt::RightButton && topLevelItemCount() > 0) {
        preparePopup();
        m_popup->popup(event->globalPosition().toPoint());
    }
}

// ---- drag and drop ------------------------------------------------------------------------------

bool CategoryTree::isRecordDrag(const QMimeData* mime) const
{
    return mime && mime->hasText() && mime->text() == kRecordDragMarker;
}

QTreeWidgetItem* CategoryTree::categoryDragSource(const QMimeData* mime) const
{
    // Only the node this tree itself is dragging counts.
    if (!mime || !mime->hasFormat(kCategoryMime) || !m_dragSource)
        return nullptr;
    const QString key = QString::fromUtf8(mime->data(kCategoryMime));
    return key == keyOf(m_dragSource) && isCategoryNode(key) ? m_dragSource : nullptr;
}

void CategoryTree::setDropHighlight(QTreeWidgetItem* node)
{
    if (m_dropHighlight == node)
        return;
    if (m_dropHighlight)
        m_dropHighlight->setData(0, Qt::BackgroundRole, QVariant());
    m_dropHighlight = node;
    if (node)
        node->setData(0, Qt::BackgroundRole, palette().color(QPalette::Highlight).lighter(160));
}

void CategoryTree::autoScrollRule(int y)
{
    // Inside the top band scrolls up and inside the bottom band scrolls down; anywhere else,
    // including the exact edges, stops the timer.
    const int yTwips = pixelsToTwips(y);
    const int height = pixelsToTwips(viewport()->height());
    if (yTwips > 0 && yTwips < kEdgeTwips) {
        m_scrollDirection = -1;
        m_timer1.start();
    } else if (yTwips > height - kEdgeTwips && yTwips < height) {
        m_scrollDirection = 1;
        m_timer1.start();
    } else {
        m_timer1.stop();
    }
}

void CategoryTree::autoScrollTick()
{
    // Content moves under a still pointer, so the highlight is recomputed from the last drag
    // position on each tick.
    setDropHighlight(itemAt(m_lastDragPos));
    verticalScrollBar()->triggerAction(m_scrollDirection < 0 ? QAbstractSlider::SliderSingleStepSub
                                                             : QAbstractSlider::SliderSingleStepAdd);
}

void CategoryTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (isRecordDrag(event->mimeData()) || categoryDragSource(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CategoryTree::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint pos = event->position().toPoint();
    m_lastDragPos = pos;
    QTreeWidgetItem* node = itemAt(pos);
    if (isRecordDrag(event->mimeData())) {
        // Any node may be highlighted and expanded here; dropRecordsOn later refuses the root.
        setDropHighlight(node);
        if (node)
            node->setExpanded(true);
        autoScrollRule(pos.y());
        event->acceptProposedAction();
        return;
    }
    if (QTreeWidgetItem* source = categoryDragSource(event->mimeData())) {
        setDropHighlight(node);
        event->acceptProposedAction();
        // Over empty space the drag stays accepted and m_dropTarget keeps the last node hovered,
        // which a drop there then uses.
        if (!node)
            return;
        m_dropTarget = node;
        // Hovering its own node neither expands it nor scrolls.
        if (node == source)
            return;
        node->setExpanded(true);
        autoScrollRule(pos.y());
        return;
    }
    event->ignore();
}

void CategoryTree::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropHighlight(nullptr);
    QTreeWidget::dragLeaveEvent(event);
}

void CategoryTree::dropEvent(QDropEvent* event)
{
    m_timer1.stop();
    QTreeWidgetItem* node = itemAt(event->position().toPoint());
    if (isRecordDrag(event->mimeData())) {
        event->acceptProposedAction();
        // A drop on empty space falls back to the highlighted node.
        dropRecordsOn(node ? node : m_dropHighlight);
        return;
    }
    if (QTreeWidgetItem* source = categoryDragSource(event->mimeData())) {
        event->acceptProposedAction();
        moveCategoryNode(source, node ? node : m_dropTarget);
        return;
    }
    event->ignore();
}

void CategoryTree::dropRecordsOn(QTreeWidgetItem* target)
{
    const QString key = keyOf(target);
    setDropHighlight(nullptr);
    m_timer1.stop();
    // "D" and "E" map to "98" and "99" through codeOfKey, so records can be moved to the transfer
    // node and the recycle bin.
    if (!target || key == kRootKey || !m_list || !CurrentDB.isOpen())
        return; // records never lie at the root itself
    const QList<qint64> ids = m_list->selectedIds();
    if (ids.isEmpty())
        return;
    // Thousands of records are written again: beside the window.
    const DeleteResult done = runRewriteJob(this, QStringLiteral("正在移动记录，请稍候……"),
                                            [ids, code = codeOfKey(key)](Database& db) { return moveRecords(db, ids, code); });
    if (done.stopped)
        return;
    if (!done.ok) {
        MsgBox(QStringLiteral("移动记录失败：") + done.error, vbExclamation);
        return;
    }
    // The items leave the list only after the move has committed.
    m_list->removeSelectedItems();
}

void CategoryTree::rekeySubtree(QTreeWidgetItem* node, const QString& oldCode, const QString& newCode)
{
    const QString key = keyOf(node);
    // Example: oldCode "0102", newCode "0300" and key "C010205" give "C" + "0300" + "05" =
    // "C030005".
    const QString newKey = kRootKey + newCode + key.mid(1 + oldCode.size());
    m_nodes.remove(key);
    node->setData(0, kKeyRole, newKey);
    m_nodes.insert(newKey, node);
    for (int i = 0; i < node->childCount(); ++i)
        rekeySubtree(node->child(i), oldCode, newCode);
}

void CategoryTree::moveCategoryNode(QTreeWidgetItem* source, QTreeWidgetItem* target)
{
    m_timer1.stop();
    if (!source || !target) {
        m_categoryDrag = false;
        return;
    }
    const QString sKey = keyOf(source);
    const QString tKey = keyOf(target);
    // Dropping a node on itself only relists it.
    if (tKey == sKey) {
        if (m_list)
            m_list->Fill_ListView(0, QString());
        return;
    }
    if (!isCategoryNode(sKey))
        return;
    // Example: source "C0102" refuses "C010203" (its subtree) and "C01" (its parent); a top-level
    // source refuses the root.
    if (tKey.startsWith(sKey) || tKey == sKey.left(sKey.size() - 2)) {
        setDropHighlight(source); // its own subtree or its current parent
        return;
    }
    const QString question = QStringLiteral(" 是否将  \"%1\" 移动到 \"%2\" 下？").arg(source->text(0), target->text(0));
    if (MsgBox(question, vbYesNo | vbQuestion, ProgramTitle()) != vbYes)
        return;
    // The target is selected before the "D"/"E" check, so it stays selected after that refusal.
    setCurrentItem(target);
    if (tKey == kTransferKey || tKey == kRecycleKey) {
        MsgBox(QStringLiteral("拖放目标无效！"), vbOKOnly);
        return;
    }
    const QString oldCode = sKey.mid(1);
    // "" when the target already has 100 children, which checkCategoryMove reports as TargetFull.
    const QString newCode = GetNewClassID(tKey, -1);
    // Refused before anything is written: a full target or too long a code.
    const MoveCheck check = checkCategoryMove(CurrentDB, oldCode, newCode);
    if (check != MoveCheck::Ok) {
        MsgBox(moveRefusalText(check), vbExclamation, ProgramTitle());
        setDropHighlight(nullptr);
        m_categoryDrag = false;
        return;
    }
    // Every record of the subtree is written again: beside the window.
    const DeleteResult done = runRewriteJob(this, QStringLiteral("正在移动分类，请稍候……"), [oldCode, newCode](Database& db) {
        return moveCategorySubtree(db, oldCode, newCode);
    });
    // A stop or failure leaves the nodes where they were.
    if (!done.ok || done.stopped) {
        if (!done.ok)
            MsgBox(QStringLiteral("移动分类失败：") + done.error, vbExclamation);
        setDropHighlight(nullptr);
        m_categoryDrag = false;
        return;
    }
    QTreeWidgetItem* oldParent = source->parent();
    // A category node is always added under a parent, so the source has one.
    oldParent->takeChild(oldParent->indexOfChild(source));
    target->addChild(source);
    // Rekeyed after reparenting so the keys and the map match the codes just written.
    rekeySubtree(source, oldCode, newCode);
    setCurrentItem(source);
    scrollToItem(source);
    setDropHighlight(nullptr);
    m_categoryDrag = false;
    m_dragSource = nullptr;
    runNodeClick();
}

} // namespace vnk
