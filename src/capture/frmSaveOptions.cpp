/*
 * Builds and runs the capture save dialog, with all geometry given in twips. The constructor lays
 * out the dialog's own category tree on the left, two tab pages on the right (save fields and
 * filter options), and a bottom row of append controls and buttons. Form_Load reads the record
 * last open and fills the tree, and showOwned centres the dialog and shows it over the main
 * window. cmdSave_Click checks whether the source was already saved, then SaveCapturedContent
 * fetches, stores and reports, and gives the dialog back with its buttons enabled when it fails.
 * Escape and the close button both end in markUnloaded, which emits unloaded at most once.
 */
#include "capture/frmSaveOptions.h"

#include "core/dbmanager/ProjectWriters.h"
#include "capture/CaptureSave.h"
#include "capture/CaptureText.h"
#include "capture/CategoryPicker.h"
#include "capture/frmFloatWindow.h"
#include "catalog/CategoryCodes.h"
#include "catalog/CategoryTree.h"
#include "catalog/keywords/KeywordExtractor.h"
#include "controls/commandbutton/CommandButton.h"
#include "controls/tabs/ctlTabs.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/tray/Tray.h"
#include "core/util/StrConvert.h"
#include "platform/Forms.h"
#include "platform/MainHold.h"
#include "platform/WaitBeside.h"
#include "platform/OwnedWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>

namespace vnk {

namespace {

// Creates a label at a twips rectangle; the parent owns it, so callers may drop the returned
// pointer, as the field captions do.
QLabel* label(QWidget* parent, const QString& text, int left, int top, int width, int height)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(twipsRect(left, top, width, height));
    return l;
}

// Creates a single-line box with an object name at a twips rectangle, owned by `parent`.
QLineEdit* lineBox(QWidget* parent, const QString& name, int left, int top, int width, int height)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(twipsRect(left, top, width, height));
    return box;
}

} // namespace

