#pragma once
#include <QProgressBar>
#include <QTimer>

namespace vnk {

// The bar of a wait's box, drawn with plain filled rectangles: a block that
// sweeps across while the wait has no count, the part done otherwise. The
// style's own bar draws thick smoothed stripes, which Qt's painter hands in
// parts to threads of its own and waits for; on a busy machine those threads
// wait their turn, and every frame of the bar left the window unanswered for
// as long.
class PlainProgressBar : public QProgressBar {
public:
    explicit PlainProgressBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_sweep;
    int m_step = 0;
};

} // namespace vnk
