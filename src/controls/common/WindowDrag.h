#pragma once
// A frameless window dragged by its own widgets: pressed with the left
// button alone and moved, the window follows the pointer; a click or a double
// click stays a click. The window moves itself: a move handed to the window
// manager (QWindow::startSystemMove) swallows the button's release under
// some managers (openbox), and with it the next double click.
#include <QObject>
#include <QPoint>

class QWidget;

namespace vnk {

class WindowDrag : public QObject {
    Q_OBJECT
public:
    // Left-button drags on any of `handles` (or on a child that leaves the
    // mouse to them) move `window`. A maximised or full-screen window stays.
    WindowDrag(QWidget* window, const QList<QWidget*>& handles);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    QPoint m_pressAt;      // where the left button went down, on the screen
    QPoint m_placeAtPress; // the window's place then
    bool m_pressed = false;
    bool m_dragging = false;
};

} // namespace vnk
