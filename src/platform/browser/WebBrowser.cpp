#include "platform/browser/WebBrowser.h"
#include "platform/browser/LoadFailurePage.h"

#include "platform/FileOps.h"
#include "platform/Forms.h"
#include "platform/WaitBeside.h"
#include "platform/browser/AnswerInbox.h"
#include "platform/browser/BrowserPage.h"
#include "platform/browser/PictureHold.h"
#include "platform/FileDialogs.h"
#include "platform/DesktopOpen.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <algorithm>
#include <optional>
#include <utility>

namespace vnk {

namespace {

// An address with every percent sign decoded ("%25SAVE%25" reads "%SAVE%").
// QUrl refuses FullyDecoded for a whole address, so decode the encoded form.
QString decodedAddress(const QUrl& url)
{
    return QUrl::fromPercentEncoding(url.toEncoded());
}

// Two addresses name the same load when they agree after decoding.
bool sameAddress(const QUrl& a, const QUrl& b)
{
    return decodedAddress(a.adjusted(QUrl::NormalizePathSegments))
           == decodedAddress(b.adjusted(QUrl::NormalizePathSegments));
}

// The helpers every document script starts with: elements by id, else by name.
const char kDomPrelude[] =
    "function el(k){return document.getElementById(k)||document.getElementsByName(k)[0]||null;}"
    "function isField(e){var t=e.tagName;return t=='INPUT'||t=='SELECT'||t=='TEXTAREA'||t=='BUTTON'||t=='OPTION';}"
    "function val(e){return isField(e)?String(e.value):String(e.innerText);}"
    "function setVal(e,v){if(isField(e))e.value=v;else e.textContent=v;}";

// Why a save of the engine's failed, in the user's words. A full disk is
// said as every other write says it, whatever reason the engine gives.
QString saveFailureText(QWebEngineDownloadRequest::DownloadState state,
                        QWebEngineDownloadRequest::DownloadInterruptReason reason, const QString& folder)
{
    using R = QWebEngineDownloadRequest;
    if (reason == R::FileNoSpace)
        return QStringLiteral("磁盘空间不足：") + QDir::toNativeSeparators(folder);
    if (reason == R::FileAccessDenied || QStorageInfo(folder).isReadOnly())
        return QStringLiteral("没有写入的权限，或文件夹是只读的：") + QDir::toNativeSeparators(folder);
    if (!DiskFullText(QString(), folder).isEmpty())
        return QStringLiteral("磁盘空间不足：") + QDir::toNativeSeparators(folder);
    switch (reason) {
    case R::FileNameTooLong:
        return QStringLiteral("文件名太长。");
    case R::FileTooLarge:
        return QStringLiteral("文件太大，这个文件夹所在的磁盘存不下。");
    case R::FileTransientError:
        return QStringLiteral("文件暂时无法写入，请稍后再试。");
    case R::UserCanceled:
        return QStringLiteral("保存已取消。");
    default:
        break;
    }
    // The engine ends a save whose page's process died as shut down (41),
    // or as crashed (50): codes Qt names no more.
    constexpr int kShutDown = 41;
    constexpr int kCrashed = 50;
    switch (int(reason)) {
    case kShutDown:
    case kCrashed:
        return QStringLiteral("页面的进程意外结束，页面没有保存完，请重新打开页面后再保存。");
    case R::NoReason:
        if (state == R::DownloadCancelled)
            return QStringLiteral("保存已取消。");
        return QStringLiteral("无法写入文件。");
    default:
        return QStringLiteral("无法写入文件（错误代码 %1）。").arg(int(reason));
    }
}

QString jsonText(const QJsonValue& value)
{
    QJsonArray wrap{value};
    const QByteArray json = QJsonDocument(wrap).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

} // namespace

// Every wait of the program counts, not the page waits alone.
void WebBrowser::whenNoPageWaits(QObject* context, std::function<void()> work)
{
    afterWaits(context, std::move(work));
}

void WebBrowser::tellWhenNoPageWaits(QWidget* from, const QString& text)
{
    const QPointer<QWidget> self(from);
    QTimer::singleShot(0, from, [self, text] {
        whenNoPageWaits(self, [self, text] { MsgBox(text, vbExclamation, {}, self->window()); });
    });
}

WebBrowser::WebBrowser(QWidget* parent)
    : QWebEngineView(parent), m_pictureHold(new PictureHold(this))
{
    attachPage();
    connect(this, &QWebEngineView::printRequested, this, [this] { print(); });
}

void WebBrowser::attachPage()
{
    m_page = new BrowserPage(this);
    setPage(m_page);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &WebBrowser::onLoadingChanged);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                onRendererGone(status, code);
            });
}

WebBrowser::~WebBrowser()
{
    DocumentStore::instance().removeOwner(this);
    // The page, our child, outlives this part of the object: no callback of
    // it may reach a half-gone browser.
    m_page->disconnect(this);
    m_page->forgetOwner();
}

// ---- loading -----------------------------------------------------------------

void WebBrowser::startLoad(const QUrl& url)
{
    m_reloadAfterLoss = false;
    m_deferredLoad.clear();
    noteLoad(url);
    m_page->load(url);
}

void WebBrowser::loadWhenHeldStops(const QUrl& url)
{
    const bool heldStillRunning = std::any_of(m_heldBack.begin(), m_heldBack.end(),
                                              [&](const QUrl& held) { return sameAddress(held, url); });
    if (!heldStillRunning) {
        startLoad(url);
        return;
    }
    // The engine is still stopping the navigation we held back; a load of the
    // same address started now is stopped with it. Start it after that stop
    // (or, should the engine report none, a moment later).
    m_reloadAfterLoss = false;
    noteLoad(url);
    m_deferredLoad = url;
    if (!m_deferTimer) {
        m_deferTimer = new QTimer(this);
        m_deferTimer->setSingleShot(true);
        connect(m_deferTimer, &QTimer::timeout, this, [this] {
            m_heldBack.removeIf([this](const QUrl& held) { return sameAddress(held, m_deferredLoad); });
            startDeferredLoad();
        });
    }
    m_deferTimer->start(1000);
}

void WebBrowser::startDeferredLoad()
{
    if (m_deferredLoad.isEmpty())
        return;
    if (m_deferTimer)
        m_deferTimer->stop();
    const QUrl url = m_deferredLoad;
    m_deferredLoad.clear();
    m_page->load(url);
}

void WebBrowser::navigate(const QUrl& url)
{
    m_lastTrustedDoc = 0;
    startLoad(url);
}

