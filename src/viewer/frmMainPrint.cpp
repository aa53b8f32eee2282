// 打印 of the page shown, run as the main program runs it (common/PrintRun):
// every print asks where; while it runs a box says how far it is and the
// window is held, so that nothing replaces the page under the print; its end
// is told. A quit confirmed meanwhile waits for its end.
#include "viewer/frmMain.h"

#include "common/PrintRun.h"
#include "platform/browser/WebBrowser.h"

#include <QTimer>

namespace vnk::viewer {

PrintRun* frmMain::printRun()
{
    if (!m_printRun) {
        m_printRun = new PrintRun(webBrowser, this);
        connect(m_printRun, &PrintRun::ended, this, &frmMain::printRunEnded);
    }
    return m_printRun;
}

bool frmMain::printRunning() const
{
    return m_printRun && m_printRun->isRunning();
}

QWidget* frmMain::printBox() const
{
    return m_printRun ? m_printRun->box() : nullptr;
}

void frmMain::PrintPage()
{
    if (m_quitting)
        return;
    printRun()->start();
}

void frmMain::printRunEnded(bool)
{
    // Out of the engine's callback first: the page it answered for goes with the window.
    if (m_quitting)
        QTimer::singleShot(0, this, &frmMain::quitWhenIdle);
}

} // namespace vnk::viewer
