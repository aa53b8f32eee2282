/*
 * Reads and writes tblTemplate rows for the template manager. listTemplates and templateById both
 * map rows through rowOf, and templateById also adds the TmpCode column. saveTemplate checks the
 * editor's fields, then either inserts a row under a fresh TmpID from newTmpId or updates the
 * lowest-ID row holding the given TmpID. applyTemplate looks a template up by ID and records its
 * TmpID on a category through setCategoryTemplate, choosing the page or content slot from the
 * stored mode.
 */
#include "catalog/templates/TemplateStore.h"

#include "catalog/CatalogStore.h"
#include "platform/Database.h"

#include <QRandomGenerator>

namespace vnk {

QString templateModeText(int mode)
{
    if (mode == 1)
        return QStringLiteral("页面模板");
    if (mode == 2)
        return QStringLiteral("内容模板");
    return {};
}

int templateModeOf(const QString& text)
{
    // Any text other than the page caption, empty included, gives 2, so a save with an unknown
    // mode text stores a content template.
    return text == QStringLiteral("页面模板") ? 1 : 2;
}

namespace {
TemplateRow rowOf(const Recordset& rs)
{
    // Fills every column except TmpCode, which listTemplates does not select.
    TemplateRow t;
    t.id = rs.field("ID").toLongLong();
    t.tmpId = rs.text("TmpID");
    t.mode = rs.field("tmpMode").toInt();
    t.name = rs.text("TmpName");
    t.designer = rs.text("Designer");
    t.description = rs.text("Description");
    t.timeCreate = rs.text("TimeCreate");
    t.timeEdit = rs.text("TimeEdit");
    return t;
}
} // namespace

QList<TemplateRow> listTemplates(Database& db)
{
    QList<TemplateRow> out;
    Recordset rs = db.query(QStringLiteral("SELECT ID, TmpID, tmpMode, TmpName, Designer, Description, TimeCreate, "
                                           "TimeEdit FROM tblTemplate ORDER BY ID"));
    // A recordset that did not open gives an empty list, not an error.
    for (; rs.isOpen() && !rs.eof(); rs.moveNext())
        out << rowOf(rs);
    return out;
}

std::optional<TemplateRow> templateById(Database& db, qint64 id)
{
    Recordset rs = db.query(QStringLiteral("SELECT * FROM tblTemplate WHERE ID = ?"), {id});
    if (!rs.isOpen() || rs.eof())
        return std::nullopt;
    TemplateRow t = rowOf(rs);
    t.code = rs.text("TmpCode");
    return t;
}

void ensureTemplateKeys(Database& db)
{
    // Rows that already share an id keep working (the first is edited); the
    // index then waits until they are told apart.
    db.execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_tblTemplate_TmpID ON tblTemplate (TmpID)"));
}

QString newTmpId(Database& db)
{
    while (true) {
        QString id;
        // Six random decimal digits, e.g. "042917"; leading zeros stay because the id is text. The
        // loop draws again until no row holds the id.
        for (int i = 0; i < 6; ++i)
            id += QChar(u'0' + QRandomGenerator::global()->bounded(10));
        if (!db.scalar(QStringLiteral("SELECT 1 FROM tblTemplate WHERE TmpID = ?"), {id}).isValid())
            return id;
    }
}

TemplateSave saveTemplate(Database& db, const TemplateFields& f, const QString& now)
{
    TemplateSave r;
    // Code is checked before name, so an empty template with no name reports only the empty-code
    // message.
    if (f.code.isEmpty()) {
        r.message = QStringLiteral("无法保存空模板");
        return r;
    }
    if (f.name.isEmpty()) {
        r.message = QStringLiteral("请输模板名称");
        return r;
    }
    if (f.tmpId.isEmpty()) {
        r.tmpId = newTmpId(db);
        // Name, designer and description are cut to 100 characters; TimeCreate and TimeEdit both
        // take now.
        r.ok = db.execute(QStringLiteral("INSERT INTO tblTemplate (TmpID, tmpMode, TmpCode, TmpName, Designer, "
                                         "Description, TimeCreate, TimeEdit) VALUES (?,?,?,?,?,?,?,?)"),
                          {r.tmpId, templateModeOf(f.modeText), f.code, f.name.left(100), f.designer.left(100),
                           f.description.left(100), now, now});
    } else {
        r.tmpId = f.tmpId;
        // With several rows sharing the TmpID, ORDER BY ID LIMIT 1 makes the lowest ID the one
        // updated.
        const QVariant id = db.scalar(QStringLiteral("SELECT ID FROM tblTemplate WHERE TmpID = ? ORDER BY ID LIMIT 1"),
                                      {f.tmpId});
        if (!id.isValid()) {
            r.message = QStringLiteral("模板已不存在，没有保存。");
            return r;
        }
        r.ok = db.execute(QStringLiteral("UPDATE tblTemplate SET TmpCode = ?, TmpName = ?, Description = ?, "
                                         "TimeEdit = ? WHERE ID = ?"),
                          {f.code, f.name.left(100), f.description.left(100), now, id});
    }
    if (!r.ok)
        r.message = QStringLiteral("模板没有保存：") + db.lastError();
    return r;
}

bool deleteTemplate(Database& db, qint64 id)
{
    // Requiring changes() == 1 makes an ID with no row a failure, even though the DELETE itself
    // succeeds.
    return db.execute(QStringLiteral("DELETE FROM tblTemplate WHERE ID = ?"), {id}) && db.changes() == 1;
}

QString applyTemplate(Database& db, const QString& code, const QString& nodeText, qint64 id)
{
    // A category code shorter than two characters is refused before any lookup.
    if (code.size() < 2)
        return {};
    const std::optional<TemplateRow> t = templateById(db, id);
    // A template whose stored mode is neither 1 nor 2 is not applied, and the result is empty.
    if (!t || (t->mode != 1 && t->mode != 2))
        return {};
    const TemplateKind kind = t->mode == 1 ? TemplateKind::Page : TemplateKind::Content;
    if (!setCategoryTemplate(db, code, kind, t->tmpId))
        return {};
    return QStringLiteral("已将 ") + templateModeText(t->mode) + QStringLiteral(": ") + t->name
           + QStringLiteral(" 应用于：") + nodeText;
}

} // namespace vnk
