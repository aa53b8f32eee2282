#include "core/Templates.h"

#include "common/PrintParts.h"

#include <QFile>
#include <QRegularExpression>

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
    QString text = QString::fromUtf8(file.readAll());
    // A piece another page shares, taken in where the template names it.
    static const QRegularExpression include(QStringLiteral("/\\*VNK_INCLUDE ([A-Za-z0-9_-]+\\.js)\\*/"));
    for (QRegularExpressionMatch m = include.match(text); m.hasMatch();) {
        QString piece = LoadTemplate(m.captured(1));
        if (piece.isEmpty())
            piece = sharedPageScript(m.captured(1)); // one of both programs' pages
        text.replace(m.capturedStart(), m.capturedLength(), piece);
        m = include.match(text, m.capturedStart() + piece.size());
    }
    return text;
}

} // namespace vnk