frmSaveOptions::frmSaveOptions(frmFloatWindow* floatWindow)
    : QDialog(floatWindow, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                               | Qt::WindowCloseButtonHint)
    , m_float(floatWindow)
{
    setObjectName(QStringLiteral("frmSaveOptions"));
    // The dialog frees itself once closed, which is why SaveCapturedContent checks a QPointer to
    // itself after every call that may run the event loop.
    setAttribute(Qt::WA_DeleteOnClose);
    // Non-modal: showOwned disables the main window, instead of a modal loop doing it.
    setModal(false);
    setWindowTitle(QStringLiteral("保存选项"));
    MarkProjectWriter(this, QStringLiteral("保存选项"));
    setFont(mapFont(QStringLiteral("宋体"), 9));
    // Fixed at 8025 by 4350 twips, so anything placed at a top of 4500 or more lies outside the
    // visible area.
    setFixedSize(twipsToPixels(8025), twipsToPixels(4350));

    // Left: the category chosen, over the dialog's own tree.
    Label1 = new QLabel(this);
    // A grey band that holds the category caption as a child.
    Label1->setGeometry(twipsRect(60, 60, 2640, 330));
    Label1->setAutoFillBackground(true);
    Label1->setStyleSheet(QStringLiteral("background: #808080;"));
    lblCategory = new QLabel(Label1);
    lblCategory->setObjectName(QStringLiteral("lblCategory"));
    // Plain text, so that markup in a category name shows as typed.
    lblCategory->setTextFormat(Qt::PlainText);
    lblCategory->setGeometry(twipsRect(90, 45, 2500, 250));
    lblCategory->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    TreeView = new CategoryPicker(this);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setGeometry(twipsRect(60, 390, 2640, 3300));
    // Each click on a node rewrites the caption from the selected node's text.
    connect(TreeView, &CategoryPicker::NodeClick, this, &frmSaveOptions::Treeview_NodeClick);

    // Right: the two pages under their tab strip.
    ctlTabs1 = new ctlTabs(this);
    ctlTabs1->setObjectName(QStringLiteral("ctlTabs1"));
    ctlTabs1->setGeometry(twipsRect(2790, 60, 5175, 3630));
    // Tabs are numbered 1 and 2, matching the framer indexes that TabClick uses.
    ctlTabs1->setTabs(2);
    ctlTabs1->setCaption(1, QStringLiteral("保存内容"));
    ctlTabs1->setCaption(2, QStringLiteral("过滤内容"));
    ctlTabs1->setTabsWidth(80);
    ctlTabs1->setTabsHeight(22);
    ctlTabs1->setSelectedTab(1);
    // The active tab shows the dialog font in bold, and the other tab shows it plain.
    QFont active = font();
    active.setBold(true);
    ctlTabs1->setTabFont(font());
    ctlTabs1->setTabFontActive(active);
    connect(ctlTabs1, &ctlTabs::TabClick, this, &frmSaveOptions::TabClick);
    // Both pages are children of the tab control. Only page 1 starts visible, to match
    // setSelectedTab(1); placePages gives both pages the same rectangle.
    for (int i = 1; i <= 2; ++i) {
        framer[i] = new QWidget(ctlTabs1);
        framer[i]->setObjectName(QStringLiteral("framer%1").arg(i));
        framer[i]->setVisible(i == 1);
    }

    QWidget* page = framer[1];
    lblOption = label(page, QStringLiteral("选项："), 90, 150, 800, 270);
    Combo2 = new QComboBox(page);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    // SaveCapturedContent casts this list's index to SaveMode, so the order of the list must
    // follow the order of that enum.
    Combo2->addItems(saveModeTexts());
    Combo2->setGeometry(twipsRect(930, 105, 4000, 330));
    cmdTitle = new CommandButton(page);
    cmdTitle->setObjectName(QStringLiteral("cmdTitle"));
    cmdTitle->setCaption(QStringLiteral("标题  "));
    cmdTitle->setToolTip(QStringLiteral("在拖动文字的首行与网页标题之间切换"));
    cmdTitle->setGeometry(twipsRect(60, 555, 780, 300));
    txtTitle = lineBox(page, QStringLiteral("txtTitle"), 930, 555, 4000, 300);
    label(page, QStringLiteral("关键词："), 90, 1020, 800, 270);
    txtKeywords = lineBox(page, QStringLiteral("txtKeywords"), 930, 975, 4000, 300);
    label(page, QStringLiteral("来源："), 90, 1440, 800, 270);
    txtSource = lineBox(page, QStringLiteral("txtSource"), 930, 1395, 4000, 300);
    label(page, QStringLiteral("作者："), 90, 1860, 800, 270);
    txtAuthor = lineBox(page, QStringLiteral("txtAuthor"), 930, 1815, 4000, 300);
    label(page, QStringLiteral("备注："), 90, 2280, 800, 270);
    txtOthers = new QPlainTextEdit(page);
    txtOthers->setObjectName(QStringLiteral("txtOthers"));
    txtOthers->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtOthers->setGeometry(twipsRect(930, 2235, 4000, 900));

    // Sits on the filter page and starts ticked; while it is ticked, cmdSave_Click asks before
    // saving a source that is already stored.
    Check5 = new QCheckBox(QStringLiteral("如果当前网页已经保存，请通知我。"), framer[2]);
    Check5->setObjectName(QStringLiteral("Check5"));
    Check5->setChecked(true);
    Check5->setGeometry(twipsRect(240, 300, 4500, 300));

    // Bottom row.
    Check1 = new QCheckBox(QStringLiteral("追加"), this);
    // Form_Load replaces this caption with the title of the record last open, and the box stays
    // hidden until giveBack shows it.
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setGeometry(twipsRect(120, 3870, 3000, 300));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    // The index of this list is passed on as the separator used when appending.
    Combo1->addItems(appendSeparatorTexts());
    Combo1->setGeometry(twipsRect(3150, 3855, 1500, 330));
    cmdSave = new CommandButton(this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setCaption(QStringLiteral("确定  "));
    cmdSave->setGeometry(twipsRect(5460, 3825, 1155, 390));
    cmdCancel = new CommandButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setCaption(QStringLiteral("取消  "));
    cmdCancel->setGeometry(twipsRect(6765, 3825, 1155, 390));
    connect(cmdTitle, &CommandButton::Click, this, &frmSaveOptions::cmdTitle_Click);
    connect(cmdSave, &CommandButton::Click, this, &frmSaveOptions::cmdSave_Click);
    // Cancel goes through close(), and so through closeEvent and markUnloaded.
    connect(cmdCancel, &CommandButton::Click, this, &QWidget::close);

    // What was caught travels below the visible area.
    lblContent = label(this, QStringLiteral("正文："), 120, 4500, 800, 270);
    // Lies below the fixed height, so it is never seen but still carries the captured text into
    // the save.
    txtContent = new QPlainTextEdit(this);
    txtContent->setObjectName(QStringLiteral("txtContent"));
    txtContent->setReadOnly(true);
    txtContent->setGeometry(twipsRect(930, 4500, 4000, 600));
    txtContentText = new QPlainTextEdit(this);
    txtContentText->setObjectName(QStringLiteral("txtContentText"));
    txtContentText->setGeometry(twipsRect(930, 5200, 4000, 600));
    // Places the pages once now, because no resize event has come yet.
    placePages();
}

void frmSaveOptions::placePages()
{
    // The tab control's body rectangle, inset by 2 pixels on every side; both pages share it.
    const QRect body = ctlTabs1->geometryNow().body.fillRect().adjusted(2, 2, -2, -2);
    for (int i = 1; i <= 2; ++i)
        framer[i]->setGeometry(body);
}

void frmSaveOptions::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The pages follow any later change of size.
    placePages();
}

