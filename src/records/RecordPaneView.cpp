// The record pane's view side: the record page, its page menu, the
// highlighter and the highlight save, and the addresses of both browsers.
#include "records/RecordPane.h"
#include "records/editor/PasteSign.h"
#include "records/editor/SourceView.h"

#include "catalog/CatalogAddresses.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordWrite.h"
#include "catalog/RecordCommands.h"
#include "core/commands/AddressRouter.h"
#include "catalog/RecordList.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "platform/Forms.h"
#include "platform/MainHold.h"
#include "platform/WaitBeside.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"
#include "records/html/ResourceLocaliser.h"
#include "records/html/StyleScope.h"
#include "records/page/RecordPage.h"
#include "records/view/HighlighterBar.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>

namespace vnk {

namespace {

// The marking cursor: a highlighter pen (the page cannot show animated cursors).
QString markerCursor()
{
    return QStringLiteral(
        "url(\"data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'>"
        "<path d='M2 18 L5 12 L8 15 Z' fill='%23f0c000' stroke='%23333'/>"
        "<rect x='6' y='4' width='12' height='6' rx='1' transform='rotate(-45 12 7)' fill='%23ffe680' "
        "stroke='%23333'/></svg>\") 2 18, text");
}

} // namespace

RecordPane::RecordPane(WebBrowser* view, WebBrowser* editor, RecordList* list, CategoryTree* tree, QWidget* window)
    : QObject(window), m_view(view), m_editor(editor), m_list(list), m_tree(tree), m_editorPage(editor)
{
    buildPageMenu(window);
    connect(&RunStateNotifier::instance(), &RunStateNotifier::projectReloaded, this, &RecordPane::forgetProjectRecords);
    if (m_view) {
        connect(m_view, &WebBrowser::ContextMenu, this, [this](const QPoint& pos, bool& handled) {
            handled = true;
            // The program's own page menu only when the setting says exactly
            // so; else the engine's, without going back to an older copy of
            // the record or to the source the program wrote.
            if (SysSettings.ShowSysMenu == QLatin1String("True")) {
                m_pageMenu->popup(pos);
                return;
            }
            QMenu* menu = m_view->createPageMenu();
            menu->setObjectName(QStringLiteral("mnuEnginePage"));
            if (menu->isEmpty())
                delete menu;
            else
                menu->popup(pos);
        });
    }
    if (m_editor) {
        m_sourceView = new SourceView(m_editor, this);
        m_pasteSign = new PasteSign(m_editor, [this] {
            return modeButtonDown() && m_editorPage.isShown()
                && (m_contents == Contents::Filled || m_contents == Contents::Loading)
                && !(m_sourceView && m_sourceView->isShown());
        }, this);
        const QPointer<QWidget> owner(window);
        connect(m_editor, &WebBrowser::DocumentComplete, this, [this, owner] {
            if (owner)
                m_editorPage.showHeld(MainHold::of(owner)->isHeld());
            refillEditorAfterReload();
        });
        // While a job holds the main window, the editor looks held too.
        if (window)
            connect(MainHold::of(window), &MainHold::heldChanged, this,
                    [this](bool held) { m_editorPage.showHeld(held); });
        connect(m_editor->page(), &QWebEnginePage::renderProcessTerminated, this,
                [this](QWebEnginePage::RenderProcessTerminationStatus status) {
                    if (status != QWebEnginePage::NormalTerminationStatus)
                        editorProcessEnded();
                });
        connect(m_editor, &WebBrowser::pageProcessLost, this, [this](const QUrl&, bool& told) {
            told = true;
            editorPageGone();
        });
    }
    m_saveHtmlImages = [](const QString& html) { return SaveHtmlImages(html); };
}

RecordPane::~RecordPane() = default;

void RecordPane::setModeButton(std::function<bool()> isDown, std::function<void(bool)> setDown)
{
    m_modeDown = std::move(isDown);
    m_setModeDown = std::move(setDown);
}

void RecordPane::status(int panel, const QString& text)
{
    if (m_status)
        m_status(panel, text);
}

void RecordPane::setModeDown(bool down)
{
    if (m_setModeDown && (!m_modeDown || m_modeDown() != down))
        m_setModeDown(down);
}

void RecordPane::showPane(bool editorInFront)
{
    // The record page in front: the editor shows its body in the editing
    // surface again, with what was typed in the source.
    if (!editorInFront)
        closeSourceView(true);
    WebBrowser* front = editorInFront ? m_editor : m_view;
    WebBrowser* back = editorInFront ? m_view : m_editor;
    if (front)
        front->raise();
    if (back)
        back->lower();
}

void RecordPane::showPictureCount()
{
    pageAction(QStringLiteral("mnuWebBrowserContext_ImageFull"))->setEnabled(!m_images.isEmpty());
    status(8, QString::number(m_images.size()));
}

// ---- the page menu ----------------------------------------------------------------

// The items run through the command registry (registerRecordCommands).
void RecordPane::buildPageMenu(QWidget* window)
{
    m_pageMenu = new QMenu(QStringLiteral("PopUp_WebBrowser"), window);
    m_pageMenu->setObjectName(QStringLiteral("mnuWebBrowserContext"));
    auto add = [this](const char* name, const QString& caption) {
        m_pageMenu->addAction(caption)->setObjectName(QLatin1String(name));
    };
    add("mnuWebBrowserContext_SelectAll", QStringLiteral("全选"));
    add("mnuWebBrowserContext_Copy", QStringLiteral("复制"));
    m_pageMenu->addSeparator();
    add("mnuWebBrowserContext_SaveAs_Htm", QStringLiteral("另存为网页"));
    add("mnuWebBrowserContext_SaveAs_Doc", QStringLiteral("另存为文档"));
    add("mnuWebBrowserContext_Pint", QStringLiteral("打印(&V)..."));
    m_pageMenu->addSeparator();
    add("mnuWebBrowserContext_ImageFull", QStringLiteral("查看图片"));
    m_pageMenu->addSeparator();
    add("mnuWebBrowserContext_AddAttachment", QStringLiteral("添加附件..."));
}

QList<QAction*> RecordPane::pageActions() const
{
    QList<QAction*> all;
    for (QAction* a : m_pageMenu->actions())
        if (!a->isSeparator())
            all << a;
    return all;
}

QAction* RecordPane::pageAction(const QString& name) const
{
    return m_pageMenu->findChild<QAction*>(name);
}

// ---- the record page -----------------------------------------------------------------

void RecordPane::ShowWebView()
{
    setModeDown(false);
    showPane(false);
    if (!m_list || !m_view || m_list->rowCount() == 0)
        return;
    if (SysSettings.LastItem.isEmpty()) {
        SysSettings.LastItem = m_list->currentKey().remove(QStringLiteral("ID"));
    }
    if (SysSettings.LastItem.trimmed().isEmpty())
        return;
    bool isNumber = false;
    const qint64 id = SysSettings.LastItem.trimmed().toLongLong(&isNumber);
    if (!isNumber)
        return;
    showRecordPage(id);
}

RecordPage RecordPane::buildRecordPage(qint64 id, const QString& nonce, const QString& searchText) const
{
    const RecordPagePaths paths = recordPagePaths(SysSettings.LastProject);
    // The page starts in the highlighter state of the last one.
    const PageMarker marker{m_markerMode, m_markerBackColor,
                            m_markerMode == QLatin1String("TRUE") ? markerCursor() : QString()};
    return BuildRecordPage(CurrentDB, id, SysSettings, searchText, paths, nonce, &marker);
}

bool RecordPane::showRecordPage(qint64 id)
{
    const QString nonce = newScriptNonce();
    RecordPage page = buildRecordPage(id, nonce, tmpSearchstring);
    // A record that is gone (purged meanwhile) leaves the page as it was.
    if (!page.found)
        return false;

    m_images = page.images;
    showPictureCount();
    SysSettings.LastItem = QString::number(page.id);
    status(5, QStringLiteral("ClassName: ") + page.categoryName);
    status(6, QStringLiteral("Loading Document ..."));
    DocumentOptions options{ProjectAttachmentFolder(SysSettings.LastProject), true, ScriptPolicy::Nonce, nonce};
    // A long body is out of sight until all of it is in: the page before
    // stays until it is shown whole, so it is painted once.
    options.holdPicture = page.longBody;
    m_recordDocument = m_view->writeDocument(page.html, options);
    if (m_router)
        m_router->pageWritten(m_view, m_recordDocument, PageKind::Record);
    m_pageRecordId = page.id;
    m_recordNonce = nonce;
    m_recordSearch = tmpSearchstring;
    status(6, QStringLiteral("Document done"));
    status(6, QStringLiteral("IDKey: ") + page.idKey);
    emit attachmentListRequested(page.idKey);
    return true;
}

// ---- the highlighter ----------------------------------------------------------------

// The pen put down on the record page.
const char kPenUpScript[] = "(function(){var m=document.getElementById('sMarkerMode');if(!m)return null;"
                            "m.value='FALSE';document.body.style.cursor='auto';return '';})()";

void RecordPane::penUp()
{
    // The buttons, the pane and the page say the same: no pen. A page that
    // took the pen all the same (its answer came too late) puts it down too.
    if (m_markerBar)
        m_markerBar->releaseAll();
    m_markerMode = QStringLiteral("FALSE");
    if (m_view && m_recordDocument != 0 && m_view->currentDocumentId() == m_recordDocument)
        m_view->page()->runJavaScript(QString::fromLatin1(kPenUpScript));
}

void RecordPane::tbrMarker_ButtonClick(int, const QString& key, bool down)
{
    if (!m_markerBar)
        return;
    // No pen outside the record page: the button stays as the pen is.
    if (SysMode != EditMode::View) {
        m_markerBar->setDown(key, !down);
        return;
    }
    for (const QString& other : HighlighterBar::colourKeys())
        if (other != key)
            m_markerBar->setDown(other, false);
    // The pen goes onto the record the list names: its page may still be loading.
    const QPointer<RecordPane> self(this);
    if (m_view && !m_view->waitForLoad()) {
        if (self)
            penUp();
        return;
    }
    if (!self || !m_markerBar)
        return;
    bool ok = false;
    QString answer;
    if (m_view && m_view->currentDocumentId() == m_recordDocument && m_recordDocument != 0) {
        const QString script =
            down ? QStringLiteral("(function(c,k){var m=document.getElementById('sMarkerMode'),"
                                  "b=document.getElementById('sBackColor');if(!m||!b)return null;"
                                  "m.value='TRUE';document.body.style.cursor=k;b.value=c;var v=b.value;"
                                  "if(typeof doMarker=='function')doMarker();return v;})(%1,%2)")
                       .arg(WebBrowser::jsLiteral(HighlighterBar::colourOf(key)), WebBrowser::jsLiteral(markerCursor()))
                 : QString::fromLatin1(kPenUpScript);
        const QVariant v = m_view->evaluate(script, &ok);
        ok = ok && !v.isNull() && v.typeId() == QMetaType::QString;
        answer = v.toString();
    }
    // A page without the highlighter (home, options, a chart) or no answer;
    // or the pen was put up again while the page took it.
    if (!ok || !self || !m_markerBar || (down && !m_markerBar->isDown(key))) {
        if (self)
            penUp();
        return;
    }
    if (down) {
        m_markerMode = QStringLiteral("TRUE");
        m_markerBackColor = answer;
    } else {
        m_markerMode = QStringLiteral("FALSE");
    }
}

void RecordPane::markSaveAsked(const QString& url, bool fromShownPage)
{
    // The pen may be up by now (a press that released it came while the
    // page was marking): the mark was made with it down all the same.
    const bool keyed = !m_recordNonce.isEmpty() && url.endsWith(QLatin1Char('?') + m_recordNonce)
                       && m_view && m_view->currentDocumentId() == m_recordDocument;
    // A page written from an older template asks without a key.
    if (keyed || (fromShownPage && m_markerMode == QLatin1String("TRUE")))
        SaveMarkedContent();
}

void RecordPane::SaveMarkedContent()
{
    if (!m_view || m_pageRecordId == 0)
        return;
    // A mark made while the last one is being stored: the page holds both,
    // and is read again once that save is done.
    if (m_markSaving) {
        m_markAgain = true;
        return;
    }
    m_markSaving = true;
    m_markAgain = false;
    const qint64 id = m_pageRecordId;
    const quint64 document = m_recordDocument;
    const quint64 loadsAtRead = m_view->loadsStarted();
    const QString project = SysSettings.LastProject;
    // The search-word marks and the runs of a long body are the page's, not
    // the record's: they go (here, not in the page: a copy of a long body's
    // elements there takes longer than the whole save).
    QString failure;
    {
        // From the read of the page's body to its row written the window takes
        // no other input: the busy pointer says so at once (the read of a long
        // body alone takes a good part of a second).
        BusyWindow busy(m_view->window());
        InputGate gate;
        bool ok = false;
        const QVariant html = m_view->evaluateLong(
            QStringLiteral("(function(){var c=document.getElementById('iContent');return c?c.innerHTML:null;})()"), &ok);
        if (!ok || html.typeId() != QMetaType::QString) {
            failure = QStringLiteral("无法读取页面内容，标记没有保存。");
        } else {
            // A long body's marks take a good part of a second to take off, and
            // its row a while to write: beside the window, which paints and
            // answers meanwhile but starts nothing else. The row is the marked
            // record's, in the project the mark was made in.
            const RecordPagePaths paths = recordPagePaths(project);
            const DeleteResult written = runRecordWrite(
                m_view->window(), QStringLiteral("正在保存标记，请稍候……"), [read = html.toString(), paths, id](Database& db) {
                    return writeRecordContent(db, id, ScopeOwnStyles(unprefixRecordHtml(withoutPageMarks(read), paths)));
                });
            if (written.stopped)
                failure = QStringLiteral("保存已取消，标记没有保存。");
            else if (!written.ok)
                failure = QStringLiteral("标记没有保存：")
                    + (written.error.isEmpty() ? QStringLiteral("该记录已不存在。") : written.error);
            else
                pageFollowsStoredRow(id, document, loadsAtRead);
        }
    }
    m_markSaving = false;
    if (failure.isEmpty())
        SysMode = EditMode::View;
    else
        MsgBox(failure, vbExclamation, {}, ownerWindow());
    if (m_markAgain) {
        m_markAgain = false;
        QTimer::singleShot(0, this, [this] { SaveMarkedContent(); });
    }
}

void RecordPane::pageFollowsStoredRow(qint64 id, quint64 document, quint64 loadsAtRead)
{
    // Another page shown meanwhile has its own text.
    if (!m_view || id != m_pageRecordId || document != m_recordDocument || document == 0)
        return;
    // Shown again since its body was read (its process died): from the
    // text before the marks. It is shown anew, as stored.
    if (m_view->loadsStarted() != loadsAtRead) {
        showRecordPage(id);
        return;
    }
    // The page holds the marks already; the text it is loaded again from,
    // should its process die, is the row as stored now.
    const RecordPage page = buildRecordPage(id, m_recordNonce, m_recordSearch);
    if (page.found)
        DocumentStore::instance().rewrite(document, page.html);
}

// ---- inner links ----------------------------------------------------------------------

void RecordPane::followInnerLink(const QString& address)
{
    if (const qint64 id = recordIdOfKey(CurrentDB, innerLinkKey(address)))
        SysSettings.LastItem = QString::number(id);
    SysMode = EditMode::View;
    ShowWebView();
}

} // namespace vnk