void WebBrowser::navigate(const QString& address)
{
    if (QFileInfo(address).isAbsolute())
        navigate(QUrl::fromLocalFile(address));
    else
        navigate(QUrl::fromUserInput(address));
}

quint64 WebBrowser::writeDocument(const QString& html, const DocumentOptions& options)
{
    WrittenDocument doc;
    doc.owner = this;
    if (!options.baseFolder.isEmpty())
        doc.baseFolder = QDir::cleanPath(QDir(options.baseFolder).absolutePath());
    doc.scripts = options.scripts;
    doc.policy = contentSecurityPolicy(options.scripts, options.scriptNonce);
    doc.trusted = options.trusted;
    doc.html = utf8WithPolicyMeta(html, doc.policy);
    const QUrl url = DocumentStore::instance().add(std::move(doc));
    const quint64 id = DocumentStore::idFromUrl(url);
    m_lastTrustedDoc = options.trusted ? id : 0;
    startLoad(url);
    if (options.holdPicture)
        m_pictureHold->hold();
    return id;
}

quint64 WebBrowser::currentDocumentId() const
{
    return DocumentStore::idFromUrl(m_page->url());
}

void WebBrowser::noteLoad(const QUrl& url)
{
    // A load asked again after a silent failure comes back here too: it
    // keeps its count, and a picture held for it stays held. Another page
    // shows as it comes.
    if (!sameAddress(url, m_expectedUrl)) {
        m_silentFailures = 0;
        m_pictureHold->release();
    }
    // Another address asked for: a later death of the lost one's page is a first again.
    if (!sameAddress(url, m_rendererLostUrl))
        m_rendererLosses = 0;
    ++m_loadsStarted;
    if (!m_loading)
        m_urlWhenAsked = m_page->url();
    m_loading = true;
    m_pageLost = false;
    if (m_lostNotice)
        m_lostNotice->hide();
    if (!sameAddress(url, m_expectedUrl)) {
        m_expectedStarted = false;
        m_retryAwaitingStart = false;
    }
    m_expectedUrl = url;
}

void WebBrowser::noteLoadAccepted(const QUrl& url)
{
    // The engine tells a load of ours a while after it was asked for:
    // counting it again would make work asked for meanwhile (a chart read
    // beside the window) think another page came up.
    if (m_loading && sameAddress(url, m_expectedUrl))
        return;
    noteLoad(url);
}

void WebBrowser::watchForUntoldEnd()
{
    // The engine's word on a load asked for while an older one (or a
    // navigation held back) was ending is not always true: the load may be
    // told stopped or failed and go on without a word, or be dropped
    // without one. The page itself is asked now and then whether it shows
    // the load; a load the page shows nothing of a while later is asked
    // again (only then: asked again while it goes on, it would replace the
    // page once more after its end was taken).
    if (!m_endWatch) {
        m_endWatch = new QTimer(this);
        m_endWatch->setInterval(100);
        connect(m_endWatch, &QTimer::timeout, this, &WebBrowser::checkUntoldEnd);
    }
    if (!m_endWatch->isActive()) {
        m_endWatchSince.start();
        m_pageShowsExpected = false;
        m_endWatch->start();
    }
}

void WebBrowser::askAgain()
{
    ++m_silentFailures;
    qWarning("WebBrowser: the engine dropped a load without a word; loading it again: %s",
             qPrintable(m_expectedUrl.toString()));
    m_retryAwaitingStart = true;
    m_endWatchSince.start();
    m_page->load(m_expectedUrl);
}

void WebBrowser::checkUntoldEnd()
{
    constexpr qint64 kAskAgainAfterMs = 5000;
    if (!m_loading || m_expectedUrl.isEmpty()) {
        m_endWatch->stop();
        return;
    }
    const bool sameAsShown = sameAddress(m_urlWhenAsked, m_expectedUrl);
    if (m_endWatchSince.elapsed() >= kAskAgainAfterMs) {
        if (m_expectedStarted || m_pageShowsExpected || m_silentFailures >= 3) {
            // Going on, or asked often enough: its end is waited for.
            if (sameAsShown)
                m_endWatch->stop();
        } else {
            askAgain();
            return;
        }
    }
    // A load of the address already shown cannot be told from the page.
    if (sameAsShown)
        return;

    const QPointer<WebBrowser> self(this);
    const QPointer<BrowserPage> page(m_page);
    const QUrl expected = m_expectedUrl;
    m_page->runJavaScript(QStringLiteral("location.href+'\\n'+document.readyState"), QWebEngineScript::ApplicationWorld,
                          [self, page, expected](const QVariant& answer) {
                              if (!self || self->m_page != page || !self->m_loading
                                  || !sameAddress(self->m_expectedUrl, expected))
                                  return;
                              const QStringList parts = answer.toString().split(QLatin1Char('\n'));
                              if (parts.size() != 2 || !sameAddress(QUrl(parts[0]), expected))
                                  return;
                              self->m_pageShowsExpected = true;
                              if (parts[1] == QLatin1String("complete"))
                                  self->settle(true);
                          });
}

void WebBrowser::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    // Only the loads we started or let through count: a navigation we held
    // back is also reported, as started and then stopped.
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        if (m_loading && sameAddress(info.url(), m_expectedUrl)) {
            m_expectedStarted = true;
            m_retryAwaitingStart = false;
        }
        return;
    }
    if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus) {
        for (qsizetype i = 0; i < m_heldBack.size(); ++i) {
            if (sameAddress(m_heldBack[i], info.url())) {
                m_heldBack.removeAt(i);
                if (sameAddress(m_deferredLoad, info.url()))
                    startDeferredLoad();
                return;
            }
        }
    }
    // A load the engine dropped may still end, as loaded, after it was asked
    // again, while the new load replaces its document: only the new load's
    // end counts (and should the new one never start, it is asked again).
    if (m_retryAwaitingStart && m_loading && sameAddress(info.url(), m_expectedUrl)) {
        watchForUntoldEnd();
        return;
    }
    // The end of an older load that a newer one replaced is not ours either.
    if (!m_loading || !sameAddress(info.url(), m_expectedUrl)) {
        if (m_loading && !m_expectedStarted)
            watchForUntoldEnd();
        return;
    }
    // A navigation held back while this load was asked for is now and then
    // told stopped under this load's address, before the load was told
    // started; and on a busy machine a load of ours is now and then told
    // failed without any error right after it started. Either load may go
    // on without a word, or may have been dropped.
    const bool stoppedUnstarted = info.status() == QWebEngineLoadingInfo::LoadStoppedStatus && !m_expectedStarted;
    const bool failedSilently = info.status() == QWebEngineLoadingInfo::LoadFailedStatus
                                && info.errorDomain() == QWebEngineLoadingInfo::NoErrorDomain;
    if ((stoppedUnstarted || failedSilently) && m_silentFailures < 3) {
        m_expectedStarted = false;
        watchForUntoldEnd();
        return;
    }
    const bool ok = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
    settle(ok);
    if (!ok)
        showLoadFailure(info);
}

