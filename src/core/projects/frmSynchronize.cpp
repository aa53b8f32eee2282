/*
 * A side-by-side preview of two projects. Each side pairs its widgets with a ProjectPreviewSide,
 * and side(n) bundles them into a Side so that loadDb, fillTree and openProject serve either side.
 * Picking a folder runs BrowseProjectFolder, then loadDb, which opens the database and appends its
 * record count to the title, then fillTree, which rebuilds the category tree. Side 1 is preloaded
 * from SysSettings.LastProject when one is set. release closes both databases from closeEvent,
 * done and the destructor.
 */
#include "core/projects/frmSynchronize.h"

#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "common/DataDamage.h"
#include "core/RunState.h"
#include "platform/Forms.h"
#include "platform/FileDialogs.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vnk {

namespace {
const QColor kBarColour(255, 255, 208);

// Wraps label in a filled frame; the palette's Window colour only shows because autoFillBackground
// is set.
QFrame* titleBar(QLabel* label, QWidget* parent)
{
    auto* bar = new QFrame(parent);
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, kBarColour);
    bar->setPalette(pal);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(label);
    return bar;
}

// Appends one '/' unless the path already ends with one: "a/b" gives "a/b/", "a/b/" is unchanged,
// and an empty path gives "/".
QString withSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}
} // namespace

