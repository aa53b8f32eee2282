#pragma once
#include <QImage>
#include <QPoint>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace vnk {

// The screenshot tool: a picture of the whole screen laid over it, on which
// the user drags a rectangle; the part inside goes on the clipboard as a
// picture and the tool closes. Esc, or a click without a drag, closes it
// with nothing taken.
class frmScreenGrab : public QWidget {
    Q_OBJECT
public:
    // Shows the tool over the screen's present picture.
    static frmScreenGrab* start();
    // Over a given picture (tests).
    explicit frmScreenGrab(const QImage& screen, QWidget* parent = nullptr);

    // From the press to the release point, the release point's row and column not included.
    QRect selection() const
    {
        return QRect(QPoint(std::min(m_from.x(), m_to.x()), std::min(m_from.y(), m_to.y())),
                     QSize(std::abs(m_to.x() - m_from.x()), std::abs(m_to.y() - m_from.y())));
    }

signals:
    void finished(bool taken);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRect inPixels(const QRect& logical) const;

    QImage m_screen;
    QPoint m_from;
    QPoint m_to;
    bool m_dragging = false;
};

} // namespace vnk
