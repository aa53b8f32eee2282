/*
 * Dialog that edits a list copy of a strip's captions and writes it back only on OK.
 * SelectionChanged must be called first to load a strip. The line edit changes the current entry,
 * and the four buttons add, delete and move entries. m_filling stops text set by the code from
 * counting as an edit, and m_changed records whether anything was edited since the last load or
 * apply.
 */
#include "controls/tabs/propTabCaptions.h"

#include "controls/tabs/ctlTabs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vnk {

propTabCaptions::propTabCaptions(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Tab Captions"));
    txtCaption = new QLineEdit(this);
    txtCaption->setObjectName(QStringLiteral("txtCaption"));
    cmbCaptions = new QListWidget(this);
    cmbCaptions->setObjectName(QStringLiteral("cmbCaptions"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Caption:"), this), 0, 0);
    grid->addWidget(txtCaption, 0, 1);
    grid->addWidget(cmbCaptions, 1, 0, 4, 2);
    const char* const texts[4] = {"Add", "Delete", "Up", "Down"};
    for (int i = 0; i < 4; ++i) {
        cmd[i] = new QPushButton(QLatin1String(texts[i]), this);
        cmd[i]->setObjectName(QStringLiteral("cmd%1").arg(i));
        grid->addWidget(cmd[i], 1 + i, 2);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addWidget(buttons);

    connect(cmbCaptions, &QListWidget::currentRowChanged, this, &propTabCaptions::entrySelected);
    connect(txtCaption, &QLineEdit::textChanged, this, &propTabCaptions::captionTyped);
    connect(cmd[0], &QPushButton::clicked, this, &propTabCaptions::addEntry);
    connect(cmd[1], &QPushButton::clicked, this, &propTabCaptions::deleteEntry);
    connect(cmd[2], &QPushButton::clicked, this, [this] { moveEntry(-1); });
    connect(cmd[3], &QPushButton::clicked, this, [this] { moveEntry(1); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        ApplyChanges();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void propTabCaptions::SelectionChanged(ctlTabs* tabs)
{
    m_tabs = tabs;
    m_filling = true;
    cmbCaptions->clear();
    // A null strip leaves the list empty and m_tabs null, so ApplyChanges then does nothing.
    for (int i = 1; tabs && i <= tabs->Tabs(); ++i)
        cmbCaptions->addItem(tabs->Caption(i));
    m_filling = false;
    selectEntry(cmbCaptions->count() > 0 ? 0 : -1);
    // m_changed is cleared last, so the freshly loaded list reads as unchanged.
    m_changed = false;
}

void propTabCaptions::ApplyChanges()
{
    // With no strip or an empty list nothing is applied. Delete keeps at least one entry, so an
    // empty list comes only from loading.
    if (!m_tabs || cmbCaptions->count() == 0)
        return;
    // setTabs runs first so that setCaption accepts every row. For example, 3 entries on a 5-tab
    // strip cut it to 3 tabs, then set captions 1 to 3.
    m_tabs->setTabs(cmbCaptions->count());
    for (int i = 1; i <= m_tabs->Tabs(); ++i)
        m_tabs->setCaption(i, cmbCaptions->item(i - 1)->text());
    m_changed = false;
}

void propTabCaptions::selectEntry(int row)
{
    cmbCaptions->setCurrentRow(row);
    // entrySelected is called directly because currentRowChanged fires only when the row really
    // changes, and the line edit must follow either way.
    entrySelected();
}

void propTabCaptions::entrySelected()
{
    const QListWidgetItem* item = cmbCaptions->currentItem();
    m_filling = true;
    txtCaption->setText(item ? item->text() : QString());
    // Selecting all of the text lets typing replace the whole caption.
    txtCaption->selectAll();
    m_filling = false;
}

void propTabCaptions::captionTyped()
{
    if (m_filling)
        return;
    // Typing while no entry is current changes nothing.
    if (QListWidgetItem* item = cmbCaptions->currentItem()) {
        item->setText(txtCaption->text());
        m_changed = true;
    }
}

void propTabCaptions::addEntry()
{
    // A new entry goes right after the current one, or at the top when none is selected.
    const int row = cmbCaptions->currentRow() < 0 ? 0 : cmbCaptions->currentRow() + 1;
    cmbCaptions->insertItem(row, QString());
    selectEntry(row);
    m_changed = true;
}

void propTabCaptions::deleteEntry()
{
    const int row = cmbCaptions->currentRow();
    // The last entry stays: a strip has at least one tab.
    if (cmbCaptions->count() < 2 || row < 0)
        return;
    delete cmbCaptions->takeItem(row);
    // The selection moves to the entry that took the deleted one's row, or to the new last entry.
    // For example, deleting row 2 of 3 selects min(2, 1) = 1.
    selectEntry(qMin(row, cmbCaptions->count() - 1));
    m_changed = true;
}

void propTabCaptions::moveEntry(int step)
{
    const int row = cmbCaptions->currentRow();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= cmbCaptions->count())
        return;
    // takeItem followed by insertItem moves the same item object, so its text goes with it.
    QListWidgetItem* item = cmbCaptions->takeItem(row);
    cmbCaptions->insertItem(target, item);
    selectEntry(target);
    m_changed = true;
}

} // namespace vnk
