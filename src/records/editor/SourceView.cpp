#include "records/editor/SourceView.h"

#include "platform/browser/WebBrowser.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVariantList>
#include <QWebEnginePage>

namespace vnk {

namespace {

// Where the editor page shows its editing surface (below its tool bar).
const char kSurfaceRect[] =
    "(function(){var c=document.querySelector('.cke_contents');if(!c)return null;"
    "var r=c.getBoundingClientRect();return [r.left,r.top,r.width,r.height];})()";

} // namespace

SourceView::SourceView(WebBrowser* browser, QObject* parent) : QObject(parent), m_browser(browser)
{
    if (m_browser)
        m_browser->installEventFilter(this);
}

SourceView::~SourceView()
{
    delete m_box;
}

bool SourceView::isShown() const
{
    return m_box && m_box->isVisible();
}

void SourceView::showOpening()
{
    if (!m_browser)
        return;
    if (!m_box) {
        m_box = new QPlainTextEdit(m_browser);
        m_box->setObjectName(QStringLiteral("txtSource"));
        connect(m_box->document(), &QTextDocument::contentsChanged, this, [this] {
            if (m_open)
                m_changed = true;
        });
    }
    m_open = false;
    m_changed = false;
    m_box->setReadOnly(true);
    m_box->clear();
    m_box->setPlaceholderText(QStringLiteral("正在打开源码，请稍候……"));
    // Where the surface was last, until the page says where it is (all of
    // the view the first time): a box of megabytes placed anew after its
    // fill lays its text out again.
    m_box->setGeometry(m_placed.isEmpty() ? m_browser->rect() : m_placed.intersected(m_browser->rect()));
    m_box->show();
    m_box->raise();
    askPlace();
}

void SourceView::setText(const QString& text)
{
    if (!m_box || !m_box->isVisible())
        return;
    m_box->setPlaceholderText(QString());
    // Filled while off the screen, then shown: a box on screen follows every
    // step of a fill of megabytes.
    m_box->hide();
    m_box->setPlainText(text);
    m_box->show();
    m_box->raise();
    m_box->moveCursor(QTextCursor::Start);
    m_box->setReadOnly(false);
    m_open = true;
    m_changed = false;
    m_box->setFocus(Qt::OtherFocusReason);
}

void SourceView::close()
{
    m_open = false;
    m_changed = false;
    if (!m_box)
        return;
    const bool hadFocus = m_box->hasFocus();
    m_box->hide();
    // Megabytes, and its undo steps: gone with the view.
    m_box->clear();
    if (hadFocus && m_browser)
        m_browser->setFocus(Qt::OtherFocusReason);
}

QString SourceView::takeText()
{
    m_changed = false;
    return m_box ? m_box->toPlainText() : QString();
}

void SourceView::insert(const QString& text)
{
    if (!isOpen())
        return;
    m_box->insertPlainText(text);
    m_box->setFocus(Qt::OtherFocusReason);
}

void SourceView::place(const QRectF& pageRect)
{
    if (!m_box || !m_browser || pageRect.isEmpty())
        return;
    const qreal zoom = m_browser->page() ? m_browser->page()->zoomFactor() : 1.0;
    const QRectF r(pageRect.x() * zoom, pageRect.y() * zoom, pageRect.width() * zoom, pageRect.height() * zoom);
    m_placed = r.toAlignedRect();
    m_box->setGeometry(m_placed.intersected(m_browser->rect()));
}

void SourceView::askPlace()
{
    if (!m_browser || !m_browser->page())
        return;
    const QPointer<SourceView> self(this);
    m_browser->page()->runJavaScript(QString::fromLatin1(kSurfaceRect), [self](const QVariant& answer) {
        const QVariantList r = answer.toList();
        if (!self || !self->isShown() || r.size() != 4)
            return;
        self->place(QRectF(r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble()));
    });
}

bool SourceView::eventFilter(QObject* watched, QEvent* event)
{
    // The page fits its editor to the view anew on every resize.
    if (watched == m_browser && event->type() == QEvent::Resize && isShown()) {
        askPlace();
        // And once more after it: the page may answer before it fitted.
        QTimer::singleShot(150, this, [this] {
            if (isShown())
                askPlace();
        });
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vnk
