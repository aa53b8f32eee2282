/*
 * Shows the attachments of the current record in a list with a vertical tool bar and a popup menu.
 * Rows come either from the AttachmentStore (stored) or from chosen or dropped files (pending,
 * holding their source path). storeForCurrentRecord copies the pending rows into the project
 * folder and then refills the list from the store. The owner reaches in through the host callbacks
 * to open, close and count the pane. chooseFiles, chooseExportFolder and openPath are function
 * members that are checked before each use.
 */
#include "records/attachments/AttachmentPane.h"

#include "core/RunState.h"
#include "core/util/Browse.h"
#include "platform/CopyBeside.h"
#include "platform/DropRules.h"
#include "platform/Forms.h"
#include "platform/FileDialogs.h"
#include "platform/DesktopOpen.h"
#include "platform/SmallIcon.h"
#include "platform/PlainHeader.h"

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>

namespace vnk {

namespace {

// Data roles kept on column 0 of each row. The title role holds the real title, because the
// ColTitle text may carry shownTitle's marks.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kIconRole = Qt::UserRole + 1;
constexpr int kSourceRole = Qt::UserRole + 2;
constexpr int kTitleRole = Qt::UserRole + 3;

// The order matches the header labels set in the constructor.
enum Column { ColTitle, ColSize, ColType, ColTime, ColFolder };

// The record the pane's adds store for: the current record's key.
QString currentRecordKey()
{
    bool ok = false;
    // LastItem must parse as a whole number after trimming, so " 42 " gives ID 42. A non-number,
    // or a closed database, gives an empty key, and callers treat that as failure.
    const qlonglong id = SysSettings.LastItem.trimmed().toLongLong(&ok);
    if (!ok || !CurrentDB.isOpen())
        return {};
    return CurrentDB.scalar(QStringLiteral("SELECT IDKey FROM tblMain WHERE ID = ?"), {id}).toString();
}

// A name of blanks alone would show as an empty line: its blanks are shown
// as the marks "␣", the name itself stays as it is.
QString shownTitle(const QString& title)
{
    // Only a name made wholly of blanks is marked: "  " shows as "␣␣", while " a " and "" stay as
    // they are.
    if (title.isEmpty() || !title.trimmed().isEmpty())
        return title;
    QString shown = title;
    for (QChar& c : shown)
        if (c.isSpace())
            c = QChar(0x2423);
    return shown;
}

QString withSlash(const QString& folder)
{
    // Example: "docs" gives "docs/", and "docs/" stays unchanged; this keeps the folder and title
    // joined by exactly one slash.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

AttachmentPane::AttachmentPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AttachmentPane"));
    lvAttachment = new QTreeWidget(this);
    usePlainHeader(lvAttachment);
    lvAttachment->setObjectName(QStringLiteral("lvAttachment"));
    lvAttachment->setRootIsDecorated(false);
    lvAttachment->setUniformRowHeights(true);
    lvAttachment->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvAttachment->setHeaderLabels({QStringLiteral("附件名称"), QStringLiteral("大小"), QStringLiteral("类型"),
                                   QStringLiteral("修改时间"), QStringLiteral("路径")});
    lvAttachment->header()->setSectionsClickable(true);
    lvAttachment->header()->setStyleSheet(
        QStringLiteral("QHeaderView::section { border: none; border-right: 1px solid #ccc; padding: 2px; }"));
    // Pixel widths per column, in the order of the Column values.
    for (auto [column, width] : {std::pair{0, 220}, {1, 80}, {2, 60}, {3, 140}, {4, 260}})
        lvAttachment->setColumnWidth(column, width);
    lvAttachment->setAcceptDrops(true);
    // Mouse and drag events reach the viewport and the Delete key reaches the list itself, so the
    // filter is installed on both.
    lvAttachment->viewport()->setAcceptDrops(true);
    lvAttachment->viewport()->installEventFilter(this);
    lvAttachment->installEventFilter(this);
    connect(lvAttachment->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Always ascending, and kept for every later fill and add.
        m_sortColumn = column;
        lvAttachment->header()->setSortIndicatorShown(true);
        lvAttachment->header()->setSortIndicator(column, Qt::AscendingOrder);
        sortIfAsked();
    });
    // A double click opens the current row, whether stored or pending.
    connect(lvAttachment, &QTreeWidget::itemDoubleClicked, this, [this] { OpenCurrentAttachment(); });

