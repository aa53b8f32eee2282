#include "core/Templates.h"

#include <QFile>

static void initTemplates()
{
    // The resources live in a static library: reference them so the linker keeps them.
    static const bool done = [] {
        Q_INIT_RESOURCE(templates);
        return true;
    }();
    Q_UNUSED(done);
}

namespace vnk {

QString LoadTemplate(const QString& name)
{
    initTemplates();
    QFile file(QStringLiteral(":/templates/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace vnk
