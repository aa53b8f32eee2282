#pragma once
#include <QString>

namespace vnk {

class AddressRouter;
class RecordList;

// Inner links of record pages: an address whose upper-case form holds "PID2"
// names a record by its key ("http://PID" + IDKey). The record is shown in
// the view mode; a key that names no record does nothing.
void registerCatalogAddresses(AddressRouter& router, RecordList* list);

// The record key that an inner link names: the upper-case address less
// "HTTP://PID" and every "/".
QString innerLinkKey(const QString& decodedUrl);

} // namespace vnk
