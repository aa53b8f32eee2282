#pragma once
// The page template of a category: the one its own row names, else the one
// of its nearest ancestor that has a row, else the caller's built-in page.
// The e-book pages and the disk viewer's record page both use this rule.
// Depends only on the platform layer: the disk viewer compiles its own copy.
#include <QString>

namespace vnk {

class Database;

QString GetPageTemplate(Database& db, const QString& code, const QString& builtInTemplate);

} // namespace vnk
