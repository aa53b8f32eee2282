#pragma once
// The source of a long body in a plain text box of the program's own, laid
// over the editing surface of the editor page. The page's own source view
// is a text box the browser engine lays out whole: for a body of megabytes
// it opens in tens of seconds and takes seconds for every key. This one
// opens and types as any plain text box of the same text does.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <QPlainTextEdit>

namespace vnk {

class WebBrowser;

class SourceView : public QObject {
    Q_OBJECT
public:
    explicit SourceView(WebBrowser* browser, QObject* parent = nullptr);
    ~SourceView() override;

    // The box is over the surface: while it opens (its text on its way) or open.
    bool isShown() const;
    // Its text is in and takes keys.
    bool isOpen() const { return isShown() && m_open; }
    // The box over the surface at once, saying that the source is on its
    // way; it takes no keys until setText().
    void showOpening();
    // The source in, the caret at its start, the keyboard in the box.
    void setText(const QString& text);
    // Gone from the surface; its text with it.
    void close();
    // Typed into since it was opened, or since takeText().
    bool changed() const { return m_changed; }
    // The text as it stands; from now on it counts as unchanged.
    QString takeText();
    // The text taken last did not reach the page: it counts as changed again.
    void keepChanged() { m_changed = m_open; }
    // `text` at the caret, as typed.
    void insert(const QString& text);
    QPlainTextEdit* box() const { return m_box; }

    // The part of the page's view the box covers, in the page's own
    // (unzoomed) pixels.
    void place(const QRectF& pageRect);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void askPlace();

    QPointer<WebBrowser> m_browser;
    QPointer<QPlainTextEdit> m_box;
    QRect m_placed;   // where the page said its surface is, last
    bool m_open = false;
    bool m_changed = false;
};

} // namespace vnk
