#pragma once
// The program's own push button: gradient face, dark blue frame, orange hover
// ring, blue focus ring, flat pressed and disabled faces, centred word-wrapped
// caption with its own hover colour. Enter and departure of the pointer are
// reported as MouseOver and MouseOut.
#include <QImage>
#include <QTimer>
#include <QWidget>

namespace vnk {

class PropertyBag;

// The access key of a caption ("浏览(&B)" gives b); a null character for none.
QChar captionAccessKey(const QString& caption);

class CommandButton : public QWidget {
    Q_OBJECT
public:
    explicit CommandButton(QWidget* parent = nullptr);

    // Enabled is the widget's own flag (setEnabled); the button redraws on a change.
    QString Caption() const { return m_caption; }
    void setCaption(const QString& caption);
    quint32 Forecolor() const { return m_foreColor; }
    void setForecolor(quint32 colorNumber);
    quint32 ForeHover() const { return m_foreHover; }
    void setForeHover(quint32 colorNumber);
    QChar accessKey() const { return m_accessKey; }

    // The start values of a button newly placed on a window.
    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    // The face as last drawn (client pixels).
    const QImage& surface() const { return m_surface; }
    bool isHover() const { return m_isHover; }

signals:
    void Click();
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    void KeyPress(int keyAscii);
    void KeyDown(int keyCode, int shift);
    void KeyUp(int keyCode, int shift);
    void MouseOver();
    void MouseOut();
    void PropertyChanged(const QString& name);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void RedrawButton(bool pressed);
    void DrawCaptionText();
    void ApplyRegion();
    bool IsPointerOver() const;
    void UpdateAccessKey();
    void hoverTick();
    void pressWith(int button, int shift, QPointF pos);

    QString m_caption;
    quint32 m_foreColor = 0x80000006u;
    quint32 m_foreHover = 0;
    bool m_isHover = false;
    int m_pointerInside = 0;
    bool m_hasFocus = false;
    int m_lastButton = 0;
    int m_lastKeyCode = 0;
    bool m_underPointer = false;
    QPoint m_pointerPos{-1, -1};
    bool m_afterDoubleClick = false;
    int m_w = 0, m_h = 0;
    QImage m_surface;
    QTimer m_hoverTimer;
    QChar m_accessKey;
    int m_shortcutId = 0;
};

} // namespace vnk
