#pragma once
// Folders of the work area removed on a thread of the program's own while
// the user goes on: the old copies of the files a job replaced, whose
// removal the file system makes slow right after they were written. Only
// folders of WorkArea(): what the program's end or a kill leaves half
// removed goes at the next start with the rest of the work area.
#include <QString>

namespace vnk {

void RemoveLater(const QString& folder);

// Waits until every folder asked for so far is gone.
void WaitForRemovals();

} // namespace vnk
