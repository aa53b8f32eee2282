/*
 * Adds the template manager command to the registry: each run opens a frmTemplate over owner with
 * the same tree and closed callback, and projectOpen goes along with it.
 */
#include "catalog/templates/TemplateCommands.h"

#include "catalog/templates/frmTemplate.h"
#include "core/commands/CommandRegistry.h"

namespace vnk {

void registerTemplateCommands(CommandRegistry& registry, CategoryTree* tree, QWidget* owner,
                              std::function<void()> closed, std::function<bool()> projectOpen)
{
    registry.add(QStringLiteral("System_TemplateManage"),
                 [tree, owner, closed] { frmTemplate::open(tree, owner, closed); }, std::move(projectOpen));
}

} // namespace vnk
