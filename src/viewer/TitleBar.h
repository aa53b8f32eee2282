#pragma once
// The viewer's own title bar: a dark strip with the window icon, the title
// and three picture buttons (minimise, maximise, close) that show their hover
// picture while the pointer is over them.
#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace vnk::viewer {

// Whether a pointer position given in twips lies on a button of `pixelSize`;
// the position comes back in pixels. The bounds are inclusive.
bool TrackHover(const QSize& pixelSize, double& x, double& y);

// The program's 16 × 16 picture: the window icon and the title bar's icon.
QPixmap viewerIcon();

class TitleButton : public QWidget {
    Q_OBJECT
public:
    enum Kind { Minimise, Maximise, Close };
    TitleButton(Kind kind, QWidget* parent = nullptr);

    static QPixmap normalPicture(Kind kind);
    static QPixmap hoverPicture(Kind kind);
    const QPixmap& picture() const { return m_picture; }
    void setPicture(const QPixmap& picture);
    bool showsHover() const { return m_hover; }
    // Puts back the normal picture (the maximise and minimise clicks do).
    void showNormalPicture();

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Kind m_kind;
    QPixmap m_picture;
    bool m_hover = false;
};

class TitleBar : public QWidget {
    Q_OBJECT
public:
    explicit TitleBar(QWidget* parent = nullptr);

    QLabel* picIcon = nullptr;
    QLabel* lblTitleBar = nullptr;
    TitleButton* picMin = nullptr;
    TitleButton* picMax = nullptr;
    TitleButton* picClose = nullptr;

    // Colours the bar and places the icon at its origin.
    void SetControls();

signals:
    // A left double click on the bar or on the title, as on a window's caption.
    void doubleClicked();
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace vnk::viewer
