#include "catalog/ListQueries.h"

#include "catalog/CategoryCodes.h"
#include "platform/DateText.h"

namespace vnk {

namespace {
QString limitClause(int lstNumber)
{
    return lstNumber < 1 ? QString() : QStringLiteral(" LIMIT %1").arg(lstNumber);
}
} // namespace

SqlQuery categoryListQuery(const QString& lastNode, const QString& selectedCode, bool excludeSubclass, int lstNumber)
{
    SqlQuery q;
    const QString select = QStringLiteral("SELECT ") + kListFields + QStringLiteral(" FROM tblMain WHERE ");
    const QString byBookmark = QStringLiteral(" ORDER BY BookMark, ID DESC");
    if (lastNode.isEmpty()) {
        // Every record whose code sorts before "99": all but the recycle bin.
        q.sql = select + QStringLiteral("ClassID < ?") + byBookmark + limitClause(lstNumber);
        q.params << kRecycleCode;
    } else if (lastNode == kTransferCode) {
        q.sql = select + QStringLiteral("ClassID = ? ORDER BY ID DESC") + limitClause(lstNumber);
        q.params << kTransferCode;
    } else if (lastNode == kRecycleCode) {
        q.sql = select + QStringLiteral("ClassID = ? ORDER BY ID DESC");
        q.params << kRecycleCode;
    } else if (excludeSubclass) {
        q.sql = select + QStringLiteral("ClassID = ?") + byBookmark + limitClause(lstNumber);
        q.params << selectedCode;
    } else {
        // An empty selected code would widen the list to everything: list
        // nothing in its place (the tree always has a selection here).
        if (selectedCode.isEmpty()) {
            q.sql = select + QStringLiteral("0");
            return q;
        }
        q.sql = select + subtreeCondition(selectedCode, q.params) + byBookmark + limitClause(lstNumber);
    }
    return q;
}

QString listTimeText(const QString& stored)
{
    // The stored form "yyyy-MM-dd HH:mm:ss" needs only cutting; parsing
    // every row would cost more than the query on long lists.
    if (stored.size() == 19 && stored.at(4) == QLatin1Char('-') && stored.at(10) == QLatin1Char(' ')
        && stored.at(13) == QLatin1Char(':'))
        return stored.mid(2, 14);
    const QDateTime t = parseDateTimeText(stored);
    if (!t.isValid())
        return stored;
    return t.toString(QStringLiteral("yy-MM-dd HH:mm"));
}

} // namespace vnk
