/*
 * Guards the import and export windows: each check needs an open project, then turns a bad tree
 * node key away with a message box. The import check takes its wording from ImportTargetProblem,
 * which also confirms in tblCategory that a category node still exists. The export check refuses
 * the transfer category and recycle bin, then asks tblMain for one record in the node's subtree,
 * or anywhere for the root.
 */
#include "catalog/CommandGuards.h"

#include "catalog/CategoryCodes.h"
#include "core/RunState.h"
#include "platform/Forms.h"

namespace vnk {

static bool recordsOnly(const QString& nodeKey)
{
    return nodeKey == kTransferKey || nodeKey == kRecycleKey;
}

QString ImportTargetProblem(const QString& nodeKey)
{
    if (nodeKey.isEmpty())
        return QStringLiteral("没有选中分类：请先在分类树中选中导入的目标分类。");
    if (nodeKey == kTransferKey)
        return QStringLiteral("中转站中不能建立分类：请选中其他分类作为导入目标。");
    if (nodeKey == kRecycleKey)
        return QStringLiteral("回收站中不能导入数据：请选中其他分类作为导入目标。");
    // The root needs no lookup and is always accepted.
    if (nodeKey == kRootKey)
        return {};
    // The tree may still show a category that is no longer in the project.
    const QString code = codeOfKey(nodeKey);
    if (!isCategoryCode(code)
        || !CurrentDB.scalar(QStringLiteral("SELECT 1 FROM tblCategory WHERE ClassID = ? LIMIT 1"), {code}).isValid())
        return QStringLiteral("所选分类已不在项目中：请重新选中导入的目标分类。");
    return {};
}

bool CheckImportTarget(const QString& nodeKey)
{
    if (SysSettings.LastProject.isEmpty() || !CurrentDB.isOpen())
        return false;
    if (const QString problem = ImportTargetProblem(nodeKey); !problem.isEmpty()) {
        MsgBox(QStringLiteral("导入目标无效！\n") + problem, vbOKOnly);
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
    // An empty code (the root) leaves the query unfiltered; a malformed code fails with no
    // message.
    if (!code.isEmpty()) {
        if (!isCategoryCode(code))
            return false;
        sql += QStringLiteral(" WHERE ") + subtreeCondition(code, params);
    }
    sql += QStringLiteral(" LIMIT 1");
    // An invalid result is taken as no matching row.
    if (!CurrentDB.scalar(sql, params).isValid()) {
        MsgBox(QStringLiteral("空记录集，导出任务失败！"), vbInformation);
        return false;
    }
    return true;
}

} // namespace vnk
