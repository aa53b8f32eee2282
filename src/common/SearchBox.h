#pragma once
// The search box of both programs: an editable combo box whose list is the
// history of the run. It takes the keys itself (a key press goes to the
// combo box, which hands it to its line edit past any filter there), so the
// check of typed characters and Enter sit here. It never completes what is
// typed from the history: the text searched is the text typed.
#include <QComboBox>
#include <QStringList>

namespace vnk {

// The searched texts of this run, without repeats that differ only in case.
class SearchHistory {
public:
    // Appends the text unless an entry equals it without regard to case; true when appended.
    bool add(const QString& text);
    const QStringList& entries() const { return m_entries; }

private:
    QStringList m_entries;
};

class SearchBox : public QComboBox {
    Q_OBJECT
public:
    explicit SearchBox(QWidget* parent = nullptr);

    // Characters a key press may not type; with a message, the box says so
    // (a message box of `title`), without one they are dropped silently.
    void setRefusedCharacters(const QString& characters, const QString& message = {}, const QString& title = {});
    bool refuses(QChar c) const { return m_refused.contains(c); }

    // Adds the text at the end of the list unless the history holds it; the
    // typed text stays. True when added.
    bool addToHistory(const QString& text);
    const SearchHistory& history() const { return m_history; }

signals:
    // Enter was pressed in the box.
    void searchRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void refuse();

    QString m_refused;
    QString m_message;
    QString m_title;
    SearchHistory m_history;
};

} // namespace vnk
