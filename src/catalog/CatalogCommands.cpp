/*
 * Binds catalog command keys in the command registry to actions on the record list and the
 * category tree, and lets both of them bind their own commands too.
 */
#include "catalog/CatalogCommands.h"

#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "catalog/search/SearchQueries.h"
#include "core/RunState.h"
#include "core/commands/CommandRegistry.h"

namespace vnk {

void View_Bookmark_Click(RecordList* list, int index)
{
    // With no project last opened, the list is left as it is.
    if (SysSettings.LastProject.isEmpty())
        return;
    const ListFill fill = BookmarkRecords(index);
    list->showFill(fill);
}

void registerCatalogCommands(CommandRegistry& registry, CategoryTree* tree, RecordList* list,
                             std::function<bool()> projectOpen)
{
    // Delete and status panel 4 carry the projectOpen guard. The bookmark entries are registered
    // without it, and View_Bookmark_Click checks LastProject instead.
    registry.add({QStringLiteral("Edit_Delete"), QStringLiteral("Toolbar.Delete")},
                 [list] { list->DeleteSelectedRecords(); }, projectOpen);
    registry.add(QStringLiteral("View_Bookmark0"), [list] { View_Bookmark_Click(list, 0); });
    registry.add({QStringLiteral("View_Bookmark1"), QStringLiteral("StatusBar.3")},
                 [list] { View_Bookmark_Click(list, 1); });
    // Status panel 4 fills the list through Fill_ListView with 10 and an empty string.
    registry.add(QStringLiteral("StatusBar.4"), [list] { list->Fill_ListView(10, QString()); }, projectOpen);
    tree->bindCommands(registry);
    list->bindCommands(registry);
}

} // namespace vnk
