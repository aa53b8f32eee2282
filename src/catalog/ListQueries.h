#pragma once
// The category queries of the record list: by category (with or without its
// sub-categories), the project root, the transfer category, the recycle bin.
// Values are bound. Searches, tags and bookmarks: catalog/search/SearchQueries.h.
#include <QString>
#include <QVariantList>

namespace vnk {

struct SqlQuery {
    QString sql;
    QVariantList params;
};

// The seven fields a category listing reads (never the content).
inline const QString kListFields = QStringLiteral("ID,ClassID,Title,TimeEdit,TimeCreate,IncludeImage,BookMark");

// A category listing by LastNode: "" the root (every record outside the
// recycle bin), "98", "99" (no row limit), or a code. `selectedCode` is the
// code of the tree's selected node, which a code listing follows.
// lstNumber < 1: no limit. excludeSubclass: a category lists only its own
// records. Bookmarked records come first, then the newest.
SqlQuery categoryListQuery(const QString& lastNode, const QString& selectedCode, bool excludeSubclass, int lstNumber);

// The same listing query reading only the records' IDs, in the same order
// (any "SELECT <columns> FROM tblMain ..." of the listings).
QString idsOnly(const QString& listSql);


} // namespace vnk
