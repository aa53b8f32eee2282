/*
 * Wires the main window's two package commands to the category tree. Each command reads the tree's
 * selected key, returns quietly when its guard check refuses that key, and otherwise opens its
 * window. Each is registered under two names, with projectOpen passed along with it.
 */
#include "exchange/ExchangeCommands.h"

#include "catalog/CategoryTree.h"
#include "catalog/CommandGuards.h"
#include "core/RunState.h"
#include "core/commands/CommandRegistry.h"
#include "exchange/frmExportXML.h"
#include "exchange/frmImportXML.h"

namespace vnk {

void ExportData(QWidget* mainWindow, CategoryTree* tree)
{
    const QString key = tree->selectedKey();
    if (!CheckExportSource(key))
        return;
    // With no node for the key, the export window gets an empty name rather than failing.
    const QTreeWidgetItem* node = tree->nodeByKey(key);
    frmExportXML::Open(mainWindow, key, node ? node->text(0) : QString());
}

void ImportData(QWidget* mainWindow, CategoryTree* tree, RecordList* list, std::function<void()> importEnded)
{
    const QString key = tree->selectedKey();
    if (!CheckImportTarget(key))
        return;
    // Empty when the selected category has 100 children: the import refuses it.
    NewCategoryID = tree->GetNewClassID(key, -1);
    // Open may give no window; importEnded is then neither connected nor run.
    frmImportXML* window = frmImportXML::Open(mainWindow, tree, list);
    // The window is the connection's context, so importEnded runs on unloaded, which the window
    // emits only when a close is accepted.
    if (window && importEnded)
        QObject::connect(window, &ExchangeWindow::unloaded, window, importEnded);
}

// The lambdas copy the pointers and functions, so mainWindow, tree and list must outlive every
// later run of these commands.
void registerExchangeCommands(CommandRegistry& registry, QWidget* mainWindow, CategoryTree* tree, RecordList* list,
                              std::function<bool()> projectOpen, std::function<void()> importEnded)
{
    registry.add({QStringLiteral("Data_ExportData"), QStringLiteral("mnuTreeView_ExportData")},
                 [=] { ExportData(mainWindow, tree); }, projectOpen);
    registry.add({QStringLiteral("Data_ImportData"), QStringLiteral("mnuTreeView_ImportData")},
                 [=] { ImportData(mainWindow, tree, list, importEnded); }, projectOpen);
}

} // namespace vnk
