#pragma once
// Picture view: one picture centred in a fixed view, at real size, fitted,
// stretched or at one of fifteen zoom steps; a larger picture is panned by
// dragging it with the left button.
#include <QImage>
#include <QWidget>
#include <array>

namespace vnk {

class PropertyBag;
class PicSurface;

class ucPicScroll : public QWidget {
    Q_OBJECT
public:
    static constexpr std::array<int, 15> ZoomTable{5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 125, 150, 175, 200};
    // The largest surface a zoom step may ask for; beyond it the step is refused.
    static constexpr int kMaxSide = 32767;
    static constexpr qint64 kMaxPixels = 100'000'000;

    explicit ucPicScroll(QWidget* parent = nullptr);

    int Appearance() const { return m_appearance; }
    void setAppearance(int appearance);
    quint32 BackColor() const { return m_backColor; }
    void setBackColor(quint32 colorNumber);
    int BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(int style);
    const QImage& Picture() const { return m_loaded; }
    // Shows the picture at its natural size; the zoom step is kept.
    void setPicture(const QImage& picture);
    int ZoomPercent() const { return ZoomTable[m_zoomIndex]; }

    void Clear();
    void BestFit();
    void Stretch();
    // Each returns false when nothing changed (no picture, end of the table,
    // or a surface too large to make).
    bool ZoomIn();
    bool ZoomOut();
    bool ZoomPrevious();
    bool ZoomReal();

    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    // The visible surface, its pan offset and the largest offsets.
    QWidget* picScroll() const;
    QPoint scrollOffset() const { return {m_scrollX, m_scrollY}; }
    QPoint maxScroll() const { return {m_maxScrollX, m_maxScrollY}; }
    QSize viewSize() const;

signals:
    void Click();
    void DblClick();
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    void PropertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class PicSurface;
    bool loaded() const { return !m_loaded.isNull(); }
    void UpdateView();
    bool RenderPicture(qint64 width, qint64 height);
    bool zoomTo(int index);
    void placeView();
    void surfacePressed(QMouseEvent* event);
    void surfaceMoved(QMouseEvent* event);
    void surfaceReleased(QMouseEvent* event);

    QWidget* m_view = nullptr;
    PicSurface* m_surface = nullptr;
    QImage m_loaded; // the picture at natural size, source of every scaled drawing
    int m_zoomIndex = 10;
    double m_picWidth = 0, m_picHeight = 0;
    int m_scrollX = 0, m_scrollY = 0, m_maxScrollX = 0, m_maxScrollY = 0;
    bool m_dragging = false;
    bool m_afterDoubleClick = false;
    QPoint m_prevPos;
    int m_appearance = 1;
    int m_borderStyle = 0;
    quint32 m_backColor = 0x8000000Fu;
};

} // namespace vnk
