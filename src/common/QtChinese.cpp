#include "common/QtChinese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vnk {

bool LoadQtChinese(QCoreApplication* app)
{
    // Qt's own texts, and the browser engine's menus (its context menu is
    // English without the second one).
    bool all = true;
    for (const QString& name : {QStringLiteral("qtbase"), QStringLiteral("qtwebengine")}) {
        auto* translator = new QTranslator(app);
        if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), name, QStringLiteral("_"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath))
            || !QCoreApplication::installTranslator(translator)) {
            delete translator;
            all = false;
        }
    }
    return all;
}

} // namespace vnk