void WebBrowser::showLoadFailure(const QWebEngineLoadingInfo& info)
{
    // A file that is not there (a help page, an attachment link) is said in
    // our words, not on the engine's English page. A load stopped for
    // another, and a written document of ours, are no such failure; a file
    // beside a written document is.
    constexpr int kAborted = -3;
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus || info.errorCode() == kAborted)
        return;
    const QUrl url = info.url();
    QString localPath;
    if (url.scheme() == QLatin1String(kDocScheme)) {
        const QString path = url.path(QUrl::FullyDecoded);
        const WrittenDocument* doc = DocumentStore::instance().find(DocumentStore::idFromUrl(url));
        if (path.isEmpty() || path == QLatin1String("/") || !doc)
            return;
        localPath = doc->baseFolder.isEmpty() ? path.mid(1) : doc->baseFolder + path;
    }
    const int code = info.errorDomain() == QWebEngineLoadingInfo::NoErrorDomain ? 0 : info.errorCode();
    QPointer<WebBrowser> self(this);
    const quint64 loads = m_loadsStarted;
    QTimer::singleShot(0, this, [self, url, code, localPath, loads] {
        // Nothing else was asked for meanwhile.
        if (self && self->m_loadsStarted == loads)
            self->writeDocument(LoadFailurePage(url, code, localPath), DocumentOptions::recordPage());
    });
}

void WebBrowser::onRendererGone(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    m_pictureHold->release();
    if (status == QWebEnginePage::NormalTerminationStatus)
        return;
    // The page's process died (killed, crashed, out of memory): the view is
    // blank and no script answers. Show the document again in a new process,
    // once for one address: a page that kills its process each time it is
    // shown (one too big to lay out) would otherwise load for ever.
    const QUrl url = m_loading ? m_expectedUrl : m_page->url();
    qWarning("WebBrowser: the page's process ended (status %d, code %d) showing %s", int(status), exitCode,
             qPrintable(url.toString()));
    if (url.isEmpty() || !sameAddress(url, m_rendererLostUrl))
        m_rendererLosses = 0;
    m_rendererLostUrl = url;
    const bool lostAgain = url.isEmpty() || ++m_rendererLosses > 1;
    // A wait on the page whose script went to the dead process gets no
    // answer: it ends now, as a failure. One still waiting for the load
    // is served by the page loaded again, unless it is not.
    if (m_abortWait)
        m_abortWait(lostAgain);
    // A print that has just ended for this death (it heard of it first) is
    // treated as one still running: its page is replaced, its word said.
    const bool printTold = m_printing || m_printEndedByPage;
    m_printEndedByPage = false;
    if (printTold) {
        // A print whose process died never ends of itself (a page of
        // thousands of print pages runs it out of memory), and the engine
        // then refuses every later print of that page: the print ends here,
        // and a new page takes the old one's place.
        // The old page is kept, and outlives this browser: the engine may
        // still answer its print, and deleting it under that answer crashes.
        BrowserPage* old = m_page;
        old->disconnect(this);
        old->forgetOwner();
        old->setParent(vnk::browserProfile());
        attachPage();
        // The print's failure says that the page is lost as well: one word.
        m_lossToldWithPrint = lostAgain;
        if (m_pagePrint)
            m_pagePrint->abandon();
        m_lossToldWithPrint = false;
        m_printEndedByPage = false;
    }
    if (lostAgain) {
        m_pageLost = true;
        showLostNotice();
        settle(false);
        QPointer<WebBrowser> self(this);
        if (!printTold)
            QTimer::singleShot(0, this, [self, url] {
                whenNoPageWaits(self, [self, url] { self->tellPageLost(url); });
            });
        return;
    }
    // From here on the page is being shown again: a call asked for meanwhile
    // waits for it, where one sent to the dead page would never be answered.
    // The end of a load the death cut short is not this one's.
    m_deferredLoad.clear();
    noteLoad(url);
    m_reloadAfterLoss = true;
    m_expectedStarted = false;
    m_retryAwaitingStart = true;
    QPointer<WebBrowser> self(this);
    QTimer::singleShot(0, this, [self, url] {
        if (self && self->m_loading && sameAddress(self->m_expectedUrl, url))
            self->m_page->load(url);
    });
}

void WebBrowser::showLostNotice()
{
    if (!m_lostNotice) {
        m_lostNotice = new QLabel(QStringLiteral("无法显示页面：显示页面的进程再次意外结束。"), this);
        m_lostNotice->setObjectName(QStringLiteral("lostPageNotice"));
        m_lostNotice->setTextFormat(Qt::PlainText);
        m_lostNotice->setAlignment(Qt::AlignCenter);
        m_lostNotice->setWordWrap(true);
        m_lostNotice->setAutoFillBackground(true);
        QPalette look = m_lostNotice->palette();
        look.setColor(QPalette::Window, Qt::white);
        look.setColor(QPalette::WindowText, Qt::darkGray);
        m_lostNotice->setPalette(look);
    }
    m_lostNotice->setGeometry(rect());
    m_lostNotice->raise();
    m_lostNotice->show();
}

void WebBrowser::resizeEvent(QResizeEvent* event)
{
    QWebEngineView::resizeEvent(event);
    if (m_lostNotice)
        m_lostNotice->setGeometry(rect());
}

void WebBrowser::tellPageLost(const QUrl& url)
{
    bool told = false;
    emit pageProcessLost(url, told);
    if (!told)
        MsgBox(QStringLiteral("无法显示页面：显示页面的进程再次意外结束。"), vbExclamation, {}, window());
}

void WebBrowser::settle(bool ok)
{
    // A load asked for came through: a later death of its page is a first
    // again, however often the same address died before. The load again
    // after a death proves nothing by itself (see pageProvedSound).
    if (ok && !m_reloadAfterLoss)
        m_rendererLosses = 0;
    else if (ok)
        forgiveLossOnceStanding();
    m_reloadAfterLoss = false;
    m_loading = false;
    m_retryAwaitingStart = false;
    m_pictureHold->loadEnded();
    if (m_endWatch)
        m_endWatch->stop();
    const QUrl url = m_page->url();
    // Work may start another load: what is left then waits for that one.
    while (!m_pending.isEmpty() && !m_loading)
        m_pending.takeFirst()();
    if (ok)
        afterSyncCall([this, url] { emit DocumentComplete(url); });
}

