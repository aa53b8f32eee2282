/*
 * Shows the projects in a flat three-column list under a small toolbar and turns clicks, keys and
 * toolbar or menu commands into calls on ProjectCommands. Each row keeps the project name in
 * Qt::UserRole beside its displayed text, so a rename can compare the typed text with the name it
 * started from. The open project is any row whose text equals SysSettings.LastProject.
 * markOpenProject gives that row the open-folder icon and selects it; it runs after a reload, a
 * double-click open and a successful new project. ProjectCommands answers through projectsChanged,
 * which reloads the list, and rowMarked, which paints rows red or back to normal. The pane asks
 * for pages through htmlPageRequested and projectsPageRequested.
 */
#include "app/mainwindow/ProjectListPane.h"

#include "core/RunState.h"
#include "core/commands/CommandRegistry.h"
#include "core/dbmanager/frmDbManage.h"
#include "app/mainwindow/MainMenus.h"
#include "app/mainwindow/frmMain.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "catalog/tags/TagsView.h"
#include "core/projects/ProjectCommands.h"
#include "core/projects/ProjectStore.h"
#include "platform/DateText.h"
#include "platform/Forms.h"
#include "platform/SmallIcon.h"
#include "platform/PlainHeader.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

namespace vnk {

namespace {
// Column captions and widths in twips, indexed by column. ColumnClick rebuilds a caption from
// kHeaders before appending the sort arrow.
const char* const kHeaders[3] = {"名称", "创建时间", "修改时间"};
const int kWidths[3] = {1700, 1000, 1000};
} // namespace

ProjectListPane::ProjectListPane(ProjectCommands* commands, MainMenus* menus, QWidget* parent)
    : QWidget(parent), m_commands(commands), m_menus(menus)
{
    tbrProjects = new QToolBar(this);
    tbrProjects->setObjectName(QStringLiteral("tbrProjects"));
    tbrProjects->setIconSize(QSize(16, 16));
    // Each toolbar action takes its key as its object name. registerCommands binds the action as
    // "tbrProjects." plus that name, and tbrProjects_ButtonClick dispatches on the same key, so
    // all three spellings must agree.
    struct Button { const char* key; const char* tip; QStyle::StandardPixmap icon; };
    const Button buttons[] = {
        {"Addnew", "新建项目", QStyle::SP_FileDialogNewFolder}, {"Rename", "项目重命名", QStyle::SP_FileLinkIcon},
        {"Delete", "删除项目", QStyle::SP_TrashIcon},          {"Import", "导入项目", QStyle::SP_ArrowDown},
        {"Export", "导出项目", QStyle::SP_ArrowUp},            {"Property", "项目属性", QStyle::SP_FileDialogInfoView},
    };
    for (const Button& b : buttons) {
        QAction* a = tbrProjects->addAction(smallSizesOf(style()->standardIcon(b.icon)), QString::fromUtf8(b.tip));
        a->setObjectName(QString::fromLatin1(b.key));
    }

    lvProjects = new QTreeWidget(this);
    usePlainHeader(lvProjects);
    lvProjects->setObjectName(QStringLiteral("lvProjects"));
    // Without root decoration the tree is a flat list of top-level rows.
    lvProjects->setRootIsDecorated(false);
    lvProjects->setColumnCount(3);
    QStringList headers;
    for (const char* h : kHeaders)
        headers << QString::fromUtf8(h);
    lvProjects->setHeaderLabels(headers);
    for (int i = 0; i < 3; ++i)
        lvProjects->setColumnWidth(i, twipsToPixels(kWidths[i]));
    lvProjects->header()->setSectionsClickable(true);
    // No mouse or key trigger starts an edit. editItem in startRename still opens the editor,
    // because the item is made editable just before.
    lvProjects->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Keys reach the tree itself but mouse events go to its viewport, so both are filtered.
    lvProjects->installEventFilter(this);
    lvProjects->viewport()->installEventFilter(this);
    connect(lvProjects->header(), &QHeaderView::sectionClicked, this, &ProjectListPane::ColumnClick);
    connect(lvProjects, &QTreeWidget::itemClicked, this, [this] { showInfoPage(); });
    connect(lvProjects, &QTreeWidget::itemDoubleClicked, this, [this] {
        const QString name = selectedName();
        // Opened or not, the row of the project that is open is marked.
        if (!name.isEmpty()) {
            m_commands->OpenProject(name);
            markOpenProject();
        }
    });
    // Runs whenever an editor closes. The editable flag is cleared before either return, so no
    // path leaves the row editable.
    connect(lvProjects->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        // The end of an in-place rename: keep the new name only when it was accepted.
        QTreeWidgetItem* item = lvProjects->currentItem();
        if (!item)
            return;
        // UserRole holds the name from before the edit and text(0) holds what was typed; identical
        // text means no rename took place.
        const QString oldName = item->data(0, Qt::UserRole).toString();
        const QString typed = item->text(0);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        if (typed == oldName)
            return;
        // If ProjectCommands refuses the new name, the row shows the old one again. If it accepts,
        // the list is rebuilt so UserRole carries the new name.
        if (!m_commands->FinishRename(oldName, typed))
            item->setText(0, oldName);
        else
            Load_Projects();
    });

