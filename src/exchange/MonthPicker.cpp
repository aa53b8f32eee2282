/*
 * Draws and drives a one-month calendar frame. MonthPicker holds the date, the index of the box it
 * serves and the cell size. MonthGrid, its day area, hands its painting, keys and clicks to the
 * picker. openFor draws the month and gives the grid the focus. Keys and arrow clicks all go
 * through MovePickerDate, which emits dateChosen only when the new date stays in the shown month.
 * closeToBox hands the focus back to the box before hiding. Cells run seven across and six down,
 * with Sunday in the first column.
 */
#include "exchange/MonthPicker.h"

#include "platform/Forms.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace vnk {

MonthGrid::MonthGrid(MonthPicker* picker, QWidget* parent)
    : QWidget(parent)
    , m_picker(picker)
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
}

void MonthGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_picker->paintMonth(p);
}

void MonthGrid::keyPressEvent(QKeyEvent* event)
{
    // Navigation keys, Return, Enter and Esc end here.
    if (m_picker->keyDown(event->key()))
        return;
    // Any other key edits the box: the picker closes and the box gets it.
    QWidget* box = m_picker->box();
    // With no box, or with the picker hidden, the key goes on to the parent.
    if (!box || !m_picker->isVisible()) {
        event->ignore();
        return;
    }
    m_picker->closeToBox();
    // A copy is sent straight to the box, because the original is addressed to the grid; closing
    // first has already given the box the focus.
    QKeyEvent again(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                    ushort(event->count()));
    QCoreApplication::sendEvent(box, &again);
}

bool MonthGrid::event(QEvent* event)
{
    // Tab leaves the picker for the box it serves; the next Tab goes on from there.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Tab must be caught here: QWidget::event hands Tab and Backtab to focus navigation before
        // keyPressEvent would see them. Returning true means this Tab only closes the picker.
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && m_picker->box()) {
            m_picker->closeToBox();
            return true;
        }
    }
    return QWidget::event(event);
}

void MonthGrid::focusOutEvent(QFocusEvent* event)
{
    // A click elsewhere closes the picker; a box of its own opens it again.
    QWidget::focusOutEvent(event);
    // Losing the focus to a popup, or because another window became active, leaves the picker open
    // for when the user comes back.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        m_picker->hide();
}

void MonthGrid::mousePressEvent(QMouseEvent* event)
{
    m_picker->mouseDown(event->position().toPoint());
}

MonthPicker::MonthPicker(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("fraDatePicker"));
    // Geometry is given in twips and turned into pixels.
    setGeometry(twipsRect(90, 90, 4065, 2175));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorFromNumber(0x80000005));
    pal.setColor(QPalette::WindowText, colorFromNumber(0x80000008));
    setPalette(pal);

    picMonth = new MonthGrid(this, this);
    picMonth->setGeometry(twipsRect(405, 495, 3405, 1575));
    picMonth->setFont(mapFont(QStringLiteral("Comic Sans MS"), 9));
    // The minus one keeps seven cells, and the lines drawn on their edges, inside the grid; a grid
    // 225 pixels wide gives cells of 32.
    DayCellWidth = (picMonth->width() - 1) / 7;
    DayCellHeight = (picMonth->height() - 1) / 6;

    const QFont labelFont = mapFont(QStringLiteral("MS Sans Serif"), 8.25, true);
    auto label = [&](const QString& text, const QRect& place) {
        auto* l = new QLabel(text, this);
        l->setFont(labelFont);
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(place);
        return l;
    };
    lblMonth = label(QStringLiteral("当前日期"), twipsRect(1755, 225, 795, 195));
    lblNext = label(QStringLiteral(">>"), twipsRect(3420, 180, 375, 255));
    lblPrev = label(QStringLiteral("<<"), twipsRect(405, 225, 375, 255));
    for (QLabel* l : {lblNext, lblPrev}) {
        l->setCursor(Qt::PointingHandCursor);
        // The picker filters clicks on both arrow labels; see eventFilter.
        l->installEventFilter(this);
    }
    // Hidden until openFor.
    hide();
}

void MonthPicker::SetPickerDate(const QDate& date)
{
    PickerDate = date;
}

void MonthPicker::openFor(int boxIndex)
{
    // box() reads this index from the list given to setBoxes; an index outside it gives no box.
    PickerBoxIndex = boxIndex;
    showMonth();
    show();
    raise();
    picMonth->setFocus();
}

int MonthPicker::firstWeekday() const
{
    // dayOfWeek counts Monday 1 to Sunday 7, so taking it modulo 7 puts Sunday at 0; a month
    // starting on a Wednesday gives 3.
    return QDate(PickerDate.year(), PickerDate.month(), 1).dayOfWeek() % 7;
}

QRect MonthPicker::dayCell(int day) const
{
    // With a first weekday of 3, day 10 gives n = 12: column 5, row 1.
    const int n = firstWeekday() + day - 1;
    return QRect((n % 7) * DayCellWidth, (n / 7) * DayCellHeight, DayCellWidth, DayCellHeight);
}