void WebBrowser::forgiveLossOnceStanding()
{
    // A page that kills its process once shown dies within moments of its
    // load; one shown again that still stands a while later has proved
    // sound, and its next death is a first one.
    const qint64 pid = m_page->renderProcessPid();
    const quint64 loads = m_loadsStarted;
    QTimer::singleShot(kStandsSoundMs, this, [this, pid, loads] {
        if (pid > 0 && m_loadsStarted == loads && !m_loading && !m_pageLost && m_page->renderProcessPid() == pid)
            m_rendererLosses = 0;
    });
}

void WebBrowser::whenComplete(std::function<void()> work)
{
    if (m_loading)
        m_pending.append(std::move(work));
    else
        work();
}

bool WebBrowser::waitForLoad()
{
    if (!m_loading)
        return true;
    const QPointer<WebBrowser> self(this);
    bool ok = false;
    evaluate(QStringLiteral("true"), &ok);
    if (!self)
        return false;
    if (ok)
        return true;
    // The user's 取消 needs no word, nor a page lost for good (the browser said it).
    if (!m_lastCallStopped && !m_pageLost)
        tellWhenNoPageWaits(this, QStringLiteral("页面还在载入，请等它显示后再试。"));
    return false;
}

// ---- navigations ---------------------------------------------------------------

NavigationRequest WebBrowser::describe(const QUrl& url, QWebEnginePage::NavigationType type, bool newWindow) const
{
    NavigationRequest r;
    r.rawUrl = url;
    r.url = decodedAddress(url);
    r.sourceUrl = m_page->url();
    r.type = type;
    r.newWindow = newWindow;
    r.userAction = type == QWebEnginePage::NavigationTypeLinkClicked
                   || type == QWebEnginePage::NavigationTypeFormSubmitted;
    const quint64 id = DocumentStore::idFromUrl(r.sourceUrl);
    const WrittenDocument* doc = DocumentStore::instance().find(id);
    if (doc && doc->owner == this) {
        r.sourceDocument = id;
        // While a document loads, the address shown may already be the new
        // one while the old page still takes clicks: trust nothing then.
        r.trusted = doc->trusted && id == m_lastTrustedDoc && !m_loading;
    }
    return r;
}

void WebBrowser::holdNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool newWindow)
{
    const NavigationRequest request = describe(url, type, newWindow);
    if (!newWindow) {
        m_heldBack.append(url);
        if (m_heldBack.size() > 16)
            m_heldBack.removeFirst();
    }
    QPointer<WebBrowser> self(this);
    QTimer::singleShot(0, this, [self, request] {
        if (self)
            self->handleNavigation(request);
    });
}

void WebBrowser::afterSyncCall(std::function<void()> work)
{
    if (m_inSyncCall)
        m_afterSync.append(std::move(work));
    else
        work();
}

void WebBrowser::handleNavigation(const NavigationRequest& request)
{
    // A handler may read the page: not while a synchronous call waits.
    if (m_inSyncCall) {
        afterSyncCall([this, request] { handleNavigation(request); });
        return;
    }
    bool cancel = false;
    emit BeforeNavigate2(request, cancel);
    if (cancel)
        return;
    const QString scheme = request.rawUrl.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // Only a user's click leaves the program; a page that redirects on
        // its own opens nothing.
        if (request.userAction)
            OpenOnDesktop(request.rawUrl, window());
        return;
    }
    if (scheme == QLatin1String("file") || scheme == QLatin1String(kDocScheme)
        || request.rawUrl == QUrl(QStringLiteral("about:blank"))) {
        m_lastTrustedDoc = 0;
        loadWhenHeldStops(request.rawUrl);
    }
    // Anything else (mailto:, data:, javascript:, other programs' schemes) is dropped.
}

// ---- the document --------------------------------------------------------------

QString WebBrowser::jsLiteral(const QString& text)
{
    return jsonText(QJsonValue(text));
}

namespace {
// A wait for the page lasting this long shows the busy pointer and takes no
// more input, so that a sign stands well within the box's time.
constexpr int kPageWaitSignAfterMs = 250;

// Where nobody is there to answer the wait's box (a run of the tests), the
// environment's VNK_PAGE_CALL_LIMIT_MS bounds every page call that has no
// limit of its own: a page that never answers then ends the run with the
// reason, not by an outside time-out that tells nothing.
int unattendedCallLimitMs()
{
    static const int limit = std::max(0, qEnvironmentVariableIntValue("VNK_PAGE_CALL_LIMIT_MS"));
    return limit;
}
} // namespace

QVariant WebBrowser::evaluate(const QString& script, bool* ok)
{
    return callPage(script, ok, nullptr);
}

