#include "publish/PageTemplateChoice.h"

#include "platform/Database.h"

namespace vnk {

namespace {

// The TmpPageID of the category row with exactly this code; false when the
// code has no row.
bool templateIdOfRow(Database& db, const QString& code, QString* id)
{
    Recordset rs = db.query(QStringLiteral("SELECT TmpPageID FROM tblCategory WHERE ClassID = ? LIMIT 1"), {code});
    if (rs.eof())
        return false;
    *id = rs.field(0).toString();
    return true;
}

} // namespace

QString GetPageTemplate(Database& db, const QString& code, const QString& builtInTemplate)
{
    QString id;
    // The category's own row decides, even when it names no template; only a
    // code without a row asks its ancestors, nearest first.
    bool found = templateIdOfRow(db, code, &id);
    for (qsizetype len = code.size() - 2; !found && len >= 2; len -= 2)
        found = templateIdOfRow(db, code.left(len), &id);
    if (id.isEmpty())
        return builtInTemplate;
    const QString stored =
        db.scalar(QStringLiteral("SELECT TmpCode FROM tblTemplate WHERE CAST(TmpID AS TEXT) = ? LIMIT 1"), {id}).toString();
    return stored.isEmpty() ? builtInTemplate : stored;
}

} // namespace vnk