void frmSaveOptions::Form_Load()
{
    // A snapshot taken at load; the append target stays this record even if the main window moves
    // on.
    m_lastItem = SysSettings.LastItem;
    Fill_TreeCategories();
    Check1->hide();
    Combo1->setCurrentIndex(0);
    Combo2->setCurrentIndex(0);
    // With no record last open, or no project, the box keeps its plain 追加 caption.
    if (m_lastItem.isEmpty() || !CurrentDB.isOpen())
        return;
    bool number = false;
    // The stored item has to parse as a number and name an existing tblMain row, or the caption
    // stays unchanged.
    const qint64 id = m_lastItem.toLongLong(&number);
    if (!number || !CurrentDB.scalar(QStringLiteral("SELECT 1 FROM tblMain WHERE ID = ?"), {id}).isValid())
        return;
    // A title is text, never an access key.
    Check1->setText(AppendCaption(RecordTitle(CurrentDB, id)).replace(QLatin1Char('&'), QLatin1String("&&")));
}

void frmSaveOptions::showOwned()
{
    // Centres the dialog only when it is not yet shown, so a dialog shown again keeps its place.
    // For example, an available area of 1920×1040 at (0,0) and a dialog of 540×290 gives the
    // position (690,375).
    if (!isVisible()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
        }
    }
    // Over a running job too: the dialog adds its own hold and gives back
    // only that one, so the job keeps the main window; its save goes into
    // the open project, which no job lets change while it runs.
    ShowOverOwner(this, m_float ? m_float->host().mainWindow.data() : nullptr);
    // The capture lives only in this dialog: a quit meanwhile drops it.
    MainHold::setLostOnQuit(this, QStringLiteral("「保存选项」中捕获的内容"));
}

QString frmSaveOptions::Fill_TreeCategories()
{
    // A tree that cannot be read keeps what it showed and where it stood.
    if (const QString why = TreeView->fill(true); !why.isEmpty())
        return why;
    // Without a floating window or a main tree, the main key is empty.
    const CaptureHost* host = m_float ? &m_float->host() : nullptr;
    const QString mainKey = host && host->tree ? host->tree->selectedKey() : QString();
    QString chosen = mainKey;
    chosen.remove(QLatin1Char('C'));
    // Only the length of the main key, once every 'C' is removed, matters here. For example, "C"
    // leaves "" (size 0), so the transfer node is selected. If fewer than 2 characters remain, or
    // LastNode is empty, or root plus LastNode cannot be selected, the selection falls back to the
    // transfer node.
    if (chosen.size() < 2 || SysSettings.LastNode.isEmpty() || !TreeView->selectKey(kRootKey + SysSettings.LastNode, true))
        TreeView->selectKey(kTransferKey, true);
    // The caption is brought in line with whatever got selected.
    Treeview_NodeClick();
    return {};
}

void frmSaveOptions::Treeview_NodeClick()
{
    lblCategory->setText(QStringLiteral("当前分类：") + TreeView->selectedText());
}

