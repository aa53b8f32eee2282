#include "records/editor/PasteSign.h"

#include "platform/CloseLater.h"
#include "platform/browser/WebBrowser.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>

namespace vnk {

namespace {

// The editor page's veil, as the program draws it.
class SignWidget : public QWidget {
public:
    explicit SignWidget(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("vnkPasteSign"));
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::BusyCursor);
        auto* word = new QLabel(QStringLiteral("正在粘贴，请稍候……"), this);
        word->setObjectName(QStringLiteral("lblPasteSign"));
        word->setStyleSheet(QStringLiteral("color: #555;"));
        stopButton = new QPushButton(QStringLiteral("取消"), this);
        stopButton->setObjectName(QStringLiteral("cmdStopPaste"));
        // The keyboard stays on the editing surface: an Esc typed there stops the paste too.
        stopButton->setFocusPolicy(Qt::NoFocus);
        stopButton->setCursor(Qt::ArrowCursor);
        auto* row = new QHBoxLayout(this);
        row->addStretch();
        row->addWidget(word);
        row->addSpacing(12);
        row->addWidget(stopButton);
        row->addStretch();
    }
    QPushButton* stopButton = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), QColor(244, 244, 244, 191));
    }
};

// The page's count of paste keys, whether it is busy with a paste, and the
// top of its editor.
const char kPasteState[] = "typeof vnkPasteState=='function'?vnkPasteState():null";

} // namespace

PasteSign::PasteSign(WebBrowser* browser, std::function<bool()> mayPaste, QObject* parent)
    : QObject(parent), m_browser(browser), m_mayPaste(std::move(mayPaste))
{
    m_ask = new QTimer(this);
    m_ask->setInterval(100);
    connect(m_ask, &QTimer::timeout, this, &PasteSign::ask);
    if (!m_browser)
        return;
    // The engine makes the widget that takes the keys with its first page,
    // and anew after its process died.
    m_browser->installEventFilter(this);
    watchKeys();
    connect(m_browser->page(), &QWebEnginePage::renderProcessTerminated, this, &PasteSign::hide);
}

PasteSign::~PasteSign()
{
    holdCloses(false);
    delete m_sign;
}

void PasteSign::holdCloses(bool hold)
{
    if (hold == m_waiting)
        return;
    m_waiting = hold;
    CloseLater::gateUp(hold);
}

bool PasteSign::isShown() const
{
    return m_sign && m_sign->isVisible();
}

bool PasteSign::clipboardIsLong()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return false;
    return (data->hasHtml() && data->html().size() > kLongPaste) || (data->hasText() && data->text().size() > kLongPaste);
}

bool PasteSign::isPasteKey(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key->key() == Qt::Key_V)
        return mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier);
    return key->key() == Qt::Key_Insert && mods == Qt::ShiftModifier;
}

void PasteSign::watchKeys()
{
    QWidget* keys = m_browser ? m_browser->focusProxy() : nullptr;
    if (!keys || keys == m_keys)
        return;
    if (m_keys)
        m_keys->removeEventFilter(this);
    m_keys = keys;
    m_keys->installEventFilter(this);
    m_document = 0;
}

bool PasteSign::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_keys && event->type() == QEvent::FocusIn) {
        learnTop();
    } else if (watched == m_browser) {
        if (event->type() == QEvent::ChildAdded)
            QTimer::singleShot(0, this, &PasteSign::watchKeys);
        else if (event->type() == QEvent::Resize && isShown())
            place();
    } else if (watched == m_keys && event->type() == QEvent::KeyPress && m_browser
               && isPasteKey(static_cast<QKeyEvent*>(event))) {
        // Keys before the page is complete may find it without its count.
        const quint64 document = m_browser->currentDocumentId();
        if (document != m_document) {
            m_document = document;
            m_keysSent = 0;
        }
        if (document != 0 && m_browser->isDocumentComplete()) {
            ++m_keysSent;
            if (isShown() || (m_mayPaste && m_mayPaste() && clipboardIsLong())) {
                m_keysAwaited = m_keysSent;
                show();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void PasteSign::show()
{
    if (!m_browser)
        return;
    if (!m_sign) {
        auto* sign = new SignWidget(m_browser);
        connect(sign->stopButton, &QPushButton::clicked, this, &PasteSign::stop);
        m_sign = sign;
    }
    place();
    m_sign->show();
    m_sign->raise();
    holdCloses(true);
    m_ask->start();
    ask();
}

void PasteSign::hide()
{
    m_ask->stop();
    // An answer on its way belongs to this sign; one that never comes (the
    // page's process died) holds up no later one.
    ++m_turn;
    m_asking = false;
    if (m_sign)
        m_sign->hide();
    holdCloses(false);
}

void PasteSign::place()
{
    if (!m_sign || !m_browser)
        return;
    const qreal zoom = m_browser->page() ? m_browser->page()->zoomFactor() : 1.0;
    const int top = m_surfaceTop > 0 ? qRound(m_surfaceTop * zoom) : 0;
    m_sign->setGeometry(QRect(0, top, m_browser->width(), std::max(0, m_browser->height() - top)));
}

void PasteSign::ask()
{
    if (!m_browser || !isShown() || m_asking)
        return;
    if (m_browser->currentDocumentId() != m_document) {
        hide();
        return;
    }
    m_asking = true;
    const QPointer<PasteSign> self(this);
    const quint64 document = m_document;
    const quint64 turn = m_turn;
    m_browser->page()->runJavaScript(QString::fromLatin1(kPasteState), [self, document, turn](const QVariant& answer) {
        if (!self || self->m_turn != turn)
            return;
        self->m_asking = false;
        const QVariantList state = answer.toList();
        // Another page, or one that cannot say: nothing of this paste is left to wait for.
        if (state.size() != 3 || !self->m_browser || self->m_browser->currentDocumentId() != document) {
            self->hide();
            return;
        }
        self->noteTop(state[2]);
        if (state[0].toInt() >= self->m_keysAwaited && !state[1].toBool())
            self->hide();
    });
}

// Asked as the page takes the keyboard, before any paste key comes: the
// wait then covers the editing surface and its tool bar from the start, not
// the boxes above them.
void PasteSign::learnTop()
{
    if (!m_browser)
        return;
    const QPointer<PasteSign> self(this);
    m_browser->page()->runJavaScript(QString::fromLatin1(kPasteState), [self](const QVariant& answer) {
        const QVariantList state = answer.toList();
        if (self && state.size() == 3)
            self->noteTop(state[2]);
    });
}

void PasteSign::noteTop(const QVariant& top)
{
    const int at = qRound(top.toDouble());
    if (at <= 0 || at == m_surfaceTop)
        return;
    m_surfaceTop = at;
    if (isShown())
        place();
}

void PasteSign::stop()
{
    if (!m_keys)
        return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    QApplication::sendEvent(m_keys, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    QApplication::sendEvent(m_keys, &release);
}

} // namespace vnk
