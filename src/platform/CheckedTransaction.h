#pragma once
#include <QStringList>

namespace vnk {

class Database;

// Runs `statements` on `db` in one transaction while a read-only connection
// of its own runs PRAGMA quick_check over the file as last committed, on
// another thread, and commits only when both succeed: the whole file is
// checked for the price of the longer of the two, not of both. No page of
// the transaction reaches the file before the check has said it is clean
// (one that must leave the page cache early waits for it), so a damaged
// file gets nothing. True when committed.
bool ExecuteCheckedTransaction(Database& db, const QStringList& statements);

} // namespace vnk
