#pragma once
// The main window's package commands: export (Data_ExportData and the tree
// popup's mnuTreeView_ExportData) and import (Data_ImportData,
// mnuTreeView_ImportData).
#include <functional>

class QWidget;

namespace vnk {

class CategoryTree;
class CommandRegistry;
class RecordList;

// `importEnded` runs when the import window has gone: records may have
// been rewritten, and what shows one shows it as stored.
void registerExchangeCommands(CommandRegistry& registry, QWidget* mainWindow, CategoryTree* tree, RecordList* list,
                              std::function<bool()> projectOpen, std::function<void()> importEnded = {});

// The two commands themselves: the checks of the selected node, then the window.
void ExportData(QWidget* mainWindow, CategoryTree* tree);
void ImportData(QWidget* mainWindow, CategoryTree* tree, RecordList* list, std::function<void()> importEnded = {});

} // namespace vnk
