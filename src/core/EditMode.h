#pragma once
#include <QString>

namespace vnk {

// What the record pane does: shows the record page, edits a stored record,
// or edits a record not stored yet.
enum class EditMode { View, Edit, AddNew };

// The mode's text: "VIEW", "EDIT", "ADDNEW".
QString editModeText(EditMode mode);

} // namespace vnk
