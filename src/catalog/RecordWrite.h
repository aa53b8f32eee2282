#pragma once
// The write of one record of megabytes (a save, a mark, a capture) beside
// the window.
#include "catalog/CatalogStore.h"

#include <functional>

class QWidget;

namespace vnk {

class Database;

// Run as a rewrite is: its text worked over and its row written beside the
// window, on a connection of its own, under the busy pointer and, after a
// moment, a box named "frmRecordWrite" with 取消. `write` runs on the job's
// thread: it touches only what it owns or what the window leaves alone
// meanwhile.
DeleteResult runRecordWrite(QWidget* owner, const QString& text, const std::function<bool(Database& db)>& write);

} // namespace vnk
