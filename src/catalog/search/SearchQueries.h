#pragma once
// The record list's search, tag and bookmark listings: their queries and the
// list items they give. The main window (or the record list) puts the items
// into ListView; nothing here touches a widget.
#include <QMetaType>

class QWidget;
#include <QString>
#include <QVariantList>
#include <QVector>
#include <vector>

namespace vnk {

// How a listing shows its items.
enum class ListItemStyle {
    Record,     // date, tool tip = title, small icon 11 when bookmarked
    PageSearch, // no date, tool tip "Here's the tooltip for " + title
    Bookmark,   // date, no tool tip, large icon 11, small 11 when bookmarked
};

// One item of the record list: the row's values, shown as its listing wants.
// The display texts are made when asked for, so a long result costs only
// the reading of its rows.
struct ListItemData {
    qint64 id = 0;
    QString title;
    QString timeEdit; // as stored
    bool bookmarked = false;
    ListItemStyle style = ListItemStyle::Record;

    QString key() const;      // "ID" + the record's ID
    QString text() const;     // the title, its katakana tokens turned back
    QString dateText() const; // sub-item 1: "yy-MM-dd HH:mm", or empty
    QString toolTip() const;  // empty for none
    int largeIcon() const;    // picture of ImageList2
    int smallIcon() const;
    bool blue() const { return bookmarked; } // text colour &HFF0000
};

// The outcome of one listing. rowCount is what the status bar counts.
struct ListFill {
    QVector<ListItemData> items;
    qint64 rowCount = 0;
    QString error; // a refused expression or a database error; the list stays empty
    bool ok() const { return error.isEmpty(); }
};

// A query text with its bound values, or the reason it cannot run.
struct ListQuery {
    QString sql;
    QVariantList params;
    QString error;
    // The condition reads only a column that a list index holds (title,
    // keywords): it reads the index, not the records, quick at any size.
    bool indexed = false;
};

// Scope choices of the search bar (comClass).
enum SearchScope { ScopeCurrentCategory = 0, ScopeAllCategories = 1 };

// Field of the bar's field choice (comFields): 0 Title, 1 Content, 2 Author,
// 3 Keywords; anything else Title.
QString SearchFieldName(int comFieldsIndex);
// Field of the search page's choice: only "title", "content" and "keywords"
// are taken; anything else, or no choice, is "title".
QString PageSearchFieldName(const QString& value);

// The condition (after WHERE) of the search below, with its values; no order.
ListQuery SearchWhere(const QString& searchText, const QString& field, int scope, const QString& lastNode);
// The search: the condition of translate() for the text and field, within the
// category lastNode with its sub-categories (scope 0, at most lstNumber rows
// when it is 1 or more) or over the whole project, the recycle bin included
// (scope 1, no limit). Newest first.
ListQuery SearchListQuery(const QString& searchText, const QString& field, int scope, const QString& lastNode,
                          int lstNumber = 0);
// The condition (after WHERE) of the tag listing below, with its values.
ListQuery TagWhere(const QString& tag);
// The records whose keywords hold the tag (as literal text, wildcards
// included), over the whole project. Newest first.
ListQuery TagListQuery(const QString& tag);
// The bookmarked records of the category lastNode with its sub-categories
// (index 0) or of every category (index 1), the recycle bin left out, in the
// order of their titles.
ListQuery BookmarkListQuery(int index, const QString& lastNode);

// Runs the query on CurrentDB, points CurrentRS at it and reads its rows into
// items. The recordset is left after its last row, as a fill leaves it.
ListFill RunListQuery(const ListQuery& query, ListItemStyle style);

// The same, reading the rows on a thread with a connection of its own: for a
// search over every record's content. The window keeps painting with the
// busy pointer, a busy box shows only once the reading takes longer than a
// second (setListProgressDelay; 0 shows it at once), and input waits.
// CurrentRS is not touched.
ListFill RunListQueryWithProgress(const ListQuery& query, ListItemStyle style, QWidget* parent = nullptr);
void setListProgressDelay(int milliseconds);

// The IDs of the records a condition (SearchWhere, TagWhere) finds, newest
// first, at most `limit` of them when it is 1 or more. An indexed condition
// is read at once on CurrentDB; any other beside the window, as
// RunListQueryWithProgress reads. Nothing but the error when a read failed.
struct IdList {
    std::vector<qint64> ids;
    QString error;
    bool ok() const { return error.isEmpty(); }
};
// Sorts record IDs from the highest down, fast when they come in a few
// ordered runs (as an index scan gives them).
void SortIdsDescending(std::vector<qint64>& ids);
IdList FindIdsWithProgress(const ListQuery& where, int limit, QWidget* parent = nullptr);
// The bar's search as the record list runs it (Record style).
ListFill SearchRecords(const QString& searchText, const QString& field, int scope, const QString& lastNode,
                       int lstNumber = 0);
// The tag listing (Record style).
ListFill TagRecords(const QString& tag);
// The bookmark lists of the View menu (View_Bookmark_Click): index 0 the
// current category (SysSettings.LastNode) with its sub-categories, 1 all
// categories. Nothing when no project is open. The caller empties the list,
// adds the items and, when rowCount is 1 or more, shows SumStatusText.
ListFill BookmarkRecords(int index);

// "Sum: " + the number listed + " / " + the record total of the open project.
QString SumStatusText(qint64 listed);

} // namespace vnk

Q_DECLARE_METATYPE(vnk::ListFill)
