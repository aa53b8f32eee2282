// The record pane's editor side: the hosted editor page, showing a record
// in it, preparing a new record, and the full and per-field saves.
#include "records/RecordPane.h"
#include "records/editor/PasteSign.h"
#include "records/editor/SourceView.h"

#include "catalog/CategoryTree.h"
#include "catalog/RecordWrite.h"
#include "catalog/RecordList.h"
#include "core/KeptEdit.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "core/commands/AddressRouter.h"
#include "common/EscapeKana.h"
#include "core/util/StrConvert.h"
#include "platform/Forms.h"
#include "platform/browser/WebBrowser.h"
#include "records/html/HtmlScan.h"
#include "records/html/StyleScope.h"
#include "records/keys/RecordKeys.h"
#include "records/page/RecordPage.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidgetItem>

#include <utility>

namespace vnk {

namespace {

const QStringList kRecordInputs = {QStringLiteral("title"), QStringLiteral("author"), QStringLiteral("keywords"),
                                   QStringLiteral("content1"), QStringLiteral("others"), QStringLiteral("source")};
// What tells a change apart from what the program put into the page: the
// boxes the user types into, and the body's input, which the editor tools
// (the Chinese conversion) rewrite along with the editing surface.
const QStringList kChangeInputs = {QStringLiteral("title"), QStringLiteral("author"), QStringLiteral("keywords"),
                                   QStringLiteral("others"), QStringLiteral("source"), QStringLiteral("content1")};

QString editorStyle()
{
    static const QStringList looks = {QStringLiteral("gray"), QStringLiteral("coolblue"), QStringLiteral("simple"),
                                      QStringLiteral("mini")};
    return looks.contains(SysSettings.EditorStyle) ? SysSettings.EditorStyle : looks.first();
}

void editorNotReady(QWidget* owner)
{
    MsgBox(QStringLiteral("编辑页面没有响应，记录没有保存。"), vbExclamation, {}, owner);
}

const char kEditorLostSave[] = "编辑页面的进程意外结束，编辑器中的内容已不存在，记录没有保存。";

} // namespace

void RecordPane::loadEditorPage()
{
    closeSourceView(false);
    const quint64 document =
        m_editorPage.load(QStringLiteral("WebEditor.htm"), {{QStringLiteral("EditorStyle"), editorStyle()}});
    if (m_router && document)
        m_router->pageWritten(m_editor, document, PageKind::Editor);
    m_contents = Contents::Empty;
}

// A page shown anew gets back the record the editor held: after a new look
// of the editor, or after its page's process died and the page came back
// (then nothing typed since the last fill or save can be read any more, and
// the user is told so).
void RecordPane::refillEditorAfterReload()
{
    // Not during a save's write: the page takes the saved record after it.
    if (m_writing) {
        m_refillHeld = true;
        return;
    }
    if (m_editorValues.isEmpty() || !m_editorPage.isShown())
        return;
    if (m_contents != Contents::Empty && m_contents != Contents::Lost)
        return;
    const bool lost = m_contents == Contents::Lost;
    // The source typed in the program's own box never lived in the page:
    // it stays, over the body filled in again, and goes into the page as
    // a change of the body at the next read.
    const bool keepSource = lost && m_sourceView && m_sourceView->isOpen();
    bool hasSetHtml = false;
    const bool filled = fillEditor(m_editorValues, &hasSetHtml, keepSource);
    if (keepSource && filled) {
        m_sourceView->keepChanged();
        m_sourceView->box()->raise();
        m_editor->page()->runJavaScript(QStringLiteral("typeof vnkSourceOutside=='function'&&vnkSourceOutside(true)"));
    } else if (keepSource) {
        closeSourceView(false);
    }
    if (!lost)
        return;
    // Once the record is back in the page, a later death is a first one
    // again (refilled and told), however long the user works on meanwhile.
    if (filled && m_contents == Contents::Loading)
        m_editorPage.whenBodyIn(this, [this] { return m_contents == Contents::Loading; },
                                [this] { noteBodyIn(true); });
    const QString title = m_editorValues.value(QStringLiteral("title")).toString();
    const QString text = filled && keepSource
        ? QStringLiteral("编辑页面的进程意外结束，已重新载入。\n源码框中的正文保留未变；“%1”的其他内容重新填入了"
                         "上次打开或保存时的内容，之后未保存的修改无法取回。").arg(title)
        : filled
        ? QStringLiteral("编辑页面的进程意外结束，已重新载入。\n编辑器重新填入了“%1”上次打开或保存时的内容；"
                         "之后未保存的修改无法取回。").arg(title)
        : QStringLiteral("编辑页面的进程意外结束，编辑器没能重新填入“%1”。记录保持上次保存时的内容。").arg(title);
    // Told once the page call of the fill has ended, not inside it.
    QTimer::singleShot(0, this, [this, text] { MsgBox(text, vbExclamation, {}, ownerWindow()); });
}

void RecordPane::refillHeldBack()
{
    if (std::exchange(m_refillHeld, false))
        refillEditorAfterReload();
}

bool RecordPane::pasteUnderWay() const
{
    return m_pasteSign && m_pasteSign->isWaiting();
}

void RecordPane::editorProcessEnded()
{
    // A page that held a record (or was taking one) no longer does. The
    // browser shows the page again, and the refill puts the record back.
    if (!m_editorValues.isEmpty())
        m_contents = Contents::Lost;
    ++m_contentsTurn;
}

void RecordPane::editorPageGone()
{
    // The page died again once shown anew (a record that kills it each time,
    // say): it is not filled again by itself, which could go on for ever.
    // The editor closes on a fresh page; the record stays as stored, and the
    // user opens it again with 编辑.
    const bool held = !m_editorValues.isEmpty();
    dropEditorRecord();
    if (modeButtonDown() || SysMode != EditMode::View) {
        SysMode = EditMode::View;
        // The record page written before the editor opened may show the
        // body before the last save: it is written anew from the row.
        ShowWebView();
    }
    loadEditorPage();
    if (held)
        QTimer::singleShot(0, this, [this] {
            MsgBox(QStringLiteral("编辑页面的进程再次意外结束，编辑器已关闭。\n记录保持上次保存时的内容；"
                                  "请点击“编辑”重新打开它。"),
                   vbExclamation, {}, ownerWindow());
        });
}

void RecordPane::noteBodyIn(bool in)
{
    if (in && m_contents == Contents::Loading) {
        m_contents = Contents::Filled;
        editorProvedSound();
    }
}

// A record went into the page, or a save came through: a death of its
// process after this is a first one again, and the editor is refilled. Only
// deaths in a row, with nothing filled or saved between them (a record that
// kills the page each time it goes in), close the editor.
void RecordPane::editorProvedSound()
{
    if (m_editor && m_editorPage.isShown())
        m_editor->pageProvedSound();
}

bool RecordPane::fillEditor(const QVariantMap& values, bool* hasSetHtml, bool keepSource)
{
    // A body filled in replaces the one whose source was shown (asked about before).
    if (!keepSource)
        closeSourceView(false);
    m_editorValues = values;
    // From here the page holds this record, on its way in; should its
    // process die during the fill, it is lost and filled again later.
    m_contents = Contents::Loading;
    // The call waits for a page that is still loading.
    const HostedEditorPage::Result r = m_editorPage.fillInputs(values, true);
    *hasSetHtml = r.hasElement;
    if (m_contents == Contents::Lost) {
        // Died on the way: the record is the editor's still, and goes in
        // once the page is back.
        *hasSetHtml = true;
        return true;
    }
    if (!r.ok || !m_editorPage.isShown()) {
        m_contents = Contents::Empty;
        return false;
    }
    if (!r.hasElement)
        m_contents = Contents::Filled;
    // What the boxes show is what counts as unchanged (a text box drops line
    // breaks, for one).
    for (auto it = r.shown.cbegin(); it != r.shown.cend(); ++it)
        m_editorValues.insert(it.key(), it.value());
    return true;
}

EditorFields RecordPane::shownFields() const
{
    EditorFields f;
    f.title = m_editorValues.value(QStringLiteral("title")).toString();
    f.author = m_editorValues.value(QStringLiteral("author")).toString();
    f.keywords = m_editorValues.value(QStringLiteral("keywords")).toString();
    f.content = m_editorValues.value(QStringLiteral("content1")).toString();
    f.others = m_editorValues.value(QStringLiteral("others")).toString();
    f.source = m_editorValues.value(QStringLiteral("source")).toString();
    return f;
}

bool RecordPane::hasUnsavedChanges()
{
    if ((m_contents != Contents::Loading && m_contents != Contents::Filled) || !m_editorPage.isShown())
        return false;
    handSourceBack();
    QMap<QString, QString> boxes;
    bool bodyChanged = false;
    bool bodyIn = false;
    // A page that does not answer cannot be saved from either.
    if (!m_editorPage.readChanges(kChangeInputs, &boxes, &bodyChanged, nullptr, &bodyIn))
        return false;
    noteBodyIn(bodyIn);
    if (bodyChanged)
        return true;
    // The body's input changes by a hand-over, or by the editor tools. A
    // fill or a save hands over the body it also keeps as unchanged; only
    // the source view hands over another one.
    for (const QString& name : kChangeInputs)
        if (boxes.value(name) != m_editorValues.value(name).toString())
            return true;
    return false;
}

bool RecordPane::confirmLeaveRecord(qint64 targetId)
{
    if (targetId != 0 && targetId == m_editorRecordId && SysMode != EditMode::AddNew)
        return true;
    if (!hasUnsavedChanges())
        return true;
    // The page may die, or the editor close, while the question is open: the
    // changes it asks about are gone then, and the refill put the record's
    // stored state in their place. Saving that would store nothing of them.
    const quint64 asked = m_contentsTurn;
    const int answer = MsgBox(QStringLiteral("是否保存对当前记录的修改？"), vbYesNoCancel | vbQuestion, {}, ownerWindow());
    if (answer != vbCancel && asked != m_contentsTurn) {
        if (answer == vbYes)
            MsgBox(QString::fromUtf8(kEditorLostSave), vbExclamation, {}, ownerWindow());
        return true;
    }
    switch (answer) {
    case vbYes:
        // Stored, or dropped at the question about a row changed meanwhile.
        return SaveRecord(true) || !hasUnsavedChanges();
    case vbNo: {
        // Dropped: the editor shows the record as it was loaded or saved.
        bool hasSetHtml = false;
        fillEditor(m_editorValues, &hasSetHtml);
        return true;
    }
    default:
        return false;
    }
}

void RecordPane::recordRenamed(qint64 id)
{
    if (id == 0 || id != m_editorRecordId)
        return;
    m_stored.title = storedRecordValues(CurrentDB, id).title;
    showStoredTitle();
}

// The title box shows the record's title as stored, so that a save never
// writes back an older one.
void RecordPane::showStoredTitle()
{
    if (m_contents != Contents::Loading && m_contents != Contents::Filled)
        return;
    const QString title = EscapeKana(m_stored.title, false);
    const HostedEditorPage::Result r = m_editorPage.fillInputs({{QStringLiteral("title"), title}}, false);
    if (r.ok)
        m_editorValues.insert(QStringLiteral("title"), r.shown.value(QStringLiteral("title"), title));
}

bool RecordPane::readEditor(const QStringList& names, QMap<QString, QString>* values, bool* hasGetHtml)
{
    // A page that was never filled (a failed fill) or whose process died
    // holds nothing of the record: saving from it could only lose what is
    // stored. A body still on its way reads as the body handed over, which
    // the surface, not editable meanwhile, cannot have changed.
    if (m_contents != Contents::Loading && m_contents != Contents::Filled)
        return false;
    handSourceBack();
    const HostedEditorPage::Result r = m_editorPage.readInputs(names, values, true);
    *hasGetHtml = r.hasElement;
    // The page may have died during the read.
    if (!r.ok || !m_editorPage.isShown() || m_contents == Contents::Lost)
        return false;
    noteBodyIn(r.bodyIn);
    return true;
}

QString RecordPane::keepUnsavedEdit()
{
    if (SysSettings.LastProject.isEmpty() || !hasUnsavedChanges())
        return {};
    const std::optional<EditorFields> read = readEditorFields(kRecordInputs);
    if (!read)
        return {};
    const EditorFields& f = *read;
    // The page lies in the project's folder: its pictures are reached there.
    const QString body = QString(f.content).replace(editorAttachmentPrefix(SysSettings.LastProject),
                                                    QStringLiteral("../Attachment/"));
    QString error;
    const QString page = KeepUnsavedEdit(SysSettings.LastProject, f.title,
                                         {{QStringLiteral("标题"), f.title},
                                          {QStringLiteral("作者"), f.author},
                                          {QStringLiteral("关键词"), f.keywords},
                                          {QStringLiteral("备注"), f.others},
                                          {QStringLiteral("来源"), f.source}},
                                         body, &error);
    if (page.isEmpty())
        qWarning("The editor's unsaved changes could not be kept: %s", qPrintable(error));
    return page;
}

std::optional<EditorFields> RecordPane::readEditorFields(const QStringList& names)
{
    QMap<QString, QString> in;
    bool hasGetHtml = false;
    if (!readEditor(names, &in, &hasGetHtml)) {
        if (m_contents == Contents::Lost)
            MsgBox(QString::fromUtf8(kEditorLostSave), vbExclamation, {}, ownerWindow());
        else if (m_editor && m_editor->lastCallStopped())
            // The user's own 取消 on the wait: no fault of the page.
            MsgBox(QStringLiteral("保存已取消，记录没有保存。"), vbInformation, {}, ownerWindow());
        else
            editorNotReady(ownerWindow());
        return std::nullopt;
    }
    if (!hasGetHtml)
        return std::nullopt;
    EditorFields fields;
    fields.title = in.value(QStringLiteral("title"));
    fields.author = in.value(QStringLiteral("author"));
    fields.keywords = in.value(QStringLiteral("keywords"));
    fields.content = in.value(QStringLiteral("content1"));
    fields.others = in.value(QStringLiteral("others"));
    fields.source = in.value(QStringLiteral("source"));
    return fields;
}

bool RecordPane::insertIntoEditor(const QString& html)
{
    // A page coming back after its process died is refilled next: what it
    // took now would go with the refill.
    if (m_contents == Contents::Lost)
        return false;
    // In the source view, as typed at its caret.
    if (m_sourceView && m_sourceView->isOpen()) {
        m_sourceView->insert(html);
        return true;
    }
    return m_editorPage.insertHTML(html) && m_editorPage.isShown();
}

// ---- showing a record in the editor ---------------------------------------------------

bool RecordPane::ShowRecord()
{
    if (!m_list || m_list->rowCount() == 0)
        return true;
    if (SysSettings.LastItem.isEmpty())
        SysSettings.LastItem = m_list->currentKey().remove(QStringLiteral("ID"));
    if (SysSettings.LastItem.isEmpty())
        return true;
    // Another record replaces what the editor holds only after the question.
    if (!confirmLeaveRecord(SysSettings.LastItem.trimmed().toLongLong()))
        return false;
    setModeDown(true);
    showPane(true);
    // The record the editor holds, with changes not saved yet: it stays as
    // it is, nothing typed is lost.
    if (SysMode != EditMode::AddNew && m_editorRecordId != 0
        && SysSettings.LastItem.trimmed().toLongLong() == m_editorRecordId && hasUnsavedChanges())
        return true;

    fillEditorFromStore(SysSettings.LastItem.trimmed().toLongLong());
    return true;
}

bool RecordPane::fillEditorFromStore(qint64 recordId)
{
    const QString prefix = editorAttachmentPrefix(SysSettings.LastProject);
    Recordset rs = CurrentDB.query(QStringLiteral("SELECT * FROM tblMain WHERE ID = ?"), {recordId});
    if (!rs.isOpen() || rs.eof())
        return false;
    const qint64 id = rs.field("ID").toLongLong();
    const QString name = categoryName(CurrentDB, rs.text("ClassID"));
    if (!name.isEmpty())
        status(5, QStringLiteral("ClassName: ") + name);

    QStringList images;
    // Edited as it is shown and stored: a whole page's body attributes on a
    // block of their own, which the editing surface keeps (a body tag it drops).
    const QString body = prefixStoredNames(ScopeOwnStyles(EscapeKana(rs.field("Content"), false)), prefix, &images);
    m_images = images;
    pageAction(QStringLiteral("mnuWebBrowserContext_ImageFull"))->setEnabled(false);

    const QVariantMap values = {
        {QStringLiteral("category"), name},          {QStringLiteral("title"), EscapeKana(rs.field("Title"), false)},
        {QStringLiteral("author"), rs.text("Author")}, {QStringLiteral("keywords"), rs.text("Keywords")},
        {QStringLiteral("content1"), body},          {QStringLiteral("others"), EscapeKana(rs.field("Others"), false)},
        {QStringLiteral("source"), sourceBoxText(rs.text("Source"))},
    };
    const QString key = rs.text("IDKey");
    const RecordValues stored{rs.text("Title"),   rs.text("Author"), rs.text("Keywords"),
                              rs.text("Content"), rs.text("Others"), rs.text("Source")};
    rs.close();
    bool hasSetHtml = false;
    if (!fillEditor(values, &hasSetHtml)) {
        // Saves stay refused until a fill succeeds.
        m_editorRecordId = 0;
        return false;
    }
    m_editorRecordId = id;
    m_stored = stored;
    if (!hasSetHtml)
        return true;
    IDKey = key;
    status(6, QStringLiteral("IDKey: ") + key);
    showPictureCount();
    emit attachmentListRequested(key);
    return true;
}

// ---- what belongs to the open project ------------------------------------------------

void RecordPane::dropEditorRecord()
{
    closeSourceView(false);
    m_editorRecordId = 0;
    m_stored = {};
    m_editorValues.clear();
    m_contents = Contents::Empty;
    ++m_contentsTurn;
}

void RecordPane::forgetProjectRecords()
{
    const bool held = !m_editorValues.isEmpty();
    dropEditorRecord();
    m_pageRecordId = 0;
    m_recordDocument = 0;
    m_images.clear();
    pageAction(QStringLiteral("mnuWebBrowserContext_ImageFull"))->setEnabled(false);
    IDKey = QVariant();
    SysMode = EditMode::View;
    setModeDown(false);
    showPane(false);
    status(5, QString());
    status(6, QString());
    emit attachmentsClearRequested();
    // A fresh page: nothing of the old record stays in it, not even in its undo steps.
    if (held && m_editor)
        loadEditorPage();
}

void RecordPane::showStoredState()
{
    if (m_editorRecordId != 0 && !m_editorValues.isEmpty() && !fillEditorFromStore(m_editorRecordId)) {
        // The row is gone: the editor holds nothing that could be saved.
        dropEditorRecord();
        if (modeButtonDown()) {
            SysMode = EditMode::View;
            setModeDown(false);
            showPane(false);
        }
    }
    if (m_pageRecordId != 0 && !modeButtonDown() && m_view && m_view->currentDocumentId() == m_recordDocument)
        showRecordPage(m_pageRecordId);
}

bool RecordPane::mayWriteOverStored(bool fieldSave)
{
    if (m_editorRecordId == 0)
        return true;
    // The stored row of a long body takes a while to read and compare:
    // beside the window, as the write that follows. A row that is gone is
    // said by the write itself. A change made elsewhere matters only in the
    // fields this save writes.
    auto same = std::make_shared<bool>(true);
    const DeleteResult read = runRecordWrite(
        m_editor ? m_editor->window() : nullptr, QStringLiteral("正在保存记录，请稍候……"),
        [same, id = m_editorRecordId, stored = m_stored, fieldSave](Database& db) {
            bool ok = false;
            const bool there = db.scalar(QStringLiteral("SELECT count(*) FROM tblMain WHERE ID = ?"), {id}, &ok).toLongLong() > 0;
            if (!ok)
                return false;
            const RecordValues now = there ? storedRecordValues(db, id) : RecordValues{};
            *same = !there || (fieldSave ? sameFieldSaveFields(now, stored) : now == stored);
            return true;
        });
    if (read.stopped || !read.ok) {
        MsgBox(read.stopped ? QStringLiteral("保存已取消，记录没有保存。")
                            : QStringLiteral("记录没有保存：") + read.error,
               vbExclamation, {}, ownerWindow());
        return false;
    }
    if (*same)
        return true;
    switch (MsgBox(QStringLiteral("该记录已被修改：打开它之后，它在别处被更改过。\n是否用编辑器中的内容覆盖它？\n\n"
                                  "是：覆盖；否：放弃编辑器中的修改，显示已存储的记录；取消：返回编辑器。"),
                   vbYesNoCancel | vbExclamation | vbDefaultButton3, {}, ownerWindow())) {
    case vbYes:
        return true;
    case vbNo:
        fillEditorFromStore(m_editorRecordId);
        return false;
    default:
        return false;
    }
}

// ---- a new record ------------------------------------------------------------------------

// The title guessed from what the user copied last: the clipboard text's
// first line (cut to 40 characters and "..."); with content copied from a
// web page, also the page's address when the clipboard names it.
QString RecordPane::prefillTitle(QString* address) const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {};
    const QStringList formats = data->formats();
    bool fromBrowser = formats.contains(QStringLiteral("text/html"));
    for (const QString& f : formats)
        if (f.contains(QLatin1String("rtf"), Qt::CaseInsensitive) || f.contains(QLatin1String("Rich Text")))
            fromBrowser = false;
    if (fromBrowser) {
        for (const char* f : {"text/x-moz-url-priv", "chromium/x-source-url"}) {
            const QByteArray raw = data->data(QLatin1String(f));
            if (!raw.isEmpty()) {
                *address = QString::fromUtf8(raw).section(QLatin1Char('\n'), 0, 0).trimmed();
                address->remove(QChar(0));
                break;
            }
        }
    }
    QString text = data->text();
    const qsizetype br = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (br >= 0)
        text = text.left(br + 1);
    if (text.size() > 40)
        text = text.left(40) + QStringLiteral("...");
    return text.trimmed();
}

