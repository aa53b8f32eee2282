#include "catalog/search/SearchQueries.h"
#include <QThread>
#include <QProgressDialog>
#include <QEventLoop>

#include "common/EscapeKana.h"
#include "common/search/Translate.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "platform/Database.h"
#include "platform/DateText.h"
#include "platform/Forms.h"

namespace vnk {

namespace {

// The list reads these seven fields, as the category listings do; the
// record's content is never read for the list.
const QString kListColumns = QStringLiteral("ID,Title,TimeEdit,BookMark");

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
        // The whole project, the recycle bin included: every record has a code.
        q.sql = QStringLiteral("SELECT ") + kListColumns + QStringLiteral(" FROM tblMain WHERE  (")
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
    // A tag is literal text: its "*", "?", "#" and "[" must not act as
    // wildcards, or the tag "C#" would list "C1" and not itself.
    QString literal;
    for (QChar ch : tag) {
        if (ch == QLatin1Char('*') || ch == QLatin1Char('?') || ch == QLatin1Char('#') || ch == QLatin1Char('['))
            literal += QLatin1Char('[') + ch + QLatin1Char(']');
        else
            literal += ch;
    }
    ListQuery q;
    const SearchCondition c = translateChecked(literal, QStringLiteral("KeyWords"));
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

QString ListItemData::key() const
{
    return QStringLiteral("ID") + QString::number(id);
}

QString ListItemData::text() const
{
    return title.contains(QLatin1String("Jn")) ? EscapeKana(title, false) : title;
}

QString ListItemData::dateText() const
{
    return style == ListItemStyle::PageSearch ? QString() : listDateText(timeEdit);
}

QString ListItemData::toolTip() const
{
    switch (style) {
    case ListItemStyle::Record: return text();
    case ListItemStyle::PageSearch: return QStringLiteral("Here's the tooltip for ") + text();
    case ListItemStyle::Bookmark: break;
    }
    return {};
}

int ListItemData::largeIcon() const
{
    return style == ListItemStyle::Bookmark ? 11 : 10;
}

int ListItemData::smallIcon() const
{
    return bookmarked ? 11 : 10;
}

namespace {

// The rows of a listing's recordset as items; nothing when a step failed.
ListFill readListRows(Recordset& rs, ListItemStyle style)
{
    ListFill fill;
    if (!rs.isOpen()) {
        fill.error = QStringLiteral("检索失败：") + rs.lastError();
        return fill;
    }
    const int idColumn = rs.fieldIndex(QStringLiteral("ID"));
    const int titleColumn = rs.fieldIndex(QStringLiteral("Title"));
    const int timeColumn = rs.fieldIndex(QStringLiteral("TimeEdit"));
    const int bookmarkColumn = rs.fieldIndex(QStringLiteral("BookMark"));
    for (; !rs.eof(); rs.moveNext()) {
        ListItemData item;
        item.id = rs.field(idColumn).toLongLong();
        item.title = rs.field(titleColumn).toString();
        item.timeEdit = rs.field(timeColumn).toString();
        item.bookmarked = rs.field(bookmarkColumn).toLongLong() != 0;
        item.style = style;
        fill.items.push_back(std::move(item));
    }
    if (!rs.lastError().isEmpty()) {
        // A step failed part way: show nothing rather than a part of the rows.
        fill.error = QStringLiteral("检索失败：") + rs.lastError();
        fill.items.clear();
    }
    fill.rowCount = fill.items.size();
    return fill;
}

bool refusedBeforeRunning(const ListQuery& query, ListFill& fill)
{
    if (!query.error.isEmpty())
        fill.error = query.error;
    else if (!CurrentDB.isOpen())
        fill.error = QStringLiteral("没有打开的项目数据库！");
    return !fill.error.isEmpty();
}

int& progressDelay()
{
    static int ms = 400;
    return ms;
}

} // namespace

ListFill RunListQuery(const ListQuery& query, ListItemStyle style)
{
    ListFill fill;
    if (refusedBeforeRunning(query, fill))
        return fill;
    CurrentRS = CurrentDB.query(query.sql, query.params);
    return readListRows(CurrentRS, style);
}

void setListProgressDelay(int milliseconds)
{
    progressDelay() = milliseconds;
}

ListFill RunListQueryWithProgress(const ListQuery& query, ListItemStyle style, QWidget* parent)
{
    ListFill fill;
    if (refusedBeforeRunning(query, fill))
        return fill;
    // The rows are read on a thread of their own, over a connection of its
    // own; meanwhile the window paints and a busy box says that it works.
    const QString path = CurrentDB.path();
    QThread* reader = QThread::create([&fill, &query, path, style] {
        Database db;
        if (!db.open(path, Database::Mode::ReadOnly)) {
            fill.error = QStringLiteral("检索失败：") + db.lastError();
            return;
        }
        Recordset rs = db.query(query.sql, query.params);
        fill = readListRows(rs, style);
        rs.close();
        db.close();
    });
    QEventLoop wait;
    QObject::connect(reader, &QThread::finished, &wait, &QEventLoop::quit);
    QProgressDialog box(QStringLiteral("正在检索，请稍候……"), QString(), 0, 0, parent);
    box.setObjectName(QStringLiteral("frmListProgress"));
    box.setWindowTitle(ProgramTitle());
    box.setWindowModality(Qt::WindowModal); // the window paints but takes no clicks meanwhile
    box.setMinimumDuration(progressDelay());
    box.setAutoClose(false);
    box.setAutoReset(false);
    if (progressDelay() == 0)
        box.show();
    else
        box.setValue(0); // starts the box's own timer
    reader->start();
    if (!reader->isFinished())
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    reader->wait();
    delete reader;
    box.close();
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
