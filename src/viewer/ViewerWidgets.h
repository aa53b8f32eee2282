#pragma once
// Small widgets of the viewer's main window: the category tree that reports
// clicks and keyboard moves as node clicks, the four-panel status bar, the
// splitter bar and the grips that resize the caption-less window.
#include <QTreeView>
#include <QTreeWidget>
#include <QWidget>

class QLabel;

namespace vnk::viewer {

class ViewerTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit ViewerTree(QWidget* parent = nullptr);
    static QString keyOf(const QTreeWidgetItem* item);
    QTreeWidgetItem* itemByKey(const QString& key) const;

signals:
    // The reader chose a node: by a click on it, or by moving to it with the keys.
    void NodeClick(QTreeWidgetItem* node);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The record list's view: after the up or down key moved the selection it
// reports the move, so that the page follows the selected record.
class RecordListView : public QTreeView {
    Q_OBJECT
public:
    explicit RecordListView(QWidget* parent = nullptr);

signals:
    void selectionKeyMoved();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class StatusPanels : public QWidget {
    Q_OBJECT
public:
    explicit StatusPanels(QWidget* parent = nullptr);
    void setPanelText(int panel, const QString& text);   // panels 1 to 4
    QString panelText(int panel) const;

private:
    QLabel* m_panels[4] = {};
};

// The splitter bar: reports presses, moves while pressed and releases, with
// the pointer's x in twips within the bar.
class SliderBar : public QWidget {
    Q_OBJECT
public:
    explicit SliderBar(QWidget* parent = nullptr);

signals:
    void MouseDown(int xTwips);
    void MouseMove(int xTwips);
    void MouseUp(int xTwips);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A band along one edge or corner of the window that resizes it.
class EdgeGrip : public QWidget {
    Q_OBJECT
public:
    EdgeGrip(Qt::Edges edges, QWidget* window);
    Qt::Edges edges() const { return m_edges; }
    // Places the grip along its edge of the window.
    void place();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    Qt::Edges m_edges;
};

} // namespace vnk::viewer
