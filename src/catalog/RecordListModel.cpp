/*
 * Holds the record list's rows as a vector of record IDs in listing order, plus a cache of row
 * values keyed by ID that the page reader fills one page at a time when a row is first asked for.
 * showIds resets the list to bare IDs, and showItems resets it to a listing read whole. insertTop,
 * removeIds and the setters change single rows and emit the matching row signals, so the view's
 * selection and editing follow. Every value lookup goes through itemAt, which reads the row's page
 * first, so even const calls such as data may run the reader. sortLoaded reads all pages before it
 * reorders the IDs.
 */
#include "catalog/RecordListModel.h"

#include "catalog/RecordList.h"
#include "platform/Forms.h"

#include <QBrush>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace vnk {

RecordListModel::RecordListModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Column 0 is the title and column 1 the edit time; setHeaderText can replace either text
    // later.
    m_headers[0] = QStringLiteral("标题");
    m_headers[1] = QStringLiteral("更新时间");
}

void RecordListModel::clear()
{
    // A full model reset, so the view drops every index and selection it held.
    beginResetModel();
    m_ids.clear();
    m_items.clear();
    endResetModel();
}

void RecordListModel::showIds(std::vector<qint64> ids)
{
    beginResetModel();
    m_ids = std::move(ids);
    // Nothing per row here: a search may list every record, and only the
    // rows in sight are ever read.
    m_items.clear();
    endResetModel();
}

void RecordListModel::showItems(const QVector<ListItemData>& items)
{
    beginResetModel();
    m_items.clear();
    m_ids.clear();
    // Each item goes into both the ID order and the cache, so no row of this listing ever needs
    // the reader; a duplicate ID keeps its later item in the cache while still taking two rows.
    m_ids.reserve(static_cast<size_t>(items.size()));
    for (const ListItemData& d : items) {
        m_ids.push_back(d.id);
        m_items.insert(d.id, d);
    }
    endResetModel();
}

void RecordListModel::insertTop(const ListItemData& item)
{
    // Row 0 is announced before the ID goes in front, so the view moves every row below it down by
    // one.
    beginInsertRows({}, 0, 0);
    m_ids.insert(m_ids.begin(), item.id);
    m_items.insert(item.id, item);
    endInsertRows();
}

void RecordListModel::removeIds(const QList<qint64>& ids)
{
    const QSet<qint64> gone(ids.begin(), ids.end());
    // Runs of rows from the end, so that each removal keeps the rows before it.
    for (int row = count() - 1; row >= 0;) {
        if (!gone.contains(m_ids[static_cast<size_t>(row)])) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && gone.contains(m_ids[static_cast<size_t>(first - 1)]))
            --first;
        beginRemoveRows({}, first, row);
        for (int r = first; r <= row; ++r)
            m_items.remove(m_ids[static_cast<size_t>(r)]);
        m_ids.erase(m_ids.begin() + first, m_ids.begin() + row + 1);
        endRemoveRows();
        row = first - 1;
    }
}

void RecordListModel::sortLoaded(int column, Qt::SortOrder order)
{
    // Reads every page first, stepping one page at a time, so the comparisons below see real texts
    // rather than missing values; on a category listing this runs the reader across the whole
    // list.
    for (int row = 0; row < count(); row += kPage)
        readPageOf(row);
    emit layoutAboutToBeChanged();
    std::vector<int> order_(static_cast<size_t>(count()));
    for (int i = 0; i < count(); ++i)
        order_[static_cast<size_t>(i)] = i;
    const auto text = [&](int row) {
        const ListItemData& d = m_items[m_ids[static_cast<size_t>(row)]];
        return column == 0 ? d.text() : d.dateText();
    };
    // stable_sort keeps rows with equal text in their listing order; descending swaps the operands
    // instead of reversing the result, so ties stay in order both ways.
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        return order == Qt::AscendingOrder ? text(a) < text(b) : text(b) < text(a);
    });
    std::vector<qint64> ids;
    ids.reserve(order_.size());
    for (int row : order_)
        ids.push_back(m_ids[static_cast<size_t>(row)]);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    // order_[i] is the old row now at position i, and newRowOf inverts it to map each old row to
    // its new one. Example: order_ {2,0,1} sends old row 2 to 0, row 0 to 1 and row 1 to 2, so
    // persistent indexes such as the selection follow their records.
    QHash<int, int> newRowOf;
    for (int i = 0; i < static_cast<int>(order_.size()); ++i)
        newRowOf.insert(order_[static_cast<size_t>(i)], i);
    for (const QModelIndex& index : before)
        after << this->index(newRowOf.value(index.row()), index.column());
    m_ids = std::move(ids);
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

qint64 RecordListModel::idAt(int row) const
{
    // An out-of-range row gives 0, the value used for no record.
    return row >= 0 && row < count() ? m_ids[static_cast<size_t>(row)] : 0;
}