    tbrAttachment = new QToolBar(this);
    tbrAttachment->setObjectName(QStringLiteral("tbrAttachment"));
    tbrAttachment->setOrientation(Qt::Vertical);
    tbrAttachment->setIconSize(QSize(16, 16));
    tbrAttachment->setMovable(false);
    // Four buttons in the pane's height, also when the pane is low.
    tbrAttachment->setStyleSheet(QStringLiteral("QToolBar { spacing: 0px; padding: 0px; border: none; }"
                                                "QToolButton { padding: 1px; margin: 0px; }"));
    // Each button gets a small standard icon, an object name, a tip, and the given action on
    // trigger.
    const auto addButton = [this](const char* key, const QString& tip, QStyle::StandardPixmap icon,
                                  std::function<void()> run) {
        QAction* a = tbrAttachment->addAction(smallSizesOf(style()->standardIcon(icon)), tip);
        a->setObjectName(QString::fromLatin1(key));
        a->setToolTip(tip);
        connect(a, &QAction::triggered, this, std::move(run));
    };
    // The tool bar closes with true and the menu with false; the flag is passed as is to
    // host.closePane.
    addButton("ClosePane", QStringLiteral("关闭附件窗口"), QStyle::SP_TitleBarCloseButton, [this] { ClosePane(true); });
    addButton("AttatchFile", QStringLiteral("添加附件"), QStyle::SP_FileDialogNewFolder, [this] { AddAttachments(); });
    addButton("DeleteFile", QStringLiteral("删除附件"), QStyle::SP_TrashIcon, [this] { DeleteSelectedAttachments(); });
    addButton("ExportFile", QStringLiteral("导出附件"), QStyle::SP_DialogSaveButton, [this] { ExportAttachments(); });

