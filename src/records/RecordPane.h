#pragma once
// The record pane of the main window: the read-only record page in the view
// browser (WebBrowser1) with its page menu and highlighter, and the hosted
// editor page in the editor browser (WebBrowser2) with the saves from it,
// and the command addresses and inner links of both. The main window owns
// one and lends it the browsers, the record list, the category tree, the
// status bar and the mode button.
#include "catalog/templates/HostedEditorPage.h"
#include "core/commands/AddressRouter.h"
#include "records/editor/RecordSave.h"
#include "records/page/RecordPage.h"
#include "records/view/HighlighterBar.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QAction;
class QMenu;
class QWidget;

namespace vnk {

class AddressRouter;
class CategoryTree;
class HighlighterBar;
class PasteSign;
class RecordList;
class SourceView;
class WebBrowser;

class RecordPane : public QObject {
    Q_OBJECT
public:
    RecordPane(WebBrowser* view, WebBrowser* editor, RecordList* list, CategoryTree* tree, QWidget* window);
    ~RecordPane() override;

    // ---- what the main window lends ------------------------------------------------
    void setStatusText(std::function<void(int panel, const QString& text)> setter) { m_status = std::move(setter); }
    // The mode button (button 4, "SwitchMode"): down while the editor is in front.
    void setModeButton(std::function<bool()> isDown, std::function<void(bool down)> setDown);
    bool modeButtonDown() const { return m_modeDown && m_modeDown(); }
    void setModeDown(bool down);
    // The marker tool bar this pane answers (the main window places it);
    // its buttons run their commands through the registry.
    void setHighlighterBar(HighlighterBar* bar) { m_markerBar = bar; }
    HighlighterBar* highlighterBar() const { return m_markerBar; }
    // Where the pages this pane writes are made known, so that their command
    // addresses are honoured from them alone.
    void setAddressRouter(AddressRouter* router) { m_router = router; }
    // The resource localiser the full save passes the body through before
    // the row is written (pictures fetched or copied into the project); by
    // default SaveHtmlImages.
    void setPictureStore(std::function<QString(const QString& html)> saveHtmlImages)
    {
        m_saveHtmlImages = std::move(saveHtmlImages);
    }

    // ---- the record page (view browser) --------------------------------------------
    void ShowWebView();
    void SaveMarkedContent();
    // The record page asked to store its marks by `url`: stored when the
    // page's own scripts asked (their key in it), or, from the page shown
    // (`fromShownPage`), while a pen is down.
    void markSaveAsked(const QString& url, bool fromShownPage);
    void tbrMarker_ButtonClick(int index, const QString& key, bool down);
    QMenu* mnuWebBrowserContext() const { return m_pageMenu; }
    QAction* pageAction(const QString& name) const;
    QList<QAction*> pageActions() const;
    // The bare stored names of the shown record's JPG pictures.
    const QStringList& lstImages() const { return m_images; }
    QString MarkerMode() const { return m_markerMode; }
    QString MarkerBackColor() const { return m_markerBackColor; }
    quint64 recordDocument() const { return m_recordDocument; }

    // ---- the editor page (editor browser) ------------------------------------------
    // Loads WebEditor.htm in the look of EditorStyle; a record it held is
    // filled in again once the new page is up.
    void loadEditorPage();
    // Shows record LastItem in the editor. False when the editor holds
    // unsaved changes of another record and the user chose to stay with them.
    bool ShowRecord();
    void ShowNewRecord();
    // The full save; false when nothing was stored. `leaving`: the user is
    // going elsewhere, so a new record's title is not opened for typing.
    bool SaveRecord(bool leaving = false);
    void SaveRecordField(const QString& fieldName);

    // What the editor holds: nothing of a record; a record whose body is on
    // its way into the editing surface (the surface is not editable, and
    // reads give the body handed over); the record as filled or saved, with
    // the user's edits; or nothing any more, its page's process having died
    // (it is filled again from the record once its page is back). The saves,
    // the refill and the question on leaving read this, and nothing else.
    enum class Contents { Empty, Loading, Filled, Lost };
    Contents editorContents() const { return m_contents; }

