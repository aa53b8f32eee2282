#pragma once
#include <QMap>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QTimer;

namespace vnk {

class TMaxButton;
class ucPicScroll;

// What the viewer needs of the main window: the floating-window switch
// (button 9 of the main tool bar), which it hides while it is open.
struct FullImageHost {
    std::function<bool()> floatButtonDown;
    std::function<void(bool)> setFloatWindowVisible;
    QWidget* mainWindow = nullptr; // gets the focus back on closing
};

// The full-screen picture viewer: the record's pictures one at a time,
// zoomed, fitted, on a chosen background, stepped through by button, key or
// wheel, or played as a slide show.
class frmFullImage : public QWidget {
    Q_OBJECT
public:
    // Command numbers of the dispatcher (the menu items carry theirs).
    enum Command {
        Previous = 3, Next = 4, First = 6, Last = 7, ZoomIn = 11, ZoomOut = 12, RealSize = 13, BestFit = 14,
        Reload = 17, ShowComments = 19, Background = 21, Close = 23,
    };

    // The picture command ("查看图片", status panel 8): opens the viewer on
    // the stored pictures `names` of the record titled `title`, at the first.
    // Nothing happens without a name; a first picture that is missing leaves
    // the viewer open and empty.
    static frmFullImage* ShowPictures(const QStringList& names, const QString& title, const FullImageHost& host);

    frmFullImage(const QStringList& names, const QString& title, const FullImageHost& host);

    void Dispatch(int command);
    // Loads picture `index` and writes the caption; false when the file could
    // not be loaded: the viewer then shows no picture and says why.
    bool ShowPicture(int index);
    void SetBackColor(int colorIndex);
    void SlideClick();

    int currentIndex() const { return m_index; }
    QAction* menuItem(int number) const { return m_items.value(number); }
    bool slideShowRunning() const;

    ucPicScroll* Image_Full = nullptr;
    QWidget* Picture1 = nullptr;
    TMaxButton* cmdRealSize = nullptr;
    TMaxButton* cmdBestFit = nullptr;
    TMaxButton* cmdZoomIn = nullptr;
    TMaxButton* cmdZoomOut = nullptr;
    TMaxButton* cmdCaption = nullptr;
    TMaxButton* cmdPrevious = nullptr;
    TMaxButton* cmdNext = nullptr;
    TMaxButton* cmdSlide = nullptr;
    TMaxButton* cmdClose = nullptr;
    QLabel* lblProblem = nullptr; // why the picture is not shown
    QMenu* Image_Full_Menu = nullptr;
    QAction* opColor[4] = {nullptr, nullptr, nullptr, nullptr};
    QTimer* Timer1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    void buildButtons();
    bool handleKey(QKeyEvent* event);
    void stopSlideShow();
    void refreshMenu();
    void watchInput(QWidget* widget);

    QStringList m_names;
    QString m_title;
    FullImageHost m_host;
    int m_index = 0;
    bool m_reading = false; // a picture is being read beside the window
    QMap<int, QAction*> m_items;
};

} // namespace vnk
