/*
 * Finds the focused widget, waiting for one first, and sends it keys or characters; a test fails
 * when no widget ever gets the focus.
 */
#include "TestKeys.h"

#include "TestWait.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

QWidget* focusedWidget()
{
    if (!waitUntil([] { return QApplication::focusWidget() != nullptr; })) {
        QTest::qFail("no widget has the focus to take the keys", __FILE__, __LINE__);
        return nullptr;
    }
    return QApplication::focusWidget();
}

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (QWidget* w = focusedWidget())
        QTest::keyClick(w, key, modifiers);
}

void typeChars(const QString& text)
{
    for (const QChar c : text)
        if (QWidget* w = focusedWidget())
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
