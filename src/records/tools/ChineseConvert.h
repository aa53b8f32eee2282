#pragma once
#include <QString>

namespace vnk {

enum class ChineseDirection {
    ToSimplified,  // "F2J": traditional to simplified
    ToTraditional, // "J2F": simplified to traditional
};

// Maps Chinese characters one for one between the traditional and the
// simplified forms through OpenCC's character tables; every other character
// (Latin letters, digits, markup) is left as it is. False in `ok` when the
// tables cannot be loaded; the text then comes back unchanged.
QString ConvertChinese(const QString& text, ChineseDirection direction, bool* ok = nullptr);

} // namespace vnk
