#pragma once
// The queries of the record list: by category (with or without its
// sub-categories), the project root, the transfer category, the recycle bin,
// a tag and a search. Values are bound; only a search or tag condition made
// by the search translator enters the text, by design.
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

// A search: `condition` is the translator's condition on one field.
// allCategories: the whole project, the recycle bin included, no row limit;
// else the category `lastNode` with all its sub-categories, limited to
// lstNumber rows when it is 1 or more. Newest first.
SqlQuery searchListQuery(const QString& condition, bool allCategories, const QString& lastNode, int lstNumber);

// The records that carry a tag, over the whole project, newest first.
// `condition` is the translator's condition on KeyWords.
SqlQuery tagListQuery(const QString& condition);
// The same without a translator: Keywords holding the tag as a Jet pattern
// made of bound text.
SqlQuery tagListQueryPlain(const QString& tag);

// "yy-MM-dd HH:mm" of a stored "yyyy-MM-dd HH:mm:ss" time, as the list shows it.
QString listTimeText(const QString& stored);

} // namespace vnk
