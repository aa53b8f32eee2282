/*
 * Checks category codes, maps them to and from tree keys, chooses the code for a new category, and
 * turns a code prefix into range bounds for SQL. newClassId marks the last-two-digit pairs already
 * taken at a level and returns the lowest free pair appended to the level's base code.
 * subtreeRange gives the bounds and subtreeCondition wraps them as a WHERE fragment that adds its
 * two values to the caller's parameter list.
 */
#include "catalog/CategoryCodes.h"

#include <array>

namespace vnk {

namespace {
bool allDigits(const QString& s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}
} // namespace

bool isValidClassId(const QString& code)
{
    return code.size() >= 2 && code.size() <= kMaxClassIdLength && code.size() % 2 == 0 && allDigits(code);
}

bool isCategoryCode(const QString& code)
{
    return isValidClassId(code) && code != kTransferCode && code != kRecycleCode;
}

QString parentCode(const QString& code)
{
    // Example: "0102" gives "01"; "01" gives "", which keyOfCode turns into the root key.
    return code.size() <= 2 ? QString() : code.left(code.size() - 2);
}

QString codeOfKey(const QString& key)
{
    if (key == kTransferKey)
        return kTransferCode;
    if (key == kRecycleKey)
        return kRecycleCode;
    return key.startsWith(QLatin1Char('C')) ? key.mid(1) : QString();
}

QString keyOfCode(const QString& code)
{
    if (code == kTransferCode)
        return kTransferKey;
    if (code == kRecycleCode)
        return kRecycleKey;
    return kRootKey + code;
}

QString newClassId(const QString& selectedKey, int mode, const QStringList& childCodes,
                   const QStringList& siblingCodes)
{
    if (selectedKey == kTransferKey || selectedKey == kRecycleKey)
        return {};
    const QString t = selectedKey.mid(1);
    const bool child = mode == -1;
    // A node with no children takes "00" as its first child's suffix without the search below.
    // Example: key "C01" gives "0100"; the root "C" gives "00".
    if (child && childCodes.isEmpty())
        return t + QStringLiteral("00");
    const QString base = child ? t : parentCode(t);
    // A sibling of the root is not a thing; treat it as a new top-level code.
    const bool topLevel = base.isEmpty();

    std::array<bool, 100> used{};
    for (const QString& code : child ? childCodes : siblingCodes) {
        bool ok = false;
        // Only the last pair counts, so "0103" marks 3. A code whose last two characters are not a
        // number marks nothing.
        const int n = code.right(2).toInt(&ok);
        if (ok && n >= 0 && n < 100)
            used[n] = true;
    }
    // The reserved top-level codes are never handed out, even when no sibling holds them.
    if (topLevel)
        used[98] = used[99] = true;
    for (int n = 0; n < 100; ++n)
        if (!used[n])
            return base + twoDigits(n);
    // All 100 pairs are taken: the caller reads "" as a full level.
    return {};
}

CodeRange subtreeRange(const QString& prefix)
{
    if (prefix.isEmpty())
        return {};
    // Every text that begins with the prefix lies between the prefix and the
    // prefix with its last character raised by one (binary collation).
    QString upper = prefix;
    // Example: prefix "01" gives upper "02", so "01", "0100" and "0199" fall inside the range but
    // "02" does not.
    upper[upper.size() - 1] = QChar(upper.at(upper.size() - 1).unicode() + 1);
    return {prefix, upper};
}

QString subtreeCondition(const QString& prefix, QVariantList& params, const QString& column)
{
    const CodeRange r = subtreeRange(prefix);
    if (r.unrestricted())
        return QStringLiteral("1");
    params << r.lower << r.upper;
    return QStringLiteral("%1 >= ? AND %1 < ?").arg(column);
}

} // namespace vnk
