#pragma once
// Two-pane splitter: the first two child widgets the host places inside it
// become its panes, stacked or side by side, parted by a bar the user drags.
#include "controls/resizer/ResizerLayout.h"

#include <QWidget>
#include <array>

namespace vnk {

class PropertyBag;

class Resizer : public QWidget {
    Q_OBJECT
public:
    explicit Resizer(QWidget* parent = nullptr, ResizerBuild build = ResizerBuild::Program);

    int SeparatorSize() const { return m_settings.separatorSize; }
    void setSeparatorSize(int twips);
    int Orientation() const { return m_settings.orientation; }
    void setOrientation(int orientation);
    int BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(int style);
    bool InvertControls() const { return m_settings.invertControls; }
    void setInvertControls(bool invert);
    quint32 BackColor() const { return m_backColor; }
    void setBackColor(quint32 colorNumber);
    int Appearance() const { return m_appearance; }
    void setAppearance(int appearance);
    // Enables or disables the control and every pane child.
    void setEnabledWithPanes(bool enabled);
    // Names of the panes' children; setting renames the child.
    QString ControlName1() const { return controlName(1); }
    void setControlName1(const QString& name) { setControlName(1, name); }
    QString ControlName2() const { return controlName(2); }
    void setControlName2(const QString& name) { setControlName(2, name); }
    // Pane settings (pane 1 is the top or left one).
    int MinControlSize1() const { return minControlSize(1); }
    void setMinControlSize1(int twips) { setMinControlSize(1, twips); }
    int MinControlSize2() const { return minControlSize(2); }
    void setMinControlSize2(int twips) { setMinControlSize(2, twips); }
    bool Control1Visible() const { return controlVisible(1); }
    void setControl1Visible(bool visible) { setControlVisible(1, visible); }
    bool Control2Visible() const { return controlVisible(2); }
    void setControl2Visible(bool visible) { setControlVisible(2, visible); }

    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    // Lays the panes out anew (also on show and resize).
    void layoutPanes();
    // A child of the list-view kind is placed one border outside the client area.
    static void setListViewKind(QWidget* child, bool listView = true);

    QWidget* bar() const { return m_bar; }
    QWidget* paneChild(int pane) const;
    const ResizerSettings& settings() const { return m_settings; }

signals:
    void PaneMoved();
    // A property changed (so that a designer would save it).
    void PropertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class ResizerBar;
    std::array<QWidget*, 2> childWidgets() const;
    ResizerChildren snapshot(const std::array<QWidget*, 2>& widgets) const;
    void apply(const std::array<QWidget*, 2>& widgets, const ResizerChildren& children);
    QString controlName(int pane) const;
    void setControlName(int pane, const QString& name);
    int minControlSize(int pane) const;
    void setMinControlSize(int pane, int twips);
    bool controlVisible(int pane) const;
    void setControlVisible(int pane, bool visible);
    void barPressed(Qt::MouseButton button, Qt::MouseButtons buttons, QPoint pos);
    void barMoved(Qt::MouseButtons buttons, QPoint pos);
    QPoint clientTwips(QPoint widgetPos) const;

    ResizerBuild m_build;
    ResizerSettings m_settings;
    int m_borderStyle = 1;
    int m_appearance = 1;
    quint32 m_backColor = 0x8000000Fu;
    std::array<QString, 2> m_storedNames;
    QWidget* m_bar = nullptr;
    double m_lastX = 0, m_lastY = 0;
    bool m_moveBusy = false;
};

} // namespace vnk
