#pragma once
// The editor's unsaved typing kept when the program is ended from outside
// (a logout, SIGTERM), where no one can answer the save question: it goes
// into a page file of its own in the project's folder, the record itself is
// left as stored, and the next start says where the page is.
#include <QList>
#include <QPair>
#include <QString>

namespace vnk {

// Writes `body` with the editor's boxes (`boxes`: caption and text, shown
// above it) as a page in <project>/未保存的修改/, named after `title` and
// the time, and leaves a note for the next start. The page's path, or
// empty (with `error`) when it could not be written.
QString KeepUnsavedEdit(const QString& project, const QString& title, const QList<QPair<QString, QString>>& boxes,
                        const QString& body, QString* error = nullptr);

// What the next start tells of a page kept by KeepUnsavedEdit.
QString KeptEditText(const QString& title, const QString& page);

} // namespace vnk
