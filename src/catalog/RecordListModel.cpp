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
    m_headers[0] = QStringLiteral("标题");
    m_headers[1] = QStringLiteral("更新时间");
}

void RecordListModel::clear()
{
    beginResetModel();
    m_ids.clear();
    m_items.clear();
    endResetModel();
}

void RecordListModel::showIds(std::vector<qint64> ids)
{
    beginResetModel();
    m_ids = std::move(ids);
    m_items = QVector<ListItemData>(static_cast<qsizetype>(m_ids.size()));
    endResetModel();
}

void RecordListModel::showItems(const QVector<ListItemData>& items)
{
    beginResetModel();
    m_items = items;
    m_ids.clear();
    m_ids.reserve(static_cast<size_t>(items.size()));
    for (const ListItemData& d : items)
        m_ids.push_back(d.id);
    endResetModel();
}

void RecordListModel::insertTop(const ListItemData& item)
{
    beginInsertRows({}, 0, 0);
    m_ids.insert(m_ids.begin(), item.id);
    m_items.prepend(item);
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
        m_ids.erase(m_ids.begin() + first, m_ids.begin() + row + 1);
        m_items.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }
}

void RecordListModel::sortLoaded(int column, Qt::SortOrder order)
{
    for (int row = 0; row < count(); row += kPage)
        readPageOf(row);
    emit layoutAboutToBeChanged();
    std::vector<int> order_(static_cast<size_t>(count()));
    for (int i = 0; i < count(); ++i)
        order_[static_cast<size_t>(i)] = i;
    const auto text = [&](int row) {
        return column == 0 ? m_items[row].text() : m_items[row].dateText();
    };
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        return order == Qt::AscendingOrder ? text(a) < text(b) : text(b) < text(a);
    });
    std::vector<qint64> ids;
    QVector<ListItemData> items;
    ids.reserve(order_.size());
    items.reserve(count());
    for (int row : order_) {
        ids.push_back(m_ids[static_cast<size_t>(row)]);
        items.push_back(m_items[row]);
    }
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    QHash<int, int> newRowOf;
    for (int i = 0; i < static_cast<int>(order_.size()); ++i)
        newRowOf.insert(order_[static_cast<size_t>(i)], i);
    for (const QModelIndex& index : before)
        after << this->index(newRowOf.value(index.row()), index.column());
    m_ids = std::move(ids);
    m_items = std::move(items);
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

qint64 RecordListModel::idAt(int row) const
{
    return row >= 0 && row < count() ? m_ids[static_cast<size_t>(row)] : 0;
}

int RecordListModel::rowOfId(qint64 id) const
{
    const auto it = std::find(m_ids.begin(), m_ids.end(), id);
    return it == m_ids.end() ? -1 : static_cast<int>(it - m_ids.begin());
}

void RecordListModel::readPageOf(int row) const
{
    if (row < 0 || row >= count() || m_items[row].id != 0)
        return;
    const int first = row - row % kPage;
    const int last = std::min(count(), first + kPage);
    QList<qint64> wanted;
    for (int r = first; r < last; ++r)
        if (m_items[r].id == 0)
            wanted << m_ids[static_cast<size_t>(r)];
    QHash<qint64, ListItemData> read;
    if (m_reader)
        for (const ListItemData& d : m_reader(wanted))
            read.insert(d.id, d);
    for (int r = first; r < last; ++r) {
        if (m_items[r].id != 0)
            continue;
        const qint64 id = m_ids[static_cast<size_t>(r)];
        // A record gone since the listing keeps its row, without a title.
        m_items[r] = read.value(id, ListItemData{id, {}, {}, false, ListItemStyle::Record});
        m_items[r].id = id;
    }
}

const ListItemData& RecordListModel::itemAt(int row) const
{
    readPageOf(row);
    return m_items[row];
}

void RecordListModel::setTitle(int row, const QString& title)
{
    if (row < 0 || row >= count())
        return;
    readPageOf(row);
    m_items[row].title = title;
    emit dataChanged(index(row, 0), index(row, 0));
}

void RecordListModel::setBookmarked(int row, bool on)
{
    if (row < 0 || row >= count())
        return;
    readPageOf(row);
    m_items[row].bookmarked = on;
    emit dataChanged(index(row, 0), index(row, 1));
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
    if (role == KeyRole)
        return column == 0 ? QVariant(QStringLiteral("ID") + QString::number(idAt(index.row()))) : QVariant();
    const ListItemData& d = itemAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return column == 0 ? d.text() : d.dateText();
    case Qt::ToolTipRole: {
        // A title is text, never markup for the tip to render.
        const QString tip = d.toolTip();
        return column == 0 && !tip.isEmpty() ? QVariant(plainToolTip(tip)) : QVariant();
    }
    case Qt::DecorationRole: return column == 0 ? QVariant(catalogIcon(d.smallIcon())) : QVariant();
    case Qt::ForegroundRole: return d.blue() ? QVariant(QBrush(colorFromNumber(0xFF0000))) : QVariant();
    default: return {};
    }
}

bool RecordListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::EditRole)
        return false;
    setTitle(index.row(), value.toString());
    return true;
}

Qt::ItemFlags RecordListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 0)
        f |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    return f;
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2)
        return m_headers[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

void RecordListModel::setHeaderText(int column, const QString& text)
{
    if (column < 0 || column > 1)
        return;
    m_headers[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

} // namespace vnk
