#pragma once
// The wait of a long paste into the editor, shown by the program at the
// paste key. The editor page shows its own veil once it has read the
// clipboard, which on a busy machine (the page's process starved) comes
// more than half a second after the key; the program knows the clipboard's
// size at once and covers the editing surface with the same words and a
// 取消 until the page says it is done with the paste.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>

class QKeyEvent;
class QVariant;
class QTimer;
class QWidget;

namespace vnk {

class WebBrowser;

class PasteSign : public QObject {
    Q_OBJECT
public:
    // `mayPaste`: the editor page is in front and holds a record, the
    // surface (not the program's source view) takes the keys.
    PasteSign(WebBrowser* browser, std::function<bool()> mayPaste, QObject* parent = nullptr);
    ~PasteSign() override;

    bool isShown() const;
    // A long paste is on its way into the page, from its key until the page
    // is done with it (or it was stopped): a close of the window waits for
    // it (see CloseLater), and is asked then.
    bool isWaiting() const { return m_waiting; }
    QWidget* widget() const { return m_sign; }
    // From this many characters on the page makes a paste ready in steps
    // under its veil.
    static constexpr qsizetype kLongPaste = 256 * 1024;
    // Whether the clipboard holds a paste that long.
    static bool clipboardIsLong();
    // Whether `key` pastes in the page (as the page counts paste keys).
    static bool isPasteKey(const QKeyEvent* key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchKeys();
    void show();
    void hide();
    void ask();
    // 取消: the page's stop, by the key that stops a paste there (Esc),
    // which comes to the page after the paste key, as typed.
    void stop();
    void place();
    void learnTop();
    // A close of the window waits while the sign stands (true).
    void holdCloses(bool hold);
    void noteTop(const QVariant& top);

    QPointer<WebBrowser> m_browser;
    QPointer<QWidget> m_keys;     // the widget the engine takes keys through
    std::function<bool()> m_mayPaste;
    QPointer<QWidget> m_sign;
    QTimer* m_ask = nullptr;
    quint64 m_document = 0;       // the page the keys below went to
    int m_keysSent = 0;           // paste keys given to that page
    int m_keysAwaited = 0;        // the page has seen this many when the sign can go
    bool m_asking = false;        // a question to the page is on its way
    quint64 m_turn = 0;           // counts the signs taken away
    int m_surfaceTop = -1;        // where the page's editing surface begins, once known
    bool m_waiting = false;       // the sign stands for a paste on its way
};

} // namespace vnk
