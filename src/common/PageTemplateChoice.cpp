#include "common/PageTemplateChoice.h"

#include "platform/Database.h"

namespace vnk {

QString GetPageTemplate(Database& db, const QString& code, const QString& builtInTemplate)
{
    QString templateId;
    // The code itself, then its ancestors nearest first; the first code with
    // a category row decides, whatever its TmpPageID holds.
    for (QString c = code; !c.isEmpty(); c.chop(2)) {
        Recordset rs = db.query(QStringLiteral("SELECT TmpPageID FROM tblCategory WHERE ClassID = ? LIMIT 1"), {c});
        if (!rs.eof()) {
            templateId = rs.field(0).toString();
            break;
        }
        if (c.size() <= 2)
            break;
    }
    if (templateId.isEmpty())
        return builtInTemplate;
    const QString tmpCode =
        db.scalar(QStringLiteral("SELECT TmpCode FROM tblTemplate WHERE CAST(TmpID AS TEXT) = ? LIMIT 1"), {templateId})
            .toString();
    return tmpCode.isEmpty() ? builtInTemplate : tmpCode;
}

} // namespace vnk