    mnuLvAttachment = new QMenu(QStringLiteral("PopUP_lvAttachment"), this);
    mnuLvAttachment->setObjectName(QStringLiteral("mnuLvAttachment"));
    const auto popupItem = [this](const char* name, const QString& caption, std::function<void()> run) {
        QAction* a = mnuLvAttachment->addAction(caption, this, std::move(run));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    mnuLvAttachment_Add = popupItem("mnuLvAttachment_Add", QStringLiteral("添加..."), [this] { AddAttachments(); });
    mnuLvAttachment_Delete = popupItem("mnuLvAttachment_Delete", QStringLiteral("删除"), [this] { DeleteSelectedAttachments(); });
    mnuLvAttachment_Export = popupItem("mnuLvAttachment_Export", QStringLiteral("导出..."), [this] { ExportAttachments(); });
    mnuLvAttachment->addSeparator();
    mnuLvAttachment_Close = popupItem("mnuLvAttachment_Close", QStringLiteral("关闭附件窗口"), [this] { ClosePane(false); });

    // The default choosers and opener all use the top window as their parent.
    chooseFiles = [this] {
        return ChooseFilesToOpen(window(), QStringLiteral("打开"), AllFilesFilter());
    };
    chooseExportFolder = [this] { return BrowseForFolder(window(), QStringLiteral("请选择导出文件的目标位置")); };
    openPath = [this](const QString& path) { OpenOnDesktop(path, window()); };
}

void AttachmentPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The list fills the pane but for 350 twips on the right; the tool bar
    // stands 50 twips inside the list's right edge.
    const int listWidth = std::max(0, width() - twipsToPixels(350));
    lvAttachment->setGeometry(0, 0, listWidth, height());
    tbrAttachment->setGeometry(listWidth - twipsToPixels(50), 0, twipsToPixels(330), height());
}

bool AttachmentPane::eventFilter(QObject* watched, QEvent* event)
{
    // Delete is consumed here, so the list never sees that key press.
    if (watched == lvAttachment && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteSelectedAttachments();
        return true;
    }
    // Anything not aimed at the viewport goes to the base filter.
    if (watched != lvAttachment->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            // Only the release opens the menu, at the pointer's screen position.
            mnuLvAttachment->popup(mouse->globalPosition().toPoint());
            return true;
        }
        break;
    }
    // The result of acceptAsCopy is ignored here; the event is consumed either way.
    case QEvent::DragEnter:
    case QEvent::DragMove:
        // The files are copied into the project: their owner keeps them.
        acceptAsCopy(static_cast<QDropEvent*>(event));
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // A drop that cannot be taken as a copy is consumed with nothing added.
        if (!acceptAsCopy(drop))
            return true;
        const DroppedFiles files = DroppedLocalFiles(drop->mimeData());
        // A name no path of ours reaches could never be stored: named now,
        // never listed.
        if (!files.unreadableNames.isEmpty())
            MsgBox(UnreadableNamesText(files.unreadableNames), vbOKOnly | vbExclamation, QStringLiteral("VNK2"), window());
        // Dropped files are listed as pending and then stored for the current record straight
        // away, like files chosen through the dialog.
        AddFilesToAttachmentList(files.paths);
        storeForCurrentRecord(QStringLiteral("非法文件，请重试！"));
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

QString AttachmentPane::iconKeyOf(const QTreeWidgetItem* item)
{
    // A null row gives an empty key.
    return item ? item->data(0, kIconRole).toString() : QString();
}

void AttachmentPane::setItem(QTreeWidgetItem* w, const AttachmentItem& item)
{
    w->setData(0, kKeyRole, item.key);
    // The source is kept only while the item is pending. Writing back an item that is no longer
    // pending therefore clears its source role.
    w->setData(0, kSourceRole, item.pending() ? item.source : QString());
    w->setData(0, kTitleRole, item.title);
    w->setText(ColTitle, shownTitle(item.title));
    w->setText(ColSize, item.sizeText);
    w->setText(ColType, item.type);
    w->setText(ColTime, item.timeText);
    w->setText(ColFolder, item.folder);
}

AttachmentItem AttachmentPane::itemOf(const QTreeWidgetItem* w) const
{
    // The fields are given in the order of AttachmentItem's members: key, title, size, type, time,
    // folder, source. Changing that struct means changing this line too.
    return {w->data(0, kKeyRole).toString(), w->data(0, kTitleRole).toString(), w->text(ColSize),
            w->text(ColType), w->text(ColTime), w->text(ColFolder), w->data(0, kSourceRole).toString()};
}

void AttachmentPane::addItem(const AttachmentItem& item, const QString& path)
{
    auto* w = new QTreeWidgetItem;
    setItem(w, item);
    // The icon key is kept in its own role so iconKeyOf can read it back later.
    const QString iconKey = imgList.keyFor(item.type, path);
    w->setData(0, kIconRole, iconKey);
    w->setIcon(0, imgList.icon(iconKey));
    lvAttachment->addTopLevelItem(w);
}

void AttachmentPane::sortIfAsked()
{
    // A negative column means no header has been clicked yet, so rows keep the order they were
    // added in.
    if (m_sortColumn >= 0)
        lvAttachment->sortItems(m_sortColumn, Qt::AscendingOrder);
}

QList<AttachmentItem> AttachmentPane::items() const
{
    QList<AttachmentItem> list;
    for (int i = 0; i < lvAttachment->topLevelItemCount(); ++i)
        list << itemOf(lvAttachment->topLevelItem(i));
    return list;
}

int AttachmentPane::pendingCount() const
{
    int n = 0;
    for (const AttachmentItem& item : items())
        n += item.pending() ? 1 : 0;
    return n;
}

void AttachmentPane::Clear()
{
    lvAttachment->clear();
}

void AttachmentPane::ClosePane(bool showLeftHandle)
{
    if (host.closePane)
        host.closePane(showLeftHandle);
}

// Always clears the list. With no rows (also when the database is closed or there is no folder),
// it shows "0" and closes the pane unless the attach button is down. Otherwise it opens a closed
// pane and lists every row with its stored path for the icon.
void AttachmentPane::Fill_AttachmentList(const QString& recordKey)
{
    QList<AttachmentItem> rows;
    const QString folder = AttachmentStore::currentFolder();
    AttachmentStore store(CurrentDB, folder);
    if (CurrentDB.isOpen() && !folder.isEmpty())
        store.list(recordKey, rows); // a failed read lists what was read, silently
    lvAttachment->clear();
    // With the attach button down, the pane is left as it is in both directions: it is neither
    // closed when empty nor opened when filled.
    const bool keptOpen = host.attachButtonDown && host.attachButtonDown();
    if (rows.isEmpty()) {
        if (host.showCount)
            host.showCount(QStringLiteral("0"));
        if (!keptOpen)
            ClosePane(false);
        return;
    }
    if (!keptOpen && host.paneClosed && host.paneClosed() && host.openPane)
        host.openPane();
    for (const AttachmentItem& row : rows)
        addItem(row, store.storedPath(row.key));
    sortIfAsked();
    if (host.showCount)
        host.showCount(QString::number(rows.size()));
}

void AttachmentPane::AddFilesToAttachmentList(const QStringList& paths)
{
    // A folder, or anything else there that is no file (a named pipe, a
    // device), is refused at once, alone: listed, it would stay pending and
    // fail every later store. A missing file is listed, and stored once it
    // is there.
    QStringList folders, others;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // A path that does not exist passes this test and is listed as pending.
        if (info.exists() && !info.isFile()) {
            (info.isDir() ? folders : others) << QDir::toNativeSeparators(AttachmentTitle(path));
            continue;
        }
        // describe builds a pending item from the path. The same path also supplies the icon for a
        // type not seen before.
        addItem(AttachmentStore::describe(path), path);
    }
    sortIfAsked();
    QStringList said;
    if (!folders.isEmpty())
        said << QStringLiteral("文件夹不能作为附件，以下项目没有添加：\r\n") + folders.join(QStringLiteral("\r\n"));
    if (!others.isEmpty())
        said << QStringLiteral("以下项目不是普通文件，不能作为附件，没有添加：\r\n") + others.join(QStringLiteral("\r\n"));
    if (!said.isEmpty())
        MsgBox(said.join(QStringLiteral("\r\n\r\n")), vbOKOnly | vbInformation, QStringLiteral("VNK2"), window());
}

