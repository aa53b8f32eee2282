#pragma once
// Folders removed on a thread of the program's own while the user goes on:
// the old copies of the files a job replaced, whose removal the file system
// makes slow right after they were written, and what a killed copy left in
// the work area. Links are removed as links, never followed. What the
// program's end or a kill leaves half removed goes at the next start.
#include <QString>
#include <QStringList>

#include <functional>

namespace vnk {

void RemoveLater(const QString& folder);
void RemoveLater(const QStringList& folders);

// Waits until every folder asked for so far is gone.
void WaitForRemovals();

// Whether folders asked for are still being removed, and how many files
// and folders have gone since the program started.
bool RemovalsPending();
qint64 RemovedEntries();

// Removes `path` (a folder, a file or a link) as `rm -rf` does, without
// following a link; `stopped` is asked between entries. The entries gone
// are added to `*removed`.
bool RemoveTree(const QString& path, const std::function<bool()>& stopped = {}, qint64* removed = nullptr);

// Tests hold the removal there: called on the removing thread before each folder.
void setRemovalHook(std::function<void(const QString& folder)> hook);

} // namespace vnk
