#include "platform/browser/BrowserPage.h"

#include "platform/Forms.h"
#include "platform/RegularFile.h"
#include "platform/browser/PictureHold.h"
#include "platform/browser/WebBrowser.h"

#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace vnk {

namespace {

// Pages read file:// addresses only of regular files and folders: a named
// pipe, a device or a socket would hold the page's load (and every wait on
// it) until someone writes into it, or for good.
class FileAddressGuard : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        if (url.isLocalFile() && !readsWithoutWaiting(url.toLocalFile()))
            info.block(true);
    }
};

} // namespace

QWebEngineProfile* browserProfile()
{
    static QWebEngineProfile* profile = nullptr;
    if (!profile) {
        // The default profile keeps nothing on disk and lives as long as the
        // application, so pages never outlive it.
        profile = QWebEngineProfile::defaultProfile();
        profile->installUrlSchemeHandler(kDocScheme, new DocSchemeHandler(profile));
        profile->setUrlRequestInterceptor(new FileAddressGuard(profile));
        QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                         [](QWebEngineDownloadRequest* request) {
                             auto* page = qobject_cast<BrowserPage*>(request->page());
                             if (page && page->owner())
                                 page->owner()->acceptSave(request);
                             // Any other download is left alone and so refused.
                         });
    }
    return profile;
}

// ---- BrowserPage ---------------------------------------------------------------

WebBrowser* BrowserPage::owner() const
{
    return m_owner;
}

void BrowserPage::forgetOwner()
{
    m_owner = nullptr;
}

BrowserPage::BrowserPage(WebBrowser* owner)
    : QWebEnginePage(browserProfile(), owner), m_owner(owner)
{
    QWebEngineSettings* s = settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    // A load that fails is told on a page of our own (WebBrowser).
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!m_owner)
        return false;
    // Frames of a page load as the page says; what they may hold is set by the
    // document's policy.
    if (!isMainFrame)
        return true;
    // Loads the program starts, and the engine's own back, forward and reload.
    if (type == NavigationTypeTyped || type == NavigationTypeBackForward || type == NavigationTypeReload) {
        m_owner->noteLoadAccepted(url);
        return true;
    }
    // A jump to an anchor of the document shown.
    if (url.hasFragment() && url.adjusted(QUrl::RemoveFragment) == this->url().adjusted(QUrl::RemoveFragment))
        return true;
    // Everything else waits for the program's handler, which runs from the
    // event loop: it may read the page, which cannot be done from in here.
    m_owner->holdNavigation(url, type, false);
    return false;
}

QWebEnginePage* BrowserPage::createWindow(WebWindowType)
{
    if (!m_owner)
        return nullptr;
    return new NewWindowCatcher(m_owner);
}

void BrowserPage::javaScriptAlert(const QUrl&, const QString& msg)
{
    MsgBox(msg, vbExclamation, {}, m_owner);
}

bool BrowserPage::javaScriptConfirm(const QUrl&, const QString& msg)
{
    return MsgBox(msg, vbOKCancel | vbQuestion, {}, m_owner) == vbOK;
}

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int,
                                           const QString& sourceId)
{
    // A page's messages are its own, but for the one word of a post of a
    // long text that did not go (see WebBrowser::evaluateLong), and the one
    // that it is painted whole (see PictureHold).
    if (m_owner && level == ErrorMessageLevel && message == QLatin1String("vnkLongAnswerRefused"))
        m_owner->longAnswerRefused();
    if (m_owner && level == InfoMessageLevel && message == QLatin1String(kPageShownWord))
        m_owner->pageShown(QUrl(sourceId));
}

// ---- NewWindowCatcher ------------------------------------------------------------

NewWindowCatcher::NewWindowCatcher(WebBrowser* owner)
    : QWebEnginePage(browserProfile(), owner), m_owner(owner)
{
    // window.open without an address never navigates: do not linger.
    QTimer::singleShot(30000, this, &QObject::deleteLater);
}

bool NewWindowCatcher::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (m_caught || !isMainFrame || !m_owner)
        return false;
    m_caught = true;
    m_owner->holdNavigation(url, type, true);
    deleteLater();
    return false;
}

} // namespace vnk
