/*
 * Keeps an ordered list of address routes and, for each attached browser, the page the program
 * last put there: either a written document id or a local URL stripped of query and fragment.
 * route checks the routes in the order they were added and lets a matching route's handler run
 * only when askingPage finds that the request came from that recorded page.
 */
#include "core/commands/AddressRouter.h"

namespace vnk {

AddressRouter::AddressRouter(QObject* parent) : QObject(parent) {}

void AddressRouter::add(const QString& marker, PageKinds trustedFrom, Handler handler)
{
    add([marker](const QString& url) { return url.contains(marker); }, trustedFrom, std::move(handler));
}

void AddressRouter::add(Match match, PageKinds trustedFrom, Handler handler)
{
    m_routes.append({std::move(match), trustedFrom, std::move(handler)});
}

void AddressRouter::attach(WebBrowser* browser)
{
    connect(browser, &WebBrowser::BeforeNavigate2, this,
            [this, browser](const NavigationRequest& request, bool& cancel) { route(browser, request, cancel); });
    // Forgets a browser once it is destroyed, so the hash keeps no entries for dead browsers.
    connect(browser, &QObject::destroyed, this, [this, browser] { m_shown.remove(browser); });
}

void AddressRouter::pageWritten(WebBrowser* browser, quint64 documentId, PageKind kind)
{
    m_shown[browser] = {kind, documentId, {}};
}

void AddressRouter::pageLoaded(WebBrowser* browser, const QUrl& url, PageKind kind)
{
    m_shown[browser] = {kind, 0, url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery)};
}

PageKind AddressRouter::shownPage(WebBrowser* browser) const
{
    const Shown shown = m_shown.value(browser);
    // A written document counts only while the browser still shows that same document id; after
    // any other navigation the result is None.
    if (shown.documentId != 0)
        return browser->currentDocumentId() == shown.documentId ? shown.kind : PageKind::None;
    if (shown.url.isValid())
        return browser->currentDocumentId() == 0
                       && browser->url().adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery) == shown.url
                   ? shown.kind
                   : PageKind::None;
    return PageKind::None;
}

PageKind AddressRouter::askingPage(WebBrowser* browser, const NavigationRequest& request) const
{
    const Shown shown = m_shown.value(browser);
    if (shown.documentId != 0)
        return request.trusted && request.sourceDocument == shown.documentId ? shown.kind : PageKind::None;
    if (shown.url.isValid() && request.sourceDocument == 0 && browser->isDocumentComplete()
        && request.sourceUrl.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery) == shown.url)
        return shown.kind;
    return PageKind::None;
}

bool AddressRouter::route(WebBrowser* browser, const NavigationRequest& request, bool& cancel)
{
    bool matched = false;
    const PageKind from = askingPage(browser, request);
    for (const Route& r : m_routes) {
        if (!r.match(request.url))
            continue;
        matched = true;
        // Any matching route cancels the navigation, even one whose handler is refused, so a
        // registered address never reaches the browser.
        cancel = true;
        // A route that does not trust the asking page is passed over, and a later matching route
        // may still accept the request.
        if (from == PageKind::None || !r.kinds.testFlag(from))
            continue;
        // A copy: the handler may write a new page and register again.
        const Handler handler = r.handler;
        handler(request);
        return true;
    }
    if (matched)
        emit refused(request.url);
    return matched;
}

} // namespace vnk
