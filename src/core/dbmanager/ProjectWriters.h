#pragma once
// Windows that write into the open project while they are shown. The
// database manager closes the project's database for its jobs: a job waits
// until such a window is closed, and names it.
#include <QString>
#include <QStringList>

class QWidget;

namespace vnk {

// Marks `window` as one that writes into the project while it is shown;
// `name` is what the user calls it ("保存选项").
void MarkProjectWriter(QWidget* window, const QString& name);
// The names of the marked windows shown now, each once.
QStringList ShownProjectWriters();

} // namespace vnk
