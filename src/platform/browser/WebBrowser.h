#pragma once
#include "platform/browser/DocScheme.h"
#include "platform/browser/PagePrint.h"

#include <QElapsedTimer>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <memory>

class QTemporaryDir;

namespace vnk {

class BrowserPage;
QWebEngineProfile* browserProfile();

// How a document written from memory is served.
struct DocumentOptions {
    QString baseFolder;                  // relative addresses resolve in this local folder
    bool trusted = false;                // its navigations may carry command addresses
    ScriptPolicy scripts = ScriptPolicy::None;
    QString scriptNonce;                 // with ScriptPolicy::Nonce: see newScriptNonce()
    // The view keeps the page before on screen until this one says it is
    // shown whole (see PictureHold): for a page held out of sight while it
    // streams in.
    bool holdPicture = false;

    // A page the program built itself: scripts run, commands are honoured.
    static DocumentOptions programPage(const QString& baseFolder = {})
    {
        return {baseFolder, true, ScriptPolicy::Program, {}};
    }
    // Stored record HTML: no script runs, commands are not honoured.
    static DocumentOptions recordPage(const QString& baseFolder = {})
    {
        return {baseFolder, false, ScriptPolicy::None, {}};
    }
};

// One navigation, as the before-navigate handler sees it.
struct NavigationRequest {
    QString url;             // the address with every percent-escape decoded
    QUrl rawUrl;             // the address as the engine gave it
    QUrl sourceUrl;          // the document that asked for the navigation
    quint64 sourceDocument = 0; // its id when it is a written document, else 0
    // The asking document is the one the program last wrote into this browser
    // with DocumentOptions::trusted, and is still shown: only then may a
    // command address in `url` be acted on.
    bool trusted = false;
    bool newWindow = false;  // a link with a target or window.open
    bool userAction = false; // a link click or a form, not a script or a refresh
    QWebEnginePage::NavigationType type = QWebEnginePage::NavigationTypeOther;
};

// The state of one element read from the page.
struct ElementState {
    bool found = false;
    QString value;   // value of inputs, lists and text areas; else the inner text
    bool checked = false;
    QString tag;     // upper case, as the DOM gives it
    QString type;    // the input's type, lower case
};

// The embedded browser: a QWebEngineView that the program writes documents
// into, reads and sets fields of, and watches every navigation of.
//
// Every navigation that a page asks for (links, forms, scripts, new windows)
// is held back and reported through BeforeNavigate2 from the event loop, never
// from inside the engine's callback. When no handler cancels it, an http or
// https address from a user's click opens in the system browser; any other
// address loads here. Navigations the program asks for (navigate, write) are
// not reported.
class WebBrowser : public QWebEngineView {
    Q_OBJECT
public:
    explicit WebBrowser(QWidget* parent = nullptr);
    ~WebBrowser() override;

    // ---- loading -------------------------------------------------------------
    void navigate(const QUrl& url);
    void navigate(const QString& address);   // a local path or an address
    // Shows `html` as a new document (any size); returns its id.
    quint64 writeDocument(const QString& html, const DocumentOptions& options = {});
    // The id of the written document now shown, 0 when another address is shown.
    quint64 currentDocumentId() const;
    bool isDocumentComplete() const { return !m_loading; }
    // How many loads were started in this browser: a page that was asked for
    // before and arrives later sees whether another replaced it meanwhile.
    quint64 loadsStarted() const { return m_loadsStarted; }
    // Runs `work` once the document is complete (at once when it is).
    void whenComplete(std::function<void()> work);
    // Every command on the page shown (print, save, select, copy, the pen)
    // first waits here for a load under way, the wait's box after a moment,
    // so that it acts on the document last asked for, never on the one it
    // replaces. False when that load did not come: the user stopped the
    // wait, or its process died (told by the browser), or another page wait
    // runs (the user is told that the page is still loading).
    bool waitForLoad();

