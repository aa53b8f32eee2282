// The import wizard's third page: the folder, its search and the list of
// the files found, with their ticks.
#include "capture/FileSearch.h"
#include "capture/frmImportFiles.h"
#include "controls/commandbutton/CommandButton.h"
#include "core/util/FileMan.h"
#include "platform/Forms.h"
#include "platform/DesktopOpen.h"
#include "platform/WaitBeside.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <atomic>
#include <memory>
#include <mutex>

namespace vnk {

namespace {

// The icon list holds at most this many pictures, the stock ones included.
constexpr int kMaxIcons = 150;
constexpr int kTypingPauseMs = 300;

} // namespace

void frmImportFiles::buildFilePage(QWidget* page)
{
    auto* frame = new QGroupBox(QStringLiteral("搜索文件"), page);
    frame->setGeometry(twipsRect(60, 0, 4900, 3990));
    icboDirs = new QLineEdit(frame);
    icboDirs->setObjectName(QStringLiteral("icboDirs"));
    icboDirs->setGeometry(twipsRect(120, 300, 3400, 315));
    cmdBrowse = new QPushButton(QStringLiteral("浏览(&B)"), frame);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse->setGeometry(twipsRect(3600, 285, 1200, 345));
    chkSubs = new QCheckBox(QStringLiteral("包含子目录"), frame);
    chkSubs->setObjectName(QStringLiteral("chkSubs"));
    chkSubs->setGeometry(twipsRect(120, 690, 2400, 270));
    chkSubs->setChecked(true);

    lvwList = new QTreeWidget(frame);
    lvwList->setObjectName(QStringLiteral("lvwList"));
    lvwList->setGeometry(twipsRect(120, 1020, 4660, 2490));
    lvwList->setRootIsDecorated(false);
    lvwList->setUniformRowHeights(true);
    lvwList->setAllColumnsShowFocus(true);
    lvwList->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwList->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("所在文件夹"), QStringLiteral("大小"),
                              QStringLiteral("类型"), QStringLiteral("修改时间")});
    const int widths[] = {3000, 1600, 800, 600, 1000};
    for (int c = 0; c < 5; ++c)
        lvwList->setColumnWidth(c, twipsToPixels(widths[c]));
    lvwList->setAlternatingRowColors(true);
    lvwList->header()->setSectionsClickable(true);
    lvwList->header()->setSortIndicatorShown(false);
    connect(lvwList->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Cells compare as texts, always ascending.
        lvwList->sortItems(column, Qt::AscendingOrder);
    });
    connect(lvwList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) {
        if (row)
            OpenOnDesktop(row->text(1) + row->text(0), window());
    });
    // Ticking many files one by one is tedious: the list's popup ticks them all.
    lvwList->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* all = new QAction(QStringLiteral("全部选中"), lvwList);
    all->setObjectName(QStringLiteral("mnuList_CheckAll"));
    auto* none = new QAction(QStringLiteral("全部取消"), lvwList);
    none->setObjectName(QStringLiteral("mnuList_CheckNone"));
    lvwList->addActions({all, none});
    connect(all, &QAction::triggered, this, [this] { setAllTicks(true); });
    connect(none, &QAction::triggered, this, [this] { setAllTicks(false); });

    lblHint = new QLabel(QStringLiteral("点击“浏览”，搜索文件。"), frame);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setTextFormat(Qt::PlainText);
    lblHint->setGeometry(twipsRect(120, 3570, 4660, 300));
    lblHint->setAutoFillBackground(true);
    QPalette pal = lblHint->palette();
    pal.setColor(QPalette::Window, colorFromNumber(0x00D0FFFF));
    lblHint->setPalette(pal);

    // Below the visible area: reached by its access key (Alt+C) only.
    cmdCancelSearch = new QPushButton(QStringLiteral("停止查找(&C)"), this);
    cmdCancelSearch->setObjectName(QStringLiteral("cmdCancelSearch"));
    cmdCancelSearch->setGeometry(twipsRect(2300, 4995, 1500, 345));
    cmdCancelSearch->setEnabled(false);
    cboSearch = new QComboBox(this);
    cboSearch->addItem(QStringLiteral("*.doc"));
    cboSearch->setEnabled(false);
    cboSearch->setGeometry(twipsRect(4000, 4995, 1500, 315));

    connect(cmdBrowse, &QPushButton::clicked, this, &frmImportFiles::cmdBrowse_Click);
    connect(cmdCancelSearch, &QPushButton::clicked, this, [this] {
        m_searchStop = true;
        setWindowTitle(QStringLiteral("查找操作已被取消"));
    });
    // The search starts when the text has rested a moment: a path typed key
    // by key would otherwise search "/" and every folder on the way.
    m_typing.setSingleShot(true);
    m_typing.setInterval(kTypingPauseMs);
    connect(&m_typing, &QTimer::timeout, this, &frmImportFiles::SearchFiles);
    connect(icboDirs, &QLineEdit::textChanged, this, [this] {
        if (m_searching)
            m_searchStop = true; // it starts again with the new text
        m_typing.start();
    });
}

