#include "ViewerInput.h"

#include "platform/browser/WebBrowser.h"
#include "viewer/DiskListModel.h"
#include "viewer/ViewerWidgets.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

using vnk::viewer::frmMain;

QStringList listedTitles(frmMain& w)
{
    QStringList out;
    for (int i = 0; i < w.listModel()->rowCount(); ++i)
        out << w.listModel()->index(i, 0).data().toString();
    return out;
}

void clickNode(frmMain& w, const QString& key)
{
    QTreeWidgetItem* node = w.TreeView->itemByKey(key);
    if (!node) {
        QTest::qFail(qPrintable(QStringLiteral("no node ") + key), __FILE__, __LINE__);
        return;
    }
    w.TreeView->scrollToItem(node);
    QTest::mouseClick(w.TreeView->viewport(), Qt::LeftButton, {}, w.TreeView->visualItemRect(node).center());
}

void clickRow(frmMain& w, int row)
{
    QTest::mouseClick(w.ListView->viewport(), Qt::LeftButton, {}, w.ListView->visualRect(w.listModel()->index(row, 0)).center());
}

void clickAction(QToolBar* bar, const QString& key)
{
    QAction* action = bar->findChild<QAction*>(key);
    if (!action) {
        QTest::qFail(qPrintable(QStringLiteral("no button ") + key), __FILE__, __LINE__);
        return;
    }
    QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
}

QWidget* clickSearchBox(frmMain& w)
{
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w))
        QTest::qWarn("the viewer's window did not become active");
    // Where the reader clicks: the box's text area.
    QTest::mouseClick(w.txtSearchString->lineEdit(), Qt::LeftButton);
    return QApplication::focusWidget();
}

void search(frmMain& w, const QString& text)
{
    QWidget* box = clickSearchBox(w);
    if (!box) {
        QTest::qFail("nothing has the focus after a click on the search box", __FILE__, __LINE__);
        return;
    }
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

QString pageText(frmMain& w, const QString& id)
{
    if (!w.webBrowser->isDocumentComplete())
        return {};
    bool ok = false;
    const QString text =
        w.webBrowser
            ->evaluate(QStringLiteral("(function(){var e=document.getElementById(%1);return e?e.innerText:'';})()")
                           .arg(vnk::WebBrowser::jsLiteral(id)),
                       &ok)
            .toString();
    return ok ? text : QString();
}