void frmSaveOptions::TabClick(int previousTab, int newTab)
{
    // A click on the tab already shown, or a tab out of range, does nothing. An out-of-range
    // previous tab, such as 0, only leads to the new page being shown.
    if (previousTab == newTab || newTab < 1 || newTab > 2)
        return;
    if (previousTab >= 1 && previousTab <= 2)
        framer[previousTab]->hide();
    framer[newTab]->show();
}

void frmSaveOptions::cmdTitle_Click()
{
    // Without its floating window there are no titles to switch between.
    if (!m_float)
        return;
    const QString title = txtTitle->text();
    // Toggles between the two captured titles and extracts the keywords again from the new one. A
    // title that matches neither, because the user edited it, is left as it is.
    if (title == m_float->strTitle1) {
        txtTitle->setText(m_float->strTitle2);
        txtKeywords->setText(ExtractKeywords(txtTitle->text()));
    } else if (title == m_float->strTitle2) {
        txtTitle->setText(m_float->strTitle1);
        txtKeywords->setText(ExtractKeywords(txtTitle->text()));
    }
    // For example, strTitle1 "A" and an empty strTitle2: "A" switches to "", and the empty check
    // here puts "A" back.
    if (txtTitle->text().isEmpty())
        txtTitle->setText(m_float->strTitle1);
}

void frmSaveOptions::cmdSave_Click()
{
    const QString source = TrimBlanks(txtSource->text());
    bool save = true;
    // Asks only when the source is not empty, the save is not an append, Check5 is ticked, a
    // project is open and the source is already stored. Answering No closes the dialog without
    // saving and without bringing the main window forward.
    if (!source.isEmpty() && !Check1->isChecked() && Check5->isChecked() && CurrentDB.isOpen()
        && SourceAlreadySaved(CurrentDB, source)) {
        save = MsgBox(QStringLiteral(" 已保存过该网页内容，\r\n\r\n 是否重新保存？"), vbYesNo + vbQuestion,
                      QStringLiteral("Velnomark"), this)
            == vbYes;
    }
    // On failure the dialog has already been given back by giveBack, so it stays open.
    if (save && !SaveCapturedContent())
        return;
    // Read as a QPointer before close(), and checked afterwards in case the main window has gone.
    QPointer<QWidget> main = m_float ? m_float->host().mainWindow : QPointer<QWidget>();
    close();
    // The main window comes to the front as the user left it: a maximised
    // window stays maximised.
    if (save && main)
        RestoreMainWindow(main);
}

