#pragma once
#include <QString>
#include <functional>

namespace vnk {

class Database;

// The indexes the record list, the tags page and the capture's question
// "already saved?" read instead of the rows themselves: a listing reads a
// few short columns of thousands of records, and each record's row carries
// its whole content. Created when a project opens, once; a database that
// refuses them (read-only, damaged) is used without them. All are ordinary
// indexes of the program's own (names idx_tblMain_*), never UNIQUE.
// True when they are all there.
bool CreateListIndexes(Database& db);

// True when `db` has every one of them (false too when it cannot be read).
bool HasListIndexes(Database& db);

// Makes the indexes of the database file `file` on a connection of its own,
// beside the window when the file is large: the window paints and takes no
// input meanwhile, and a box says what is happening when it lasts. A small
// file, or a program without windows, gets them on the spot. Does nothing (and shows
// nothing) when they are all there. True when they are all there after it.
bool MakeListIndexesBeside(const QString& file);

// Runs `work` beside the window, the window painting and taking no input
// meanwhile, when `file` is a large project's database in a program with
// windows (each read of such a file costs the window's time on a busy
// machine); on the spot otherwise. It is waited for to its end.
void PrepareBesideWhenLarge(const QString& file, const std::function<void()>& work);

} // namespace vnk
