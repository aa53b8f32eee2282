#pragma once

namespace vnk {

class Database;

// The indexes the record list and the tags page read instead of the rows
// themselves: a listing reads a few short columns of thousands of records,
// and each record's row carries its whole content. Created when a project
// opens, once; a database that refuses them (read-only, damaged) is used
// without them. True when they are all there.
bool CreateListIndexes(Database& db);

} // namespace vnk
