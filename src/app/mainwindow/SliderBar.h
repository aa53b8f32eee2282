#pragma once
#include <QWidget>

namespace vnk {

// A draggable bar between two panes. Reports the pointer relative to the
// bar, in twips; the window moves a shadow while dragging and lays the panes
// out on release.
class SliderBar : public QWidget {
    Q_OBJECT
public:
    SliderBar(Qt::Orientation orientation, QWidget* parent = nullptr);

signals:
    void MouseDown();
    void MouseMove(int xTwips, int yTwips);
    void MouseUp();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace vnk
