#pragma once
// Depends on the platform layer only: the viewer's benchmark compiles it too.
#include <QString>

namespace vnk {

// Indexes for the viewer's title-ordered lists in a published copy of the
// database; an error text, or "".
QString AddViewerIndexes(const QString& databaseFile);

} // namespace vnk
