#include "catalog/RecordWrite.h"

#include "catalog/DeleteJob.h"
#include "core/RunState.h"
#include "platform/Database.h"

namespace vnk {

DeleteResult runRecordWrite(QWidget* owner, const QString& text, const std::function<bool(Database& db)>& write)
{
    // A project whose database was closed (a job holds it) takes no write.
    if (!CurrentDB.isOpen()) {
        DeleteResult closed;
        closed.ok = false;
        closed.error = QStringLiteral("项目的数据库没有打开。");
        return closed;
    }
    return runStoppableWrite(owner, text, QStringLiteral("frmRecordWrite"), write);
}

} // namespace vnk
