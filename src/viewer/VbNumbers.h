#pragma once
// Numbers as the settings file writes them: decimal, or hexadecimal with the
// prefix "&H" (colour numbers such as "&H8000000E"), or octal with "&O".
#include <QString>
#include <optional>

namespace vnk {

// A 32-bit whole number; a decimal fraction is rounded half to even. Empty,
// non-numeric or out-of-range text gives nothing.
std::optional<qint32> vbLong(const QString& text);
// A number with a fraction (a font size in points); nothing when not numeric.
std::optional<double> vbSingle(const QString& text);

} // namespace vnk
