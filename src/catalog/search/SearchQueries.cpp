#include "catalog/search/SearchQueries.h"

#include "catalog/search/Translate.h"
#include "core/RunState.h"
#include "platform/DateText.h"

namespace vnk {

namespace {

// The list reads these seven fields, as the category listings do; the
// record's content is never read for the list.
const QString kListColumns = QStringLiteral("ID,ClassID,Title,TimeEdit,TimeCreate,IncludeImage,BookMark");

// The category with its sub-categories: a prefix comparison of codes, with
// the code bound as a value. An empty code (the project root) takes all.
const QString kSubtree = QStringLiteral("substr([ClassID], 1, length(?)) = ?");

} // namespace

QString SearchFieldName(int comFieldsIndex)
{
    switch (comFieldsIndex) {
    case 1: return QStringLiteral("Content");
    case 2: return QStringLiteral("Author");
    case 3: return QStringLiteral("Keywords");
    default: return QStringLiteral("Title");
    }
}

QString PageSearchFieldName(const QString& value)
{
    if (value == QLatin1String("content") || value == QLatin1String("keywords"))
        return value;
    return QStringLiteral("title");
}

ListQuery SearchListQuery(const QString& searchText, const QString& field, int scope, const QString& lastNode,
                          int lstNumber)
{
    ListQuery q;
    const SearchCondition c = translateChecked(searchText, field);
    if (!c.ok()) {
        q.error = c.error;
        return q;
    }
    if (scope == ScopeAllCategories) {
        q.sql = QStringLiteral("SELECT ") + kListColumns + QStringLiteral(" FROM tblMain WHERE [ClassID] LIKE '*' and  (")
            + c.text + QStringLiteral(") order by ID DESC");
        return q;
    }
    q.sql = QStringLiteral("SELECT ") + kListColumns + QStringLiteral(" FROM tblMain WHERE ") + kSubtree
        + QStringLiteral(" and  (") + c.text + QStringLiteral(") order by ID DESC");
    q.params = {lastNode, lastNode};
    if (lstNumber >= 1)
        q.sql += QStringLiteral(" LIMIT %1").arg(lstNumber);
    return q;
}

ListQuery TagListQuery(const QString& tag)
{
    ListQuery q;
    const SearchCondition c = translateChecked(tag, QStringLiteral("KeyWords"));
    if (!c.ok()) {
        q.error = c.error;
        return q;
    }
    q.sql = QStringLiteral("SELECT ") + kListColumns + QStringLiteral(" FROM tblMain WHERE  (") + c.text
        + QStringLiteral(") order by ID DESC");
    return q;
}

ListQuery BookmarkListQuery(int index, const QString& lastNode)
{
    // Yes is stored as -1. The first two characters of the code compared with
    // "99" as texts leave the recycle bin out and take the transfer category in.
    ListQuery q;
    q.sql = QStringLiteral("SELECT ") + kListColumns + QStringLiteral(" FROM tblMain WHERE ");
    if (index == 0) {
        q.sql += kSubtree + QStringLiteral(" and ");
        q.params = {lastNode, lastNode};
    }
    q.sql += QStringLiteral("[BookMark] = -1 and substr(ClassID, 1, 2) < '99' order by Title COLLATE NOCASE");
    return q;
}

QString ListDateText(const QString& storedDateTime)
{
    const QDateTime t = parseDateTimeText(storedDateTime);
    return t.isValid() ? t.toString(QStringLiteral("yy-MM-dd HH:mm")) : QString();
}

ListFill RunListQuery(const ListQuery& query, ListItemStyle style)
{
    ListFill fill;
    if (!query.error.isEmpty()) {
        fill.error = query.error;
        return fill;
    }
    if (!CurrentDB.isOpen()) {
        fill.error = QStringLiteral("没有打开的项目数据库！");
        return fill;
    }
    CurrentRS = CurrentDB.query(query.sql, query.params);
    if (!CurrentRS.isOpen()) {
        fill.error = QStringLiteral("检索失败：") + CurrentRS.lastError();
        return fill;
    }
    for (; !CurrentRS.eof(); CurrentRS.moveNext()) {
        ListItemData item;
        const QString title = CurrentRS.text(QStringLiteral("Title"));
        const bool bookmarked = CurrentRS.field(QStringLiteral("BookMark")).toLongLong() != 0;
        item.key = QStringLiteral("ID") + CurrentRS.text(QStringLiteral("ID"));
        item.text = title;
        item.blue = bookmarked;
        switch (style) {
        case ListItemStyle::Record:
            item.smallIcon = bookmarked ? 11 : 10;
            item.toolTip = title;
            item.dateText = ListDateText(CurrentRS.text(QStringLiteral("TimeEdit")));
            break;
        case ListItemStyle::PageSearch:
            item.smallIcon = bookmarked ? 11 : 10;
            item.toolTip = QStringLiteral("Here's the tooltip for ") + title;
            break;
        case ListItemStyle::Bookmark:
            item.largeIcon = 11;
            item.smallIcon = bookmarked ? 11 : 10;
            item.dateText = ListDateText(CurrentRS.text(QStringLiteral("TimeEdit")));
            break;
        }
        fill.items.push_back(item);
    }
    if (!CurrentRS.lastError().isEmpty()) {
        // A step failed part way: show nothing rather than a part of the rows.
        fill.error = QStringLiteral("检索失败：") + CurrentRS.lastError();
        fill.items.clear();
    }
    fill.rowCount = fill.items.size();
    return fill;
}

ListFill SearchRecords(const QString& searchText, const QString& field, int scope, const QString& lastNode,
                       int lstNumber)
{
    return RunListQuery(SearchListQuery(searchText, field, scope, lastNode, lstNumber), ListItemStyle::Record);
}

ListFill TagRecords(const QString& tag)
{
    return RunListQuery(TagListQuery(tag), ListItemStyle::Record);
}

ListFill BookmarkRecords(int index)
{
    if (SysSettings.LastProject.isEmpty())
        return {};
    return RunListQuery(BookmarkListQuery(index, SysSettings.LastNode), ListItemStyle::Bookmark);
}

QString SumStatusText(qint64 listed)
{
    return QStringLiteral("Sum: %1 / %2").arg(listed).arg(RecordTotal);
}

} // namespace vnk
