#pragma once

namespace vnk {

class Database;

// Another connection (another program's transaction) holds a lock that
// keeps `db` from writing now: asked waiting `waitMs` at most, not the
// usual time-out, so that a window can say so at once. False when the file
// is free, or `db` is in a transaction of its own.
bool DatabaseHeldElsewhere(Database& db, int waitMs);

} // namespace vnk
