/*
 * A properties dialog for one project. The constructor lays out a single tab and fills it from
 * projectProperties(projectName). The name shows either as an editable box or, for the open
 * project, as a fixed label. 确定 renames the project through renameProject and reports success with
 * projectRenamed. 打开目录... only emits openFolderRequested with the folder of the current name and
 * leaves the opening to whoever listens. m_name holds the name the project has now, and it moves
 * forward after a successful rename.
 */
#include "core/projects/frmProperty.h"

#include "core/AppPaths.h"
#include "core/projects/ProjectStore.h"
#include "platform/Forms.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vnk {

namespace {
// Builds a sunken horizontal rule owned by parent; it splits the name row from size and date, and
// those from the location.
QFrame* separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}
} // namespace

frmProperty::frmProperty(const QString& projectName, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_name(projectName)
{
    setObjectName(QStringLiteral("frmProperty"));
    setWindowTitle(QStringLiteral("属性"));
    // The dialog deletes itself once closed, so a caller must not keep a plain pointer to it past
    // accept or reject.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPixels(5400), twipsToPixels(5700));

    ctlTabs1 = new QTabWidget(this);
    auto* page = new QWidget;
    ctlTabs1->addTab(page, QStringLiteral("属性"));

    Image1 = new QLabel(page);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(32, 32));
    txtCaption = new QLineEdit(page);
    lblCaption = new QLabel(page);
    lblSize = new QLabel(page);
    lblLastEditTime = new QLabel(page);
    lblLocation = new QLabel(page);
    lblLocation->setWordWrap(true);
    // Names and paths of the project, shown as they are.
    for (QLabel* l : {lblCaption, lblSize, lblLastEditTime, lblLocation})
        l->setTextFormat(Qt::PlainText);
    Command3 = new QPushButton(QStringLiteral("打开目录..."), page);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(Image1);
    nameRow->addWidget(txtCaption, 1);
    nameRow->addWidget(lblCaption, 1);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(nameRow);
    pageLayout->addWidget(separator(page));
    pageLayout->addWidget(lblSize);
    pageLayout->addWidget(lblLastEditTime);
    pageLayout->addWidget(separator(page));
    pageLayout->addWidget(lblLocation);
    auto* openRow = new QHBoxLayout;
    openRow->addStretch(1);
    openRow->addWidget(Command3);
    pageLayout->addLayout(openRow);
    pageLayout->addStretch(1);

    Command1 = new QPushButton(QStringLiteral("确定"), this);
    Command2 = new QPushButton(QStringLiteral("取消"), this);
    Command1->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ctlTabs1, 1);
    layout->addLayout(buttons);

    const ProjectProperties p = projectProperties(projectName);
    // The open project's folder cannot be renamed: its name is a fixed label.
    txtCaption->setText(p.name);
    lblCaption->setText(p.name);
    // Exactly one of the two is visible. Command1_Click tests txtCaption->isHidden(), so an open
    // project never reaches renameProject.
    txtCaption->setVisible(!p.isOpen);
    lblCaption->setVisible(p.isOpen);
    lblSize->setText(p.size);
    lblLastEditTime->setText(p.lastEditTime);
    lblLocation->setText(p.location);

    connect(Command1, &QPushButton::clicked, this, &frmProperty::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command3, &QPushButton::clicked, this, &frmProperty::Command3_Click);
}

void frmProperty::Command1_Click()
{
    // Nothing is renamed when the box is hidden or its text still equals the current name; both
    // cases go straight to accept.
    if (!txtCaption->isHidden() && txtCaption->text() != m_name) {
        const QString typed = txtCaption->text().trimmed();
        // The trimmed text is written back so the box shows exactly what was sent, e.g. "  Notes "
        // becomes "Notes".
        txtCaption->setText(typed);
        const JobResult result = renameProject(m_name, typed);
        if (!result) {
            // The typed name stays in the box so that it can be corrected.
            MsgBox(result.message, result.icon, {}, this);
            return;
        }
        // Trimming can make the text equal to the current name again; then m_name stays and no
        // signal is sent.
        if (typed != m_name) {
            const QString oldName = m_name;
            m_name = typed;
            emit projectRenamed(oldName, typed);
        }
    }
    accept();
}

void frmProperty::Command3_Click()
{
    emit openFolderRequested(ProjectFolder(m_name));
}

} // namespace vnk
