#pragma once
// Clicks on the main window as a user's: press and release on the spot.
#include "app/mainwindow/frmMain.h"
#include "catalog/CategoryTree.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTreeWidgetItem>

inline void clickAt(QWidget* viewport, const QPoint& at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(viewport, &release);
}

// A click on the tree's node `key`, its parent opened and the node scrolled into sight.
inline void clickNode(vnk::frmMain& w, const QString& key)
{
    QTreeWidgetItem* node = w.TreeView->nodeByKey(key);
    if (!node)
        return;
    if (node->parent())
        node->parent()->setExpanded(true);
    w.TreeView->scrollToItem(node);
    clickAt(w.TreeView->viewport(), w.TreeView->visualItemRect(node).center());
}
