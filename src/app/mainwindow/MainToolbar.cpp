/*
 * Builds a row of eleven tool buttons from a fixed table: button 1 is a disabled narrow spacer and
 * the rest are captioned icon buttons, some of them checkable. Buttons are addressed by a 1-based
 * number. A click on any live button emits ButtonClick with its number, its table key and its
 * checked state as 0 or 1, and click() drives that same path from code.
 */
#include "app/mainwindow/MainToolbar.h"

#include "platform/Forms.h"
#include "platform/SmallIcon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

namespace vnk {

namespace {
struct ButtonSpec {
    const char* key;
    const char* caption;
    const char* tip;
    // twoState makes the button checkable, so it stays down after a click.
    bool twoState;
    QStyle::StandardPixmap icon;
};
const ButtonSpec kButtons[] = {
    {"", "", "", false, QStyle::SP_CustomBase},
    {"AddNew", "新建", "新建文章", false, QStyle::SP_FileIcon},
    {"Save", "保存", "保存当前文章", false, QStyle::SP_DialogSaveButton},
    {"SwitchMode", "编辑", "切换编辑/查看模式", true, QStyle::SP_FileDialogDetailedView},
    {"Delete", "删除", "删除文章", false, QStyle::SP_TrashIcon},
    {"Print", "打印", "打印当前文章", false, QStyle::SP_FileDialogContentsView},
    {"Search", "检索", "多关键词全文检索", true, QStyle::SP_FileDialogInfoView},
    {"AttatchPane", "附件", "打开/关闭附件栏", true, QStyle::SP_DirIcon},
    {"FloatWindow", "浮窗", "打开/关闭悬浮窗", true, QStyle::SP_TitleBarNormalButton},
    {"SysConfig", "选项", "系统配置选项", false, QStyle::SP_ComputerIcon},
    {"Help", "帮助", "系统帮助文档", false, QStyle::SP_DialogHelpButton},
};
} // namespace

MainToolbar::MainToolbar(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 11; ++i) {
        const ButtonSpec& spec = kButtons[i];
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(spec.key));
        b->setAutoRaise(true);
        // Button 1 gets no text, icon or signal, and since it is disabled it never emits
        // ButtonClick.
        if (i == 0) {
            b->setEnabled(false);
            b->setFixedWidth(8);
        } else {
            b->setText(QString::fromUtf8(spec.caption));
            b->setToolTip(QString::fromUtf8(spec.tip));
            b->setIcon(smallSizesOf(style()->standardIcon(spec.icon)));
            b->setIconSize(QSize(16, 16));
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            // Width and height are designed in twips, and the height gets 2 extra pixels.
            b->setFixedSize(twipsToPixels(765), twipsToPixels(330) + 2);
            b->setCheckable(spec.twoState);
            // number is captured by value, so each lambda keeps its own button number. clicked
            // fires after a checkable button has toggled, so value() reports the new state.
            const int number = i + 1;
            connect(b, &QToolButton::clicked, this, [this, number] {
                emit ButtonClick(number, key(number), value(number));
            });
        }
        m_buttons << b;
        layout->addWidget(b);
    }
    // The stretch after the last button keeps the row packed at the left.
    layout->addStretch();
}

QString MainToolbar::key(int button) const
{
    // Reads the table, not the widget, and returns an empty string for any number outside 1..11.
    return (button >= 1 && button <= 11) ? QString::fromLatin1(kButtons[button - 1].key) : QString();
}

int MainToolbar::value(int button) const
{
    QToolButton* b = this->button(button);
    // A button that is not two-state is never checked, so it reports 0.
    return b && b->isChecked() ? 1 : 0;
}

void MainToolbar::setValue(int button, int value)
{
    // Only checkable buttons change: 1 checks the button and any other value unchecks it.
    // setChecked does not emit clicked, so no ButtonClick follows.
    if (QToolButton* b = this->button(button))
        if (b->isCheckable())
            b->setChecked(value == 1);
}

QToolButton* MainToolbar::button(int button) const
{
    return (button >= 1 && button <= m_buttons.size()) ? m_buttons[button - 1] : nullptr;
}

void MainToolbar::click(int button)
{
    // QAbstractButton::click toggles a checkable button and emits clicked, so ButtonClick follows
    // just as for a mouse click. On the disabled button 1 it does nothing.
    if (QToolButton* b = this->button(button))
        b->click();
}

} // namespace vnk
