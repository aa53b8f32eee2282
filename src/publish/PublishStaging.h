#pragma once
// A publication is written into a hidden folder beside its target and moved
// into place only when every step has done its work: a stopped, failed or
// killed job never leaves a folder that looks finished under the target's
// name.
#include <QString>

namespace vnk {

// Makes ".<name>.part-XXXXXX" beside `target` (a folder path with or without
// a final "/"); its path with a final "/", or empty with `error` set.
QString MakeStagingFolder(const QString& target, QString* error);
// What the staging name adds to the target's name: "." and ".part-XXXXXX".
constexpr int kStagingNameReserve = 13;

// Moves what was written into the target: the folder renamed as a whole when
// the target does not exist, else each file renamed over its namesake (the
// target's other files stay). The staging folder is gone afterwards. The
// empty text, or what failed.
QString MoveStagedFolder(const QString& staging, const QString& target);

} // namespace vnk
