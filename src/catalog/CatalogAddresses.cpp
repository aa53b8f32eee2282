/*
 * Routes the inner links of record pages: a matching address becomes a record key, the key is
 * looked up, and the record found is made current and shown in the view mode.
 */
#include "catalog/CatalogAddresses.h"

#include "catalog/RecordCommands.h"
#include "catalog/RecordList.h"
#include "core/RunState.h"
#include "core/commands/AddressRouter.h"

namespace vnk {

QString innerLinkKey(const QString& decodedUrl)
{
    QString key = decodedUrl.toUpper();
    key.remove(QStringLiteral("HTTP://PID"));
    key.remove(QLatin1Char('/'));
    return key;
}

void registerCatalogAddresses(AddressRouter& router, RecordList* list)
{
    router.add([](const QString& url) { return url.toUpper().contains(QLatin1String("PID2")); }, PageKind::Record,
               [list](const NavigationRequest& request) {
                   const qint64 id = recordIdOfKey(CurrentDB, innerLinkKey(request.url));
                   // An ID of 0 means no record has the key, and nothing changes.
                   if (!id)
                       return;
                   // The record's ID becomes the current item before the list is asked to show it.
                   SysSettings.LastItem = QString::number(id);
                   SysMode = EditMode::View;
                   emit list->showRecordRequested();
               });
}

} // namespace vnk
