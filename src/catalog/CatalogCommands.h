#pragma once
// The main window's commands that the category tree and the record list
// answer, registered under their keys.
#include <functional>

namespace vnk {

class CategoryTree;
class CommandRegistry;
class RecordList;
class AddressRouter;

// Edit_Delete and the tool bar's Delete, the bookmark lists (View_Bookmark0,
// View_Bookmark1 and status panel 3), the newest records (status panel 4).
// `projectOpen` guards every one of them. The popups' items that other parts
// answer are bound to the registry too.
void registerCatalogCommands(CommandRegistry& registry, CategoryTree* tree, RecordList* list,
                             std::function<bool()> projectOpen);

// Shows the bookmarked records of the current category (index 0) or of all
// categories (1) in the list, with their number in status panel 1.
void View_Bookmark_Click(RecordList* list, int index);

} // namespace vnk