QVariant WebBrowser::callPage(const QString& script, bool* ok, const std::shared_ptr<LateAnswer>& late)
{
    if (ok)
        *ok = false;
    m_lastCallStopped = false;
    if (m_inSyncCall) {
        qWarning("WebBrowser: a synchronous page call while another is running was refused");
        return {};
    }
    if (m_pageLost) {
        // No process answers for the page shown, and none is started for it.
        return {};
    }
    m_inSyncCall = true;
    std::optional<WaitUnderWay> pageWait(std::in_place);

    struct State {
        bool done = false;
        bool refused = false; // ended without an answer (a late one that failed)
        bool abandoned = false;
        bool sent = false;   // the script went to the page's process
        bool lost = false;   // that process died before it answered
        QVariant value;
        QEventLoop* loop = nullptr;
    };
    auto state = std::make_shared<State>();
    QEventLoop loop;
    state->loop = &loop;
    m_abortWait = [state](bool lostForGood) {
        if (state->abandoned || !(state->sent || lostForGood))
            return;
        state->lost = true;
        state->loop->quit();
    };
    // A limit, when one is set, runs for the answer from the moment the
    // page is ready and the script sent; the load before it has its own.
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    // A page whose process dies answers nothing: the wait ends there.
    bool pageDied = false;
    connect(m_page, &QWebEnginePage::renderProcessTerminated, &loop, [&] {
        pageDied = true;
        loop.quit();
    });
    QPointer<WebBrowser> self(this);
    QPointer<QTimer> answerTimer(&timer);
    bool stoppedByUser = false;
    QTimer unattended;
    if (m_timeoutMs <= 0 && unattendedCallLimitMs() > 0) {
        unattended.setSingleShot(true);
        connect(&unattended, &QTimer::timeout, &loop, [&] {
            qFatal("WebBrowser: a page call got no answer in %d ms (%s; page %s, load %s%s; its process %s); script: %s",
                   unattendedCallLimitMs(), state->sent ? "sent to the page" : "not sent: waiting for the load",
                   qPrintable(m_page->url().toString()), qPrintable(m_expectedUrl.toString()),
                   m_loading ? ", still loading" : "", m_page->renderProcessPid() > 0 ? "running" : "gone",
                   qPrintable(script.left(300)));
        });
        unattended.start(unattendedCallLimitMs());
    }
    whenComplete([self, state, script, answerTimer, late] {
        if (state->abandoned || !self)
            return;
        if (self->m_pageLost) {
            // The page was lost for good meanwhile: nothing will answer.
            state->lost = true;
            state->loop->quit();
            return;
        }
        if (answerTimer) {
            answerTimer->stop();
            if (self->m_timeoutMs > 0)
                answerTimer->start(self->m_timeoutMs);
        }
        state->sent = true;
        self->m_page->runJavaScript(script, [state, late](const QVariant& value) {
            if (state->abandoned)
                return;
            if (late && value.typeId() == QMetaType::Bool && value.toBool() && !late->came)
                return; // on its way: the wait goes on for it
            if (late && !late->came) {
                state->refused = true;
            } else {
                state->value = late ? late->value : value;
                state->done = !late || late->value.isValid();
                state->refused = !state->done;
            }
            state->loop->quit();
        });
    });
    if (late) {
        late->wake = [state, answer = std::weak_ptr<LateAnswer>(late)] {
            const std::shared_ptr<LateAnswer> came = answer.lock();
            if (state->abandoned || !came)
                return;
            state->value = came->value;
            state->done = came->value.isValid();
            state->refused = !state->done;
            state->loop->quit();
        };
    }
    if (!state->done) {
        if (!timer.isActive() && !state->sent && m_loadTimeoutMs > 0)
            timer.start(m_loadTimeoutMs);
        // A quick answer keeps the user's clicks and keys for afterwards; a
        // slow one shows the busy pointer and a box whose 取消 ends the wait,
        // and drops every other click and key, so that no other command
        // starts meanwhile and nothing is replayed later.
        QTimer patience;
        patience.setSingleShot(true);
        connect(&patience, &QTimer::timeout, &loop, &QEventLoop::quit);
        patience.start(kPageWaitSignAfterMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!state->done && !state->refused && !timedOut && !pageDied && self) {
            Hourglass busy;
            // The box belongs to the window: should the window go meanwhile,
            // the box goes with it.
            QPointer<QProgressDialog> box = new QProgressDialog(
                QStringLiteral("正在等待页面，请稍候……"), QStringLiteral("取消"), 0, 0, window());
            prepareJobBox(*box, QStringLiteral("frmPageWaitProgress"), kJobBoxAfterMs - kPageWaitSignAfterMs);
            connect(box, &QProgressDialog::canceled, &loop, [&] {
                stoppedByUser = true;
                loop.quit();
            });
            // The box takes the focus while it shows; the user's place (the
            // caret in the editor, say) gets it back when the box goes.
            const QPointer<QWidget> active = QApplication::activeWindow();
            const QPointer<QWidget> focused = QApplication::focusWidget();
            // A wait inside another one (a gate that drops every input)
            // keeps its 取消.
            InputGate::admit(box);
            InputGate gate({box.data()});
            loop.exec();
            // Closing the box emits canceled(): the end of the wait must not
            // read as the user's stop.
            if (box) {
                box->disconnect(&loop);
                endJobBox(*box);
                delete box;
            }
            if (active)
                active->activateWindow();
            if (focused)
                focused->setFocus(Qt::OtherFocusReason);
        }
    }
    state->abandoned = true;
    // An empty answer the engine gave for a process that died is no answer.
    if (state->lost)
        state->done = false;
    pageWait.reset();
    if (!self)
        return {};
    m_abortWait = nullptr;
    m_lastCallStopped = stoppedByUser && !state->done;
    if (!state->done)
        qWarning("WebBrowser: a page call got no answer (%s; page %s, load %s%s)",
                 timedOut ? "timed out" : m_lastCallStopped ? "stopped by the user" : state->lost ? "the page's process died" : "stopped", qPrintable(m_page->url().toString()),
                 qPrintable(m_expectedUrl.toString()), m_loading ? ", still loading" : "");
    m_inSyncCall = false;
    if (!m_afterSync.isEmpty()) {
        // What came up meanwhile runs once the caller has its answer.
        QTimer::singleShot(0, this, [self] {
            while (self && !self->m_inSyncCall && !self->m_afterSync.isEmpty())
                self->m_afterSync.takeFirst()();
        });
    }
    if (ok)
        *ok = state->done;
    return state->value;
}

namespace {
// A text longer than this comes by the long road.
constexpr qsizetype kLongAnswerFrom = 128 * 1024;
// About a quarter of a megabyte a part, where the text comes in parts: a
// few milliseconds of the window's time each.
constexpr qsizetype kLongAnswerPart = 128 * 1024;

// The origin the page's requests name: scheme, host and any port; our
// written documents (a local scheme, as files) name none.
QByteArray originOf(const QUrl& url)
{
    if (url.scheme() == QLatin1String(kDocScheme) || url.isLocalFile())
        return "null";
    QByteArray origin = url.scheme().toLatin1() + "://" + url.host(QUrl::FullyEncoded).toLatin1();
    if (url.port() >= 0)
        origin += ':' + QByteArray::number(url.port());
    return origin;
}
} // namespace

QVariant WebBrowser::evaluateLong(const QString& script, bool* ok)
{
    if (ok)
        *ok = false;
    const quint64 document = currentDocumentId();
    bool done = false;
    const QVariant first = evaluate(QStringLiteral("(function(){var v=(%1);if(typeof v!='string'||v.length<=%2)return v;"
                                                   "window.vnkLongAnswer=v;return {vnkLongAnswer:v.length};})()")
                                        .arg(script)
                                        .arg(kLongAnswerFrom),
                                    &done);
    const qsizetype length = first.typeId() == QMetaType::QVariantMap
        ? first.toMap().value(QStringLiteral("vnkLongAnswer"), -1).toLongLong()
        : -1;
    if (!done || length < 0) {
        if (ok)
            *ok = done;
        return first;
    }
    bool refused = false;
    QVariant text = currentDocumentId() == document ? postedLongAnswer(length, &refused) : QVariant();
    // A page that could not post it still holds it: it comes in parts.
    if (refused && currentDocumentId() == document)
        text = longAnswerInParts(length, document);
    if (currentDocumentId() == document && !m_pageLost)
        m_page->runJavaScript(QStringLiteral("delete window.vnkLongAnswer"));
    if (!text.isValid() || currentDocumentId() != document)
        return {};
    if (ok)
        *ok = true;
    return text;
}

