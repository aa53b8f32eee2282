// The record pane of the main window: the view browser and the editor
// browser lying on top of each other, and the pages the program writes.
#include "app/mainwindow/frmMain.h"

#include "catalog/CatalogAddresses.h"
#include "common/PrintRun.h"
#include "catalog/CatalogStore.h"
#include "catalog/RecordList.h"
#include "catalog/search/SearchBar.h"
#include "catalog/search/SearchPage.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/options/OptionsPage.h"
#include "core/projects/ProjectCommands.h"
#include "platform/Forms.h"
#include "platform/browser/WebBrowser.h"
#include "records/RecordCommands.h"
#include "records/RecordPane.h"

#include <QDir>
#include <QRegularExpression>
#include <QTimer>

namespace vnk {

void frmMain::buildBrowsers()
{
    WebBrowser2 = new WebBrowser(fraRight);
    WebBrowser2->setObjectName(QStringLiteral("WebBrowser2"));
    WebBrowser1 = new WebBrowser(fraRight);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    addresses->attach(WebBrowser1);
    addresses->attach(WebBrowser2);
    recordPane = new RecordPane(WebBrowser1, WebBrowser2, ListView, TreeView, this);
    recordPane->setHighlighterBar(tbrMarker);
    recordPane->setStatusText([this](int panel, const QString& text) { StatusBar->setText(panel, text); });
    recordPane->setModeButton([this] { return Toolbar->value(4) == 1; },
                              [this](bool down) { Toolbar->setValue(4, down ? 1 : 0); });
    connectRecordList(ListView, recordPane);
    projectCommands->mayCloseProject = [this] { return recordPane->confirmLeaveRecord(); };
    connect(this, &frmMain::showRecordRequested, recordPane, &RecordPane::ShowWebView);
}

void frmMain::registerAddresses()
{
    // The home page's search.
    addresses->add(QStringLiteral("%SEARCH%"), PageKind::Home, [this](const NavigationRequest&) {
        bool ok = false;
        const QVariant values = WebBrowser1->evaluate(PageSearchReadScript(), &ok);
        if (!ok)
            return;
        fraSearch->RunPageSearch(ParsePageSearchValues(values.toString()));
        ctlTabs1_TabClick(SelectedTab(), 1);
    });
    // The options page's save; the page stays until the save replaces it.
    addresses->add(QStringLiteral("%SAVECONFIG%"), PageKind::Options, [this](const NavigationRequest&) {
        bool ok = false;
        const QVariant fields = WebBrowser1->evaluate(readSysConfigScript(), &ok);
        if (!ok)
            return;
        const SaveSysConfigResult result = m_options.SaveSysConfig(parsePageFields(fields.toString()));
        // The new look reloads the editor page with the record as loaded:
        // what it holds unsaved is asked about first (Cancel keeps the page
        // as typed, in the old look until the next start).
        if (result.editorStyleChanged && recordPane->confirmLeaveRecord())
            recordPane->loadEditorPage();
        if (result.saved)
            ListView->ListView_Click();
    });
    registerCatalogAddresses(*addresses, ListView);
    registerRecordAddresses(*addresses, recordPane);
    // Any other command address is refused, never loaded as a page.
    static const QRegularExpression commandAddress(QStringLiteral("%[A-Za-z]+%"));
    addresses->add([](const QString& url) { return commandAddress.match(url).hasMatch(); }, {},
                   [](const NavigationRequest&) {});
}

void frmMain::placeBrowsers()
{
    auto px = [](const TwipRect& r) {
        return QRect(twipsToPixels(r.left), twipsToPixels(r.top), std::max(0, twipsToPixels(r.width)),
                     std::max(0, twipsToPixels(r.height)));
    };
    WebBrowser1->setGeometry(px(m_layout.webBrowser1()));
    WebBrowser2->setGeometry(px(m_layout.webBrowser2()));
}

void frmMain::bringToFront(WebBrowser* browser)
{
    browser->raise();
    (browser == WebBrowser1 ? WebBrowser2 : WebBrowser1)->lower();
}

quint64 frmMain::ShowHtmlPage(const QString& html, PageKind kind)
{
    m_options.forget();
    const quint64 document = WebBrowser1->writeDocument(html, DocumentOptions::programPage(ProgramFolder()));
    addresses->pageWritten(WebBrowser1, document, kind);
    return document;
}

void frmMain::ShowDeletedPage()
{
    bringToFront(WebBrowser1);
    ShowHtmlPage(deletedPageHtml());
}

void frmMain::Help_Home_Click()
{
    ShowHtmlPage(HomePageHtml(), PageKind::Home);
}

void frmMain::Help_Manual_Click()
{
    WebBrowser1->navigate(QDir(HelpFolder()).filePath(QStringLiteral("help.htm")));
    bringToFront(WebBrowser1);
}

void frmMain::mnuSysConfig_Click()
{
    SysMode = EditMode::View;
    Toolbar->setValue(4, 0);
    bringToFront(WebBrowser1);
    const quint64 document = ShowHtmlPage(OptionsPageTemplate(), PageKind::Options);
    const QString fill = fillSysConfigScript(m_options.FillSysConfig());
    WebBrowser1->whenComplete([this, fill, document] {
        if (WebBrowser1->currentDocumentId() == document)
            WebBrowser1->evaluate(fill);
    });
}

void frmMain::PrintPage()
{
    // The print box and its end, as the viewer shows them; made on the first 打印.
    PrintRun::of(WebBrowser1, this)->start();
}

} // namespace vnk
