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

QString idsOnly(const QString& listSql)
{
    const qsizetype from = listSql.indexOf(QLatin1String(" FROM tblMain"), 0, Qt::CaseInsensitive);
    return from < 0 ? listSql : QStringLiteral("SELECT ID") + listSql.mid(from);
}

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

} // namespace vnk