QVariant WebBrowser::postedLongAnswer(qsizetype length, bool* refused)
{
    *refused = true;
    auto late = std::make_shared<LateAnswer>();
    auto arrived = [late](std::optional<QString> text) {
        if (late->came)
            return;
        late->came = true;
        if (text)
            late->value = std::move(*text);
        if (late->wake)
            late->wake();
    };
    const QUrl address = AnswerInbox::instance().expect(length, originOf(m_page->url()), this, arrived);
    if (address.isEmpty())
        return {};
    // Sent over a WebSocket: the engine refuses our documents' requests of
    // any other kind to 127.0.0.1. The page says when it could not send it;
    // a text cut short the inbox says.
    const QString post = QStringLiteral(
        "(function(u){var v=window.vnkLongAnswer;if(typeof v!='string'||typeof WebSocket!='function')return false;"
        "var w,sent=false;try{w=new WebSocket(u);}catch(e){return false;}"
        "w.onopen=function(){w.send(v);sent=true;};"
        "w.onclose=function(){if(!sent)console.error('vnkLongAnswerRefused');};return true;})(%1)")
                             .arg(jsLiteral(address.toString(QUrl::FullyEncoded)));
    m_lateAnswer = late;
    bool posted = false;
    const QVariant text = callPage(post, &posted, late);
    m_lateAnswer.reset();
    AnswerInbox::instance().forget(address);
    // Anything but the user's stop leaves the page's copy to be read in
    // parts: a page that could not send it, or whose process died (then
    // the parts fail too).
    *refused = !posted && !m_lastCallStopped;
    return posted ? text : QVariant();
}

QVariant WebBrowser::longAnswerInParts(qsizetype length, quint64 document)
{
    QString text;
    text.reserve(length);
    bool done = false;
    while (text.size() < length) {
        // The page must still be the one that answered: another document
        // has no such text, or another one.
        const QVariant part =
            currentDocumentId() == document
            ? evaluate(QStringLiteral("window.vnkLongAnswer.substr(%1,%2)").arg(text.size()).arg(kLongAnswerPart), &done)
            : QVariant();
        if (!done || part.typeId() != QMetaType::QString || part.toString().isEmpty() || currentDocumentId() != document)
            break;
        text += part.toString();
    }
    return text.size() == length ? QVariant(text) : QVariant();
}

void WebBrowser::pageShown(const QUrl& from)
{
    // The word of the page before, late, is not this one's.
    if (DocumentStore::idFromUrl(from) != 0 && DocumentStore::idFromUrl(from) == DocumentStore::idFromUrl(m_expectedUrl))
        m_pictureHold->release();
}

void WebBrowser::longAnswerRefused()
{
    if (!m_lateAnswer || m_lateAnswer->came)
        return;
    m_lateAnswer->came = true;
    m_lateAnswer->value = QVariant();
    if (m_lateAnswer->wake)
        m_lateAnswer->wake();
}

QString WebBrowser::runDom(const QString& body, bool* ok)
{
    const QString script = QStringLiteral("(function(){%1;try{var r=(function(){%2})();"
                                          "return JSON.stringify({ok:true,v:r===undefined?null:r});}"
                                          "catch(e){return JSON.stringify({ok:false,v:String(e)});}})()")
                               .arg(QLatin1String(kDomPrelude), body);
    bool done = false;
    const QVariant result = evaluate(script, &done);
    const QJsonObject envelope = QJsonDocument::fromJson(result.toString().toUtf8()).object();
    const bool success = done && envelope.value(QLatin1String("ok")).toBool();
    if (ok)
        *ok = success;
    if (!success)
        return {};
    return jsonText(envelope.value(QLatin1String("v")));
}

bool WebBrowser::runDomBool(const QString& body)
{
    bool ok = false;
    return runDom(body, &ok) == QLatin1String("true") && ok;
}

namespace {
QString fromJsonString(const QString& json)
{
    const QJsonArray a = QJsonDocument::fromJson(("[" + json + "]").toUtf8()).array();
    return a.isEmpty() ? QString() : a.first().toString();
}
} // namespace

QString WebBrowser::elementValue(const QString& idOrName, bool* ok)
{
    return fromJsonString(runDom(QStringLiteral("var e=el(%1);return e?val(e):null;").arg(jsLiteral(idOrName)), ok));
}

bool WebBrowser::setElementValue(const QString& idOrName, const QString& value)
{
    return runDomBool(QStringLiteral("var e=el(%1);if(!e)return false;setVal(e,%2);return true;")
                          .arg(jsLiteral(idOrName), jsLiteral(value)));
}

bool WebBrowser::elementChecked(const QString& idOrName)
{
    return runDomBool(QStringLiteral("var e=el(%1);return !!(e&&e.checked);").arg(jsLiteral(idOrName)));
}

bool WebBrowser::setElementChecked(const QString& idOrName, bool checked)
{
    return runDomBool(QStringLiteral("var e=el(%1);if(!e)return false;e.checked=%2;return true;")
                          .arg(jsLiteral(idOrName), checked ? QStringLiteral("true") : QStringLiteral("false")));
}

QString WebBrowser::innerHtml(const QString& idOrName, bool* ok)
{
    return fromJsonString(runDom(QStringLiteral("var e=el(%1);return e?e.innerHTML:null;").arg(jsLiteral(idOrName)), ok));
}

bool WebBrowser::setInnerHtml(const QString& idOrName, const QString& html)
{
    return runDomBool(QStringLiteral("var e=el(%1);if(!e)return false;e.innerHTML=%2;return true;")
                          .arg(jsLiteral(idOrName), jsLiteral(html)));
}

bool WebBrowser::setElementStyle(const QString& idOrName, const QString& property, const QString& value)
{
    return runDomBool(QStringLiteral("var e=el(%1);if(!e)return false;e.style.setProperty(%2,%3);return true;")
                          .arg(jsLiteral(idOrName), jsLiteral(property), jsLiteral(value)));
}

bool WebBrowser::clickElement(const QString& idOrName)
{
    return runDomBool(QStringLiteral("var e=el(%1);if(!e)return false;e.click();return true;").arg(jsLiteral(idOrName)));
}

QString WebBrowser::checkedValue(const QString& name)
{
    return fromJsonString(runDom(QStringLiteral("var l=document.getElementsByName(%1);"
                                                "for(var i=0;i<l.length;i++)if(l[i].checked)return String(l[i].value);"
                                                "return '';")
                                     .arg(jsLiteral(name))));
}

