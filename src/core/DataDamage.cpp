/*
 * Holds the warning for a project database that was read only in part, and shows it as a critical
 * box.
 */
#include "core/DataDamage.h"

#include "platform/Forms.h"


namespace vnk {

QString DatabaseDamageMessage()
{
    return QStringLiteral("项目数据库已损坏，无法完整读取，列出的内容可能不全。\n"
                          "请在“项目管理 → 数据库管理”中备份现有文件，然后修复数据库。");
}

void ReportDatabaseDamage(QWidget* parent)
{
    MsgBox(DatabaseDamageMessage(), vbCritical, {}, parent);
}

} // namespace vnk
