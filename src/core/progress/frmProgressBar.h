#pragma once
#include <QImage>
#include <QWidget>

namespace vnk {

// The surface the bar is drawn on. It keeps its picture between paints, so a
// job draws on it whether the window is shown or not.
class ProgressPicture : public QWidget {
    Q_OBJECT
public:
    explicit ProgressPicture(QWidget* parent = nullptr);
    QColor backColor() const { return QColor(192, 192, 255); }
    QColor foreColor() const { return QColor(0, 0, 255); }
    // The persistent picture, cleared to the back colour.
    QImage& image();

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_image;
};

// A small caption-less window with a percentage bar, shown by long attachment
// jobs. There is no taskbar clock to cover on this desktop: the window stands
// on top at the bottom right of the screen's free area instead.
class frmProgressBar : public QWidget {
    Q_OBJECT
public:
    // The one window, created hidden and placed on first use; a click on the
    // bar closes and deletes it, and the next use creates it again.
    static frmProgressBar* instance();

    // Draws the bar for a percentage (0 to 100; above 100 fills the bar) on
    // the given picture: the text "###%" centred, the filled part in the
    // not-XOR of fore and back colours so that covered text shows white.
    static void UpdateProgress(ProgressPicture* picture, double percent);
    // The text drawn for a percentage: 50 -> "50%", 33.6 -> "34%", 0 -> "%".
    static QString progressText(double percent);

    ProgressPicture* Picture1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    frmProgressBar();
    void placeOnScreen();
};

} // namespace vnk
