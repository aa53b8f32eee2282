#pragma once
// The floating drop window: a small, borderless, always-on-top and
// half-transparent window beside the main window. Web content, text or files
// dragged onto its picture open the capture save dialog, filled with what
// was caught, a proposed title and the source address. Its popup menu hides
// it or ends the program; a double-click minimises or restores the main
// window; dragging its picture moves it.
//
// The drop is read from the dragged data itself: nothing of the dropped
// content is loaded into a page or run.
#include "capture/CaptureHost.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QMimeData;

namespace vnk {

class frmSaveOptions;

class frmFloatWindow : public QWidget {
    Q_OBJECT
public:
    explicit frmFloatWindow(const CaptureHost& host);
    ~frmFloatWindow() override;

    // The load step: placed beside the main window, shown, above the others.
    void Form_Load();

    QLabel* Image1 = nullptr;
    QMenu* mnuBrowser = nullptr;
    QAction* mnuBrowser_HideMe = nullptr;
    QAction* mnuBrowser_Unload = nullptr;

    // The capture state the save dialog reads.
    QString strTitle;   // the title proposed
    QString strTitle1;  // from the dragged text
    QString strTitle2;  // from the browser window's caption
    QString strSource;  // the source address
    QString strContent; // the HTML caught

    // Title and source from the topmost browser window and the dragged data.
    void GetBrowserTitleAndUrl(const QMimeData* data);
    // The caption of the topmost browser window ("" for none); tests replace it.
    std::function<QString()> browserCaption;

    frmSaveOptions* saveDialog() const;
    const CaptureHost& host() const { return m_host; }

signals:
    // A drop was caught and the save dialog shown with it.
    void captured();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Why a drag cannot be taken now ("" when it can).
    QString refusalOf(const QMimeData* data) const;
    void dragOver(const QMimeData* data);
    void dropped(const QMimeData* data);
    void backToIdle();
    void openSaveDialog(const QString& html, const QString& text);
    void forgetPictureCopies();
    void mnuBrowser_HideMe_Click();

    CaptureHost m_host;
    QPointer<frmSaveOptions> m_dialog;
    // Pictures of the drop in the dialog, copied for its save: gone when
    // the dialog closes or shows another drop.
    QStringList m_pictureCopies;
};

} // namespace vnk