    // ---- the document (synchronous; each waits for the document) ---------------
    // Elements are found by id, else by name (the first of that name). A
    // reader's `ok` is false when the page did not answer (a time-out, a page
    // that is gone, a script error): the empty value is then no answer.
    QString elementValue(const QString& idOrName, bool* ok = nullptr);
    bool setElementValue(const QString& idOrName, const QString& value);
    bool elementChecked(const QString& idOrName);
    bool setElementChecked(const QString& idOrName, bool checked);
    QString innerHtml(const QString& idOrName, bool* ok = nullptr);
    bool setInnerHtml(const QString& idOrName, const QString& html);
    bool setElementStyle(const QString& idOrName, const QString& property, const QString& value);
    bool clickElement(const QString& idOrName);
    // The value of the checked element among those named `name` ("" when none).
    QString checkedValue(const QString& name);
    // Several elements in one call.
    QMap<QString, ElementState> readElements(const QStringList& idsOrNames, bool* ok = nullptr);
    // A QString sets the value, a bool the checked state. True when all exist.
    bool writeElements(const QVariantMap& values);
    QString documentHtml(bool* ok = nullptr);   // outer HTML of the root element
    // The body's text as laid out: the blocks of a long body that the page
    // has not drawn yet (out of sight, or none drawn since its load) may be
    // left out of it.
    QString documentText(bool* ok = nullptr);
    // Calls the page's function `name` with the arguments; its result.
    QVariant callFunction(const QString& name, const QVariantList& args = {}, bool* ok = nullptr);
    // Runs a script and gives its value. `ok` is false while another
    // synchronous call is running, when the page's process dies or the user
    // stops the wait. Its work is sized by the program (a whole report, a
    // long body): no fixed time ends it, as on a busy machine any limit is
    // met by work that would have answered. A wait past a moment shows a box
    // with 取消, so a page that never answers holds nothing for good.
    QVariant evaluate(const QString& script, bool* ok = nullptr);
    // The same for a script whose value may be a text of megabytes (a long
    // body): the engine makes each answer the program's text on the window's
    // thread, which a whole body would hold for a good part of a second, so
    // a long text is posted by the page to the program's AnswerInbox, read
    // off the window's thread (in parts, the window turning between them,
    // when that road is refused). `ok` is false too when the page changed
    // or its process died before the text came.
    QVariant evaluateLong(const QString& script, bool* ok = nullptr);
    // A wait past a moment shows a box with 取消: the last call's false `ok`
    // came from the user's stop, not from the page.
    bool lastCallStopped() const { return m_lastCallStopped; }
    // The page's process died again: nothing shows until the next load, and
    // the user has been told (a caller whose call failed says nothing more).
    bool isPageLost() const { return m_pageLost; }
    // The page shown has proved sound since its process last died (its
    // owner knows: a record went in, a save came through): a later death
    // shows it again, as a first one does, instead of ending it for good.
    // A load the program asked for that came through whole proves it too;
    // the load again after a death does not (a page that kills its process
    // once shown would be loaded for ever).
    void pageProvedSound() { m_rendererLosses = 0; }
    // The page shown again after a death proves sound by standing this long.
    static constexpr int kStandsSoundMs = 8000;
    // Deaths of the page's process since it last proved sound (for tests).
    int rendererLosses() const { return m_rendererLosses; }
    // A limit for the answer once the script is sent, and for the load
    // before it; 0 (as it starts) waits without one.
    void setScriptTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    void setLoadTimeout(int milliseconds) { m_loadTimeoutMs = milliseconds; }
    int scriptTimeout() const { return m_timeoutMs; }
    int loadTimeout() const { return m_loadTimeoutMs; }
    // A text as a script literal (JSON-encoded): the only way values enter scripts.
    static QString jsLiteral(const QString& text);

