#pragma once
#include <QPointer>
#include <QWebEnginePage>

class QWebEngineProfile;

namespace vnk {

class WebBrowser;

// The profile every browser of the program shares, with our URL scheme and
// the save-as downloads wired in.
QWebEngineProfile* browserProfile();

// The page of a WebBrowser: holds back every navigation that the program did
// not start and hands it to the browser from the event loop.
class BrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit BrowserPage(WebBrowser* owner);
    WebBrowser* owner() const;
    void forgetOwner();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int,
                                  const QString&) override;

private:
    QPointer<WebBrowser> m_owner;
};

// The page a link with a target or window.open gets: it catches its first
// navigation, hands it to the browser that opened it, and goes away.
class NewWindowCatcher : public QWebEnginePage {
    Q_OBJECT
public:
    explicit NewWindowCatcher(WebBrowser* owner);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    QPointer<WebBrowser> m_owner;
    bool m_caught = false;
};

} // namespace vnk
