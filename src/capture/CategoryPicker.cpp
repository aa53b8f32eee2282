/*
 * Fills a tree widget with the project root, the optional transfer and recycle nodes, and one
 * folder node per readable category row. A key-to-node hash finds nodes by key without walking the
 * tree. Each node stores its key in a private item role, and keyOf reads it back. The m_filling
 * flag is raised around every change the code itself makes to the current item, so NodeClick is
 * emitted only for changes the user makes.
 */
#include "capture/CategoryPicker.h"

#include "catalog/CatalogStore.h"
#include "catalog/CategoryCodes.h"
#include "catalog/RecordList.h"
#include "core/RunState.h"

#include <QHeaderView>

namespace vnk {

namespace {
// The item data role holding each node's key, read back by keyOf.
constexpr int kKeyRole = Qt::UserRole + 1;
}

CategoryPicker::CategoryPicker(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Changes made while m_filling is set are ignored, and so are changes to no item, so NodeClick
    // follows only the user's choice.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now) {
        if (!m_filling && now)
            emit NodeClick();
    });
}

QTreeWidgetItem* CategoryPicker::addNode(QTreeWidgetItem* parent, const QString& key, const QString& text, const QIcon& icon)
{
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    node->setText(0, text);
    node->setIcon(0, icon);
    node->setData(0, kKeyRole, key);
    // A key added twice would replace the hash entry and leave the earlier item in the tree,
    // unreachable by key; fill's loop skips codes already placed.
    m_nodes.insert(key, node);
    return node;
}

QString CategoryPicker::fill(bool withSystemNodes)
{
    // The rows first: a tree that cannot be read stays as it was, never
    // left with the fixed nodes alone for a choice.
    QList<CategoryRow> rows;
    // With no open project the row list stays empty and the tree gets only the fixed nodes.
    if (CurrentDB.isOpen()) {
        Recordset rs = CurrentDB.query(QStringLiteral("SELECT ClassID, Category FROM tblCategory"));
        QString readError;
        if (!rs.failed())
            rows = categoryRowsInTreeOrder(rs, &readError);
        // A failed query and a row-reading error both return before the tree is cleared. The
        // message falls back from the row error to the recordset's error, then to the database's,
        // then to a fixed text.
        if (rs.failed() || !readError.isEmpty()) {
            if (readError.isEmpty())
                readError = rs.lastError().isEmpty() ? CurrentDB.lastError() : rs.lastError();
            return readError.isEmpty() ? QStringLiteral("无法读取分类") : readError;
        }
    }
    // Set before clear() so the current-item changes of clearing and rebuilding emit no NodeClick.
    m_filling = true;
    clear();
    m_nodes.clear();
    QTreeWidgetItem* root = addNode(nullptr, kRootKey, SysSettings.LastProject, catalogIcon(7));
    if (withSystemNodes) {
        addNode(nullptr, kTransferKey, QStringLiteral("中转站"), catalogIcon(8));
        addNode(nullptr, kRecycleKey, QStringLiteral("回收站"), catalogIcon(9));
    }
    QIcon folder = catalogIcon(5);
    // The folder icon shows a second picture while its node is selected.
    folder.addPixmap(catalogIcon(6).pixmap(16), QIcon::Selected);
    for (const CategoryRow& row : rows) {
        // Rows with an invalid code are dropped, and so is a second row whose code is already
        // placed.
        if (!isCategoryCode(row.code) || m_nodes.contains(kRootKey + row.code))
            continue;
        // A node is added only when its parent's node already exists, so a child row met before
        // its parent's row is skipped, not deferred.
        if (QTreeWidgetItem* parent = nodeByKey(kRootKey + parentCode(row.code)))
            addNode(parent, kRootKey + row.code, row.name, folder);
    }
    setCurrentItem(root);
    root->setExpanded(true);
    m_filling = false;
    return {};
}

QTreeWidgetItem* CategoryPicker::nodeByKey(const QString& key) const
{
    return m_nodes.value(key);
}

QString CategoryPicker::keyOf(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kKeyRole).toString() : QString();
}

QString CategoryPicker::selectedKey() const
{
    return keyOf(currentItem());
}

QString CategoryPicker::selectedText() const
{
    return currentItem() ? currentItem()->text(0) : QString();
}

bool CategoryPicker::selectKey(const QString& key, bool scrollIntoView)
{
    QTreeWidgetItem* node = nodeByKey(key);
    if (!node)
        return false;
    // The flag keeps this selection made in code from emitting NodeClick.
    m_filling = true;
    setCurrentItem(node);
    m_filling = false;
    if (scrollIntoView)
        scrollToItem(node);
    return true;
}

QString CategoryPicker::newChildCode(const QString& key) const
{
    const QTreeWidgetItem* node = nodeByKey(key);
    if (!node)
        return {};
    // The codes of the node's current children, taken from their keys, go to newClassId with the
    // node's key.
    QStringList children;
    for (int i = 0; i < node->childCount(); ++i)
        children << codeOfKey(keyOf(node->child(i)));
    return newClassId(key, -1, children, {});
}

} // namespace vnk
