#include "capture/CaptureHost.h"

#include "capture/CaptureSave.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "core/RunState.h"
#include "platform/Database.h"

namespace vnk {

void ShowCapturedRecord(const CaptureHost& host, qint64 id, const QString& code, const QString& title, bool isNew)
{
    if (host.tree)
        host.tree->selectKey(TreeKeyOfRecordCode(code));
    SysSettings.LastNode = code;
    if (isNew) {
        // One more record in the project: the list shows its row with its
        // stored date, and the status bar counts it.
        ++RecordTotal;
        if (host.list) {
            const QString timeEdit = CurrentDB.scalar(QStringLiteral("SELECT TimeEdit FROM tblMain WHERE ID = ?"), {id}).toString();
            host.list->insertRecordItem(id, title, timeEdit);
        }
        SysSettings.LastItem = QString::number(id);
    }
    SysMode = EditMode::View;
    if (host.list)
        emit host.list->showRecordRequested();
}

} // namespace vnk
