#pragma once
// A deletion of many records as the window runs it: on a thread of its own,
// over a connection of its own, while the window paints under the busy
// pointer and a box shows how far it is; the box's 取消 stops the job
// before any row changed.
#include "catalog/CatalogStore.h"

#include <functional>

class QWidget;

namespace vnk {

class Database;

using DeleteJob = std::function<DeleteResult(Database& db, const DeleteControl& control)>;

// Runs `job` on the open project's database file; its result, with the
// error text of its connection when it failed. `owner` is the window whose
// pointer shows busy; the box is modal meanwhile, so no other command starts.
DeleteResult runDeleteJob(QWidget* owner, const QString& text, const DeleteJob& job);

// A rewrite of many rows in a statement or a few (a category deleted or
// moved), run as a deletion is. 取消 ends the statement running, and the
// rewrite's transaction rolls back: the result then says stopped. The
// rewrite gives false when it failed.
DeleteResult runRewriteJob(QWidget* owner, const QString& text, const std::function<bool(Database& db)>& rewrite);

// A rewrite run under a box of the given object name (tests find the box by
// it); runRewriteJob and the record write both run through it.
DeleteResult runStoppableWrite(QWidget* owner, const QString& text, const QString& boxName,
                               const std::function<bool(Database& db)>& rewrite);

// Tests make a job slow: called on the job's thread after each record (in
// a rewrite, every few steps of its statements).
void setDeleteJobStepHook(std::function<void()> hook);

} // namespace vnk