    connect(m_commands, &ProjectCommands::projectsChanged, this, &ProjectListPane::Load_Projects);
    // Matches the displayed text, so every row bearing the name is painted in all three columns.
    // The default brush restores the normal color.
    connect(m_commands, &ProjectCommands::rowMarked, this, [this](const QString& name, bool red) {
        for (int i = 0; i < lvProjects->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = lvProjects->topLevelItem(i);
            if (item->text(0) == name)
                for (int c = 0; c < 3; ++c)
                    item->setForeground(c, red ? QBrush(Qt::red) : QBrush());
        }
    });

}

void ProjectListPane::registerCommands(CommandRegistry& registry)
{
    // Import has no menu counterpart, so only its toolbar key is registered.
    struct Item { const char* key; const char* menuItem; };
    const Item items[] = {{"Addnew", "mnuLvProjects_AddNew"}, {"Rename", "mnuLvProjects_Rename"},
                          {"Delete", "mnuLvProjects_Delete"}, {"Import", nullptr},
                          {"Export", "mnuLvProjects_Export"}, {"Property", "mnuLvProjects_Property"}};
    for (const Item& item : items) {
        const QString key = QString::fromLatin1(item.key);
        QStringList keys{QStringLiteral("tbrProjects.") + key};
        if (item.menuItem)
            keys << QString::fromLatin1(item.menuItem);
        // key is captured by value, so one handler serves both the toolbar key and the menu object
        // name.
        registry.add(keys, [this, key] { tbrProjects_ButtonClick(key); });
    }
    registry.add(QStringLiteral("mnuLvProjects_Synchronize"), [this] { m_commands->ShowPreview(); });
    registry.add(QStringLiteral("System_DbManage"), [this] {
        // Its jobs close the project and show it again from the database:
        // each asks about the record being edited before it closes.
        if (!m_commands->mayCloseProject())
            return;
        ProjectCommands* commands = m_commands;
        // The callback captures the ProjectCommands pointer rather than the pane.
        frmDbManage* manager = frmDbManage::showFor(window(), [commands] { return commands->mayCloseProject(); });
        // Qt::UniqueConnection refuses a second identical connection, so if showFor returns the
        // same manager again, databaseReopened still runs once per signal.
        connect(manager, &frmDbManage::databaseReopened, this, &ProjectListPane::databaseReopened, Qt::UniqueConnection);
    });
    // Binds each named toolbar action to the key added above, so triggering the action runs
    // tbrProjects_ButtonClick.
    for (QAction* a : tbrProjects->actions())
        if (!a->objectName().isEmpty())
            registry.bind(a, QStringLiteral("tbrProjects.") + a->objectName());
}

void ProjectListPane::databaseReopened(bool ok)
{
    // A restore or a repair may have changed every category and record: the
    // pages show the database as it is now, not as it was.
    auto* main = qobject_cast<frmMain*>(window());
    // Outside a frmMain window there is nothing to refresh.
    if (!main)
        return;
    if (!ok || SysSettings.LastProject.isEmpty()) {
        // A project that did not open shows none of what it held before.
        main->TreeView->clear();
        main->ListView->clear();
        main->lvTags->clearTags();
        main->statusBarPanels()->setText(1, QString());
        return;
    }
    main->projectWasOpened(SysSettings.LastProject, false);
    main->restoreLastPosition();
}

void ProjectListPane::resizeEvent(QResizeEvent*)
{
    // The toolbar starts 15 twips left of the pane and is 15 twips wider, so that much of its left
    // edge is hidden while its right edge meets the pane's. The list fills the rest below a
    // 360-twip band, with its size clamped at 0 when the pane is smaller.
    tbrProjects->setGeometry(twipsToPixels(-15), 0, width() + twipsToPixels(15), twipsToPixels(360));
    lvProjects->setGeometry(0, twipsToPixels(360), std::max(0, width() - 1), std::max(0, height() - twipsToPixels(360)));
}

void ProjectListPane::Load_Projects()
{
    // Calls the free function of the same name by its qualified name; unqualified, it would call
    // this member again.
    const QList<ProjectRow> rows = vnk::Load_Projects();
    if (rows.isEmpty())
        return; // the list keeps the rows it had
    lvProjects->clear();
    for (const ProjectRow& row : rows) {
        auto* item = new QTreeWidgetItem(lvProjects, {row.name, shortDateText(row.created), shortDateText(row.modified)});
        // The name in UserRole survives an in-place edit of the text, and it is what selectedName,
        // moveRowToTop and the rename handler read.
        item->setData(0, Qt::UserRole, row.name);
        item->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    }
    // Every row starts with the closed icon; markOpenProject then swaps in the open one.
    markOpenProject();
}

