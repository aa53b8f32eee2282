#pragma once

namespace vnk {

// Counts the open project's records again, after a job that wrote rows over
// a connection of its own: RecordTotal and the status bar follow. Nothing
// changes when no project is open or the count fails.
void RecountRecords();

} // namespace vnk
