#pragma once
// The rollback journal's writes gathered in memory. SQLite writes a changed
// page into its journal as three writes (the page number, the page, a check
// sum), each of which is a system call, and the records, 8 bytes longer than
// a page, lie across the file system's blocks: a job that changes thousands
// of pages of the file pays more for those calls than for the pages' own
// writing. Over this file system layer the journal's appends go into a
// buffer and reach the file in large writes, always before the journal is
// synced, read, truncated or closed. SQLite counts on its journal only
// after a sync, before which it writes no page of the database that the
// journal holds: a crash loses nothing that SQLite did not already count as
// unwritten, and a full disk fails the sync as it failed the writes.

namespace vnk {

// The name of the file system layer to open a connection with (see
// sqlite3_open_v2); registered on the first call. Null when it could not be
// registered: the connection then goes without.
const char* GatheredJournalVfs();

} // namespace vnk
