#pragma once
// The marker tool bar "tbrMarker" beside the main tool bar: button 1 takes
// no part in marking; buttons 2 to 6 are the colour buttons, each staying
// down after a click until the next.
#include <QStringList>
#include <QWidget>

class QToolButton;

namespace vnk {

class HighlighterBar : public QWidget {
    Q_OBJECT
public:
    explicit HighlighterBar(QWidget* parent = nullptr);

    // Buttons are numbered from 1; 2 to 6 carry the keys below.
    static QStringList colourKeys();   // "white", "yellow", "green", "blue", "red"
    // The colour a button writes into the page ("" for white: clear formatting).
    static QString colourOf(const QString& key);
    QToolButton* button(int index) const;
    QToolButton* button(const QString& key) const;
    bool isDown(const QString& key) const;
    void setDown(const QString& key, bool down);
    void releaseAll();

signals:
    void ButtonClick(int index, const QString& key, bool down);

private:
    QList<QToolButton*> m_buttons;
};

} // namespace vnk
