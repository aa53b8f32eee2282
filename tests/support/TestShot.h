#pragma once
#include <QString>
#include <QWidget>

// With VNK_SHOT_DIR set, a test leaves a picture of what it shows there.
inline void testShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("VNK_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
