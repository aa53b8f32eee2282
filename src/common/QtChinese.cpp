#include "common/QtChinese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vnk {

namespace {
bool install(QCoreApplication* app, const QString& catalog)
{
    auto* translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), catalog, QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
} // namespace

bool LoadQtChinese(QCoreApplication* app)
{
    // The browser's own texts (its context menu, its print dialog) come with
    // the browser engine's catalog; without it they stay in English.
    install(app, QStringLiteral("qtwebengine"));
    return install(app, QStringLiteral("qtbase"));
}

} // namespace vnk
