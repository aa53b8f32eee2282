#pragma once
#include <QString>

namespace vnk {

// The checks the main window makes before it opens an import or export
// window, with their messages. Each returns true when the window may open.

// The package import and the batch import: into the root or a category of
// the project, not the transfer category or the recycle bin; else
// "导入目标无效！" and why. Nothing while no project is open.
bool CheckImportTarget(const QString& nodeKey);
// Why the tree node `nodeKey` cannot take an import, in the user's words;
// "" when it can.
QString ImportTargetProblem(const QString& nodeKey);

// The package export and the e-book export: not from the transfer category
// or the recycle bin ("导出源无效！"), and only when the selected category
// with its sub-categories (the root: the whole project) holds a record
// ("空记录集，导出任务失败！"). Nothing while no project is open.
bool CheckExportSource(const QString& nodeKey);

} // namespace vnk
