#pragma once
// Real input on the viewer's main window, and what it shows.
#include "viewer/frmMain.h"

#include <QStringList>

class QToolBar;

// The titles in the record list, top to bottom.
QStringList listedTitles(vnk::viewer::frmMain& w);
// A mouse click on a tree node (by key), a list row, a tool bar button (by key).
void clickNode(vnk::viewer::frmMain& w, const QString& key);
void clickRow(vnk::viewer::frmMain& w, int row);
void clickAction(QToolBar* bar, const QString& key);
// What the window manager does when a box over the window goes (or the
// reader clicks the window): once no box stands, the window is active
// again, its focus back. The offscreen platform of the tests has no window
// manager to do it.
void activateAgain(vnk::viewer::frmMain& w);
// A click on the search box; the widget that has the focus then, which gets the keys.
QWidget* clickSearchBox(vnk::viewer::frmMain& w);
// Clicks the search box, types an expression in place of its text and presses Enter.
void search(vnk::viewer::frmMain& w, const QString& text);
// The text of an element of the page now shown, once its document is
// complete; "" before.
QString pageText(vnk::viewer::frmMain& w, const QString& id);

// Answers every print dialog that opens while it lives: the file to print to
// typed into it (a PDF), then its 打印 button clicked. Its question before
// it replaces a file is answered `replace` (no: the dialog is then
// cancelled). Counts the dialogs and keeps the questions. With `fromPage`,
// the sheets fromPage to toPage are chosen as a user does: "选项 >>", the
// range's tab, its button and its two boxes.
class PrintDialogAnswer {
public:
    explicit PrintDialogAnswer(const QString& file, bool replace = true, int fromPage = 0, int toPage = 0);
    ~PrintDialogAnswer();
    int shown() const { return m_shown; }
    QStringList questions;
    // What each dialog's range said as it opened: "all", or "from-to".
    QStringList rangesShown;
    // The range each dialog was given, as its boxes held it then.
    QStringList rangesChosen;

private:
    QString m_file;
    bool m_replace;
    int m_from, m_to;
    int m_shown = 0;
    class QTimer* m_poll;
};
