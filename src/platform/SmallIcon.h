#pragma once
// Icons of tool bars, lists and trees are drawn at 16 pixels. The style's
// standard icons also carry a picture of 128 pixels each, decoded when the
// icon is made and held for as long as it lives: about 64 KB an icon, never
// shown.
#include <QIcon>

namespace vnk {

// The icon with only its pictures of up to 32 pixels (16, and 32 for a
// screen of double density); an icon without any is returned as it is.
QIcon smallSizesOf(const QIcon& icon);

} // namespace vnk
