#pragma once
#include <QString>

namespace vnk {

// A page template or fixed text compiled into the program, from
// resources/templates/<name> (UTF-8), with the shared pieces it names
// ("/*VNK_INCLUDE <name>.js*/") taken in. Empty when there is none.
QString LoadTemplate(const QString& name);

} // namespace vnk
