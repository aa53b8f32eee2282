/*
 * Parses numbers in the settings file's notation into 32-bit integers and doubles; vbLong handles
 * the &H and &O prefixes itself and sends decimal text through vbSingle, then rounds and
 * range-checks it.
 */
#include "viewer/VbNumbers.h"

#include <QLocale>
#include <cmath>

namespace vnk {

namespace {

std::optional<quint64> radixNumber(const QString& digits, int base)
{
    if (digits.isEmpty())
        return std::nullopt;
    bool ok = false;
    const quint64 value = digits.toULongLong(&ok, base);
    // Anything over 32 bits is refused, so &HFFFFFFFF (4294967295) passes and vbLong turns it into
    // -1.
    if (!ok || value > 0xFFFFFFFFull)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<qint32> vbLong(const QString& text)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive) || t.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
        const int base = t[1].toUpper() == QLatin1Char('H') ? 16 : 8;
        const auto value = radixNumber(t.mid(2), base);
        if (!value)
            return std::nullopt;
        // Eight hexadecimal digits fill all 32 bits: &H8000000E is a negative
        // number whose top bit marks a system colour.
        return static_cast<qint32>(static_cast<quint32>(*value));
    }
    const auto d = vbSingle(t);
    if (!d)
        return std::nullopt;
    // nearbyint follows the current rounding mode, half to even by default: 2.5 gives 2 and 3.5
    // gives 4.
    const double rounded = std::nearbyint(*d);
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        return std::nullopt;
    return static_cast<qint32>(rounded);
}

std::optional<double> vbSingle(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The C locale fixes the decimal point as a dot whatever the system language; non-finite
    // results are refused.
    const double d = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace vnk
