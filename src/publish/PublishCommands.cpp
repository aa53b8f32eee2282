/*
 * Registers the publishing commands, each gated by projectOpen: the e-book export opens its window
 * only when the tree's selected key passes CheckExportSource, and the disk and web wizards open
 * straight onto the main window.
 */
#include "publish/PublishCommands.h"

#include "catalog/CategoryTree.h"
#include "catalog/CommandGuards.h"
#include "core/commands/CommandRegistry.h"
#include "publish/frmExportCHM.h"
#include "publish/frmPubDisk.h"
#include "publish/frmPubWeb.h"

namespace vnk {

void registerPublishCommands(CommandRegistry& registry, QWidget* mainWindow, CategoryTree* tree,
                             std::function<bool()> projectOpen)
{
    // Both keys share this one handler, so the data menu and the tree popup behave alike.
    registry.add({QStringLiteral("Data_ExportCHM"), QStringLiteral("mnuTreeView_ExportCHM")},
                 [mainWindow, tree] {
                     if (CheckExportSource(tree->selectedKey()))
                         frmExportCHM::Open(mainWindow, tree);
                 },
                 projectOpen);
    registry.add(QStringLiteral("System_Publish_Disk"), [mainWindow] { frmPubDisk::Open(mainWindow); }, projectOpen);
    registry.add(QStringLiteral("System_Publish_Web"), [mainWindow] { frmPubWeb::Open(mainWindow); }, projectOpen);
}

} // namespace vnk