void RecordPane::ShowNewRecord()
{
    if (SysSettings.LastProject.isEmpty())
        return;
    setModeDown(true);
    SysMode = EditMode::AddNew;
    showPane(true);
    emit attachmentsClearRequested();

    QString address;
    const QString title = prefillTitle(&address);
    QString category;
    if (m_tree && m_tree->currentItem())
        category = m_tree->currentItem()->text(0);
    const QVariantMap values = {
        {QStringLiteral("category"), category}, {QStringLiteral("title"), title},
        {QStringLiteral("author"), QString()},  {QStringLiteral("keywords"), QString()},
        {QStringLiteral("content1"), QString()}, {QStringLiteral("others"), QString()},
        {QStringLiteral("source"), address},
    };
    m_editorRecordId = 0;
    m_stored = {};
    bool hasSetHtml = false;
    fillEditor(values, &hasSetHtml);
}

// ---- saves ----------------------------------------------------------------------------

bool RecordPane::SaveRecord(bool leaving)
{
    if (SysSettings.LastProject.isEmpty())
        return false;
    // Only a new record is added; an update needs the record the editor was
    // filled from (gone after a deletion or a project change). Without one
    // nothing is written: the editor is made ready for a new record and the
    // next save adds it.
    if (SysMode != EditMode::AddNew && (m_editorRecordId == 0 || SysSettings.LastItem.isEmpty())) {
        ShowNewRecord();
        MsgBox(QStringLiteral("当前记录为空，如添加新记录，请继续。"), vbOKOnly, {}, ownerWindow());
        return false;
    }
    // Nothing filled in since the project opened: nothing of it to save.
    if (m_editorValues.isEmpty())
        return false;
    const QString prefix = editorAttachmentPrefix(SysSettings.LastProject);
    const std::optional<EditorFields> read = readEditorFields(kRecordInputs);
    if (!read)
        return false;
    const EditorFields& fields = *read;
    const bool insert = SysMode == EditMode::AddNew;
    // A page process that dies from here to the row written is filled
    // again after the save, from the saved record.
    const quint64 turn = m_contentsTurn;
    m_writing = true;
    // Asked before the pictures are stored: a refused save stores nothing.
    if (!insert && !mayWriteOverStored()) {
        m_writing = false;
        refillHeldBack();
        return false;
    }

    // The category of a new record: the selected node; the root, the transfer
    // category and the recycle bin give the transfer category. An update
    // stays where the record lies (the tree may show search results), and
    // the status bar keeps the category it showed for it.
    if (insert) {
        const QString code = m_tree ? m_tree->selectedKey().remove(QLatin1Char('C')) : QString();
        if (code.size() < 2) {
            status(5, QStringLiteral("ClassName: 中转站"));
            SysSettings.LastNode = QStringLiteral("98");
        } else if (m_tree && m_tree->currentItem()) {
            status(5, QStringLiteral("ClassName: ") + m_tree->currentItem()->text(0));
        }
    }

    // The pictures are stored first (fetching them shows its own box).
    std::optional<Hourglass> busy(std::in_place);
    FullSave save;
    save.fields = fields;
    save.body = m_saveHtmlImages ? m_saveHtmlImages(fields.content) : fields.content;
    save.prefix = prefix;
    save.insert = insert;
    save.classId = SysSettings.LastNode;
    save.id = m_editorRecordId;
    save.stored = m_stored;
    save.shown = shownFields();
    save.user = SysSettings.UserName;
    save.now = QDateTime::currentDateTime();
    // Working a long body over and writing its row takes a good part of a
    // second: beside the window, which paints and answers meanwhile but
    // takes no other command (a close is asked once the save is done). A
    // page process that dies meanwhile is filled again from the saved record.
    busy.reset();
    const DeleteResult written = runRecordWrite(m_editor ? m_editor->window() : nullptr,
                                                QStringLiteral("正在保存记录，请稍候……"),
                                                [&save](Database& db) { return writeFullSave(db, save); });
    m_writing = false;
    if (!written.ok || written.stopped) {
        MsgBox(written.stopped ? QStringLiteral("保存已取消，记录没有保存。")
                               : QStringLiteral("记录没有保存：")
                   + (written.error.isEmpty() ? QStringLiteral("该记录已不存在。") : written.error),
               vbExclamation, {}, ownerWindow());
        refillHeldBack();
        return false;
    }
    // The project was closed under the save (its records forgotten): the
    // row went into the project the save began in, and the editor is not
    // that record's any more.
    if (turn != m_contentsTurn && m_editorValues.isEmpty()) {
        MsgBox(QStringLiteral(" 修改记录已经保存 "), vbInformation, QStringLiteral("VNK2"), ownerWindow());
        return true;
    }
    if (insert) {
        newRecordStored(save, leaving);
    } else {
        if (!save.storedAfter.title.trimmed().isEmpty())
            renameListItem(m_editorRecordId, save.storedAfter.title);
        // The list's 更新时间 shows the save at once, not at the next fill.
        if (m_list)
            m_list->setTimeEditOf(m_editorRecordId, save.timeEdit);
    }
    // What the editor holds is the saved record before anything is told: a
    // page process that dies while the message is open is filled again
    // from it, not from what was opened.
    m_editorValues.insert(QStringLiteral("title"), fields.title);
    m_editorValues.insert(QStringLiteral("author"), fields.author);
    m_editorValues.insert(QStringLiteral("keywords"), fields.keywords);
    m_editorValues.insert(QStringLiteral("others"), fields.others);
    m_editorValues.insert(QStringLiteral("source"), fields.source);
    m_stored = save.storedAfter;
    SysMode = EditMode::Edit;
    if (turn != m_contentsTurn) {
        // The page died during the write: it takes the saved record once it
        // is back (now, when it is back already).
        m_editorValues.insert(QStringLiteral("content1"), save.shownBody);
        refillHeldBack();
    } else {
        redisplayBody(fields.content, save.shownBody);
        // A new record's title box shows the title it was stored with.
        if (insert)
            showStoredTitle();
        editorProvedSound();
    }
    if (!insert)
        MsgBox(QStringLiteral(" 修改记录已经保存 "), vbInformation, QStringLiteral("VNK2"), ownerWindow());
    return true;
}

