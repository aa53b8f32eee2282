#include "capture/CaptureHost.h"

#include "capture/CaptureSave.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "core/RunState.h"

namespace vnk {

void ShowCapturedRecord(const CaptureHost& host, qint64 id, const QString& code, const QString& title, bool isNew)
{
    if (host.tree)
        host.tree->selectKey(TreeKeyOfRecordCode(code));
    SysSettings.LastNode = code;
    if (isNew) {
        if (host.list)
            host.list->insertRecordItem(id, title);
        SysSettings.LastItem = QString::number(id);
    }
    SysMode = EditMode::View;
    if (host.list)
        emit host.list->showRecordRequested();
}

} // namespace vnk