QMap<QString, ElementState> WebBrowser::readElements(const QStringList& idsOrNames, bool* ok)
{
    const QString keys = jsonText(QJsonArray::fromStringList(idsOrNames));
    const QString json = runDom(QStringLiteral(
        "var o={};%1.forEach(function(k){var e=el(k);o[k]=e?{value:val(e),checked:!!e.checked,"
        "tag:String(e.tagName),type:String(e.type||'').toLowerCase()}:null;});return o;").arg(keys), ok);
    const QJsonObject all = QJsonDocument::fromJson(json.toUtf8()).object();
    QMap<QString, ElementState> out;
    for (const QString& key : idsOrNames) {
        const QJsonValue v = all.value(key);
        ElementState s;
        if (v.isObject()) {
            const QJsonObject o = v.toObject();
            s.found = true;
            s.value = o.value(QLatin1String("value")).toString();
            s.checked = o.value(QLatin1String("checked")).toBool();
            s.tag = o.value(QLatin1String("tag")).toString();
            s.type = o.value(QLatin1String("type")).toString();
        }
        out.insert(key, s);
    }
    return out;
}

bool WebBrowser::writeElements(const QVariantMap& values)
{
    QJsonObject map;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.value().typeId() == QMetaType::Bool)
            map.insert(it.key(), it.value().toBool());
        else
            map.insert(it.key(), it.value().toString());
    }
    return runDomBool(QStringLiteral("var m=%1,all=true;for(var k in m){var e=el(k);if(!e){all=false;continue;}"
                                     "if(typeof m[k]=='boolean')e.checked=m[k];else setVal(e,m[k]);}return all;")
                          .arg(jsonText(map)));
}

QString WebBrowser::documentHtml(bool* ok)
{
    return fromJsonString(runDom(QStringLiteral(
        "return document.documentElement?document.documentElement.outerHTML:'';"), ok));
}

QString WebBrowser::documentText(bool* ok)
{
    return fromJsonString(runDom(QStringLiteral("return document.body?document.body.innerText:'';"), ok));
}

QVariant WebBrowser::callFunction(const QString& name, const QVariantList& args, bool* ok)
{
    const QString json = runDom(QStringLiteral("var f=window[%1];if(typeof f!='function')throw 'no function';"
                                               "return f.apply(window,%2);")
                                    .arg(jsLiteral(name), jsonText(QJsonArray::fromVariantList(args))),
                                ok);
    const QJsonArray a = QJsonDocument::fromJson(("[" + json + "]").toUtf8()).array();
    return a.isEmpty() ? QVariant() : a.first().toVariant();
}

// ---- commands --------------------------------------------------------------------

void WebBrowser::startPrint(QPrinter* printer, PagePrint::Output output, const QString& pdfFile)
{
    m_printing = true;
    m_lastPrintStopped = false;
    m_lastPrintFile.clear();
    m_lastPrintPages = 0;
    m_lastPrintFailure.clear();
    m_printEndedByPage = false;
    // A print asked for anew: a death of the page's process under it is a
    // first again, whatever happened to that page before.
    m_rendererLosses = 0;
    // Printed part by part through PDFs in memory (see PagePrint), never by
    // the engine's own print, which lays out the whole page at once; each
    // print on a device of its own.
    m_pagePrint = std::make_unique<PagePrint>(m_page, printer, output, pdfFile);
    connect(m_pagePrint.get(), &PagePrint::progress, this, &WebBrowser::printProgress);
    connect(m_pagePrint.get(), &PagePrint::finished, this, [this](PagePrint::Result result) {
        QString reason = m_pagePrint ? m_pagePrint->failure() : QString();
        if (m_pagePrint) {
            m_lastPrintPages = m_pagePrint->pagesPrinted();
            m_lastPrintFile = m_pagePrint->fileWritten() ? m_pagePrint->pdfFile() : QString();
            // Its page's process died: its page is replaced when the engine tells.
            m_printEndedByPage = m_pagePrint->pageFailed();
        }
        if (m_lossToldWithPrint)
            reason += QStringLiteral("\n页面无法再显示：显示页面的进程再次意外结束。");
        // A file the print failed in keeps the pages drawn before: said, so
        // that it is not taken for the whole.
        if (result == PagePrint::Result::Failed && !m_lastPrintFile.isEmpty())
            reason += QStringLiteral("\n文件中只有失败之前打印的 %1 页：%2")
                          .arg(m_lastPrintPages)
                          .arg(QDir::toNativeSeparators(m_lastPrintFile));
        endPrint(result, reason);
    });
    m_pagePrint->start();
}

void WebBrowser::stopPrint()
{
    if (m_pagePrint)
        m_pagePrint->stop();
}

void WebBrowser::endPrint(PagePrint::Result result, const QString& reason)
{
    m_printing = false;
    m_lastPrintStopped = result == PagePrint::Result::Stopped;
    // Let go once out of its own signal.
    if (m_pagePrint)
        m_pagePrint.release()->deleteLater();
    const bool ok = result == PagePrint::Result::Printed;
    if (!ok && !m_lastPrintStopped)
        m_lastPrintFailure = QStringLiteral("打印失败：")
                             + (reason.isEmpty() ? QStringLiteral("没有得到可打印的页面。") : reason);
    const bool toldByCaller = std::exchange(m_printEndToldByCaller, false);
    emit printEnded(ok);
    if (ok || m_lastPrintStopped || toldByCaller)
        return;
    // Told once the engine's callback is over and no page wait runs; the
    // page itself is shown again by the renderer's restart.
    tellWhenNoPageWaits(this, m_lastPrintFailure);
}

void WebBrowser::print()
{
    if (m_printing || !waitForLoad() || m_printing)
        return;
    QPrintDialog dialog(&m_printer, this);
    if (dialog.exec() == QDialog::Accepted && !m_printing)
        startPrint(&m_printer, PagePrint::Output::FromSettings);
}

void WebBrowser::printWithoutDialog(bool callerTellsEnd)
{
    if (!m_printing && waitForLoad() && !m_printing) {
        m_printEndToldByCaller = callerTellsEnd;
        startPrint(&m_printer, PagePrint::Output::FromSettings);
    }
}

bool WebBrowser::printToFile(const QString& filePath)
{
    if (m_printing || filePath.isEmpty() || !waitForLoad() || m_printing)
        return false;
    startPrint(&m_printer, PagePrint::Output::FromSettings, filePath);
    return true;
}

