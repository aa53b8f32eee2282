#pragma once
// Names of zip entries as the Chinese Windows tools write and read them.
#include <QByteArray>
#include <QString>

namespace vnk {

struct EncodedEntryName {
    QByteArray bytes;
    bool utf8 = false; // the entry carries the archive's UTF-8 flag
};

// ASCII names as they are; other names in GBK, unless GBK cannot hold the
// name or its GBK bytes would read as UTF-8: those are written in UTF-8 and
// flagged as such, so that no reader takes them for something else.
EncodedEntryName encodeEntryName(const QString& name);
// The name of an entry from its raw bytes: UTF-8 when flagged, else GBK.
QString decodeEntryName(const QByteArray& raw, bool utf8);

// The relative path below an extraction folder that an entry name stands
// for, with "/" separators, "." and empty parts dropped; the empty text when
// the name would leave the folder or is no usable name: an absolute name, a
// drive letter, a ".." part, a control character.
QString safeEntryPath(const QString& name);

} // namespace vnk
