#include "common/SearchBox.h"

#include "platform/Forms.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace vnk {

bool SearchHistory::add(const QString& text)
{
    for (const QString& e : m_entries)
        if (e.compare(text, Qt::CaseInsensitive) == 0)
            return false;
    m_entries.append(text);
    return true;
}

SearchBox::SearchBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // The history is kept by the box itself: Enter must not add entries.
    setInsertPolicy(QComboBox::NoInsert);
    setDuplicatesEnabled(false);
    // An editable combo box completes inline from its list by default:
    // typing "a" would search "apple".
    setCompleter(nullptr);
}

void SearchBox::setRefusedCharacters(const QString& characters, const QString& message, const QString& title)
{
    m_refused = characters;
    m_message = message;
    m_title = title;
}

bool SearchBox::addToHistory(const QString& text)
{
    if (!m_history.add(text))
        return false;
    // The list mirrors the history; adding an entry must not change the box.
    const QString typed = currentText();
    addItem(text);
    setEditText(typed);
    return true;
}

void SearchBox::refuse()
{
    if (m_message.isEmpty())
        return;
    MsgBox(m_message, vbOKOnly, m_title, this);
    setFocus();
}

void SearchBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        emit searchRequested();
        return;
    }
    // Only typed characters are checked; pasted text is not.
    if (event->text().size() == 1 && !(event->modifiers() & Qt::ControlModifier) && refuses(event->text().at(0))) {
        event->accept();
        refuse();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void SearchBox::inputMethodEvent(QInputMethodEvent* event)
{
    // Text composed by an input method is typed too: refused characters in
    // it are dropped, with the same message.
    QString kept;
    bool refused = false;
    for (const QChar c : event->commitString()) {
        if (refuses(c))
            refused = true;
        else
            kept += c;
    }
    if (!refused) {
        QComboBox::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QComboBox::inputMethodEvent(&filtered);
    event->accept();
    refuse();
}

} // namespace vnk
