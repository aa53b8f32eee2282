#include "common/DataDamage.h"

#include "platform/Database.h"
#include "platform/Forms.h"

#include <QCoreApplication>
#include <QTimer>

namespace vnk {

namespace {
bool g_reported = false;

void showOnce(const QString& text, QWidget* parent)
{
    if (g_reported)
        return;
    g_reported = true;
    MsgBox(text, vbCritical, {}, parent);
    // Queued only now: a message box's own event loop must not end the
    // turn of the reads that failed together.
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [] { g_reported = false; });
    else
        g_reported = false;
}
} // namespace

QString DatabaseDamageMessage()
{
    return QStringLiteral("项目数据库已损坏，无法完整读取，列出的内容可能不全。\n"
                          "请在“项目管理 → 数据库管理”中备份现有文件，然后修复数据库。");
}

void ReportDatabaseDamage(QWidget* parent)
{
    showOnce(DatabaseDamageMessage(), parent);
}

void ReportReadFailure(const QString& error, bool damaged, QWidget* parent)
{
    if (damaged)
        showOnce(DatabaseDamageMessage(), parent);
    else
        showOnce(QStringLiteral("读取项目数据库时出错，列出的内容可能不全：\n") + error, parent);
}

void ReportReadFailure(const Recordset& rs, QWidget* parent)
{
    if (rs.failed())
        ReportReadFailure(rs.lastError(), rs.damaged(), parent);
}

} // namespace vnk
