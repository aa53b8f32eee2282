#pragma once
// Designer page for a tab strip's captions and number of tabs. Not used at
// run time; kept for editing a strip's stored layout.
#include <QDialog>
#include <array>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace vnk {

class ctlTabs;

class propTabCaptions : public QDialog {
    Q_OBJECT
public:
    explicit propTabCaptions(QWidget* parent = nullptr);

    // Loads the captions of the (first) selected strip.
    void SelectionChanged(ctlTabs* tabs);
    // Gives the strip as many tabs as entries, then each entry as its caption.
    void ApplyChanges();
    bool Changed() const { return m_changed; }

    QLineEdit* txtCaption = nullptr;
    QListWidget* cmbCaptions = nullptr;
    // "Add", "Delete", "Up", "Down"
    std::array<QPushButton*, 4> cmd{};

private:
    void selectEntry(int row);
    void entrySelected();
    void captionTyped();
    void addEntry();
    void deleteEntry();
    void moveEntry(int step);

    ctlTabs* m_tabs = nullptr;
    bool m_changed = false;
    bool m_filling = false;
};

} // namespace vnk
