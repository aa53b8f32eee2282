#include "viewer/ViewerResources.h"

#include <QFile>

// The resources live in a static library: they are registered on first use.
static void initViewerResources()
{
    Q_INIT_RESOURCE(viewer);
}

namespace vnk::viewer {

QString viewerResourceText(const QString& name)
{
    static const bool registered = (initViewerResources(), true);
    Q_UNUSED(registered);
    QFile f(QStringLiteral(":/viewer/") + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace vnk::viewer
