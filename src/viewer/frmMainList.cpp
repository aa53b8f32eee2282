// The category tree, the record list and the search area of the main window.
#include "viewer/frmMain.h"

#include "common/DataDamage.h"
#include "common/search/Translate.h"
#include "platform/Forms.h"
#include "viewer/DiskListModel.h"
#include "viewer/GraphicButton.h"
#include "viewer/ViewerWidgets.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QTreeView>

namespace vnk::viewer {

namespace {
constexpr int kKeyRole = Qt::UserRole;

QIcon treeIcon(int image)
{
    QStyle* s = QApplication::style();
    switch (image) {
    case 19: return s->standardIcon(QStyle::SP_DriveCDIcon);
    case 6: return s->standardIcon(QStyle::SP_DirOpenIcon);
    default: return s->standardIcon(QStyle::SP_DirClosedIcon);
    }
}

// A category shows the open folder while it is the selected node.
class CategoryItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    QVariant data(int column, int role) const override
    {
        if (role == Qt::DecorationRole && column == 0 && data(0, kKeyRole).toString().size() > 1)
            return treeIcon(isSelected() ? 6 : 5);
        return QTreeWidgetItem::data(column, role);
    }
};

// "标题" searches the title; "正文" and "所有字段" the body.
QString searchFieldOf(const QComboBox* fields)
{
    return fields->currentIndex() == 0 ? QStringLiteral("Title") : QStringLiteral("Content");
}
} // namespace

void frmMain::FillCategoryTree(ReadFailure* failure)
{
    TreeView->clear();
    auto* root = new QTreeWidgetItem(TreeView, QStringList{DiskTitle.isEmpty() ? QStringLiteral("新建项目") : DiskTitle});
    root->setData(0, kKeyRole, QStringLiteral("C"));
    root->setIcon(0, treeIcon(19));
    // Selecting the root from the program is no click.
    TreeView->setCurrentItem(root);
    root->setExpanded(true);
    QHash<QString, QTreeWidgetItem*> nodes{{QStringLiteral("C"), root}};
    // Codes come in order, so a parent always stands before its children; a
    // row whose parent is missing, whose code is too short or taken is left out.
    for (const CategoryRow& row : m_db.categories(failure)) {
        if (row.classId.size() < 2)
            continue;
        const QString key = QStringLiteral("C") + row.classId;
        QTreeWidgetItem* parent = nodes.value(QStringLiteral("C") + row.classId.left(row.classId.size() - 2));
        if (!parent || nodes.contains(key))
            continue;
        auto* item = new CategoryItem(parent, QStringList{row.category});
        item->setData(0, kKeyRole, key);
        nodes.insert(key, item);
    }
}

void frmMain::TreeView_NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    SelClassID = ViewerTree::keyOf(node).mid(1);
    StatusBar->setPanelText(3, QStringLiteral("所选分类：") + node->text(0));
    comCat->setEditText(node->text(0));
    node->setExpanded(true);
    SearchText.clear();
    FillRecordList();
}

void frmMain::btnExpand_Click()
{
    TreeView->hide();
    TreeView->expandAll();
    if (TreeView->currentItem())
        TreeView->scrollToItem(TreeView->currentItem());
    TreeView->show();
}

void frmMain::btnContract_Click()
{
    TreeView->collapseAll();
}

bool frmMain::FillRecordList(QString* error)
{
    std::shared_ptr<ListResult> rows;
    if (!SearchText.trimmed().isEmpty()) {
        const QString field = searchFieldOf(txtFields);
        SearchListing hits = m_db.search(SelClassID, SearchText, field);
        if (!hits.ok()) {
            // The database failed the search: the hits of an earlier one are
            // no answer to it.
            clearListing();
            if (error)
                *error = hits.error;
            return false;
        }
        rows = hits.rows;
    } else {
        rows = m_db.categoryListing(SelClassID.size() > 1 ? ViewerTree::keyOf(TreeView->currentItem()).mid(1) : QString());
    }
    if (!rows->check()) {
        // A failed read leaves no rows of an earlier listing.
        if (error) {
            clearListing();
            *error = ReadFailureMessage(rows->error(), rows->damaged(), DamagedData::Disk);
            return false;
        }
        listingFailed(*rows);
        return false;
    }
    m_sortKey = 0;
    m_sortOrder = 0;
    m_listModel->setRows(rows);
    // Every new listing opens at its first row, wherever the last one was scrolled to.
    ListView->scrollToTop();
    // The navigation walks the new rows from past their end.
    m_rsRecords = RecordCursor(rows, rows->count());
    StatusBar->setPanelText(2, QStringLiteral("Node Items: ") + QString::number(rows->count()));
    txtSearchString->setEditText(QString());
    return true;
}

void frmMain::clearListing()
{
    m_listModel->setRows({});
    m_rsRecords = {};
    StatusBar->setPanelText(2, QStringLiteral("Node Items: 0"));
}

void frmMain::listingFailed(const ListResult& rows)
{
    clearListing();
    ReportReadFailure(rows.error(), rows.damaged(), this, DamagedData::Disk);
}

void frmMain::ListView_Click()
{
    if (m_listModel->rowCount() == 0)
        return;
    const QModelIndex current = ListView->currentIndex();
    if (!current.isValid())
        return;
    SelRecordID = QString::number(m_listModel->idAt(current.row()));
    m_listModel->markGrey(current.row());
    ShowWebView();
}

void frmMain::ListView_ColumnClick(int column)
{
    m_sortOrder = m_sortOrder == 1 ? 0 : 1;
    m_sortKey = column;
    if (!m_listModel->rows())
        return;
    // The list is sorted by the database; the navigation keeps its own order.
    const QString dir = m_sortOrder == 1 ? QStringLiteral(" DESC") : QString();
    const QString field = column == 0 ? QStringLiteral("Title COLLATE NOCASE") : QStringLiteral("TimeEdit");
    m_listModel->reorder(m_listModel->rows()->reordered(field + dir + QStringLiteral(", ID") + dir));
    ListView->header()->setSortIndicatorShown(true);
    ListView->header()->setSortIndicator(column, m_sortOrder == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void frmMain::btnSearch_Click()
{
    if (!m_dbOpen)
        return;
    const QString text = txtSearchString->currentText();
    // A refused search leaves the list, its highlight and the history as they were.
    if (text.size() < 2 || text.size() > 20) {
        MsgBox(QStringLiteral("检索字符串长度不得小于 2 或 大于 20 ！"), vbOKOnly, QStringLiteral("Zeph_DB"), this);
        return;
    }
    txtSearchString->addToHistory(text);
    // An expression the database would refuse (unbalanced parentheses, an
    // operator without its terms) is dropped without a word, as a refused
    // query is: the list, its highlight and the search they came from stay.
    if (!text.trimmed().isEmpty() && !translateChecked(text, searchFieldOf(txtFields)).ok()) {
        txtSearchString->setEditText(QString());
        return;
    }
    SearchText = text;
    QString error;
    if (!FillRecordList(&error)) {
        // The list is empty now: no search stands behind it.
        SearchText.clear();
        MsgBox(error, vbExclamation, QStringLiteral("Zeph_DB"), this);
    }
}

} // namespace vnk::viewer