    // ---- commands --------------------------------------------------------------
    void print();                               // the print dialog, then print
    // Prints to printer() as it stands (its printer or its file), without a
    // dialog. A caller that tells the print's end itself (`callerTellsEnd`)
    // reads a failure from lastPrintFailure(); else the browser tells it.
    void printWithoutDialog(bool callerTellsEnd = false);
    // Prints to a PDF file with the printer's page settings, without a
    // dialog; printEnded tells the end.
    bool printToFile(const QString& filePath);
    void printPreview();
    // A print (or a preview's paint) has started and not yet ended.
    bool isPrinting() const { return m_printing; }
    // Ends the print running after the page being drawn; its printEnded(false)
    // then comes with lastPrintStopped() true, and no failure is told.
    void stopPrint();
    bool lastPrintStopped() const { return m_lastPrintStopped; }
    // The PDF file the last print put in place ("" when none: a printer, or
    // no sheet printed, or a write that failed), and the sheets it printed.
    QString lastPrintFile() const { return m_lastPrintFile; }
    int lastPrintPages() const { return m_lastPrintPages; }
    // The last print's failure in the user's words ("打印失败：…", with the
    // pages its file holds); "" when it printed or was stopped.
    QString lastPrintFailure() const { return m_lastPrintFailure; }
    // Runs `work` (while `context` lives) at once when no page wait is under
    // way in any browser, else once the last has ended: no message opens
    // inside a wait, whose box alone takes input.
    static void whenNoPageWaits(QObject* context, std::function<void()> work);
    // Says `text` in a message box over `from`'s window, from the event loop
    // and outside every page wait.
    static void tellWhenNoPageWaits(QWidget* from, const QString& text);
    void pageSetup();
    void saveAs();                              // asks for the file
    bool saveTo(const QString& filePath,
                QWebEngineDownloadRequest::SavePageFormat format = QWebEngineDownloadRequest::SingleHtmlSaveFormat);
    void selectAll();
    void copy();
    QPrinter* printer() { return &m_printer; }

