#pragma once
// Self-drawn tab strip: a row or column of equal tabs beside a body. It holds
// no pages; the host shows its own page for the tab that TabClick names.
#include "controls/tabs/TabsLayout.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

namespace vnk {

class PropertyBag;

class ctlTabs : public QWidget {
    Q_OBJECT
public:
    explicit ctlTabs(QWidget* parent = nullptr);

    int ScaleMode() const { return 1; } // twips, as the host sees it
    quint32 TextColor() const { return m_textColor; }
    void setTextColor(quint32 colorNumber);
    quint32 TextColorActive() const { return m_textColorActive; }
    void setTextColorActive(quint32 colorNumber);
    quint32 TabColor() const { return m_tabColor; }
    void setTabColor(quint32 colorNumber);
    quint32 TabColorActive() const { return m_tabColorActive; }
    void setTabColorActive(quint32 colorNumber);
    const QFont& TabFont() const { return m_tabFont; }
    void setTabFont(const QFont& font);
    const QFont& TabFontActive() const { return m_tabFontActive; }
    void setTabFontActive(const QFont& font);
    // Captions are numbered from 1; an index outside 1..Tabs reads empty and
    // is refused on writing (false).
    QString Caption(int index) const;
    bool setCaption(int index, const QString& caption);
    int Style() const { return m_style; }
    void setStyle(int style);
    int CaptionAlignment() const { return m_captionAlignment; }
    void setCaptionAlignment(int alignment);
    int TabsWidth() const { return m_tabsWidth; }
    void setTabsWidth(int pixels);
    int TabsHeight() const { return m_tabsHeight; }
    void setTabsHeight(int pixels);
    int Tabs() const { return m_tabs; }
    void setTabs(int count);
    int SelectedTab() const { return m_selectedTab; }
    void setSelectedTab(int tab);
    bool UseFocusRect() const { return m_useFocusRect; }
    void setUseFocusRect(bool use);

    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    // Where everything stands at the current size.
    TabsGeometry geometryNow() const;

signals:
    void TabClick(int previousTab, int newTab);
    void PropertyChanged(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void changed(const QString& key);
    void setColor(quint32& slot, quint32 value, const QString& key);
    QColor hostBackground() const;

    int m_tabsWidth = 70;
    int m_tabsHeight = 20;
    int m_tabs = 2;
    int m_selectedTab = 1;
    int m_style = 0;
    int m_captionAlignment = 4;
    bool m_useFocusRect = false;
    QStringList m_captions;
    QFont m_tabFont;
    QFont m_tabFontActive;
    quint32 m_tabColor = 0x80000010u;
    quint32 m_tabColorActive = 0x8000000Fu;
    quint32 m_textColor = 0x80000014u;
    quint32 m_textColorActive = 0x80000012u;
};

} // namespace vnk
