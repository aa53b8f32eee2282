/*
 * Counts tblMain's rows on the project connection and, only when the count succeeds, stores the
 * result in RecordTotal and signals it.
 */
#include "core/RecordTotal.h"

#include "core/RunState.h"
#include "platform/Database.h"

namespace vnk {

void RecountRecords()
{
    if (!CurrentDB.isOpen())
        return;
    bool counted = false;
    const qint64 total = CurrentDB.scalar(QStringLiteral("SELECT count(*) FROM tblMain"), {}, &counted).toLongLong();
    if (!counted)
        return;
    RecordTotal = total;
    emit RunStateNotifier::instance().recordTotalChanged(RecordTotal);
}

} // namespace vnk