    // The engine's own menu for the context-menu request being handled, less
    // the entries that navigate, reload, save or show the page's source: for
    // pages the program writes, whose history and source mean nothing to the
    // user. Deletes itself when closed; the caller pops it up.
    QMenu* createPageMenu();

signals:
    // Every navigation a page asks for; set `cancel` to stop it.
    void BeforeNavigate2(const vnk::NavigationRequest& request, bool& cancel);
    // The document has loaded and its elements can be used.
    void DocumentComplete(const QUrl& url);
    // The page asks for its context menu at `globalPos`. Set `handled` when
    // the program shows its own; otherwise the browser's menu shows.
    void ContextMenu(const QPoint& globalPos, bool& handled);
    // A save's end; a failed save of the engine's own is told the user here.
    void saveFinished(bool ok, const QString& filePath);
    // Once for every print (and every paint of a preview): false when the
    // engine gave no pages, or the page's process died meanwhile. A failure
    // is told to the user here; the page is then shown again.
    void printEnded(bool ok);
    // How far the print is: `part` (from 0) of `parts`, and the sheets printed so far.
    void printProgress(int part, int parts, int pagesPrinted);
    // The page's process died a second time showing `url` (the first time
    // the page is loaded again): the view stays blank, nothing reloads it
    // and every wait on it ends. Set `told` when the handler told the user
    // itself; otherwise the browser says it in a message box.
    void pageProcessLost(const QUrl& url, bool& told);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class BrowserPage;
    friend class NewWindowCatcher;
    friend QWebEngineProfile* browserProfile();
    // From the pages, inside the engine's callback: note the request now, act
    // on it from the event loop.
    void holdNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool newWindow);
    void handleNavigation(const NavigationRequest& request);
    void acceptSave(QWebEngineDownloadRequest* request);
    NavigationRequest describe(const QUrl& url, QWebEnginePage::NavigationType type, bool newWindow) const;
    // A load is under way: DOM work waits for its end.
    void noteLoad(const QUrl& url);
    // The engine starting a load: one the program asked for is counted once,
    // when asked; its own reload, back and forward count here.
    void noteLoadAccepted(const QUrl& url);
    void watchForUntoldEnd();
    void checkUntoldEnd();
    void askAgain();
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void settle(bool ok);
    void forgiveLossOnceStanding();
    // A load that failed shows our own page in place of the engine's.
    void showLoadFailure(const QWebEngineLoadingInfo& info);
    void onRendererGone(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    // Runs `work` now, or after the synchronous call that is waiting.
    void afterSyncCall(std::function<void()> work);
    void startLoad(const QUrl& url);
    void loadWhenHeldStops(const QUrl& url);
    void startDeferredLoad();
    // An answer that comes by another road than the script's value (a
    // long text posted by the page): the script's value says only whether
    // it is on its way.
    struct LateAnswer {
        bool came = false;
        QVariant value; // invalid: none came
        std::function<void()> wake;
    };
    QVariant callPage(const QString& script, bool* ok, const std::shared_ptr<LateAnswer>& late);
    // The long text the page keeps in window.vnkLongAnswer (`length` units),
    // sent to the AnswerInbox. Invalid when that road failed; `refused`
    // unless the user stopped it (the page may still hold the text).
    QVariant postedLongAnswer(qsizetype length, bool* refused);
    QVariant longAnswerInParts(qsizetype length, quint64 document);
    // The page says that its post of a long text was refused.
    void longAnswerRefused();
    // The page at `from` says it is painted whole.
    void pageShown(const QUrl& from);
    QString runDom(const QString& body, bool* ok = nullptr);
    bool runDomBool(const QString& body);
    void startPrint(QPrinter* printer, PagePrint::Output output, const QString& pdfFile = {});
    void endPrint(PagePrint::Result result, const QString& reason);
    void tellPageLost(const QUrl& url);
    // The view of a page lost for good draws nothing: what lies under it
    // (another browser) would show through and look alive. A plain notice
    // covers it until the next load.
    void showLostNotice();
    // A new page for the view, wired to this browser.
    void attachPage();

    BrowserPage* m_page = nullptr;
    class PictureHold* m_pictureHold = nullptr;
    QUrl m_expectedUrl;        // the load started last
    QList<QUrl> m_heldBack;    // navigations held back, whose stop is not ours
    // A held-back navigation the handler let through: loaded once the engine
    // has stopped the held one, which would otherwise stop this load too.
    QUrl m_deferredLoad;
    QTimer* m_deferTimer = nullptr;
    int m_silentFailures = 0;  // of the load started last
    bool m_expectedStarted = false; // the engine reported the start of the load we wait for
    bool m_retryAwaitingStart = false; // a dropped load was asked again; its own start not yet heard
    QTimer* m_endWatch = nullptr;   // asks the page whether it shows the load (see watchForUntoldEnd)
    QElapsedTimer m_endWatchSince;
    bool m_pageShowsExpected = false; // the page was seen at the load's address
    QUrl m_urlWhenAsked;       // the page's address when the load under way was asked for
    QUrl m_rendererLostUrl;    // shown when the page's process last died
    int m_rendererLosses = 0;  // of that address since a load of it came through
    bool m_reloadAfterLoss = false; // the load under way shows the page again after its process died
    bool m_pageLost = false;   // its process died again: nothing shows until the next load
    class QLabel* m_lostNotice = nullptr;
    bool m_loading = false;
    quint64 m_loadsStarted = 0;
    bool m_inSyncCall = false;
    bool m_lastCallStopped = false;
    int m_timeoutMs = 0;       // no limit
    int m_loadTimeoutMs = 0;   // no limit
    quint64 m_lastTrustedDoc = 0;
    QList<std::function<void()>> m_pending;     // until the document is complete
    QList<std::function<void()>> m_afterSync;   // until no synchronous call waits
    QPrinter m_printer;
    std::unique_ptr<PagePrint> m_pagePrint;   // the print running
    bool m_printing = false;
    bool m_lastPrintStopped = false;
    QString m_lastPrintFile;
    int m_lastPrintPages = 0;
    QString m_lastPrintFailure;
    bool m_printEndToldByCaller = false;
    bool m_printEndedByPage = false;   // the last print ended for its page's death, not yet heard of here
    bool m_lossToldWithPrint = false;  // the print ending now says that the page is lost
    // Ends the synchronous call that waits, when the page's process dies
    // (true: lost for good, nothing will load it again).
    std::function<void(bool)> m_abortWait;
    std::shared_ptr<LateAnswer> m_lateAnswer; // while a long text is posted
    QString m_savePath;
    bool m_saveReplaces = false; // a file stood at m_savePath before the save
    std::shared_ptr<QTemporaryDir> m_saveStaging; // where the engine writes a web archive first
    bool m_downloadsMissing = false; // the desktop's download folder did not exist before it
};

} // namespace vnk

Q_DECLARE_METATYPE(vnk::NavigationRequest)
