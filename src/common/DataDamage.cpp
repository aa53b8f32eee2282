#include "common/DataDamage.h"

#include "platform/Database.h"
#include "platform/FileNames.h"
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

QString DatabaseDamageMessage(DamagedData data)
{
    if (data == DamagedData::Disk)
        return QStringLiteral("光盘数据库已损坏，无法完整读取，其中的内容不能列出。\n"
                              "请使用完好的光盘，或重新复制光盘文件夹。");
    return QStringLiteral("项目数据库已损坏，无法完整读取，列出的内容可能不全。\n"
                          "请在“项目管理 → 数据库管理”中备份现有文件，然后修复数据库。");
}

void ReportDatabaseDamage(QWidget* parent, DamagedData data)
{
    showOnce(DatabaseDamageMessage(data), parent);
}

namespace {
// A table or column the program reads is missing: the file was replaced
// under the program by another database, or never was one of ours. Said in
// our words; the engine's own are English.
QString missingPartMessage(const QString& error, DamagedData data)
{
    const auto missing = MissingDbPartIn(error);
    if (!missing)
        return {};
    const bool isTable = missing->table;
    const QString& name = missing->name;
    const QString what = data == DamagedData::Disk ? QStringLiteral("光盘数据库") : QStringLiteral("项目数据库");
    return QStringLiteral("%1中缺少%2 %3：数据库文件可能已被替换，或不是本程序的数据库。\n%4")
        .arg(what, isTable ? QStringLiteral("资料表") : QStringLiteral("字段"), name,
             data == DamagedData::Disk ? QStringLiteral("请关闭本程序，重新打开光盘。")
                                       : QStringLiteral("请重新打开项目。"));
}
} // namespace

QString ReadFailureMessage(const QString& error, bool damaged, DamagedData data)
{
    if (damaged)
        return DatabaseDamageMessage(data);
    const QString missing = missingPartMessage(error, data);
    if (!missing.isEmpty())
        return missing;
    if (data == DamagedData::Disk)
        return QStringLiteral("读取光盘数据库时出错：\n") + error;
    return QStringLiteral("读取项目数据库时出错，列出的内容可能不全：\n") + error;
}

void ReportReadFailure(const QString& error, bool damaged, QWidget* parent, DamagedData data)
{
    showOnce(ReadFailureMessage(error, damaged, data), parent);
}

void ReportReadFailure(const Recordset& rs, QWidget* parent, DamagedData data)
{
    if (rs.failed())
        ReportReadFailure(rs.lastError(), rs.damaged(), parent, data);
}

} // namespace vnk