bool AttachmentPane::StoreNewAttachments(const QString& recordKey, QString* error)
{
    const QString folder = AttachmentStore::currentFolder();
    if (folder.isEmpty() || !CurrentDB.isOpen()) {
        if (error)
            *error = QStringLiteral("没有打开的项目。");
        return false;
    }
    AttachmentStore store(CurrentDB, folder);
    // A large file takes seconds to copy: beside the window, with a stop.
    bool stopped = false;
    // copyFileBeside sets stopped when the user stops the copy, and that is how a stop is told
    // apart from a failure below.
    const auto copy = [this, &stopped](const QString& source, const QString& target, QString* why) {
        return copyFileBeside(this, source, target, why, &stopped);
    };
    m_storeStopped = false;
    // A file gone, or one that is no file any more, is passed over and named
    // at the end: it must not hold up the files after it.
    QStringList passedOver;
    // The index walks the live list because rows can be deleted. After a delete at i = 2, --i and
    // then ++i land on the row that moved up into slot 2.
    for (int i = 0; i < lvAttachment->topLevelItemCount(); ++i) {
        QTreeWidgetItem* w = lvAttachment->topLevelItem(i);
        AttachmentItem item = itemOf(w);
        // Stored rows are skipped, so a repeated call stores only what is still pending.
        if (!item.pending())
            continue;
        const QFileInfo source(item.path(folder));
        if (!source.isFile()) {
            passedOver << QDir::toNativeSeparators(withSlash(item.folder) + item.title);
            // A missing source stays listed as pending, so a later call can store it once the file
            // is there.
            if (source.exists()) { // it stays no file: off the list
                delete w;
                --i;
            }
            continue;
        }
        QString why;
        // The first real failure returns at once, and the rows after it are not tried.
        if (!store.store(recordKey, item, &why, copy)) {
            if (stopped) {
                // Stopped by the user: that file is not to be added.
                m_storeStopped = true;
                if (error)
                    *error = QStringLiteral("已取消复制文件：") + item.title;
                // The stopped row is dropped from the list; m_storeStopped tells
                // storeForCurrentRecord to refill instead of showing a message.
                delete w;
            } else if (error) {
                // The reason, and every file that is not stored: the failed
                // one and those after it stay listed, to be stored later.
                QStringList notStored;
                for (const AttachmentItem& rest : items())
                    if (rest.pending())
                        notStored << QDir::toNativeSeparators(withSlash(rest.folder) + rest.title);
                *error = why + QStringLiteral("\r\n\r\n以下文件没有添加为附件：\r\n") + notStored.join(QStringLiteral("\r\n"));
            }
            // Returns false also when no error pointer was given.
            return false;
        }
        // Stored now: a later add does not store it a second time.
        setItem(w, item);
    }
    // Passed-over files are reported only after all the others have been tried, and the call still
    // counts as failed.
    if (!passedOver.isEmpty()) {
        if (error)
            *error = QStringLiteral("以下文件找不到或不是普通文件，没有添加为附件：\r\n")
                     + passedOver.join(QStringLiteral("\r\n"));
        return false;
    }
    return true;
}

