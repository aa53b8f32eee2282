#include "catalog/CommandGuards.h"

#include "catalog/CategoryCodes.h"
#include "core/RunState.h"
#include "platform/Forms.h"

namespace vnk {

static bool recordsOnly(const QString& nodeKey)
{
    return nodeKey == kTransferKey || nodeKey == kRecycleKey;
}

bool CheckImportTarget(const QString& nodeKey)
{
    if (SysSettings.LastProject.isEmpty() || !CurrentDB.isOpen())
        return false;
    if (recordsOnly(nodeKey)) {
        MsgBox(QStringLiteral("导入目标无效！"), vbOKOnly);
        return false;
    }
    return true;
}

bool CheckExportSource(const QString& nodeKey)
{
    if (SysSettings.LastProject.isEmpty() || !CurrentDB.isOpen())
        return false;
    if (recordsOnly(nodeKey)) {
        MsgBox(QStringLiteral("导出源无效！"), vbExclamation);
        return false;
    }
    // The root takes every record, the transfer category and the recycle bin included.
    const QString code = codeOfKey(nodeKey);
    QVariantList params;
    QString sql = QStringLiteral("SELECT 1 FROM tblMain");
    if (!code.isEmpty()) {
        if (!isCategoryCode(code))
            return false;
        sql += QStringLiteral(" WHERE ") + subtreeCondition(code, params);
    }
    sql += QStringLiteral(" LIMIT 1");
    if (!CurrentDB.scalar(sql, params).isValid()) {
        MsgBox(QStringLiteral("空记录集，导出任务失败！"), vbInformation);
        return false;
    }
    return true;
}

} // namespace vnk
