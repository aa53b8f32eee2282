/*
 * Shows a shared ListResult as a two-column table (title, then time of last edit), reading each
 * row from the result only when the view asks for it. setRows replaces the listing and clears the
 * grey marks, while reorder swaps the listing but keeps the marks, which are held by record ID
 * rather than by row. Every row read then checks whether the listing has failed; on the first
 * failure of a listing, readFailed is queued to run after the current call returns, and it is
 * dropped if the listing was replaced in the meantime.
 */
#include "viewer/DiskListModel.h"

#include "platform/DateText.h"
#include "platform/Forms.h"
#include "platform/SmallIcon.h"

#include <QApplication>
#include <QBrush>
#include <QStyle>

namespace vnk::viewer {

QString generalDateText(const QString& stored)
{
    const QDateTime when = parseDateTimeText(stored);
    // Text that does not parse as a time is returned unchanged, so odd stored values still show.
    return when.isValid() ? dateTimeText(when) : stored;
}

DiskListModel::DiskListModel(QObject* parent) : QAbstractTableModel(parent)
{
    m_icon = smallSizesOf(QApplication::style()->standardIcon(QStyle::SP_FileIcon));
}

void DiskListModel::setRows(std::shared_ptr<ListResult> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // A listing larger than the view can count is shown as far as it goes.
    m_count = m_rows ? static_cast<int>(std::min<qint64>(m_rows->count(), INT_MAX)) : 0;
    // The failure flag is reset too, so each new listing can report its own failure once.
    m_grey.clear();
    m_failureSent = false;
    endResetModel();
}

void DiskListModel::reorder(std::shared_ptr<ListResult> rows)
{
    // The marks are copied out first because setRows clears them.
    QSet<qint64> grey = m_grey;
    setRows(std::move(rows));
    m_grey = grey;
}

qint64 DiskListModel::idAt(int row) const
{
    // Out-of-range rows and an empty model give 0, which markGrey takes as no record.
    if (!m_rows || row < 0 || row >= m_count)
        return 0;
    const qint64 id = m_rows->row(row).id;
    // The failure check runs after the read, since the read itself is what can fail.
    noticeFailure();
    return id;
}

void DiskListModel::noticeFailure() const
{
    if (m_failureSent || !m_rows || !m_rows->failed())
        return;
    m_failureSent = true;
    // Not from inside the view's painting: the window empties the list.
    QMetaObject::invokeMethod(const_cast<DiskListModel*>(this), [this, rows = m_rows] {
        // A listing replaced before this queued call runs is not reported; only the failure of the
        // current listing reaches the window.
        if (rows == m_rows)
            emit const_cast<DiskListModel*>(this)->readFailed(rows);
    }, Qt::QueuedConnection);
}

void DiskListModel::markGrey(int row)
{
    const qint64 id = idAt(row);
    if (!id)
        return;
    m_grey.insert(id);
    emit dataChanged(index(row, 0), index(row, 1), {Qt::ForegroundRole});
}

bool DiskListModel::isGrey(int row) const
{
    // An out-of-range row looks up ID 0, and markGrey never stores 0, so such a row is never grey.
    return m_grey.contains(idAt(row));
}

int DiskListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int DiskListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant DiskListModel::data(const QModelIndex& index, int role) const
{
    if (!m_rows || !index.isValid() || index.row() >= m_count)
        return {};
    const ListRow row = m_rows->row(index.row());
    noticeFailure();
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 0 ? row.title : generalDateText(row.timeEdit);
    case Qt::ToolTipRole:
        // A title is text: a tip that looked like markup would be shown as
        // rich text and load the pictures it names.
        return plainToolTip(index.column() == 0 ? row.title : generalDateText(row.timeEdit));
    // Record 42, for example, gets the key "ID42".
    case KeyRole: return QStringLiteral("ID") + QString::number(row.id);
    case IdRole: return row.id;
    case Qt::DecorationRole: return index.column() == 0 ? QVariant(m_icon) : QVariant();
    case Qt::ForegroundRole:
        return m_grey.contains(row.id) ? QVariant(QBrush(colorFromNumber(0x808080))) : QVariant();
    default: return {};
    }
}

QVariant DiskListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("标题") : QStringLiteral("更新时间");
}

} // namespace vnk::viewer
