#pragma once
// The main window's publishing commands, registered under their keys.
#include <functional>

class QWidget;

namespace vnk {

class CategoryTree;
class CommandRegistry;

// "Data_ExportCHM" and the tree popup's "mnuTreeView_ExportCHM": the e-book
// of the tree's selected category (after the export checks);
// "System_Publish_Disk" and "System_Publish_Web": the two wizards. Each
// window disables `mainWindow` while it is open. `projectOpen` guards them.
void registerPublishCommands(CommandRegistry& registry, QWidget* mainWindow, CategoryTree* tree,
                             std::function<bool()> projectOpen);

} // namespace vnk
