#pragma once
// How a project database's tables differ from the program's template in
// what changes the outcome of a write: a column's constraints (a UNIQUE …
// ON CONFLICT REPLACE deletes another record on a save, an ON CONFLICT
// IGNORE drops the save without a word), table constraints and options,
// and unique indexes. Plain indexes, and columns the program adds itself
// (a type and a default), make no difference.
#include <QString>

namespace vnk {

class Database;

// What in `db`'s definition of `table` the template `model` does not have,
// in the user's words ("" when nothing). `ok` is false when either
// definition cannot be read.
QString ForeignTableDefinition(Database& db, Database& model, const QString& table, bool* ok);

} // namespace vnk
