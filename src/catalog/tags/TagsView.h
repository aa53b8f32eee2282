#pragma once
// The tags page of the left tab strip (list lvTags): every keyword of the
// open project with its count, sorted by either column, and a click lists
// the records that carry the clicked tag.
#include "catalog/tags/TagList.h"

#include <QIcon>
#include <QTreeWidget>

namespace vnk {

class TagsView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TagsView(QWidget* parent = nullptr);

    // Pictures 16 (a tag) and 17 (the tag clicked last).
    void setTagIcons(const QIcon& tag, const QIcon& clicked);

    // Fills the list from tblMain.Keywords of CurrentDB (only in the mode
    // view mode); the count goes to status panel 1 as "TAGs: n".
    void Fill_TagList();
    // Opening another project empties the list; it is filled again when shown.
    void clearTags();
    int rowCount() const { return topLevelItemCount(); }
    QVector<TagRow> rows() const;

    // A click on header headerIndex (1-based): sorts by that column.
    void ColumnClick(int headerIndex);
    // A click on the list: lists the records of the selected tag.
    void lvTags_Click();

signals:
    void statusText(const QString& text);     // status bar panel 1
    void selectFirstTab();                    // SelectedTab = 1 of the left tab strip
    void listByTag(const QString& tag);       // Fill_ListView(0, tag)

private:
    void setPicture(QTreeWidgetItem* item, int picture);
    void showRows(const QVector<TagRow>& rows);

    TagSort m_sort;
    QStringList m_captions;
    QIcon m_tagIcon;
    QIcon m_clickedIcon;
};

} // namespace vnk
