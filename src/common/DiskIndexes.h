#pragma once
// Depends on the platform layer only: the viewer's benchmark compiles it too.
#include <QString>
#include <functional>

namespace vnk {

// Hears the part of the work done (0 to 1, an estimate) now and then;
// returning false stops the work.
using IndexProgress = std::function<bool(double fraction)>;

// Indexes for the viewer's title-ordered lists in a published copy of the
// database; an error text, or "". The copy is the publication's own, not yet
// in use: it is written without a journal.
QString AddViewerIndexes(const QString& databaseFile, const IndexProgress& progress = {});

} // namespace vnk
