#pragma once
// A drag source of the test's own, standing for another program: it offers
// a copy and a move and proposes the move (the user holds Shift, as a file
// manager reads it), and it reads what each step tells it. Only a move told
// at the drop makes a real source delete its own.
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTextDocument>
#include <QWidget>

struct DragAnswer {
    bool enterAccepted = false;
    Qt::DropAction enterAction = Qt::IgnoreAction;
    bool dropped = false; // the drop reached the target: the enter was taken
    bool dropAccepted = false;
    Qt::DropAction dropAction = Qt::IgnoreAction;
    // What the source hears at the end.
    Qt::DropAction told() const { return dropAccepted ? dropAction : Qt::IgnoreAction; }
};

inline DragAnswer dragFromOutside(QWidget* target, const QMimeData* data, QPoint at = QPoint(-1, -1))
{
    if (at == QPoint(-1, -1))
        at = target->rect().center();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    DragAnswer answer;
    QDragEnterEvent enter(at, offered, data, Qt::LeftButton, Qt::ShiftModifier);
    if (enter.proposedAction() != Qt::MoveAction)
        qFatal("the test's drag source proposes no move");
    QApplication::sendEvent(target, &enter);
    answer.enterAccepted = enter.isAccepted();
    answer.enterAction = enter.dropAction();
    if (!answer.enterAccepted)
        return answer; // the window system drops nothing on a refused target
    QDragMoveEvent move(at, offered, data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), offered, data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(target, &drop);
    answer.dropped = true;
    answer.dropAccepted = drop.isAccepted();
    answer.dropAction = drop.dropAction();
    return answer;
}

// The word shown at the pointer (a tool tip), as plain text; "" when none shows.
inline QString wordAtPointer()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->inherits("QTipLabel") && w->isVisible()) {
            QTextDocument doc;
            doc.setHtml(static_cast<QLabel*>(w)->text());
            return doc.toPlainText();
        }
    }
    return {};
}