bool AttachmentPane::StorePendingAttachments(const QString& recordKey, QString* error)
{
    // The list is refilled only on success; after a failure it keeps its pending rows for a later
    // try.
    const bool ok = StoreNewAttachments(recordKey, error);
    if (ok)
        Fill_AttachmentList(recordKey);
    return ok;
}

void AttachmentPane::storeForCurrentRecord(const QString& failureText)
{
    // In AddNew mode nothing is stored here, so the new rows stay pending in the list.
    if (SysMode == EditMode::AddNew)
        return;
    // The busy cursor lasts until the function returns.
    Hourglass busy;
    const QString key = currentRecordKey();
    QString error;
    // An empty key leaves error empty, so failureText is what gets shown.
    if (key.isEmpty() || !StoreNewAttachments(key, &error)) {
        if (m_storeStopped)
            Fill_AttachmentList(key); // what was stored before the stop
        else
            MsgBox(error.isEmpty() ? failureText : error, vbOKOnly | vbInformation, QStringLiteral("VNK2"), window());
        return;
    }
    Fill_AttachmentList(key);
}

void AttachmentPane::AddAttachments()
{
    // No chooser, or a cancelled dialog, ends the add with nothing listed.
    const QStringList paths = chooseFiles ? chooseFiles() : QStringList();
    if (paths.isEmpty())
        return;
    AddFilesToAttachmentList(paths);
    storeForCurrentRecord(QStringLiteral("文件名集合包含快捷方式，请去掉后重试！"));
}

void AttachmentPane::AddAttachmentsFromPage()
{
    // When the host reports the pane as open, ClosePane(true) runs before the files are chosen.
    if (host.paneClosed && !host.paneClosed())
        ClosePane(true);
    AddAttachments();
}

