#include "capture/CaptureHost.h"

#include "capture/CaptureSave.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordCommands.h"
#include "catalog/RecordList.h"
#include "core/RunState.h"
#include "platform/Database.h"

namespace vnk {

void ShowCapturedRecord(const CaptureHost& host, qint64 id, const QString& code, const QString& title, bool isNew)
{
    // One more record in the project: the status bar counts it.
    if (isNew)
        ++RecordTotal;
    const QString key = TreeKeyOfRecordCode(code);
    // A list of another category's records would show the new row among
    // them, and lead a click to the other category's records.
    const bool relisted = host.tree && host.list && host.tree->listedKey() != key && host.tree->listNode(key);
    if (relisted)
        host.list->selectKey(itemKeyOfId(id));
    else if (host.tree)
        host.tree->selectKey(key);
    SysSettings.LastNode = code;
    if (isNew) {
        // The list shows its row with its stored date.
        if (host.list && !relisted) {
            const QString timeEdit = CurrentDB.scalar(QStringLiteral("SELECT TimeEdit FROM tblMain WHERE ID = ?"), {id}).toString();
            host.list->insertRecordItem(id, title, timeEdit);
        }
    }
    if (isNew || relisted)
        SysSettings.LastItem = QString::number(id);
    SysMode = EditMode::View;
    if (host.list)
        emit host.list->showRecordRequested();
}

} // namespace vnk
