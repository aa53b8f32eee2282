#pragma once
// The rows of the record list. A category listing holds only the records'
// IDs in the listing's order, read by one query; titles, dates and bookmarks
// are read a page at a time when their rows come into sight. A search, tag
// or bookmark listing arrives whole (it has read every row anyway).
#include "catalog/search/SearchQueries.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <functional>
#include <vector>

namespace vnk {

class RecordListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int KeyRole = Qt::UserRole; // "ID" + the record's ID
    // Reads the rows of these records (any order); those not found are left out.
    using PageReader = std::function<QVector<ListItemData>(const QList<qint64>& ids)>;

    explicit RecordListModel(QObject* parent = nullptr);

    void setPageReader(PageReader reader) { m_reader = std::move(reader); }

    void clear();
    // A listing of these records in this order, read as they come into sight.
    void showIds(std::vector<qint64> ids);
    // A listing read whole.
    void showItems(const QVector<ListItemData>& items);
    // A new record's row at the top.
    void insertTop(const ListItemData& item);
    // Drops the rows of these records.
    void removeIds(const QList<qint64>& ids);
    // Sorts a listing read whole by its text (column 0) or its date text (1).
    void sortLoaded(int column, Qt::SortOrder order);

    int count() const { return static_cast<int>(m_ids.size()); }
    qint64 idAt(int row) const;
    int rowOfId(qint64 id) const; // -1 when not listed
    // The row's values, read first when they were not yet.
    const ListItemData& itemAt(int row) const;
    void setTitle(int row, const QString& title);
    void setBookmarked(int row, bool on);
    void setTimeEdit(int row, const QString& timeEdit);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void setHeaderText(int column, const QString& text);

private:
    void readPageOf(int row) const;

    // About a screenful: the first rows of a listing are read before it paints.
    static constexpr int kPage = 64;
    std::vector<qint64> m_ids;
    mutable QHash<qint64, ListItemData> m_items; // by record ID; only the rows read so far
    PageReader m_reader;
    QString m_headers[2];
};

} // namespace vnk
