#include "app/ProgramRun.h"
#include "platform/HeapRules.h"
#include "platform/browser/DocScheme.h"

#include <QApplication>

int main(int argc, char** argv)
{
    vnk::setHeapRules();
    // The browser's document scheme must be known before the application starts.
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    return vnk::RunProgram(app);
}
