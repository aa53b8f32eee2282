#pragma once
#include <functional>

class QWidget;

namespace vnk {

class CategoryTree;
class CommandRegistry;

// System_TemplateManage: opens the template manager over `owner` (disabled
// while it is open); `closed` runs when it closes.
void registerTemplateCommands(CommandRegistry& registry, CategoryTree* tree, QWidget* owner,
                              std::function<void()> closed, std::function<bool()> projectOpen);

} // namespace vnk