int MonthPicker::dayAt(QPoint pos) const
{
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= 7 * DayCellWidth || pos.y() >= 6 * DayCellHeight)
        return 0;
    // This inverts dayCell. Cells before the first day or after the last fall outside
    // 1..daysInMonth and give 0; with a first weekday of 3, column 1 of row 0 gives -1.
    const int day = pos.x() / DayCellWidth + (pos.y() / DayCellHeight) * 7 - firstWeekday() + 1;
    return day >= 1 && day <= PickerDate.daysInMonth() ? day : 0;
}

void MonthPicker::showMonth()
{
    const QPoint centre = lblMonth->geometry().center();
    // For example "2024 - 03": the month is padded to two digits.
    lblMonth->setText(QStringLiteral("%1 - %2").arg(PickerDate.year()).arg(PickerDate.month(), 2, 10, QLatin1Char('0')));
    lblMonth->adjustSize();
    // The centre was taken before the text changed, so the resized label stays centred where it
    // was.
    lblMonth->move(centre.x() - lblMonth->width() / 2, lblMonth->y());
    picMonth->update();
}

void MonthPicker::paintMonth(QPainter& p)
{
    p.fillRect(picMonth->rect(), palette().color(QPalette::Window));
    const QDate today = QDate::currentDate();
    // Today is drawn bold only while its own month is shown.
    const bool thisMonth = today.year() == PickerDate.year() && today.month() == PickerDate.month();
    QFont normal = picMonth->font();
    QFont bold = normal;
    bold.setBold(true);
    p.setPen(palette().color(QPalette::WindowText));
    for (int d = 1; d <= PickerDate.daysInMonth(); ++d) {
        p.setFont(thisMonth && d == today.day() ? bold : normal);
        p.drawText(dayCell(d), Qt::AlignCenter, QString::number(d));
    }
    // The chosen day looks sunken: shadow on the left and top, light on the
    // right and bottom.
    const QRect c = dayCell(PickerDate.day());
    // The lines run along the cell's own edges, so the day's number stays clear.
    const QPoint bl(c.left(), c.bottom()), tl = c.topLeft(), tr = c.topRight(), br = c.bottomRight();
    p.setPen(colorFromNumber(0x80000010));
    p.drawLine(bl, tl);
    p.drawLine(tl, tr);
    p.setPen(colorFromNumber(0x80000014));
    p.drawLine(tr, br);
    p.drawLine(br, bl);
}

void MonthPicker::MovePickerDate(const QDate& date)
{
    // Compared before PickerDate is overwritten. From 31 January, Right moves to 1 February:
    // another month, so nothing is emitted and the box keeps its text until a February day is
    // moved to or clicked.
    const bool sameMonth = date.year() == PickerDate.year() && date.month() == PickerDate.month();
    PickerDate = date;
    if (sameMonth) {
        picMonth->update();
        emit dateChosen(PickerBoxIndex, date.toString(QStringLiteral("yyyy-MM-dd")));
    } else {
        showMonth();
    }
}

bool MonthPicker::keyDown(int key)
{
    switch (key) {
    // addMonths keeps the day where it can and otherwise takes the month's last day, so 31 January
    // plus one month lands in February.
    case Qt::Key_Right: MovePickerDate(PickerDate.addDays(1)); return true;
    case Qt::Key_Left: MovePickerDate(PickerDate.addDays(-1)); return true;
    case Qt::Key_Down: MovePickerDate(PickerDate.addDays(7)); return true;
    case Qt::Key_Up: MovePickerDate(PickerDate.addDays(-7)); return true;
    case Qt::Key_PageDown: MovePickerDate(PickerDate.addMonths(1)); return true;
    case Qt::Key_PageUp: MovePickerDate(PickerDate.addMonths(-1)); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // These close without emitting: the box keeps the last date written into it.
    case Qt::Key_Escape: closeToBox(); return true;
    default: return false;
    }
}

void MonthPicker::mouseDown(QPoint pos)
{
    const int day = dayAt(pos);
    // A click on an empty cell leaves the picker open.
    if (day == 0)
        return;
    // The clicked day is always in the shown month, so this writes it into the box before closing.
    MovePickerDate(QDate(PickerDate.year(), PickerDate.month(), day));
    closeToBox();
}

void MonthPicker::closeToBox()
{
    // The box first: hiding the grid that has the focus would hand it on.
    if (QWidget* b = box())
        b->setFocus(Qt::OtherFocusReason);
    // Also reached with no box to focus: the picker hides all the same.
    hide();
}

bool MonthPicker::eventFilter(QObject* watched, QEvent* event)
{
    // Each click on an arrow moves one month, the second of a double click
    // too. A widget gets a double click as press, release, double-click,
    // release: the double-click stands for the second press. Where the
    // second press does come, marked as making a double click, the
    // double-click after it counts instead.
    if (watched != lblNext && watched != lblPrev)
        return QFrame::eventFilter(watched, event);
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (!press)
        return QFrame::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return true;
    if (event->type() == QEvent::MouseButtonPress && (mouse->flags() & Qt::MouseEventCreatedDoubleClick))
        return true;
    // Drawing anew here leaves the box's text alone, as the month changes.
    MovePickerDate(PickerDate.addMonths(watched == lblNext ? 1 : -1));
    return true;
}

} // namespace vnk
