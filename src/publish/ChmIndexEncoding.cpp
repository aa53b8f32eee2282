/*
 * Chooses the index file's locale and byte encoding from one check for a generated GB18030 locale,
 * so the locale named and the bytes encoded always agree.
 */
#include "publish/ChmIndexEncoding.h"

#include <QStringEncoder>

#include <clocale>
#include <locale.h>

namespace vnk {

namespace {

bool gb18030LocaleGenerated()
{
    static const bool generated = [] {
        // The locale is only created to probe it and is freed at once; the static keeps this first
        // answer for every later call.
        const locale_t l = ::newlocale(LC_ALL_MASK, "zh_CN.GB18030", locale_t(nullptr));
        if (!l)
            return false;
        ::freelocale(l);
        return true;
    }();
    return generated;
}

} // namespace

QString ChmIndexLocale()
{
    return gb18030LocaleGenerated() ? QStringLiteral("zh_CN.GB18030") : QStringLiteral("C.UTF-8");
}

QByteArray ChmIndexBytes(const QString& text)
{
    if (!gb18030LocaleGenerated())
        return text.toUtf8();
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

} // namespace vnk
