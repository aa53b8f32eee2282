#pragma once
class QApplication;

namespace vnk::viewer {

// What the viewer program sets up before its first window: its name and
// icon, the title of message boxes that name none, and Qt's Chinese texts
// for the dialogs Qt draws (save, print). Window captions stay exactly as
// the windows set them: no display name is appended to them.
void setUpViewerApplication(QApplication& app);

} // namespace vnk::viewer
