#pragma once
// The month calendar of the export window's date boxes: a grid of the
// days of one month, Sunday first, drawn by itself; the keys move through
// days, weeks and months, the arrow labels through months, and a click on a
// day chooses it for the box that opened the picker. Esc, Tab, a click
// elsewhere or a key that edits text closes it: the box's text is then the
// user's to type.
#include <QDate>
#include <QFrame>

class QLabel;

namespace vnk {

class MonthPicker;

// The day grid (picMonth).
class MonthGrid : public QWidget {
    Q_OBJECT
public:
    explicit MonthGrid(MonthPicker* picker, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    MonthPicker* m_picker;
};

class MonthPicker : public QFrame {
    Q_OBJECT
public:
    explicit MonthPicker(QWidget* parent);

    MonthGrid* picMonth = nullptr;
    QLabel* lblMonth = nullptr;
    QLabel* lblNext = nullptr;
    QLabel* lblPrev = nullptr;

    QDate PickerDate;
    int PickerBoxIndex = 0;
    int DayCellWidth = 0;  // pixels
    int DayCellHeight = 0;

    // Sets the date without drawing; the month is drawn when shown.
    void SetPickerDate(const QDate& date);
    // The date boxes the picker serves, by index: a key that edits text
    // closes the picker and goes to the box, and so does Esc.
    void setBoxes(const QList<QWidget*>& boxes) { m_boxes = boxes; }
    // A click on date box `boxIndex`: the picker opens for it.
    void openFor(int boxIndex);
    // Closes the picker; the box it was opened for takes the focus.
    void closeToBox();
    // Moves the selection: within the shown month the date is written into
    // the box; another month is drawn anew and the box left alone.
    void MovePickerDate(const QDate& date);

    // The cell of a day of the shown month.
    QRect dayCell(int day) const;
    // The day under a point of the grid; 0 for an empty cell.
    int dayAt(QPoint pos) const;

signals:
    // The date for box `boxIndex`, as "yyyy-MM-dd".
    void dateChosen(int boxIndex, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class MonthGrid;
    void paintMonth(QPainter& p);
    bool keyDown(int key);
    void mouseDown(QPoint pos);
    void showMonth();
    int firstWeekday() const; // of the shown month, Sunday 0
    QWidget* box() const { return m_boxes.value(PickerBoxIndex); }
    QList<QWidget*> m_boxes;
};

} // namespace vnk