int RecordListModel::rowOfId(qint64 id) const
{
    // A linear search through the listing's order.
    const auto it = std::find(m_ids.begin(), m_ids.end(), id);
    return it == m_ids.end() ? -1 : static_cast<int>(it - m_ids.begin());
}

void RecordListModel::readPageOf(int row) const
{
    // Nothing is read when the row is out of range or already cached.
    if (row < 0 || row >= count() || m_items.contains(m_ids[static_cast<size_t>(row)]))
        return;
    // Reads only the uncached IDs of the page that holds the row. Example: row 130 with kPage 64
    // covers rows 128 to 191, or 128 to 149 when the list has 150 rows.
    const int first = row - row % kPage;
    const int last = std::min(count(), first + kPage);
    QList<qint64> wanted;
    for (int r = first; r < last; ++r)
        if (!m_items.contains(m_ids[static_cast<size_t>(r)]))
            wanted << m_ids[static_cast<size_t>(r)];
    QHash<qint64, ListItemData> read;
    if (m_reader)
        for (const ListItemData& d : m_reader(wanted))
            read.insert(d.id, d);
    for (qint64 id : std::as_const(wanted)) {
        // A record gone since the listing keeps its row, without a title.
        ListItemData& item = m_items[id];
        // Every wanted ID ends up in the cache, found or not, so this page is never asked for
        // again.
        item = read.value(id, ListItemData{id, {}, {}, false, ListItemStyle::Record});
        item.id = id;
    }
}

const ListItemData& RecordListModel::itemAt(int row) const
{
    readPageOf(row);
    // The reference points into the cache, so it must not be held across a call that may read or
    // insert another row.
    return m_items[m_ids[static_cast<size_t>(row)]];
}

void RecordListModel::setTitle(int row, const QString& title)
{
    if (row < 0 || row >= count())
        return;
    readPageOf(row);
    m_items[m_ids[static_cast<size_t>(row)]].title = title;
    // Only the title cell is reported as changed; setBookmarked reports both cells.
    emit dataChanged(index(row, 0), index(row, 0));
}

void RecordListModel::setTimeEdit(int row, const QString& timeEdit)
{
    if (row < 0 || row >= count())
        return;
    readPageOf(row);
    m_items[m_ids[static_cast<size_t>(row)]].timeEdit = timeEdit;
    emit dataChanged(index(row, 1), index(row, 1));
}

void RecordListModel::setBookmarked(int row, bool on)
{
    if (row < 0 || row >= count())
        return;
    readPageOf(row);
    m_items[m_ids[static_cast<size_t>(row)]].bookmarked = on;
    emit dataChanged(index(row, 0), index(row, 1));
}

QModelIndex RecordListModel::index(int row, int column, const QModelIndex& parent) const
{
    // Asked for every row when the view lays out a listing: checked here at
    // once, without the base class's round of virtual calls.
    if (parent.isValid() || row < 0 || row >= count() || column < 0 || column > 1)
        return {};
    return createIndex(row, column);
}

int RecordListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

int RecordListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const int column = index.column();
    // The key is built from the ID alone, so it never runs the reader; for example, ID 42 gives
    // "ID42", and column 1 has no key.
    if (role == KeyRole)
        return column == 0 ? QVariant(QStringLiteral("ID") + QString::number(idAt(index.row()))) : QVariant();
    // Every other role reads the row's page first.
    const ListItemData& d = itemAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return column == 0 ? d.text() : d.dateText();
    case Qt::ToolTipRole: {
        // A title is text, never markup for the tip to render.
        const QString tip = d.toolTip();
        // The tip is shown only on the title cell, and only when the item has one.
        return column == 0 && !tip.isEmpty() ? QVariant(plainToolTip(tip)) : QVariant();
    }
    case Qt::DecorationRole: return column == 0 ? QVariant(catalogIcon(d.smallIcon())) : QVariant();
    case Qt::ForegroundRole: return d.blue() ? QVariant(QBrush(colorFromNumber(0xFF0000))) : QVariant();
    default: return {};
    }
}

bool RecordListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the title cell takes edits, and only as EditRole text; the new title goes into the
    // cache and nothing is stored here.
    if (!index.isValid() || index.column() != 0 || role != Qt::EditRole)
        return false;
    setTitle(index.row(), value.toString());
    return true;
}

Qt::ItemFlags RecordListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // Only column 0 is editable and draggable; both cells can be selected.
    return index.column() == 0 ? f | Qt::ItemIsEditable | Qt::ItemIsDragEnabled : f;
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and all other roles fall through to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2)
        return m_headers[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

void RecordListModel::setHeaderText(int column, const QString& text)
{
    // A column outside 0..1, or a text that has not changed, emits nothing.
    if (column < 0 || column > 1 || m_headers[column] == text)
        return;
    m_headers[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

} // namespace vnk
