#pragma once
#include <QStringList>
#include <QWidget>

class QToolButton;

namespace vnk {

// The main tool bar "Toolbar": eleven buttons addressed by number (1 is a
// separator). Buttons 4, 7, 8 and 9 are two-state: value 1 while pressed.
class MainToolbar : public QWidget {
    Q_OBJECT
public:
    explicit MainToolbar(QWidget* parent = nullptr);

    int count() const { return 11; }
    QString key(int button) const;
    int value(int button) const;
    void setValue(int button, int value);
    QToolButton* button(int button) const;
    // Simulates a user click: a two-state button flips before ButtonClick.
    void click(int button);

signals:
    void ButtonClick(int button, const QString& key, int value);

private:
    QList<QToolButton*> m_buttons; // index 0 is button 1 (the separator)
};


} // namespace vnk
