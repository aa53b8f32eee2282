#pragma once
#include <QLabel>
#include <QVariant>
#include <QWidget>

namespace vnk {

// The status bar of the main window: nine panels, numbered from 1. Panels
// 2, 3, 4, 7 and 8 are clickable; a panel's bevel is raised or inset.
class MainStatusBar : public QWidget {
    Q_OBJECT
public:
    enum Bevel { Inset, Raised };
    explicit MainStatusBar(QWidget* parent = nullptr);

    QString text(int panel) const;
    void setText(int panel, const QString& text);
    QVariant tag(int panel) const;
    void setTag(int panel, const QVariant& tag);
    Bevel bevel(int panel) const;
    void setBevel(int panel, Bevel bevel);
    QLabel* panel(int panel) const;
    void click(int panel) { emit PanelClick(panel); }

signals:
    void PanelClick(int panel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int panelWidth(int index) const; // 0-based
    QList<QLabel*> m_panels;
    QList<QVariant> m_tags;
};

} // namespace vnk