void RecordPane::newRecordStored(const FullSave& save, bool leaving)
{
    IDKey = save.idKey;
    m_editorRecordId = save.id;
    ++RecordTotal;
    status(6, QStringLiteral("IDKey: ") + save.idKey);
    emit newRecordSaved(save.idKey, save.id);
    SysSettings.LastItem = QString::number(save.id);
    if (m_list) {
        const int row = m_list->insertRecordItem(save.id, save.storedAfter.title, save.timeEdit);
        if (!leaving)
            m_list->editTitle(row);
    }
}

namespace {

// Whether `saved` is `read` with only some pictures' sources changed (as
// storing the pictures changes them): then the old and new sources, entities
// decoded, and the edits of `read` that give `saved`.
bool onlyPictureSourcesDiffer(const QString& read, const QString& saved, QMap<QString, QString>* sources,
                              QList<HostedEditorPage::BodyEdit>* edits)
{
    const QList<HtmlTag> before = scanTags(read, QStringLiteral("img"));
    const QList<HtmlTag> after = scanTags(saved, QStringLiteral("img"));
    if (before.size() != after.size())
        return false;
    QList<TextEdit> textEdits;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const HtmlAttribute* from = before[i].attribute(QStringLiteral("src"));
        const HtmlAttribute* to = after[i].attribute(QStringLiteral("src"));
        if (!from || !to || from->valueStart < 0 || to->valueStart < 0 || from->value == to->value)
            continue;
        const QString oldSource = decodeEntities(from->value);
        const QString newSource = decodeEntities(to->value);
        // One source stored under two names cannot be told apart on screen.
        if (sources->contains(oldSource) && sources->value(oldSource) != newSource)
            return false;
        sources->insert(oldSource, newSource);
        textEdits.append({from->valueStart, from->valueEnd, to->value});
        edits->append({from->valueStart, from->valueEnd, to->value});
    }
    return !edits->isEmpty() && applyEdits(read, textEdits) == saved;
}

} // namespace