void ProjectListPane::moveRowToTop(const QString& name)
{
    for (int i = 0; i < lvProjects->topLevelItemCount(); ++i) {
        if (lvProjects->topLevelItem(i)->data(0, Qt::UserRole).toString() == name) {
            // takeTopLevelItem detaches the row and insertTopLevelItem puts the same item back at
            // row 0. Only the first match moves, and no match leaves the list unchanged.
            lvProjects->insertTopLevelItem(0, lvProjects->takeTopLevelItem(i));
            return;
        }
    }
}

void ProjectListPane::markOpenProject()
{
    // Clearing the selection first means no row stays selected when no text equals LastProject.
    lvProjects->clearSelection();
    for (int i = 0; i < lvProjects->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvProjects->topLevelItem(i);
        // Compares the displayed text, not UserRole.
        const bool open = item->text(0) == SysSettings.LastProject;
        item->setIcon(0, style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
        if (open) {
            item->setSelected(true);
            lvProjects->setCurrentItem(item);
        }
    }
}

QString ProjectListPane::selectedName() const
{
    const QList<QTreeWidgetItem*> selected = lvProjects->selectedItems();
    // With several rows selected, the first in selectedItems wins. An empty result means nothing
    // is selected.
    return selected.isEmpty() ? QString() : selected.first()->data(0, Qt::UserRole).toString();
}

void ProjectListPane::showInfoPage()
{
    const QString name = selectedName();
    // An empty list or no selection emits nothing, so the page keeps what it showed.
    if (lvProjects->topLevelItemCount() == 0 || name.isEmpty())
        return;
    emit htmlPageRequested(projectInfoPage(name));
}

void ProjectListPane::startRename()
{
    QTreeWidgetItem* item = lvProjects->currentItem();
    // A rename needs a row that is both current and selected, and StartRename can still refuse it.
    if (!item || !item->isSelected())
        return;
    if (!m_commands->StartRename(item->data(0, Qt::UserRole).toString()))
        return;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // The edit ends in the closeEditor handler set up in the constructor.
    lvProjects->editItem(item, 0);
}

void ProjectListPane::tbrProjects_ButtonClick(const QString& key)
{
    // Read before any command runs, so Delete can tell afterwards whether the selection has moved
    // to another row.
    const QString name = selectedName();
    if (key == QLatin1String("Addnew")) {
        // The project list comes first, so the new row is seen arriving.
        emit projectsPageRequested();
        if (m_commands->NewProject()) {
            // On success, the row named by LastProject moves to the top and is marked as open.
            moveRowToTop(SysSettings.LastProject);
            markOpenProject();
        }
    } else if (key == QLatin1String("Rename")) {
        startRename();
    } else if (key == QLatin1String("Delete")) {
        if (!name.isEmpty()) {
            m_commands->DeleteProject(name);
            // A list filled again selects the open project: the page
            // describes that row, not the project just deleted.
            if (selectedName() != name)
                showInfoPage();
        }
    } else if (key == QLatin1String("Import")) {
        m_commands->ImportProject();
    } else if (key == QLatin1String("Export")) {
        m_commands->ExportProject(name); // says so when no row is selected
    } else if (key == QLatin1String("Property")) {
        if (!name.isEmpty())
            m_commands->ShowProperties(name);
    }
}

void ProjectListPane::ColumnClick(int column)
{
    // Clicking the sorted column again flips the order, while a new column keeps the current
    // order. For example, with column 0 sorted descending, a click on column 1 sorts it
    // descending, and a second click on column 1 sorts it ascending.
    if (column == m_sortColumn)
        m_order = (m_order == Qt::DescendingOrder) ? Qt::AscendingOrder : Qt::DescendingOrder;
    m_sortColumn = column;
    lvProjects->sortItems(column, m_order);
    // ▽ marks descending order and △ ascending.
    lvProjects->headerItem()->setText(column, QString::fromUtf8(kHeaders[column])
                                                  + (m_order == Qt::DescendingOrder ? QStringLiteral(" ▽")
                                                                                    : QStringLiteral(" △")));
}

void ProjectListPane::lvProjects_MouseUp(Qt::MouseButton button, const QPoint& globalPos)
{
    // Only a right-button release on a non-empty list opens the menu.
    if (button != Qt::RightButton || lvProjects->topLevelItemCount() == 0)
        return;
    // Rename, delete and export are disabled when the selected row is the open project. The popup
    // is the menu-bar menu itself, so these states show there as well.
    const bool open = selectedName() == SysSettings.LastProject;
    for (QAction* a : {m_menus->mnuLvProjects_Rename, m_menus->mnuLvProjects_Delete, m_menus->mnuLvProjects_Export})
        a->setEnabled(!open);
    m_menus->mnuLvProjects->popup(globalPos);
}

bool ProjectListPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvProjects && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The page describes the row selected when the key went down.
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            showInfoPage();
    } else if (watched == lvProjects->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        lvProjects_MouseUp(me->button(), me->globalPosition().toPoint());
    }
    // Events are passed on, so the tree still moves its selection and handles the click.
    return QWidget::eventFilter(watched, event);
}

} // namespace vnk
