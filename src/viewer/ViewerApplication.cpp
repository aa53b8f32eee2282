#include "viewer/ViewerApplication.h"

#include "common/QtChinese.h"
#include "platform/Forms.h"
#include "platform/ProgramTitle.h"
#include "viewer/TitleBar.h"

#include <QApplication>
#include <QIcon>

namespace vnk::viewer {

void setUpViewerApplication(QApplication& app)
{
    app.setApplicationName(QStringLiteral("Zeph_DuvU2.0"));
    app.setWindowIcon(QIcon(viewerIcon()));
    // Not Qt's display name: Qt would append it to every window's caption.
    setProgramTitle(QStringLiteral("Zeph_DB"));
    LoadQtChinese(&app);
}

} // namespace vnk::viewer
