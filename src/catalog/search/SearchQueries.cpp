#include "catalog/search/SearchQueries.h"
#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

#include "catalog/CategoryCodes.h"
#include "common/EscapeKana.h"
#include "common/search/Translate.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "platform/Database.h"
#include "platform/DateText.h"
#include "platform/Forms.h"
#include "platform/WaitBeside.h"

namespace vnk {

namespace {

// The list reads these seven fields, as the category listings do; the
// record's content is never read for the list.
const QString kListColumns = QStringLiteral("ID,Title,TimeEdit,BookMark");


// Fields that a list index holds beside the ID and the code (CreateListIndexes).
bool inListIndex(const QString& field)
{
    return field.compare(QLatin1String("Title"), Qt::CaseInsensitive) == 0
        || field.compare(QLatin1String("Keywords"), Qt::CaseInsensitive) == 0;
}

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

ListQuery SearchWhere(const QString& searchText, const QString& field, int scope, const QString& lastNode)
{
    ListQuery q;
    const SearchCondition c = translateChecked(searchText, field);
    if (!c.ok()) {
        q.error = c.error;
        return q;
    }
    // Scope 1 is the whole project, the recycle bin included: every record
    // has a code. Scope 0 is a range of codes, which the list indexes serve.
    q.sql = QStringLiteral(" (") + c.text + QStringLiteral(")");
    q.indexed = inListIndex(field);
    if (scope != ScopeAllCategories)
        q.sql = subtreeCondition(lastNode, q.params) + QStringLiteral(" and ") + q.sql;
    return q;
}

ListQuery SearchListQuery(const QString& searchText, const QString& field, int scope, const QString& lastNode,
                          int lstNumber)
{
    ListQuery q = SearchWhere(searchText, field, scope, lastNode);
    if (!q.error.isEmpty())
        return q;
    q.sql = QStringLiteral("SELECT ") + kListColumns + QStringLiteral(" FROM tblMain WHERE ") + q.sql
        + QStringLiteral(" order by ID DESC");
    if (scope != ScopeAllCategories && lstNumber >= 1)
        q.sql += QStringLiteral(" LIMIT %1").arg(lstNumber);
    return q;
}

ListQuery TagWhere(const QString& tag)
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
    q.sql = QStringLiteral(" (") + c.text + QStringLiteral(")");
    q.indexed = true;
    return q;
}

ListQuery TagListQuery(const QString& tag)
{
    ListQuery q = TagWhere(tag);
    if (q.error.isEmpty())
        q.sql = QStringLiteral("SELECT ") + kListColumns + QStringLiteral(" FROM tblMain WHERE ") + q.sql
            + QStringLiteral(" order by ID DESC");
    return q;
}

ListQuery BookmarkListQuery(int index, const QString& lastNode)
{
    // Yes is stored as -1. The first two characters of the code compared with
    // "99" as texts leave the recycle bin out and take the transfer category in.
    ListQuery q;
    q.sql = QStringLiteral("SELECT ") + kListColumns + QStringLiteral(" FROM tblMain WHERE ");
    if (index == 0)
        q.sql += subtreeCondition(lastNode, q.params) + QStringLiteral(" and ");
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

// How long a read may hold the window before it paints again with the busy
// pointer: too short for a user to see.
constexpr int kQuietWaitMs = 100;

int& progressDelay()
{
    static int ms = 1000;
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

namespace {

// Runs `read` on a thread of its own with a read-only connection of its own.
// A read that is not done within a moment lets the window paint meanwhile,
// with the busy pointer and no input; only one still running after the
// progress delay brings up a busy box. A quick search shows none of it and
// pays nothing for it. False, with the error, when the database could not
// be opened.
bool readBesideWindow(const std::function<void(Database&)>& read, QWidget* parent, QString* error)
{
    const QString path = CurrentDB.path();
    bool opened = true;
    QThread* reader = QThread::create([&] {
        Database db;
        if (!db.open(path, Database::Mode::ReadOnly)) {
            opened = false;
            *error = db.lastError();
            return;
        }
        read(db);
        db.close();
    });
    QEventLoop wait;
    QObject::connect(reader, &QThread::finished, &wait, &QEventLoop::quit);
    std::unique_ptr<QProgressDialog> box;
    const auto showBox = [&] {
        box = std::make_unique<QProgressDialog>(QStringLiteral("正在检索，请稍候……"), QString(), 0, 0, parent);
        box->setObjectName(QStringLiteral("frmListProgress"));
        box->setWindowTitle(ProgramTitle());
        box->setWindowModality(Qt::WindowModal); // the window paints but takes no clicks meanwhile
        box->setAutoClose(false);
        box->setAutoReset(false);
        box->setMinimumDuration(0);
        box->show();
    };
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, &wait, showBox);
    // Delay 0: the box is up before the read starts.
    const bool boxAtOnce = progressDelay() == 0;
    if (boxAtOnce)
        showBox();
    reader->start();
    // A short read is simply waited for: the window would not show it, and
    // painting it half-way or turning the pointer only costs time.
    if (boxAtOnce || !reader->wait(kQuietWaitMs)) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (!box)
            later.start(std::max(0, progressDelay() - kQuietWaitMs));
        if (!reader->isFinished())
            wait.exec(QEventLoop::ExcludeUserInputEvents);
        QApplication::restoreOverrideCursor();
    }
    reader->wait();
    delete reader;
    later.stop();
    if (box)
        endJobBox(*box);
    box.reset();
    return opened;
}

} // namespace

ListFill RunListQueryWithProgress(const ListQuery& query, ListItemStyle style, QWidget* parent)
{
    ListFill fill;
    if (refusedBeforeRunning(query, fill))
        return fill;
    QString error;
    if (!readBesideWindow(
            [&](Database& db) {
                Recordset rs = db.query(query.sql, query.params);
                fill = readListRows(rs, style);
                rs.close();
            },
            parent, &error))
        fill.error = QStringLiteral("检索失败：") + error;
    return fill;
}

void SortIdsDescending(std::vector<qint64>& ids)
{
    // An index scan gives the IDs in a few ordered runs: ascending from the
    // keywords' index, descending per bookmark state from the list order's.
    // Runs are merged in linear time; a sort of 100,000 IDs would cost more
    // than the search itself. Anything else is sorted.
    const auto begin = ids.begin();
    const auto end = ids.end();
    if (std::is_sorted(begin, end))
        std::reverse(begin, end);
    std::vector<decltype(ids.begin())> runStarts;
    for (auto it = begin; it != end; it = std::is_sorted_until(it, end, std::greater<qint64>())) {
        runStarts.push_back(it);
        if (runStarts.size() > 8) {
            std::sort(begin, end, std::greater<qint64>());
            return;
        }
    }
    for (size_t i = 1; i < runStarts.size(); ++i)
        std::inplace_merge(begin, runStarts[i], i + 1 < runStarts.size() ? runStarts[i + 1] : end, std::greater<qint64>());
}

namespace {

// A scan of every record reads the whole table, page after page, on one
// core. Where the machine has cores to spare, ranges of IDs are read side by
// side, each on a connection of its own, and their IDs joined in the order
// of the ranges: the same IDs, rising, as one scan gives them. Each ID is
// read by one range only, so even a commit between two ranges' reads can
// neither list a record twice nor lose one that both states hold.
constexpr qint64 kIdsPerPart = 4096;

int scanParts()
{
    // Two at least: on one core the second range costs a thread and little else.
    return std::clamp(QThread::idealThreadCount() / 2, 2, 4);
}

bool readIdsInParts(Database& db, const ListQuery& where, std::vector<qint64>& ids, QString* error)
{
    const QString sql = QStringLiteral("SELECT ID FROM tblMain WHERE ") + where.sql;
    const qint64 first = db.scalar(QStringLiteral("SELECT min(ID) FROM tblMain")).toLongLong();
    const qint64 last = db.scalar(QStringLiteral("SELECT max(ID) FROM tblMain")).toLongLong();
    const qint64 parts = std::min<qint64>(scanParts(), (last - first) / kIdsPerPart + 1);
    if (parts < 2) {
        if (db.readIntegers(sql, where.params, ids))
            return true;
        *error = db.lastError();
        return false;
    }
    // The first range is open below and the last above: whatever ID a row
    // has, one range reads it.
    const size_t n = static_cast<size_t>(parts);
    std::vector<qint64> bounds(n + 1);
    for (size_t i = 1; i < n; ++i)
        bounds[i] = first + (last - first + 1) * qint64(i) / parts;
    std::vector<std::vector<qint64>> found(n);
    std::vector<QString> errors(n);
    std::vector<char> failed(n, 0);
    const auto readPart = [&](Database& on, size_t i) {
        QString text = QStringLiteral("SELECT ID FROM tblMain WHERE (") + where.sql + QLatin1Char(')');
        QVariantList params = where.params;
        if (i > 0) {
            text += QStringLiteral(" AND ID >= ?");
            params << bounds[i];
        }
        if (i + 1 < n) {
            text += QStringLiteral(" AND ID < ?");
            params << bounds[i + 1];
        }
        if (!on.readIntegers(text, params, found[i])) {
            failed[i] = 1;
            errors[i] = on.lastError();
        }
    };
    std::vector<std::thread> others;
    for (size_t i = 1; i < found.size(); ++i)
        others.emplace_back([&, i] {
            Database part;
            if (!part.open(db.path(), Database::Mode::ReadOnly)) {
                failed[i] = 1;
                errors[i] = part.lastError();
                return;
            }
            readPart(part, i);
            part.close();
        });
    readPart(db, 0);
    for (std::thread& t : others)
        t.join();
    for (size_t i = 0; i < n; ++i)
        if (failed[i]) {
            *error = errors[i];
            return false;
        }
    for (const std::vector<qint64>& part : found)
        ids.insert(ids.end(), part.begin(), part.end());
    return true;
}

} // namespace

IdList FindIdsWithProgress(const ListQuery& where, int limit, QWidget* parent)
{
    IdList found;
    ListFill refused;
    if (refusedBeforeRunning(where, refused)) {
        found.error = refused.error;
        return found;
    }
    // No ORDER BY: without it SQLite reads the smallest index that holds the
    // searched column (the title's, the keywords') instead of every record
    // in ID order. The IDs are unique, so sorting them here gives the rows
    // and the order of "ORDER BY ID DESC [LIMIT n]".
    const QString sql = QStringLiteral("SELECT ID FROM tblMain WHERE ") + where.sql;
    QString error;
    bool read = false;
    // Room for every record at once: a search that finds them all does not
    // copy its IDs again and again as they come.
    found.ids.reserve(static_cast<size_t>(std::max<qint64>(0, RecordTotal)));
    const auto readIds = [&](Database& db) {
        read = db.readIntegers(sql, where.params, found.ids);
        if (!read)
            error = db.lastError();
    };
    if (where.indexed)
        readIds(CurrentDB); // an index scan: over before a thread and a connection would start
    else if (!readBesideWindow([&](Database& db) { read = readIdsInParts(db, where, found.ids, &error); }, parent, &error))
        read = false;
    if (!read) {
        found.ids.clear();
        found.error = QStringLiteral("检索失败：") + error;
        return found;
    }
    SortIdsDescending(found.ids);
    if (limit >= 1 && found.ids.size() > static_cast<size_t>(limit))
        found.ids.resize(static_cast<size_t>(limit));
    return found;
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
