#include "common/PrintParts.h"

#include <QFile>

static void initCommonResources()
{
    // The resources live in a static library: reference them so the linker keeps them.
    static const bool done = [] {
        Q_INIT_RESOURCE(common);
        return true;
    }();
    Q_UNUSED(done);
}

namespace vnk {

QString sharedPageScript(const QString& name)
{
    if (name != QLatin1String(kPrintPartsScriptName))
        return {};
    return PrintPartsScript();
}

QString PrintPartsScript()
{
    initCommonResources();
    static const QString text = [] {
        QFile file(QStringLiteral(":/common/") + QLatin1String(kPrintPartsScriptName));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return text;
}

} // namespace vnk
