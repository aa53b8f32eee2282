#pragma once
// Category codes: two decimal digits per level, a child's code is its
// parent's code followed by two digits. "98" (transfer category) and "99"
// (recycle bin) hold records only and never name a category.
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace vnk {

inline constexpr int kMaxClassIdLength = 202;
inline constexpr int kMaxChildren = 100;
inline const QString kTransferCode = QStringLiteral("98");
inline const QString kRecycleCode = QStringLiteral("99");

// Tree keys: "C" the project root, "C" + code a category, "D" the transfer
// category, "E" the recycle bin.
inline const QString kRootKey = QStringLiteral("C");
inline const QString kTransferKey = QStringLiteral("D");
inline const QString kRecycleKey = QStringLiteral("E");

// Digits only, an even length from 2 to 202.
bool isValidClassId(const QString& code);
// A code a category may carry: valid, and not "98" or "99" at the top level.
bool isCategoryCode(const QString& code);
// The code less its last two digits; "" for a top-level code.
QString parentCode(const QString& code);
// The code of a tree key: "" for the root, "98" for "D", "99" for "E", the
// key less its "C" for a category.
QString codeOfKey(const QString& key);
// The tree key of a code as LastNode holds it ("" root, "98", "99", code).
QString keyOfCode(const QString& code);

// The lowest free code for a new category, as the tree shows the level.
// selectedKey: the key of the selected node; mode -1 a new child of it, 0 a
// new sibling of it. childCodes: the codes of the selected node's children
// (mode -1); siblingCodes: the codes of the selected node and its siblings
// (mode 0). Gives "" for the transfer category, the recycle bin and a full
// level. New top-level codes never take "98" or "99".
QString newClassId(const QString& selectedKey, int mode, const QStringList& childCodes,
                   const QStringList& siblingCodes);

// Bounds that select a code and its whole subtree by a plain comparison
// (lower <= ClassID < upper), which the index on ClassID serves. An empty
// prefix gives empty bounds: no restriction.
struct CodeRange {
    QString lower;
    QString upper;
    bool unrestricted() const { return lower.isEmpty(); }
};
CodeRange subtreeRange(const QString& prefix);
// "ClassID >= ? AND ClassID < ?" with its two values, or "1" and none when
// the prefix is empty. `column` is a fixed column name of our own SQL.
QString subtreeCondition(const QString& prefix, QVariantList& params, const QString& column = QStringLiteral("ClassID"));

} // namespace vnk
