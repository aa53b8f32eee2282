/*
 * Turns a record-pane mode into its upper-case text; View and any unlisted value end as VIEW.
 */
#include "core/EditMode.h"

namespace vnk {

QString editModeText(EditMode mode)
{
    switch (mode) {
    case EditMode::Edit: return QStringLiteral("EDIT");
    case EditMode::AddNew: return QStringLiteral("ADDNEW");
    case EditMode::View: break;
    }
    return QStringLiteral("VIEW");
}

} // namespace vnk