void WebBrowser::printPreview()
{
    if (m_printing || !waitForLoad() || m_printing)
        return;
    QPrintPreviewDialog preview(&m_printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, &preview](QPrinter* printer) {
        // The preview paints synchronously: wait for the engine's pages.
        QEventLoop loop;
        bool ok = false;
        connect(this, &WebBrowser::printEnded, &loop, [&](bool done) {
            ok = done;
            loop.quit();
        });
        startPrint(printer, PagePrint::Output::OntoPrinter);
        loop.exec();
        // Nothing to preview: the box goes, the failure has been told.
        if (!ok)
            QTimer::singleShot(0, &preview, &QDialog::reject);
    });
    preview.exec();
}

void WebBrowser::pageSetup()
{
    QPageSetupDialog dialog(&m_printer, this);
    dialog.exec();
}

void WebBrowser::saveAs()
{
    // The name offered is the title of the page asked for.
    if (!waitForLoad())
        return;
    QString name = title().trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        name = QStringLiteral("page");
    const QString path = ChooseFileToSave(this, QStringLiteral("另存为"), name + QStringLiteral(".htm"),
                                          QStringLiteral("网页，全部 (*.htm *.html);;Web 档案，单一文件 (*.mht *.mhtml)"));
    if (path.isEmpty())
        return;
    const QString suffix = QFileInfo(path).suffix().toLower();
    saveTo(path, suffix.startsWith(QLatin1String("mht")) ? QWebEngineDownloadRequest::MimeHtmlSaveFormat
                                                         : QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
}

bool WebBrowser::saveTo(const QString& filePath, QWebEngineDownloadRequest::SavePageFormat format)
{
    if (filePath.isEmpty())
        return false;
    const QPointer<WebBrowser> self(this);
    if (!waitForLoad()) {
        // Told by the wait; the listener hears that nothing was saved.
        if (self)
            emit saveFinished(false, QFileInfo(filePath).absoluteFilePath());
        return false;
    }
    m_savePath = QFileInfo(filePath).absoluteFilePath();
    m_saveReplaces = QFileInfo::exists(m_savePath);
    // The engine makes the desktop's download folder for every page save,
    // wherever the page goes: one it made for nothing goes again at the end.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    m_downloadsMissing = !downloads.isEmpty() && !QFileInfo::exists(downloads);
    // A web archive is one file: the engine writes it into a folder of this
    // save, and our own writer puts it in place. A full disk is then said as
    // every other write says it (the engine names no reason for it and
    // removes its part before the room could be looked at), and a file it
    // replaces stays until the new one is whole.
    m_saveStaging.reset();
    if (format == QWebEngineDownloadRequest::MimeHtmlSaveFormat) {
        auto staging = std::make_shared<QTemporaryDir>(
            QDir(privateWorkFolder(QStringLiteral("VelnomarkSave"))).filePath(QStringLiteral("save-XXXXXX")));
        if (staging->isValid())
            m_saveStaging = staging;
    }
    m_page->save(m_saveStaging ? QDir(m_saveStaging->path()).filePath(QFileInfo(m_savePath).fileName()) : m_savePath,
                 format);
    return true;
}

void WebBrowser::acceptSave(QWebEngineDownloadRequest* request)
{
    // Only the save this browser asked for; a page's own downloads are refused.
    if (!request->isSavePageDownload() || m_savePath.isEmpty()) {
        request->cancel();
        return;
    }
    const QString path = m_savePath;
    const bool replaces = m_saveReplaces;
    m_savePath.clear();
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const bool downloadsMissing = m_downloadsMissing;
    std::shared_ptr<QTemporaryDir> staging = std::move(m_saveStaging);
    m_saveStaging.reset();
    const QString written = staging ? QDir(staging->path()).filePath(QFileInfo(path).fileName()) : path;
    connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, request, path, replaces, downloads,
                                                                           downloadsMissing, staging, written]() mutable {
        if (!request->isFinished())
            return;
        if (downloadsMissing)
            QDir().rmdir(downloads); // only while empty
        bool ok = request->state() == QWebEngineDownloadRequest::DownloadCompleted && QFileInfo(written).isFile();
        QString placeError;
        if (ok && staging)
            ok = copyFileInPlace(written, path, &placeError);
        QString text;
        if (ok) {
            // The engine writes a private file (0600); a saved page is read like any other file.
            giveUsualMode(path);
        } else {
            // The reason is read by its code: the engine's own text of it
            // may crash the program once the save has failed.
            text = !placeError.isEmpty() ? placeError
                                         : saveFailureText(request->state(), request->interruptReason(),
                                                           QFileInfo(written).absolutePath());
            // What the failed save left is no page; a file it was to replace stays.
            if (!replaces && !staging)
                QFile::remove(path);
        }
        staging.reset(); // the engine's file goes now, not with the request
        if (!ok) {
            // Told from the event loop, not inside the engine's report.
            tellWhenNoPageWaits(this, QStringLiteral("无法保存文件：") + QDir::toNativeSeparators(path)
                                          + QStringLiteral("\r\n") + text);
        }
        emit saveFinished(ok, path);
    });
    request->accept();
}

void WebBrowser::selectAll()
{
    if (waitForLoad())
        triggerPageAction(QWebEnginePage::SelectAll);
}

void WebBrowser::copy()
{
    if (waitForLoad())
        triggerPageAction(QWebEnginePage::Copy);
}

QMenu* WebBrowser::createPageMenu()
{
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose, true);
    for (const QWebEnginePage::WebAction leaveOut :
         {QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Stop, QWebEnginePage::Reload,
          QWebEnginePage::ReloadAndBypassCache, QWebEnginePage::ViewSource, QWebEnginePage::SavePage,
          QWebEnginePage::OpenLinkInThisWindow, QWebEnginePage::OpenLinkInNewWindow, QWebEnginePage::OpenLinkInNewTab,
          QWebEnginePage::OpenLinkInNewBackgroundTab, QWebEnginePage::DownloadLinkToDisk,
          QWebEnginePage::DownloadImageToDisk, QWebEnginePage::DownloadMediaToDisk,
          QWebEnginePage::InspectElement})
        menu->removeAction(pageAction(leaveOut));
    // No separator left at either end or beside another.
    QAction* previous = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() && (!previous || previous->isSeparator()))
            menu->removeAction(a);
        else
            previous = a;
    }
    if (previous && previous->isSeparator())
        menu->removeAction(previous);
    return menu;
}

void WebBrowser::contextMenuEvent(QContextMenuEvent* event)
{
    bool handled = false;
    emit ContextMenu(event->globalPos(), handled);
    if (handled)
        event->accept();
    else
        QWebEngineView::contextMenuEvent(event);
}

} // namespace vnk