bool frmSaveOptions::SaveCapturedContent()
{
    // Both buttons stay disabled while the calls below run, so that a second click cannot start a
    // second save.
    cmdSave->setEnabled(false);
    cmdCancel->setEnabled(false);
    // An append needs both a record last open and a ticked Check1.
    const bool append = !m_lastItem.isEmpty() && Check1->isChecked();
    const QPointer<frmSaveOptions> self(this);
    // Shows the message if there is one, enables the buttons again, shows Check1 only when a
    // record was last open, and shows the dialog again (it is hidden while the record is stored).
    // It returns false so that callers can write `return giveBack(...)`.
    auto giveBack = [&](const QString& why) {
        if (!why.isEmpty())
            MsgBox(why, vbExclamation, QStringLiteral("Velnomark"), this);
        cmdSave->setEnabled(true);
        cmdCancel->setEnabled(true);
        Check1->setVisible(!m_lastItem.isEmpty());
        show();
        return false;
    };
    // Nothing is fetched or written without an open project.
    if (!CurrentDB.isOpen())
        return giveBack(QStringLiteral("没有打开的项目，无法保存。"));
    // An append goes to the stored row: what the editor holds unsaved of
    // it is settled first (saved, dropped, or the append not made).
    if (append && m_float && m_float->host().settleEditor && !m_float->host().settleEditor()) {
        // settleEditor may run the event loop. If the dialog still stands after a refusal, it
        // comes back without a message.
        if (!self)
            return false;
        return giveBack(QString());
    }
    // Even after a settled editor, the dialog may have been closed meanwhile.
    if (!self)
        return false;

    // The page and its pictures are fetched while the dialog stays in sight:
    // a slow server shows the program's box over it, and its 取消 gives the
    // dialog back as it was (for the page) or keeps the pictures not yet
    // fetched at their addresses.
    const auto mode = static_cast<SaveMode>(std::max(0, Combo2->currentIndex()));
    // The mode is Combo2's index clamped at 0, so no current item (-1) counts as the first mode.
    // For the other modes the page stays empty, and the lambda below returns that empty page.
    QString page;
    QUrl pageUrl;
    if (mode == SaveMode::WholePage) {
        // The page is fetched first, so that a failed download stores nothing.
        bool stopped = false;
        QString why;
        // Reports whether the user stopped the download, why it failed, and the address it ended
        // at.
        page = DownloadPageHtml(txtSource->text(), this, &stopped, &why, &pageUrl);
        if (!self)
            return false;
        // A stopped download gives the dialog back without a message; an empty page gives a
        // message with the reason and the trimmed source.
        if (stopped)
            return giveBack(QString());
        if (page.isEmpty())
            return giveBack(QStringLiteral("无法下载完整网页：%1\n来源地址：%2")
                                .arg(why, TrimBlanks(txtSource->text())));
    }
    LocaliseReport pictures;
    // The lambda hands back the page already fetched, whatever address is asked for, so the page
    // is not downloaded a second time.
    const QString content = CapturedContent(mode, txtContent->toPlainText(), txtContentText->toPlainText(),
                                            txtSource->text(), [&page](const QString&) { return page; }, this, pageUrl,
                                            &pictures);
    // The dialog went away during the fetch, so no record will name the pictures already written.
    if (!self) {
        RemoveStoredPictures(pictures.written);
        return false;
    }

    // Hidden while the record is stored; giveBack shows it again on failure.
    hide();
    Check1->hide();
    SavedRecord result;
    {
        CaptureFields f;
        f.content = content;
        f.title = txtTitle->text();
        f.author = txtAuthor->text();
        f.keywords = txtKeywords->text();
        f.others = txtOthers->toPlainText();
        f.source = txtSource->text();
        // The category code is taken from the selected node's key.
        f.code = CategoryOfNodeKey(TreeView->selectedKey());
        f.userName = SysSettings.UserName;
        // 0 asks for a new record; otherwise the content goes to the record last open.
        f.appendTo = append ? m_lastItem.toLongLong() : 0;
        f.separator = std::max(0, Combo1->currentIndex());
        QWidget* main = m_float ? m_float->host().mainWindow.data() : nullptr;
        // The wait box belongs to the main window when there is one, and otherwise to the owner
        // that waitBoxOwner picks.
        result = StoreCapturedRecord(main ? main : waitBoxOwner(this), f);
    }
    // A save that did not happen leaves none of its picture files behind.
    if (!self || !result.ok)
        RemoveStoredPictures(pictures.written);
    if (!self)
        return false;
    // The store's own error follows the fixed prefix.
    if (!result.ok)
        return giveBack(QStringLiteral("保存失败：") + result.error);
    // The last argument is true for a new record and false for an append.
    if (m_float)
        ShowCapturedRecord(m_float->host(), result.id, result.code, result.title, !result.appended);
    // The record is kept even so; the pictures that were not written keep their original
    // addresses, and the user is told afterwards.
    if (!pictures.notWritten.isEmpty())
        MsgBox(QStringLiteral("记录已保存，但以下图片无法写入附件文件夹（磁盘空间可能不足），记录中保留了它们的原地址：\n")
                   + pictures.notWritten.join(QLatin1Char('\n')),
               vbExclamation, QStringLiteral("Velnomark"), this);
    // Emitted only after a successful store, carrying the record's ID.
    emit saved(result.id);
    return true;
}

void frmSaveOptions::reject()
{
    // Escape: QDialog hides the dialog; closing it from here again would be
    // refused while the close is under way.
    markUnloaded();
    // markUnloaded runs first, so the signal goes out before the dialog hides.
    QDialog::reject();
}

void frmSaveOptions::closeEvent(QCloseEvent* event)
{
    // An Escape followed by a close emits the signal once, because markUnloaded checks its flag.
    markUnloaded();
    // Hides a visible dialog through reject(); the close then goes through.
    QDialog::closeEvent(event);
}

void frmSaveOptions::markUnloaded()
{
    // Both reject and closeEvent call this; the flag keeps unloaded to a single emission.
    if (m_unloaded)
        return;
    m_unloaded = true;
    // Its hold on the main window goes as it hides; other holders keep theirs.
    emit unloaded();
}

} // namespace vnk
