/*
 * Drives the viewer's main window the way a reader does: clicks on tree nodes, list rows, toolbar
 * buttons and the search box, typed keys, and script run in the page. When a target is missing,
 * the helpers record a failure with QTest::qFail and return without acting. PrintDialogAnswer
 * answers print dialogs without a person. A 50 ms timer inspects the active modal widget, fills in
 * a QPrintDialog (range, printer, file name) and clicks OK, then answers the replace question the
 * dialog may raise. Each answered widget is marked with the vnkAnswered property so later ticks
 * pass it by.
 */
#include "ViewerInput.h"

#include "platform/browser/WebBrowser.h"
#include "viewer/DiskListModel.h"
#include "viewer/ViewerWidgets.h"
#include "../../support/TestWait.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

using vnk::viewer::frmMain;

QStringList listedTitles(frmMain& w)
{
    QStringList out;
    // Reads column 0 of every row of the list model.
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
    // Scrolled first so the item's rect is on screen when it is clicked.
    w.TreeView->scrollToItem(node);
    QTest::mouseClick(w.TreeView->viewport(), Qt::LeftButton, {}, w.TreeView->visualItemRect(node).center());
}

void clickRow(frmMain& w, int row)
{
    // No scrolling here, so the row must already be visible.
    QTest::mouseClick(w.ListView->viewport(), Qt::LeftButton, {}, w.ListView->visualRect(w.listModel()->index(row, 0)).center());
}

void clickAction(QToolBar* bar, const QString& key)
{
    // Looked up by object name among the bar's children.
    QAction* action = bar->findChild<QAction*>(key);
    if (!action) {
        QTest::qFail(qPrintable(QStringLiteral("no button ") + key), __FILE__, __LINE__);
        return;
    }
    QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
}

void activateAgain(frmMain& w)
{
    // Waits for every modal box to close before activating, because activation fails while one
    // stands.
    if (!waitUntil([] { return !QApplication::activeModalWidget(); })) {
        QTest::qFail("a box still stands over the viewer's window", __FILE__, __LINE__);
        return;
    }
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w))
        QTest::qFail("the viewer's window did not become active", __FILE__, __LINE__);
}

QWidget* clickSearchBox(frmMain& w)
{
    activateAgain(w);
    // Where the reader clicks: the box's text area.
    QTest::mouseClick(w.txtSearchString->lineEdit(), Qt::LeftButton);
    // May be null when the click gave focus to nothing; search() checks for that.
    return QApplication::focusWidget();
}

void search(frmMain& w, const QString& text)
{
    QWidget* box = clickSearchBox(w);
    if (!box) {
        QTest::qFail("nothing has the focus after a click on the search box", __FILE__, __LINE__);
        return;
    }
    // Ctrl+A then Delete clears any earlier text before typing.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

QString pageText(frmMain& w, const QString& id)
{
    // Returns empty while the page is still loading.
    if (!w.webBrowser->isDocumentComplete())
        return {};
    bool ok = false;
    // The id goes in through jsLiteral as a script string literal. A missing element gives an
    // empty string, and so does a failed evaluation.
    const QString text =
        w.webBrowser
            ->evaluate(QStringLiteral("(function(){var e=document.getElementById(%1);return e?e.innerText:'';})()")
                           .arg(vnk::WebBrowser::jsLiteral(id)),
                       &ok)
            .toString();
    return ok ? text : QString();
}

namespace {

// Types `value` into a spin box of the dialog as a user does.
void typeInto(QSpinBox* box, int value)
{
    QLineEdit* edit = box->findChild<QLineEdit*>();
    QTest::mouseClick(edit, Qt::LeftButton);
    // The result of waitUntil is not checked; keys go to whichever widget holds focus afterwards.
    waitUntil([&] { return QApplication::focusWidget() == box || QApplication::focusWidget() == edit; });
    QWidget* keys = QApplication::focusWidget();
    QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(keys, QString::number(value));
    // Taken as the user leaves the box.
    QTest::keyClick(keys, Qt::Key_Tab);
}

// Opens the dialog's details ("选项 >>") and chooses the sheets from..to on
// the tab that holds the range.
void chooseRange(QPrintDialog* dialog, int from, int to)
{
    // Clicks every button whose text holds ">>", which shows the details.
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    for (QAbstractButton* b : buttons->buttons())
        if (b->text().contains(QLatin1String(">>")))
            QTest::mouseClick(b, Qt::LeftButton);
    auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("tabs"));
    auto* range = dialog->findChild<QWidget*>(QStringLiteral("gbPrintRange"));
    // Switches tabs only when both the tab widget and the range group are found.
    for (int i = 0; tabs && range && i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(range))
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
    QTest::mouseClick(dialog->findChild<QRadioButton*>(QStringLiteral("printRange")), Qt::LeftButton);
    typeInto(dialog->findChild<QSpinBox*>(QStringLiteral("from")), from);
    typeInto(dialog->findChild<QSpinBox*>(QStringLiteral("to")), to);
}

} // namespace