    // Whether the editor holds a record (or a new one) whose body or boxes
    // changed since it was loaded or saved.
    bool hasUnsavedChanges();
    // Asked before the editor's record is left for record `targetId` (0: a
    // category, a new record, the end of the program): with unsaved changes,
    // "是否保存对当前记录的修改？" — Yes saves, No drops them, Cancel stays.
    // True when the caller may go on. Going to the record the editor holds
    // leaves nothing and asks nothing. Should the changes be lost while the
    // question is open (the page's process died), Yes says nothing was
    // stored instead of saving the refilled record.
    bool confirmLeaveRecord(qint64 targetId = 0);
    // The program is ended from outside, where no one answers the save
    // question: unsaved changes go into a page file of their own (see
    // KeepUnsavedEdit), the record left as stored. The page's path; empty
    // when nothing was unsaved or the page could not be read.
    QString keepUnsavedEdit();
    // Record `id` was renamed elsewhere (the list): the title box follows.
    void recordRenamed(qint64 id);
    // The open project's database was closed and opened again (another
    // project, or the same after a job; asked about before): the editor's
    // record and what it was filled from, and the record page's record, were
    // the old database's. They are forgotten and the view comes to the front.
    void forgetProjectRecords();
    // Records were rewritten elsewhere (an import; asked about before): the
    // editor and the record page show their record as it is stored now.
    void showStoredState();
    // Inserts HTML at the editor's caret (inner links, screenshots).
    bool insertIntoEditor(const QString& html);
    HostedEditorPage& editorPage() { return m_editorPage; }
    // The record the editor holds (0 while it holds a new or no record).
    qint64 editorRecordId() const { return m_editorRecordId; }

    // The editor page's 源码 on a long body: the source in the program's
    // own text box over the editing surface, or (when shown) the body back
    // in the surface with every edit made in the source. `asHanded`: the
    // page says its body is the one handed over last, unchanged since.
    void toggleSourceView(bool asHanded = false);
    // The body back in the editing surface, with what was typed in the source.
    void leaveSourceView() { closeSourceView(true); }
    SourceView* sourceView() const { return m_sourceView; }
    // The wait of a long paste into the editor, shown at the key.
    PasteSign* pasteSign() const { return m_pasteSign; }
    // A long paste is on its way into the editor: a close waits for it.
    bool pasteUnderWay() const;

