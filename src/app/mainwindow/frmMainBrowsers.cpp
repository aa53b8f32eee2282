// The record pane of the main window: the view browser and the editor
// browser lying on top of each other, and the pages the program writes.
#include "app/mainwindow/frmMain.h"

#include "catalog/RecordList.h"
#include "catalog/search/SearchBar.h"
#include "catalog/search/SearchPage.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/options/OptionsPage.h"
#include "platform/Forms.h"
#include "platform/browser/WebBrowser.h"

#include <QDir>
#include <QTimer>

namespace vnk {

void frmMain::buildBrowsers()
{
    WebBrowser2 = new WebBrowser(fraRight);
    WebBrowser2->setObjectName(QStringLiteral("WebBrowser2"));
    WebBrowser1 = new WebBrowser(fraRight);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    connect(WebBrowser1, &WebBrowser::BeforeNavigate2, this, &frmMain::WebBrowser1_BeforeNavigate2);
    connect(WebBrowser2, &WebBrowser::BeforeNavigate2, this, [](const NavigationRequest& request, bool& cancel) {
        // The editor page's own commands come with the record editor; until
        // then nothing it asks for is acted on.
        if (request.url.contains(QLatin1Char('%')))
            cancel = true;
    });
    connect(WebBrowser1, &WebBrowser::ContextMenu, this, [](const QPoint&, bool& handled) {
        // The program's own page menu belongs to the record view; the
        // browser's menu shows meanwhile.
        handled = false;
    });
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

quint64 frmMain::ShowHtmlPage(const QString& html)
{
    forgetOptionsPage();
    m_optionsDocument = 0;
    m_homeDocument = 0;
    return WebBrowser1->writeDocument(html, DocumentOptions::programPage(ProgramFolder()));
}

void frmMain::Help_Home_Click()
{
    m_homeDocument = ShowHtmlPage(HomePageHtml());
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
    m_optionsDocument = ShowHtmlPage(OptionsPageTemplate());
    const QString fill = fillSysConfigScript(FillSysConfig());
    const quint64 document = m_optionsDocument;
    WebBrowser1->whenComplete([this, fill, document] {
        if (WebBrowser1->currentDocumentId() == document)
            WebBrowser1->evaluate(fill);
    });
}

void frmMain::PrintPage()
{
    WebBrowser1->print();
}

void frmMain::WebBrowser1_BeforeNavigate2(const NavigationRequest& request, bool& cancel)
{
    const QString url = request.url;
    if (url.contains(QLatin1String("%SEARCH%"))) {
        cancel = true;
        // Only the search page the program wrote may run a search.
        if (!request.trusted || request.sourceDocument != m_homeDocument)
            return;
        const PageSearchValues values = ParsePageSearchValues(WebBrowser1->evaluate(PageSearchReadScript()).toString());
        fraSearch->RunPageSearch(values);
        ctlTabs1_TabClick(SelectedTab(), 1);
        return;
    }
    if (url.contains(QLatin1String("%SAVECONFIG%"))) {
        cancel = true;
        if (!request.trusted || request.sourceDocument != m_optionsDocument)
            return;
        bool ok = false;
        const QVariant fields = WebBrowser1->evaluate(readSysConfigScript(), &ok);
        if (!ok)
            return;
        const SaveSysConfigResult result = SaveSysConfig(parsePageFields(fields.toString()));
        if (result.editorStyleChanged) {
            const QString editorPage = QDir(EditorFolder()).filePath(QStringLiteral("WebEditor.htm"));
            if (QFileInfo::exists(editorPage))
                WebBrowser2->navigate(editorPage);
        }
        if (result.saved)
            ListView->ListView_Click();
        return;
    }
    if (url.toUpper().contains(QLatin1String("PID2"))) {
        // An inner link: the record with that key.
        cancel = true;
        QString key = url.toUpper();
        key.remove(QStringLiteral("HTTP://PID"));
        key.remove(QLatin1Char('/'));
        const QVariant id = CurrentDB.scalar(QStringLiteral("SELECT ID FROM tblMain WHERE IDKey = ?"), {key});
        if (!id.isValid())
            return;
        SysSettings.LastItem = id.toString();
        SysMode = EditMode::View;
        emit showRecordRequested();
    }
}

} // namespace vnk
