/*
 * Shows the tag rows of the open database in a two-column list and reacts to clicks. Fill_TagList
 * reads every record's keywords and hands them to BuildTagRows. showRows then turns the rows into
 * items marked picture 16. A header click re-sorts the existing items through the TagSort kept
 * here. An item click marks that item 17, selects the first tab and asks for the records of its
 * tag.
 */
#include "catalog/tags/TagsView.h"

#include "core/RunState.h"
#include "platform/Forms.h"
#include "platform/SmallIcon.h"
#include "platform/PlainHeader.h"

#include <QHeaderView>
#include <QStyle>

namespace vnk {

// The picture number of a row (16 or 17), kept beside its icon.
static constexpr int kPictureRole = Qt::UserRole + 1;

// Header sections arrive 0-based and are passed on 1-based, the form ColumnClick and TagSort
// expect.
TagsView::TagsView(QWidget* parent)
    : QTreeWidget(parent)
    , m_captions{QStringLiteral("标签（TAGs）"), QStringLiteral("统计")}
{
    setObjectName(QStringLiteral("lvTags"));
    usePlainHeader(this);
    setRootIsDecorated(false);
    setColumnCount(2);
    setHeaderLabels(m_captions);
    setSortingEnabled(false); // rows are ordered by TagSort
    header()->setSectionsClickable(true);
    m_tagIcon = smallSizesOf(style()->standardIcon(QStyle::SP_FileIcon));
    m_clickedIcon = smallSizesOf(style()->standardIcon(QStyle::SP_DialogApplyButton));
    connect(header(), &QHeaderView::sectionClicked, this, [this](int section) { ColumnClick(section + 1); });
    connect(this, &QTreeWidget::itemClicked, this, [this] { lvTags_Click(); });
}

// Existing items take the new icons from the picture each stores; an item without one reads 0 and
// shows the tag icon.
void TagsView::setTagIcons(const QIcon& tag, const QIcon& clicked)
{
    m_tagIcon = tag;
    m_clickedIcon = clicked;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        setPicture(item, item->data(0, kPictureRole).toInt());
    }
}

// Any picture other than 17 shows the plain tag icon.
void TagsView::setPicture(QTreeWidgetItem* item, int picture)
{
    item->setData(0, kPictureRole, picture);
    item->setIcon(0, picture == 17 ? m_clickedIcon : m_tagIcon);
}

void TagsView::clearTags()
{
    clear();
}

QVector<TagRow> TagsView::rows() const
{
    QVector<TagRow> out;
    for (int i = 0; i < topLevelItemCount(); ++i)
        out.push_back({topLevelItem(i)->text(0), topLevelItem(i)->text(1).toLongLong()});
    return out;
}

void TagsView::showRows(const QVector<TagRow>& rows)
{
    clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const TagRow& r : rows) {
        auto* item = new QTreeWidgetItem({r.tag, QString::number(r.count)});
        setPicture(item, 16);
        items.append(item);
    }
    addTopLevelItems(items);
}

void TagsView::Fill_TagList()
{
    // Outside view mode, without an open database, or when the table has no rows, the list and
    // status text stay as they were.
    if (SysMode != EditMode::View || !CurrentDB.isOpen())
        return;
    DoEvents();
    // Records come in ID order, the order in which BuildTagRows finds each tag's last occurrence.
    CurrentRS = CurrentDB.query(QStringLiteral("SELECT Keywords FROM tblMain ORDER BY ID"));
    if (!CurrentRS.isOpen() || CurrentRS.eof())
        return;
    QStringList keywords;
    for (; !CurrentRS.eof(); CurrentRS.moveNext())
        keywords.append(CurrentRS.text(QStringLiteral("Keywords")));
    DoEvents();
    showRows(BuildTagRows(keywords));
    emit statusText(QStringLiteral("TAGs: %1").arg(rowCount()));
}

void TagsView::ColumnClick(int headerIndex)
{
    if (headerIndex < 1 || headerIndex > m_captions.size())
        return;
    m_sort.columnClick(headerIndex);
    // Rows carry their picture through the sort.
    QList<QTreeWidgetItem*> items;
    // takeTopLevelItem hands each item to this list until addTopLevelItems gives them back.
    while (topLevelItemCount() > 0)
        items.append(takeTopLevelItem(0));
    // Each comparison reads the count back from the item's text.
    auto rowOf = [](const QTreeWidgetItem* item) { return TagRow{item->text(0), item->text(1).toLongLong()}; };
    std::stable_sort(items.begin(), items.end(), [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return m_sort.before(rowOf(a), rowOf(b));
    });
    addTopLevelItems(items);
    headerItem()->setText(m_sort.column(), m_sort.headerText(m_captions.value(m_sort.column())));
}

void TagsView::lvTags_Click()
{
    if (topLevelItemCount() == 0)
        return;
    // Every row goes back to 16 first, so at most one shows 17. With no current item nothing is
    // emitted.
    for (int i = 0; i < topLevelItemCount(); ++i)
        setPicture(topLevelItem(i), 16);
    QTreeWidgetItem* selected = currentItem();
    if (!selected)
        return;
    setPicture(selected, 17);
    emit selectFirstTab();
    emit listByTag(selected->text(0));
}

} // namespace vnk