    // Shows the record of an inner link's key in the view browser.
    void followInnerLink(const QString& address);
    WebBrowser* viewBrowser() const { return m_view; }
    WebBrowser* editorBrowser() const { return m_editor; }

signals:
    // Fill_AttachmentList of the attachment pane, for this record key.
    void attachmentListRequested(const QString& idKey);
    // Empty the attachment list (a new record is being prepared).
    void attachmentsClearRequested();
    // A new record was stored: files listed for it meanwhile go with it.
    void newRecordSaved(const QString& idKey, qint64 id);

private:
    void buildPageMenu(QWidget* window);
    // The main window this pane lives in: the owner of its boxes, which
    // then stand in front of it and never fall behind.
    QWidget* ownerWindow() const { return qobject_cast<QWidget*>(parent()); }
    void showPane(bool editorInFront);
    void status(int panel, const QString& text);
    void showPictureCount();
    // Writes the record page of record `id` into the view browser; false when
    // the record is not there.
    bool showRecordPage(qint64 id);
    // The record page of record `id` as stored, its scripts under `nonce`.
    RecordPage buildRecordPage(qint64 id, const QString& nonce, const QString& searchText) const;
    // The pen stored record `id` shown in `document`: what the view shows
    // and is loaded again from is the row as stored. `loadsAtRead`: the
    // view's loads when the page's body was read.
    void pageFollowsStoredRow(qint64 id, quint64 document, quint64 loadsAtRead);
    // Every pen up, on the bar and on the record page.
    void penUp();
    // Fills the editor with record `id` as stored; false when it is not there
    // or the page took nothing.
    bool fillEditorFromStore(qint64 id);
    // Asked before a save writes over the editor's record: true when its row
    // is still what the editor was filled from, or the user chose to write
    // over what was stored meanwhile. `fieldSave`: only the four fields of
    // the per-field save are compared.
    bool mayWriteOverStored(bool fieldSave = false);
    // The editor holds no record any more: saves find nothing to write.
    void dropEditorRecord();
    // `keepSource`: the source view stays open with what was typed in it.
    bool fillEditor(const QVariantMap& values, bool* hasSetHtml, bool keepSource = false);
    bool readEditor(const QStringList& names, QMap<QString, QString>* values, bool* hasGetHtml);
    // The editor's inputs after its body was copied out; none (and a message
    // when the page did not answer) when there is nothing to save from.
    std::optional<EditorFields> readEditorFields(const QStringList& names);
    void refillEditorAfterReload();
    // The editor page's process died: what it showed is gone.
    void editorProcessEnded();
    // It died again after the page was shown anew: the editor closes.
    void editorPageGone();
    // The page said whether the body handed over is in the editing surface.
    void noteBodyIn(bool in);
    void editorProvedSound();
    QString prefillTitle(QString* address) const;
    // A new record's row was added by a save: the list, the key and the
    // status bar show it.
    void newRecordStored(const FullSave& save, bool leaving);
    // A refill of the page held back during a save's write runs now.
    void refillHeldBack();
    // The boxes as the program filled them last (or as a save found them).
    EditorFields shownFields() const;
    void showStoredTitle();
    // `shown`: the saved body as the editor shows it.
    void redisplayBody(const QString& readBody, const QString& shown);
    void renameListItem(qint64 id, const QString& title);
    // The source view: shown over the surface, its text taken from the page
    // (with `asHanded`, the program's own copy of the body).
    void openSourceView(bool asHanded);
    // Gone; with `keep`, what was typed in it goes into the page first.
    void closeSourceView(bool keep);
    // What was typed in the source view since the page had it goes into the
    // page as its body (a change of the body): before every read of the page.
    void handSourceBack();
    // After a save that changed the body (pictures stored): the source shows it.
    void showSavedSource(const QString& body);

    QPointer<WebBrowser> m_view;
    QPointer<WebBrowser> m_editor;
    QPointer<RecordList> m_list;
    QPointer<CategoryTree> m_tree;
    QPointer<HighlighterBar> m_markerBar;
    QPointer<AddressRouter> m_router;
    HostedEditorPage m_editorPage;
    std::function<void(int, const QString&)> m_status;
    std::function<bool()> m_modeDown;
    std::function<void(bool)> m_setModeDown;
    std::function<QString(const QString&)> m_saveHtmlImages;

    QMenu* m_pageMenu = nullptr;
    QStringList m_images;
    QString m_markerMode;
    QString m_markerBackColor;
    quint64 m_recordDocument = 0;   // the record page written last
    qint64 m_pageRecordId = 0;      // the record that page shows
    QString m_recordNonce;          // its scripts' nonce
    QString m_recordSearch;         // the search words it marks
    bool m_markSaving = false;      // the highlight save is under way
    bool m_markAgain = false;       // and the page was marked again meanwhile
    qint64 m_editorRecordId = 0;    // the record the editor was filled with
    Contents m_contents = Contents::Empty;
    bool m_writing = false;         // a full save's row is being written
    bool m_refillHeld = false;      // and the page came back meanwhile
    // Counts the times the editor's contents were lost or dropped: a
    // question asked before one of them no longer stands.
    quint64 m_contentsTurn = 0;
    QVariantMap m_editorValues;     // what it shows unchanged: filled, or found by a save
    RecordValues m_stored;          // the editor's record as stored (none for a new record)
    SourceView* m_sourceView = nullptr;
    PasteSign* m_pasteSign = nullptr;
    quint64 m_sourceTurn = 0;       // counts the source view's openings and closings
};

} // namespace vnk