void AttachmentPane::DeleteSelectedAttachments()
{
    QTreeWidgetItem* current = lvAttachment->currentItem();
    // Nothing happens without a current row, even if other rows are selected.
    if (lvAttachment->topLevelItemCount() == 0 || !current)
        return;
    // The question is asked only when the current row is stored. A pending current row skips it,
    // and either way the answer covers every selected row.
    if (!itemOf(current).pending()
        && MsgBox(QStringLiteral(" 真的要删除所选附件吗？ "), vbYesNo | vbExclamation, QStringLiteral("Velnomark"), window()) == vbNo)
        return;
    DoEvents();
    const QString folder = AttachmentStore::currentFolder();
    // Walking backwards keeps the indexes not yet visited valid as rows are deleted.
    for (int i = lvAttachment->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* w = lvAttachment->topLevelItem(i);
        if (!w->isSelected())
            continue;
        const AttachmentItem item = itemOf(w);
        // Pending rows only leave the list. Stored ones are also removed from the store when a
        // project is open.
        if (!item.pending() && CurrentDB.isOpen() && !folder.isEmpty())
            AttachmentStore(CurrentDB, folder).remove(item.key);
        delete w;
    }
}

void AttachmentPane::ExportAttachments()
{
    if (lvAttachment->topLevelItemCount() == 0)
        return;
    if (lvAttachment->selectedItems().isEmpty()) {
        MsgBox(QStringLiteral("请选择要导出的附件。"), vbOKOnly | vbInformation, QStringLiteral("Velnomark"), window());
        return;
    }
    const QString target = chooseExportFolder ? chooseExportFolder() : QString();
    if (target.isEmpty())
        return;
    DoEvents();
    QStringList notExported, reasons;
    {
        Hourglass busy;
        const AttachmentStore store(CurrentDB, AttachmentStore::currentFolder());
        // From the last to the first: of two with one title, the upper one wins.
        for (int i = lvAttachment->topLevelItemCount() - 1; i >= 0; --i) {
            QTreeWidgetItem* w = lvAttachment->topLevelItem(i);
            if (!w->isSelected())
                continue;
            const AttachmentItem item = itemOf(w);
            QString why;
            // A failed copy is passed over, and named at the end; so is a
            // selected file not stored yet, which has no copy to export.
            if (item.pending())
                why = QStringLiteral("（尚未保存为附件的文件不能导出）");
            // A pending row never reaches exportTo; it fails with the reason set just above.
            if (item.pending() || !store.exportTo(item, target, &why)) {
                // Prepending during the backward walk keeps the failed titles in top-to-bottom
                // list order.
                notExported.prepend(item.title);
                // Each distinct reason is named once, however many files share it.
                if (!reasons.contains(why))
                    reasons << why;
            }
            // Each handled row is deselected, whether its export failed or not.
            w->setSelected(false);
        }
    }
    const QString question = notExported.isEmpty()
                                 ? QStringLiteral(" 导出作业完成！\r\n\r\n是否打开目标文件夹？")
                                 : QStringLiteral("以下附件没有导出：\r\n") + notExported.join(QStringLiteral("\r\n"))
                                       + QStringLiteral("\r\n\r\n") + reasons.join(QStringLiteral("\r\n"))
                                       + QStringLiteral("\r\n\r\n是否打开目标文件夹？");
    // The icon turns to a warning when any selected row failed to export.
    if (MsgBox(question, vbYesNo | (notExported.isEmpty() ? vbQuestion : vbExclamation), QStringLiteral("Velnomark"), window()) == vbYes
        && openPath)
        openPath(target);
}

void AttachmentPane::OpenCurrentAttachment()
{
    const QTreeWidgetItem* current = lvAttachment->currentItem();
    if (!current || !openPath)
        return;
    const AttachmentItem item = itemOf(current);
    // A pending row opens its source through item.path with no folder, and a stored row opens its
    // stored copy; an empty path opens nothing.
    const QString path = item.pending() ? item.path(QString())
                                        : AttachmentStore(CurrentDB, AttachmentStore::currentFolder()).storedPath(item.key);
    if (!path.isEmpty())
        openPath(path);
}

} // namespace vnk
