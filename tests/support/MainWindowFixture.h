#pragma once
// The main window as a user opens it on the current project of the test's
// home: sized, loaded, shown and drawn on the screen.
#include "app/mainwindow/frmMain.h"

#include <QtTest>
#include <memory>

inline std::unique_ptr<vnk::frmMain> openMainWindow(QSize size)
{
    auto w = std::make_unique<vnk::frmMain>();
    w->resize(size);
    w->Form_Load({});
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        qWarning("main window not exposed");
    return w;
}
