/*
 * Leaves an icon as it is unless one of its sizes exceeds 32 pixels. It then rebuilds the icon
 * from pixmaps at scale 1 of its sizes up to 32, and keeps the original when none are that small.
 */
#include "platform/SmallIcon.h"

namespace vnk {

QIcon smallSizesOf(const QIcon& icon)
{
    constexpr int kLargest = 32;
    const QList<QSize> sizes = icon.availableSizes();
    bool large = false;
    for (const QSize& s : sizes)
        large = large || s.width() > kLargest || s.height() > kLargest;
    if (!large)
        return icon;
    QIcon small;
    for (const QSize& s : sizes)
        if (s.width() <= kLargest && s.height() <= kLargest)
            small.addPixmap(icon.pixmap(s, 1.0));
    return small.isNull() ? icon : small;
}

} // namespace vnk
