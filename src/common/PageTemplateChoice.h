#pragma once
// The page template of a category. Kept free of everything above the platform
// layer: the disk viewer compiles its own copy of this file.
#include <QString>

namespace vnk {

class Database;

// The TmpCode of the tblTemplate row named by the category's TmpPageID. The
// category's own row decides when it has one, even with an empty TmpPageID;
// otherwise the nearest ancestor with a row decides. No id, an id naming no
// row, or an empty TmpCode gives `builtInTemplate`.
QString GetPageTemplate(Database& db, const QString& code, const QString& builtInTemplate);

} // namespace vnk