PrintDialogAnswer::PrintDialogAnswer(const QString& file, bool replace, int fromPage, int toPage)
    : m_file(file), m_replace(replace), m_from(fromPage), m_to(toPage), m_poll(new QTimer)
{
    // The lambda has no context object and captures this, so it runs only as long as m_poll
    // exists.
    QObject::connect(m_poll, &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        // The dialog's question before it replaces a file.
        if (auto* question = qobject_cast<QMessageBox*>(modal)) {
            // The question is answered only when its window owner is a QPrintDialog; other message
            // boxes are left alone.
            auto* owner = question->parentWidget() ? question->parentWidget()->window() : nullptr;
            auto* dialog = qobject_cast<QPrintDialog*>(owner);
            if (!dialog || question->property("vnkAnswered").toBool())
                return;
            question->setProperty("vnkAnswered", true);
            questions << question->text();
            // The `replace` flag chooses Yes or No, and the question's text is kept in
            // `questions`.
            QTest::mouseClick(question->button(m_replace ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
            // After No the print dialog is still open, so its Cancel is clicked on the next
            // event-loop turn.
            if (!m_replace)
                QTimer::singleShot(0, dialog, [dialog] {
                    auto* buttons = dialog->findChild<QDialogButtonBox*>();
                    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
                });
            return;
        }
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        // Passes over a hidden or already answered dialog, so each showing is handled once.
        if (!dialog || !dialog->isVisible() || dialog->property("vnkAnswered").toBool())
            return;
        dialog->setProperty("vnkAnswered", true);
        ++m_shown;
        auto* all = dialog->findChild<QRadioButton*>(QStringLiteral("printAll"));
        auto* from = dialog->findChild<QSpinBox*>(QStringLiteral("from"));
        auto* to = dialog->findChild<QSpinBox*>(QStringLiteral("to"));
        // Records the range as first shown: "all", "from-to", or "?" when one of the three widgets
        // is missing.
        rangesShown << (!all || !from || !to ? QStringLiteral("?")
                        : all->isChecked()   ? QStringLiteral("all")
                                             : QStringLiteral("%1-%2").arg(from->value()).arg(to->value()));
        // A positive fromPage asks for a range. rangesChosen then records what the spin boxes
        // hold, e.g. "2-3", or "?" if the range button did not end up checked.
        if (m_from > 0) {
            chooseRange(dialog, m_from, m_to);
            auto* range = dialog->findChild<QRadioButton*>(QStringLiteral("printRange"));
            rangesChosen << (range && range->isChecked() && from && to ? QStringLiteral("%1-%2").arg(from->value()).arg(to->value())
                                                                      : QStringLiteral("?"));
        }
        // The file printer: the choice the dialog offers for a PDF file.
        if (auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"))) {
            // Selects the last entry of the printers list.
            const int pdf = printers->count() - 1;
            if (pdf >= 0 && printers->currentIndex() != pdf)
                printers->setCurrentIndex(pdf);
        }
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename")))
            name->setText(m_file);   // typed keys cannot carry every character of a name
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QAbstractButton* ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
        // Without an OK button the dialog is accepted directly.
        if (!ok) {
            dialog->accept();
            return;
        }
        // Clicked once this turn of the poll is over: the dialog's own
        // question opens inside the click, and the poll must answer it.
        QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
    });
    // Polls every 50 ms until the object is destroyed.
    m_poll->start(50);
}

PrintDialogAnswer::~PrintDialogAnswer()
{
    // The timer has no parent, so it is deleted here. That also stops ticks from reaching this
    // object after it is gone.
    delete m_poll;
}
