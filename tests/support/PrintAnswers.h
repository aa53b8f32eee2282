#pragma once
// The print dialog answered as a user answers it, and the print's box found.
#include <QApplication>
#include <QPrintDialog>
#include <QTimer>
#include <QWidget>

// Answers every print dialog 打印 as it stands (to the printer's PDF file), and counts them.
struct PrintDialogAccepter {
    int dialogs = 0;
    QTimer poll;
    PrintDialogAccepter()
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                ++dialogs;
                dialog->accept();
            }
        });
        poll.start(20);
    }
};

// The window of that name that shows, if any.
inline QWidget* shownWindow(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}
