#pragma once
// The record list's model: the rows of a ListResult, read as they scroll
// into sight. Items are keyed "ID" + the record's ID; a clicked item's text
// turns grey until the list is filled again.
#include "viewer/ListResult.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QSet>

namespace vnk::viewer {

class DiskListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int KeyRole = Qt::UserRole;
    static constexpr int IdRole = Qt::UserRole + 1;

    explicit DiskListModel(QObject* parent = nullptr);

    // A new listing: the grey marks go.
    void setRows(std::shared_ptr<ListResult> rows);
    // The same listing in another order: the grey marks stay.
    void reorder(std::shared_ptr<ListResult> rows);
    const std::shared_ptr<ListResult>& rows() const { return m_rows; }

    qint64 idAt(int row) const;
    void markGrey(int row);
    bool isGrey(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A page of the listing could not be read as it scrolled into sight
    // (sent once per listing, after the view's turn).
    void readFailed(std::shared_ptr<vnk::viewer::ListResult> rows);

private:
    void noticeFailure() const;

    std::shared_ptr<ListResult> m_rows;
    int m_count = 0;
    QSet<qint64> m_grey;
    QIcon m_icon;
    mutable bool m_failureSent = false;
};

// A stored time "yyyy-MM-dd HH:mm:ss" in the form the list shows; other
// text as it stands.
QString generalDateText(const QString& stored);

} // namespace vnk::viewer
