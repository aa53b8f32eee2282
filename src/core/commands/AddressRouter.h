#pragma once
// The command addresses of the pages the program writes ("%SEARCH%",
// "%SAVECONFIG%", "%SAVE%", inner links "http://PID…"). Each subsystem
// registers the addresses it answers with the kinds of page they are trusted
// from. A navigation to a registered address is always cancelled; its handler
// runs only when the page that asked is the page of that kind the program put
// into that browser last and still shows. Anything else goes on as the
// browser decides (http and https open in the system browser).
#include "platform/browser/WebBrowser.h"

#include <QFlags>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

namespace vnk {

enum class PageKind {
    None = 0,
    Home = 1 << 0,           // the home and search page
    Options = 1 << 1,        // the options page
    ProjectInfo = 1 << 2,    // a project's information page
    Record = 1 << 3,         // the record page
    Editor = 1 << 4,         // the editor page
    TemplateEditor = 1 << 5, // the template manager's editor page
    PieChart = 1 << 6,       // the category pie chart
};
Q_DECLARE_FLAGS(PageKinds, PageKind)
Q_DECLARE_OPERATORS_FOR_FLAGS(PageKinds)

class AddressRouter : public QObject {
    Q_OBJECT
public:
    using Match = std::function<bool(const QString& decodedUrl)>;
    using Handler = std::function<void(const NavigationRequest& request)>;

    explicit AddressRouter(QObject* parent = nullptr);

    // An address holding `marker` (letter case as given).
    void add(const QString& marker, PageKinds trustedFrom, Handler handler);
    // An address that `match` accepts.
    void add(Match match, PageKinds trustedFrom, Handler handler);

    // Watches the navigations of `browser`.
    void attach(WebBrowser* browser);
    // The program wrote the document `documentId` of `kind` into `browser`.
    void pageWritten(WebBrowser* browser, quint64 documentId, PageKind kind);
    // The program navigated `browser` to its own local page `url` of `kind`.
    void pageLoaded(WebBrowser* browser, const QUrl& url, PageKind kind);
    // What `browser` shows now, as far as the program put it there.
    PageKind shownPage(WebBrowser* browser) const;
    // The kind of the page that asked for `request` in `browser`; None when
    // it is not a page the program put there or may not be trusted.
    PageKind askingPage(WebBrowser* browser, const NavigationRequest& request) const;

    // Handles one navigation of `browser`: true (and `cancel` set) when the
    // address is a registered one.
    bool route(WebBrowser* browser, const NavigationRequest& request, bool& cancel);

signals:
    // A registered address came from a page it is not trusted from.
    void refused(const QString& decodedUrl);

private:
    struct Route {
        Match match;
        PageKinds kinds;
        Handler handler;
    };
    struct Shown {
        PageKind kind = PageKind::None;
        quint64 documentId = 0; // a written document
        QUrl url;               // a local page
    };
    QList<Route> m_routes;
    QHash<WebBrowser*, Shown> m_shown;
};

} // namespace vnk
