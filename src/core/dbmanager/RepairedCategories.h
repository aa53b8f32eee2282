#pragma once
#include <QString>
#include <QStringList>

namespace vnk {

class Database;

// The name a category rebuilt by a repair takes: its code, and the word
// that it came back from a repair.
QString RepairedCategoryName(const QString& code);

// Gives every category code the records of `db` name, and each code above
// it, a category row where tblCategory has none, so that no kept record is
// out of the tree's sight (a repair that lost the category table's pages).
// The codes written, in order; false with nothing written when a write
// failed (`error` says why).
bool RebuildMissingCategories(Database& db, QStringList* written, QString* error = nullptr);

} // namespace vnk