// The saved body counts as the editor's unchanged one. When saving changed
// it (pictures stored), the pictures' sources are mended in place: the
// caret, the undo steps and the keys typed meanwhile stay. Only a body
// changed otherwise is put back whole.
void RecordPane::redisplayBody(const QString& readBody, const QString& shown)
{
    m_editorValues.insert(QStringLiteral("content1"), shown);
    if (shown == readBody) {
        m_editorPage.markBodySaved(shown);
        return;
    }
    QMap<QString, QString> sources;
    QList<HostedEditorPage::BodyEdit> edits;
    showSavedSource(shown);
    if (onlyPictureSourcesDiffer(readBody, shown, &sources, &edits)) {
        m_editorPage.picturesStored(sources, edits, shown);
        return;
    }
    if (m_editorPage.fillInputs({{QStringLiteral("content1"), shown}}, true).ok) {
        if (m_contents == Contents::Filled)
            m_contents = Contents::Loading;
        m_editorPage.VerifyFocus();
    }
}

void RecordPane::renameListItem(qint64 id, const QString& title)
{
    if (!m_list)
        return;
    m_list->setTitleOf(id, title.left(100).trimmed());
}

void RecordPane::SaveRecordField(const QString& fieldName)
{
    // A record not stored yet has no row to write into: storing it whole
    // keeps what was typed and touches no other record.
    if (m_editorValues.isEmpty())
        return;
    if (SysMode == EditMode::AddNew || m_editorRecordId == 0) {
        SaveRecord();
        return;
    }
    const std::optional<EditorFields> read = readEditorFields(
        {QStringLiteral("title"), QStringLiteral("author"), QStringLiteral("keywords"), QStringLiteral("others")});
    if (!read)
        return;
    const EditorFields& fields = *read;
    if (!mayWriteOverStored(true))
        return;
    // The body and the source are not written here: they count as untouched.
    EditorFields found = fields;
    const EditorFields shown = shownFields();
    found.content = shown.content;
    found.source = shown.source;
    if (!saveRecordFields(CurrentDB, m_editorRecordId, keepUntouched(fieldSaveValues(fields), m_stored, found, shown))) {
        MsgBox(QStringLiteral("记录没有保存：") + CurrentDB.lastError(), vbExclamation, {}, ownerWindow());
        return;
    }
    m_editorValues.insert(QStringLiteral("title"), fields.title);
    m_editorValues.insert(QStringLiteral("author"), fields.author);
    m_editorValues.insert(QStringLiteral("keywords"), fields.keywords);
    m_editorValues.insert(QStringLiteral("others"), fields.others);
    const RecordValues now = storedRecordValues(CurrentDB, m_editorRecordId);
    m_stored.title = now.title;
    m_stored.author = now.author;
    m_stored.keywords = now.keywords;
    m_stored.others = now.others;
    editorProvedSound();
    if (fieldName.toUpper() == QLatin1String("TITLE") && !fields.title.trimmed().isEmpty())
        renameListItem(m_editorRecordId, fields.title);
}

} // namespace vnk
