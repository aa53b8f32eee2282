#pragma once
// The viewer's small picture button: a 16 × 12 pixel face, green or blue,
// raised or pressed, that raises Click, MouseDown and MouseUp.
#include <QImage>
#include <QVariant>
#include <QWidget>

namespace vnk {
class PropertyBag;
}

namespace vnk::viewer {

class ucGraphicButton : public QWidget {
    Q_OBJECT
public:
    enum Face { GreenUp, GreenDown, BlueUp, BlueDown };

    explicit ucGraphicButton(QWidget* parent = nullptr);

    // 0 shows the green faces, 1 the blue ones; any other value leaves the
    // face as it is.
    qint32 Color() const { return m_colorValue.toInt(); }
    void setColor(qint32 value);
    // Accepts the mouse or not; the face is not greyed.
    bool Enabled() const { return isEnabled(); }
    void setEnabledState(bool enabled);

    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    bool pressed() const { return m_pressed; }
    // The face shown now; null before the first one was set.
    const QImage& picture() const { return m_picture; }
    static QImage facePicture(Face face);

signals:
    void Click();
    void MouseDown(int button, int shift, float x, float y);
    void MouseUp(int button, int shift, float x, float y);
    void PropertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void UpdatePicture();

    QVariant m_colorValue;   // unset until loaded or set: counts as 0
    bool m_pressed = false;
    QImage m_picture;
};

} // namespace vnk::viewer