frmSynchronize::frmSynchronize(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmSynchronize"));
    setWindowTitle(QStringLiteral("项目同步"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPixels(9000), twipsToPixels(7200));

    chooseFolder = [](QWidget* owner, const QString& prompt) {
        return ChooseFolder(owner, prompt);
    };

    // Builds one column (title bar, tree, folder box, open button) and stores the new widgets into
    // the member pointers passed by reference, so both sides share one layout recipe.
    auto makeSide = [this](const QString& caption, QLabel*& label, QFrame*& shape, QTreeWidget*& tree,
                           QLineEdit*& text, QPushButton*& button, const QString& buttonText) {
        label = new QLabel(caption);
        label->setTextFormat(Qt::PlainText); // it shows the chosen folder's name
        shape = titleBar(label, this);
        tree = new QTreeWidget(this);
        tree->setHeaderHidden(true);
        text = new QLineEdit(this);
        button = new QPushButton(buttonText, this);
        auto* column = new QVBoxLayout;
        column->addWidget(shape);
        column->addWidget(tree, 1);
        column->addWidget(text);
        column->addWidget(button);
        return column;
    };
    auto* sides = new QHBoxLayout;
    sides->addLayout(makeSide(QStringLiteral("项目 1"), Label1, Shape1, TreeView1, Text1, Command1,
                              QStringLiteral("打开项目 1")));
    sides->addLayout(makeSide(QStringLiteral("项目 2"), Label2, Shape2, TreeView2, Text2, Command2,
                              QStringLiteral("打开项目 2")));

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setValue(0);
    Frame1 = new QGroupBox(this);
    Option1 = new QRadioButton(QStringLiteral("从项目 1 同步到项目 2 (更新项目 2)"), Frame1);
    Option2 = new QRadioButton(QStringLiteral("从项目 2 同步到项目 1  (更新项目 1)"), Frame1);
    Option1->setChecked(true);
    auto* options = new QVBoxLayout(Frame1);
    options->addWidget(Option1);
    options->addWidget(Option2);
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sides, 1);
    layout->addWidget(ProgressBar1);
    layout->addWidget(Frame1);
    layout->addLayout(buttons);

    connect(Command1, &QPushButton::clicked, this, [this] { openProject(1); });
    connect(Command2, &QPushButton::clicked, this, [this] { openProject(2); });
    connect(cmdOK, &QPushButton::clicked, this, &frmSynchronize::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Load: the main window waits while the preview is shown (its hold).
    if (!SysSettings.LastProject.isEmpty()) {
        // Text1 gets the same trailing-slash form that BrowseProjectFolder hands to openProject,
        // so loadDb opens the folder the same way on both paths.
        Text1->setText(withSlash(ProjectFolder(SysSettings.LastProject)));
        Project1Name = SysSettings.LastProject;
        // The title is set before Load_DB1 because loadDb appends the record count to it.
        Label1->setText(QStringLiteral("项目 1: ") + Project1Name);
        Load_DB1();
        Fill_Tree1();
    }
}

frmSynchronize::~frmSynchronize()
{
    release();
}

frmSynchronize::Side frmSynchronize::side(int n)
{
    // Any n other than 1 selects side 2. The Side points into this dialog's members and is only
    // valid while the dialog lives.
    if (n == 1)
        return {Label1, QStringLiteral("项目 1"), TreeView1, Text1, &Project1Name, &m_side1};
    return {Label2, QStringLiteral("项目 2"), TreeView2, Text2, &Project2Name, &m_side2};
}

bool frmSynchronize::loadDb(const Side& s)
{
    // On failure a message appears only when the side reports a read error; without one it returns
    // false silently. The project database check's text is preferred, with the raw read error as
    // fallback.
    if (!s.data->open(s.folder->text())) {
        // A file that cannot be read is said to be so, never shown as an
        // empty project.
        if (!s.data->readError().isEmpty()) {
            const QString problem = ProjectDatabaseProblem(DatabaseFileIn(s.folder->text()));
            MsgBox(problem.isEmpty() ? s.data->readError() : problem, vbCritical, s.caption, this);
        }
        return false;
    }
    // Appends " (n)" to whatever the title holds; a negative count shows as 0, e.g. -1 gives "项目
    // 1: X (0)".
    s.title->setText(s.title->text() + QStringLiteral(" (") + QString::number(qMax<qint64>(0, s.data->recordCount()))
                     + QStringLiteral(")"));
    // The side opened yet still reports a read error; it is reported without refusing the project.
    if (!s.data->readError().isEmpty())
        ReportReadFailure(s.data->readError(), s.data->readDamaged(), this);
    return true;
}

void frmSynchronize::fillTree(const Side& s)
{
    s.tree->clear();
    const QIcon projectIcon = style()->standardIcon(QStyle::SP_DriveHDIcon);
    const QIcon transferIcon = style()->standardIcon(QStyle::SP_DirLinkIcon);
    const QIcon categoryIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // Maps each node key to its item so children can find their parent. A node must come after its
    // parent in the list, and a repeated key replaces the earlier item for later children.
    QHash<QString, QTreeWidgetItem*> byKey;
    for (const PreviewNode& node : s.data->tree(*s.name)) {
        QTreeWidgetItem* item = node.parentKey.isEmpty() ? new QTreeWidgetItem(s.tree)
                                                          : new QTreeWidgetItem(byKey.value(node.parentKey));
        item->setText(0, node.text);
        item->setData(0, Qt::UserRole, node.key);
        item->setIcon(0, node.key == QLatin1String("C") ? projectIcon
                         : node.key == QLatin1String("D") ? transferIcon
                                                          : categoryIcon);
        byKey.insert(node.key, item);
    }
    if (!s.data->readError().isEmpty())
        ReportReadFailure(s.data->readError(), s.data->readDamaged(), this);
    // The node keyed "C" is selected and expanded when present; otherwise the tree has no current
    // item.
    if (QTreeWidgetItem* root = byKey.value(QStringLiteral("C"))) {
        s.tree->setCurrentItem(root);
        root->setExpanded(true);
    }
}

void frmSynchronize::Load_DB1() { loadDb(side(1)); }
void frmSynchronize::Load_DB2() { loadDb(side(2)); }
void frmSynchronize::Fill_Tree1() { fillTree(side(1)); }
void frmSynchronize::Fill_Tree2() { fillTree(side(2)); }

QString frmSynchronize::BrowseProjectFolder()
{
    // A null chooseFolder counts as a cancel. Only a non-empty path gets the slash, so a cancel is
    // still empty when the project check runs.
    QString path = chooseFolder ? chooseFolder(this, QStringLiteral("请选择项目所在位置")) : QString();
    if (!path.isEmpty())
        path = withSlash(path);
    if (!ProjectPreviewSide::isProjectFolder(path)) {
        MsgBox(QStringLiteral("未找到项目文件，请重新选择！"), vbInformation, QStringLiteral("选择项目位置"), this);
        return {};
    }
    return path;
}

void frmSynchronize::openProject(int n)
{
    const QString path = BrowseProjectFolder();
    // An empty result, from a cancel or a refused folder, leaves this side untouched.
    if (path.trimmed().isEmpty())
        return;
    const Side s = side(n);
    s.folder->setText(path);
    *s.name = ProjectPreviewSide::nameOfFolder(path);
    // The title is reset to caption and name before loadDb appends the count, so counts do not
    // pile up when a side is opened again.
    s.title->setText(s.caption + QStringLiteral(": ") + *s.name);
    if (!loadDb(s)) {
        // A failed load clears the tree so that no categories of a previous project stay under the
        // new name.
        s.tree->clear();
        return;
    }
    fillTree(s);
}

void frmSynchronize::cmdOK_Click()
{
    if (Project2Name != Project1Name)
        MsgBox(QStringLiteral("项目 1 与 项目 2 名称不符，不可同步！"), vbInformation, QStringLiteral("项目同步"), this);
}

void frmSynchronize::release()
{
    // Closing a window leads through closeEvent or done and then the destructor, so this can run
    // more than once.
    m_side1.close();
    m_side2.close();
}

void frmSynchronize::closeEvent(QCloseEvent* event)
{
    release();
    QDialog::closeEvent(event);
}

void frmSynchronize::done(int result)
{
    release();
    QDialog::done(result);
}

} // namespace vnk
