#pragma once
// Flat tool-bar button: a light grey face with slightly rounded corners, a
// thin outer ring and a see-through gap; the face colour follows the state
// (normal, pressed, disabled, hover) and the caption sits centred on one line.
#include <QRect>
#include <QWidget>

namespace vnk {

class PropertyBag;

class TMaxButton : public QWidget {
    Q_OBJECT
public:
    enum State { Normal = 0, Pressed = 1, Disabled = 2, Hover = 3 };

    explicit TMaxButton(QWidget* parent = nullptr);

    // Enabled is the widget's own flag (setEnabled); the button repaints on a change.
    QString Caption() const { return m_caption; }
    void setCaption(const QString& caption);
    quint32 Forecolor() const { return m_foreColor; }
    void setForecolor(quint32 colorNumber);

    void DrawButton(int state);
    void DrawCaption(bool pressed);

    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    QColor faceColor() const { return m_face; }
    // Where the caption was last drawn (left, top, right, bottom as a QRect).
    QRect textRect() const { return m_textRect; }
    // The window's shape: ring and face, without the gap between them.
    static QRegion buttonRegion(int width, int height);

signals:
    void Click();
    void KeyDown(int keyCode, int shift);
    void KeyPress(int keyAscii);
    void KeyUp(int keyCode, int shift);
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    void MouseLeave();
    void PropertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void repaintState() { DrawButton(isEnabled() ? Normal : Disabled); }
    void pointerOutside();

    QString m_caption;
    quint32 m_foreColor = 0;
    QColor m_face{224, 224, 224};
    bool m_pressedLook = false;
    bool m_hovering = false;
    QRect m_textRect;
};

} // namespace vnk
