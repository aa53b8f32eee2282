/*
 * A top-level window that lists tblTemplate rows and edits the chosen one in a hosted HTML editor
 * page. Clicking a list item sets CurrentID, and ShowTemplate fills the page's inputs from that
 * row. The toolbar reads the inputs back for saveTemplate, deletes the current row, or assigns it
 * to the category selected in the shared CategoryTree. The page's own %SAVE% navigation is routed
 * to SaveTemplate too. After each save or delete the list is rebuilt from the database.
 */
#include "catalog/templates/frmTemplate.h"

#include "core/dbmanager/ProjectWriters.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "catalog/templates/TemplateStore.h"
#include "controls/resizer/Resizer.h"
#include "core/RunState.h"
#include "core/commands/AddressRouter.h"
#include "platform/DateText.h"
#include "platform/Forms.h"
#include "platform/OwnedWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vnk {

namespace {
// The editor page's input names; NewTemplate blanks each of them before it sets the mode.
const QStringList kTemplateInputs = {QStringLiteral("tmpid"),    QStringLiteral("tmpmode"),
                                     QStringLiteral("tmpname"),  QStringLiteral("designer"),
                                     QStringLiteral("timeCreate"), QStringLiteral("timeEdit"),
                                     QStringLiteral("description"), QStringLiteral("content1")};
// Holds each header's bare caption, so ListView_ColumnClick can add a sort arrow without stacking
// arrows on repeated clicks.
constexpr int kHeaderTagRole = Qt::UserRole + 1;
} // namespace

