#include "core/RunState.h"
#include "core/SysSettings.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Velnomark"));
    vnk::setMsgBoxDefaultTitle(QStringLiteral("Velnomark"));
    vnk::SetDefaultConfig();
    vnk::ReadConfig();
    QLabel window(QStringLiteral("Velnomark"));
    window.resize(640, 480);
    window.show();
    return app.exec();
}
