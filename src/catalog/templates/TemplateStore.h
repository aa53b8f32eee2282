#pragma once
// The project's page and content templates (tblTemplate) as the template
// manager reads and writes them. Plain functions, no widgets.
#include <QList>
#include <QString>
#include <optional>

namespace vnk {

class Database;

struct TemplateRow {
    qint64 id = 0;
    QString tmpId;
    int mode = 0;          // 1 page template, 2 content template
    QString code;          // TmpCode
    QString name;
    QString designer;
    QString description;
    QString timeCreate;
    QString timeEdit;
};

// "页面模板" for 1, "内容模板" for 2, "" otherwise; and back (2 for any other text).
QString templateModeText(int mode);
int templateModeOf(const QString& text);

// Every template in ID order (code left out).
QList<TemplateRow> listTemplates(Database& db);
std::optional<TemplateRow> templateById(Database& db, qint64 id);

// TmpIDs name one template each: the table gets a unique index when its rows
// allow one, and new ids are drawn until one is free.
void ensureTemplateKeys(Database& db);
QString newTmpId(Database& db);

// What the editor page holds of a template.
struct TemplateFields {
    QString tmpId;         // "" for a template not stored yet
    QString modeText;
    QString name;
    QString designer;
    QString description;
    QString code;
};
struct TemplateSave {
    bool ok = false;
    QString message;       // a refusal ("无法保存空模板", "请输模板名称") or a failure
    QString tmpId;         // the template's TmpID (a new one for a new template)
};
// A new template gets a new TmpID; a stored one gets its code, name,
// description and edit time (designer, mode and creation time stay).
TemplateSave saveTemplate(Database& db, const TemplateFields& fields, const QString& now);

bool deleteTemplate(Database& db, qint64 id);

// Assigns template `id` to the category `code` as its page or content
// template, by the template's own mode. The message to show, or "" when
// nothing was assigned (no category, no template).
QString applyTemplate(Database& db, const QString& code, const QString& nodeText, qint64 id);

} // namespace vnk