frmTemplate::frmTemplate(CategoryTree* tree, QWidget* owner, std::function<void()> closed)
    : QWidget(owner, Qt::Window), m_tree(tree), m_closed(std::move(closed))
{
    setObjectName(QStringLiteral("frmTemplate"));
    // The window deletes itself on close, so the pointer open() returns is valid only until the
    // user closes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("模板管理 -V.N.K Template Manager"));
    MarkProjectWriter(this, QStringLiteral("模板管理"));
    resize(twipsToPixels(11835), twipsToPixels(6900));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    newButton = new QToolButton(Toolbar1);
    newButton->setText(QStringLiteral("新建模板"));
    newButton->setToolTip(QStringLiteral("新建模板"));
    newButton->setPopupMode(QToolButton::InstantPopup);
    auto* newMenu = new QMenu(newButton);
    // Both menu entries only reset the editor page; nothing is stored until SaveTemplate runs.
    QAction* page = newMenu->addAction(QStringLiteral("新建页面模板"), this, [this] { NewTemplate(1); });
    page->setObjectName(QStringLiteral("NewTmpPage"));
    QAction* content = newMenu->addAction(QStringLiteral("新建内容模板"), this, [this] { NewTemplate(2); });
    content->setObjectName(QStringLiteral("NewTmpContent"));
    newButton->setMenu(newMenu);
    Toolbar1->addWidget(newButton);
    // Each toolbar action gets its key as objectName, so action(key) can find it with findChild.
    auto add = [this](const char* key, const QString& caption, const QString& tip, void (frmTemplate::*run)()) {
        QAction* a = Toolbar1->addAction(caption, this, run);
        a->setObjectName(QLatin1String(key));
        a->setToolTip(tip);
    };
    add("Save", QStringLiteral("保存模板"), QStringLiteral("保存当前模板"), &frmTemplate::SaveTemplate);
    add("Delete", QStringLiteral("删除模板"), QStringLiteral("删除当前模板"), &frmTemplate::DeleteTemplate);
    add("Setup", QStringLiteral("设为当前"), QStringLiteral("设为当前模板"), &frmTemplate::ApplyTemplate);
    add("SwitchFrame", QStringLiteral("左栏开关"), QStringLiteral("左右栏切换"), &frmTemplate::SwitchTemplateList);
    layout->addWidget(Toolbar1);

    Resizer1 = new Resizer(this);
    Resizer1->setObjectName(QStringLiteral("Resizer1"));
    ListView = new QTreeWidget(Resizer1);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setRootIsDecorated(false);
    ListView->setColumnCount(2);
    ListView->setHeaderLabels({QStringLiteral("模板名称"), QStringLiteral("设计者")});
    for (int c = 0; c < 2; ++c)
        ListView->headerItem()->setData(c, kHeaderTagRole, ListView->headerItem()->text(c));
    ListView->setColumnWidth(0, twipsToPixels(2000));
    ListView->setColumnWidth(1, twipsToPixels(1200));
    ListView->header()->setSectionsClickable(true);
    WebBrowser = new vnk::WebBrowser(Resizer1);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    Resizer1->setOrientation(1);
    Resizer1->setSeparatorSize(100);
    Resizer1->setBorderStyle(0);
    layout->addWidget(Resizer1, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->addWidget(new QLabel(QStringLiteral("系统关键字: $Title$ $Author$ $CurrentClassRoute$ $Content$ $Others$ "
                                                    "$Creator$ $Editor$ $TimeCreate$ $TimeEdit$ $Source$"),
                                     StatusBar1));
    layout->addWidget(StatusBar1);

    connect(ListView, &QTreeWidget::itemClicked, this, [this] {
        if (ListView->topLevelItemCount() == 0 || !ListView->currentItem())
            return;
        // The item's UserRole data is "ID" followed by the row ID; removing the prefix leaves the
        // number ShowTemplate parses, e.g. "ID17" becomes "17".
        CurrentID = ListView->currentItem()->data(0, Qt::UserRole).toString().remove(QStringLiteral("ID"));
        ShowTemplate();
    });
    connect(ListView->header(), &QHeaderView::sectionClicked, this, &frmTemplate::ListView_ColumnClick);

    // The page's own save ("%SAVE%") counts from the page this window wrote.
    m_router = new AddressRouter(this);
    m_router->attach(WebBrowser);
    m_router->add(QStringLiteral("%SAVE%"), PageKind::TemplateEditor,
                  [this](const NavigationRequest&) { SaveTemplate(); });
    m_page.setBrowser(WebBrowser);
    // pageWritten is called only when load returns a nonzero document id.
    if (const quint64 doc = m_page.load(QStringLiteral("TmpEditor.htm")))
        m_router->pageWritten(WebBrowser, doc, PageKind::TemplateEditor);

    // The index is attempted before the list is read. CurrentID is still empty here, so
    // ShowTemplate returns and the page stays as loaded.
    ensureTemplateKeys(CurrentDB);
    Fill_TemplateList();
    ShowTemplate();
}

frmTemplate::~frmTemplate() = default;

frmTemplate* frmTemplate::open(CategoryTree* tree, QWidget* owner, std::function<void()> closed)
{
    auto* w = new frmTemplate(tree, owner, std::move(closed));
    // Centres the window on the owner's geometry, using the size the constructor already set.
    if (owner)
        w->move(owner->geometry().center() - QPoint(w->width() / 2, w->height() / 2));
    ShowOverOwner(w, owner);
    return w;
}

QAction* frmTemplate::action(const QString& key) const
{
    return findChild<QAction*>(key);
}

void frmTemplate::closeEvent(QCloseEvent* event)
{
    // The hold on the owner goes as the window hides.
    if (m_closed)
        m_closed();
    // Accepting lets the close proceed, and WA_DeleteOnClose then deletes the window.
    event->accept();
}

void frmTemplate::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Guards against a resize arriving before Resizer1 exists.
    if (!Resizer1)
        return;
    // Runs once, the first time the pane area is wider than twipsToPixels(6800); the list is then
    // given half that width, and later user changes stay.
    if (!m_listPlaced && Resizer1->width() > twipsToPixels(6800)) {
        // The list starts as wide as its two columns.
        m_listPlaced = true;
        ListView->resize(twipsToPixels(3400), ListView->height());
    }
    Resizer1->layoutPanes();
}

void frmTemplate::Fill_TemplateList()
{
    // Clearing drops the current item but leaves CurrentID as it was, so Delete and Apply still
    // act on the last chosen ID.
    ListView->clear();
    for (const TemplateRow& t : listTemplates(CurrentDB)) {
        auto* item = new QTreeWidgetItem(ListView, {t.name, t.designer});
        // The itemClicked handler strips the "ID" prefix again.
        item->setData(0, Qt::UserRole, QStringLiteral("ID%1").arg(t.id));
        item->setIcon(0, catalogIcon(1));
    }
}

void frmTemplate::ShowTemplate()
{
    bool isNumber = false;
    const qint64 id = CurrentID.toLongLong(&isNumber);
    // An empty or non-numeric CurrentID leaves the page unchanged.
    if (!isNumber)
        return;
    const std::optional<TemplateRow> t = templateById(CurrentDB, id);
    if (!t)
        return;
    const QVariantMap values = {
        {QStringLiteral("tmpid"), t->tmpId},           {QStringLiteral("tmpmode"), templateModeText(t->mode)},
        {QStringLiteral("tmpname"), t->name},          {QStringLiteral("designer"), t->designer},
        {QStringLiteral("timeCreate"), t->timeCreate}, {QStringLiteral("timeEdit"), t->timeEdit},
        {QStringLiteral("description"), t->description}, {QStringLiteral("content1"), t->code},
    };
    m_page.fillInputs(values, true);
}