void frmImportFiles::cmdBrowse_Click()
{
    const QString folder = browseFolder ? browseFolder(this) : QString();
    if (folder.isEmpty())
        return;
    icboDirs->setText(folder);
    // A chosen folder is searched at once.
    m_typing.stop();
    SearchFiles();
}

void frmImportFiles::setAllTicks(bool ticked)
{
    for (int i = 0; i < lvwList->topLevelItemCount(); ++i)
        lvwList->topLevelItem(i)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void frmImportFiles::SearchFiles()
{
    if (icboDirs->text().trimmed().isEmpty())
        return;
    if (m_searching) {
        // A new text while a search runs: that one stops, and the search
        // starts again with the new text once it has returned.
        m_searchStop = true;
        m_searchAgain = true;
        return;
    }
    m_searching = true;
    // The caption says a search runs only while it runs.
    const QString caption = windowTitle() == QStringLiteral("查找操作已被取消") ? QStringLiteral("导入文件") : windowTitle();
    do {
        m_searchAgain = false;
        m_searchStop = false;
        {
            Hourglass hourglass;
            cmdCancelSearch->setEnabled(true);
            cmdBrowse->setEnabled(false);
            lvwList->setSortingEnabled(false);
            setWindowTitle(QStringLiteral("正在查找文件，请稍候..."));
            lvwList->clear();
            if (chkSubs->isChecked())
                SearchFolderTree();
            else
                SearchSingleFolder();
            cmdCancelSearch->setEnabled(false);
            cmdBrowse->setEnabled(!m_importing);
        }
    } while (m_searchAgain && !m_closeWhenDone);
    m_searching = false;
    if (windowTitle() == QStringLiteral("正在查找文件，请稍候..."))
        setWindowTitle(caption);
    if (lvwList->topLevelItemCount() > 0 && !m_importing)
        cmdNext->setEnabled(true);
    emit searchFinished(lvwList->topLevelItemCount());
    if (m_closeWhenDone)
        close();
}

void frmImportFiles::SearchSingleFolder()
{
    QStringList files;
    FindFilesInSingleDir(icboDirs->text(), cboSearch->currentText(), files);
    FillFileList(files);
}

void frmImportFiles::SearchFolderTree()
{
    QStringList patterns;
    const QStringList all = importTypePatterns();
    for (int i = 0; i < List1->count() && i < all.size(); ++i)
        if (List1->item(i)->checkState() == Qt::Checked)
            patterns << all[i];
    // A folder of tens of thousands of files takes its listing a while:
    // the search runs beside the window, which shows the folder it is in a
    // few times a second; a stop ends it at its next folder.
    struct Search {
        std::mutex lock;
        QString folder;
        std::atomic<bool> stop{false};
        FolderSearchResult found;
    };
    auto search = std::make_shared<Search>();
    QTimer showFolder;
    showFolder.setInterval(kStopPollMs);
    connect(&showFolder, &QTimer::timeout, this, [this, search] {
        std::lock_guard lock(search->lock);
        if (!search->folder.isEmpty())
            showHint(QStringLiteral("搜索目录:") + search->folder, true);
    });
    showFolder.start();
    runBeside(
        [search, root = icboDirs->text(), patterns] {
            search->found = vnk::SearchFolderTree(root, patterns, [search](const QString& folder) {
                std::lock_guard lock(search->lock);
                search->folder = folder;
                return !search->stop;
            });
        },
        [this, search] {
            search->stop = search->stop || m_searchStop;
            return false; // waited for: it ends at its next folder
        });
    showFolder.stop();
    const FolderSearchResult& found = search->found;
    if (found.stopped || m_searchStop)
        return;
    showHint(QStringLiteral("正在将查找到的文件信息添加到列表中..."), false);
    FillFileList(found.files);
    QString hint = QStringLiteral("搜索 ") + QString::number(found.folderCount) + QStringLiteral(" 个目录，找到 ")
                   + QString::number(found.files.size()) + QStringLiteral(" 个文件。");
    if (!found.unreadable.isEmpty())
        hint += QStringLiteral("另有 %1 个文件无法读取，未列出。").arg(found.unreadable.size());
    if (!found.unreachable.isEmpty())
        hint += QStringLiteral("%1 个文件夹无法进入。").arg(found.unreachable.size());
    showHint(hint, false);
    const QStringList left = found.unreachable + found.unreadable;
    if (!left.isEmpty()) {
        // Never left out without a word: the user can rename or move them
        // and search again.
        const QStringList shown = left.mid(0, 10);
        MsgBox(QStringLiteral("以下文件夹或文件的名称不是 UTF-8 编码，或路径超过系统允许的长度，无法读取，"
                              "未列入导入列表（请改名或移到较短的路径后重新搜索）：\r\n\r\n")
                   + QDir::toNativeSeparators(shown.join(QStringLiteral("\r\n")))
                   + (left.size() > shown.size() ? QStringLiteral("\r\n……") : QString()),
               vbExclamation, QStringLiteral("Velnomark"), this);
    }
}

void frmImportFiles::showHint(const QString& text, bool path)
{
    const QRect hintPlace = twipsRect(120, 3570, 4660, 300);
    const QRect listPlace = twipsRect(120, 1020, 4660, 2490);
    const QFontMetrics metrics = lblHint->fontMetrics();
    const int room = hintPlace.width() - 2 * lblHint->margin() - 4;
    int lines = 1;
    QString shown = text;
    if (path) {
        // A path keeps its start and its end, the whole on the tooltip.
        shown = metrics.elidedText(text, Qt::ElideMiddle, room);
    } else {
        // A sentence is read whole: the lines it needs come from the list above.
        const int height = metrics.boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, text).height();
        lines = qBound(1, (height + metrics.lineSpacing() - 1) / metrics.lineSpacing(), 4);
    }
    const int extra = qMax(0, lines * metrics.lineSpacing() + 4 - hintPlace.height());
    lblHint->setWordWrap(!path);
    lblHint->setGeometry(hintPlace.adjusted(0, -extra, 0, 0));
    lvwList->setGeometry(listPlace.adjusted(0, 0, 0, -extra));
    lblHint->setToolTip(shown == text ? QString() : text);
    lblHint->setText(shown);
}

