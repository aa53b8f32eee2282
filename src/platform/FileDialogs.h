#pragma once
#include <QString>
#include <QStringList>

class QWidget;

namespace vnk {

// The file and folder dialogs of the program. Each opens in the folder the
// user chose in the last one, at first in the home folder (never in the
// folder the program was started from), and speaks Chinese: Qt's own texts
// come from its translation, the few it leaves in English are given here.

// The filter of every file: "所有文件 (*)".
QString AllFilesFilter();

// A file to open; "" on Cancel. `filter` as Qt's ("网页文件 (*.htm *.html)").
QString ChooseFileToOpen(QWidget* owner, const QString& title, const QString& filter);
QStringList ChooseFilesToOpen(QWidget* owner, const QString& title, const QString& filter);
// Where to save; `suggested` is a file name or a whole path (a path keeps
// its folder). `selectedFilter` hears the filter the user chose.
QString ChooseFileToSave(QWidget* owner, const QString& title, const QString& suggested, const QString& filter,
                         QString* selectedFilter = nullptr);
QString ChooseFolder(QWidget* owner, const QString& prompt);

// Where the next dialog opens.
QString LastDialogFolder();

} // namespace vnk
