#pragma once
// Keys as a user presses them: they go to the widget that has the focus.
// After a box over a window goes away, the window is active again only once
// the window system says so; a key pressed before that reaches nothing, so
// these wait for a focused widget first.
#include <QString>
#include <Qt>

class QWidget;

// The widget that has the focus, once one has; null (and the test failed)
// when none ever did.
QWidget* focusedWidget();

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {});

// Each character of `text` as a typed key (for text no key code names).
void typeChars(const QString& text);