void frmImportFiles::FillFileList(const QStringList& paths)
{
    QStyle* style = this->style();
    const QIcon stock = style->standardIcon(QStyle::SP_FileIcon);
    QHash<QString, QIcon> icons = {
        {QStringLiteral("Default"), stock},
        {QStringLiteral("IcoEXE"), style->standardIcon(QStyle::SP_ComputerIcon)},
        {QStringLiteral("IcoICO"), stock},
        {QStringLiteral("IcoANI"), stock},
        {QStringLiteral("IcoCUR"), stock},
        {QStringLiteral("IcoLNK"), style->standardIcon(QStyle::SP_FileLinkIcon)},
    };
    static const QStringList stockKinds = {QStringLiteral("EXE"), QStringLiteral("ICO"), QStringLiteral("CUR"),
                                           QStringLiteral("ANI"), QStringLiteral("LNK")};
    // Each file's size and time are read beside the window.
    auto infos = std::make_shared<QList<FileInfo>>();
    runBeside([infos, paths] {
        infos->reserve(paths.size());
        for (const QString& path : paths)
            infos->append(GetFileInfo(path));
    });
    QList<QTreeWidgetItem*> rows;
    rows.reserve(paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        const FileInfo& info = infos->at(i);
        const QString key = QStringLiteral("Ico") + info.Ext;
        if (icons.size() < kMaxIcons && !stockKinds.contains(info.Ext) && !icons.contains(key)) {
            const QPixmap icon = GetFileIcon(path, 1);
            if (!icon.isNull())
                icons.insert(key, QIcon(icon));
        }
        auto* row = new QTreeWidgetItem({info.Name, info.Folder, info.SizeText, info.Ext, info.DateText});
        row->setIcon(0, icons.value(key, icons.value(QStringLiteral("Default"))));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Unchecked);
        rows.append(row);
    }
    lvwList->addTopLevelItems(rows);
    if (!paths.isEmpty()) {
        const FileInfo last = GetFileInfo(paths.last());
        showHint(last.Folder + last.Name, true);
    }
}

} // namespace vnk
