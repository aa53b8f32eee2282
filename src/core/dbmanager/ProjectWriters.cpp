/*
 * Tags windows with a dynamic Qt property holding a user-facing name, and lists the names of the
 * tagged windows that are visible now.
 */
#include "core/dbmanager/ProjectWriters.h"

#include <QApplication>
#include <QWidget>

namespace vnk {

namespace {
const char* const kWriterProperty = "vnkProjectWriter";
}

void MarkProjectWriter(QWidget* window, const QString& name)
{
    if (window)
        window->setProperty(kWriterProperty, name);
}

QStringList ShownProjectWriters()
{
    QStringList names;
    // Only top-level widgets are scanned, so a tagged child widget is never listed.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const QString name = w->property(kWriterProperty).toString();
        if (!name.isEmpty() && w->isVisible() && !names.contains(name))
            names << name;
    }
    return names;
}

} // namespace vnk