void frmTemplate::NewTemplate(int mode)
{
    QVariantMap values;
    for (const QString& name : kTemplateInputs)
        values.insert(name, QString());
    // Replaces the blank tmpmode with the mode's caption. tmpid stays empty, so the next save
    // inserts a new row.
    values.insert(QStringLiteral("tmpmode"), templateModeText(mode));
    m_page.fillInputs(values, true);
}

void frmTemplate::SaveTemplate()
{
    QMap<QString, QString> in;
    // Only these six inputs are read; saveTemplate sets the times itself from now.
    const HostedEditorPage::Result r = m_page.readInputs(
        {QStringLiteral("tmpid"), QStringLiteral("tmpmode"), QStringLiteral("tmpname"), QStringLiteral("designer"),
         QStringLiteral("content1"), QStringLiteral("description")},
        &in);
    // r.ok false means the page did not answer.
    if (!r.ok) {
        MsgBox(QStringLiteral("编辑页面没有响应，模板没有保存。"), vbExclamation, {}, this);
        return;
    }
    // If the page answered but has no element to read, nothing is saved and no message is shown.
    if (!r.hasElement)
        return;
    TemplateFields f;
    f.tmpId = in.value(QStringLiteral("tmpid"));
    f.modeText = in.value(QStringLiteral("tmpmode"));
    f.name = in.value(QStringLiteral("tmpname"));
    f.designer = in.value(QStringLiteral("designer"));
    f.description = in.value(QStringLiteral("description"));
    f.code = in.value(QStringLiteral("content1"));
    // For a new row the current time becomes both creation and edit time; an update changes only
    // the edit time.
    const TemplateSave saved = saveTemplate(CurrentDB, f, dateTimeText(QDateTime::currentDateTime()));
    if (!saved.ok) {
        MsgBox(saved.message, vbOKOnly, QStringLiteral("Velnomark"), this);
        return;
    }
    // The page now holds a stored template: saving it again edits that row.
    m_page.fillInputs({{QStringLiteral("tmpid"), saved.tmpId}}, false);
    MsgBox(QStringLiteral("当前模板已经保存!"), vbOKOnly, {}, this);
    // Rebuilding the list shows a new or renamed template, while the page keeps its inputs.
    Fill_TemplateList();
}

void frmTemplate::DeleteTemplate()
{
    if (CurrentID.isEmpty())
        return;
    const qint64 id = CurrentID.toLongLong();
    // The row is looked up before the question, and it is deleted only when the user confirms and
    // it existed. The list is rebuilt in every case.
    const bool exists = templateById(CurrentDB, id).has_value();
    if (MsgBox(QStringLiteral(" 真的要删除当前模板吗？ "), vbExclamation | vbYesNo, QStringLiteral("Talvex DB 1.0"), this)
            == vbYes
        && exists)
        deleteTemplate(CurrentDB, id);
    Fill_TemplateList();
}

void frmTemplate::ApplyTemplate()
{
    if (!m_tree || !m_tree->currentItem())
        return;
    // Every 'C' is removed from the tree key to give the category code. An empty result and the
    // keys "D" and "E" are turned away.
    const QString key = m_tree->selectedKey().remove(QLatin1Char('C'));
    if (key.isEmpty() || key == QLatin1String("D") || key == QLatin1String("E"))
        return;
    const QString message = applyTemplate(CurrentDB, key, m_tree->currentItem()->text(0), CurrentID.toLongLong());
    if (message.isEmpty())
        return;
    MsgBox(message, vbOKOnly, {}, this);
    // The icon changes only when applyTemplate returned a message, that is, after the assignment
    // succeeded.
    m_tree->currentItem()->setIcon(0, catalogIcon(13));
}

void frmTemplate::SwitchTemplateList()
{
    // Toggles the list pane; the editor keeps the space.
    Resizer1->setControl1Visible(!Resizer1->Control1Visible());
}

void frmTemplate::ListView_ColumnClick(int column)
{
    // Clicking the same column again flips the order, while a new column keeps the current one.
    // Since m_lastSortColumn starts at 0, the first click on column 0 sorts descending.
    if (column == m_lastSortColumn)
        m_order = m_order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    ListView->sortItems(column, m_order);
    m_lastSortColumn = column;
    const QString tag = ListView->headerItem()->data(column, kHeaderTagRole).toString();
    // ▽ marks descending and △ ascending, appended to the stored bare caption.
    ListView->headerItem()->setText(column, tag + (m_order == Qt::DescendingOrder ? QStringLiteral(" ▽")
                                                                                   : QStringLiteral(" △")));
}

} // namespace vnk
